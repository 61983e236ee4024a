// The interpreter on arbitrary code words: byte 0 gives the variable count,
// the rest are 32-bit little-endian code words run as one script for a few
// ticks. Faults must end in a message, never in a read outside the code.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/debuglog.h"
#include "script/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setdebuglogpath("/dev/null");
  clearscriptstate();
  scripts.folder = "/nonexistent-veltamor-fuzz/";
  scripts.steplimit = 200000;
  if (size < 1) return 0;
  ScriptCode& c = scripts.cache[0];
  c.id = 1;
  c.varcount = data[0] % 40;
  c.argcount = 999;
  size_t words = (size - 1) / 4;
  c.code.resize(words);
  for (size_t i = 0; i < words; i++) std::memcpy(&c.code[i], data + 1 + 4 * i, 4);
  c.size = static_cast<int32_t>(words);
  scripts.loadedcount = 1;
  scripts.loadedwords = c.size;
  ScriptSlot& s = scripts.slots[0];
  s = ScriptSlot{};
  s.codeslot = 0;
  s.state = STATE_READ;
  s.id = 1;
  scripts.slots[1].heapbase = c.varcount;
  c.users = 1;
  scripts.currentscript = 0;
  for (int tick = 0; tick < 8 && scripts.currentscript >= 0; tick++) scripttick();
  clearscriptstate();
  return 0;
}
