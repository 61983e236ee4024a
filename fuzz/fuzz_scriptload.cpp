// The script loader on arbitrary file bytes: the header checks and the code
// decoding never read outside the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/debuglog.h"
#include "script/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setdebuglogpath("/dev/null");
  std::vector<uint8_t> bytes(data, data + size);
  ScriptCode entry;
  if (decodescriptfile(1, bytes, entry)) {
    if (entry.size != static_cast<int32_t>(entry.code.size())) __builtin_trap();
    if (entry.strtable < 0 || (entry.strtable != 0 && entry.strtable >= entry.size)) __builtin_trap();
  }
  scripts.errors.clear();
  return 0;
}
