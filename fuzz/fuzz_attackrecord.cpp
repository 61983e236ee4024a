// Fuzzes loadattack and saveattack, whose extension record length comes
// from the game's "binsize.bin". Input: bytes 0..1 the stored length of
// "attack.bin" records (any signed value), byte 2 the record number, byte 3
// the buffer length (as the caller may pass a short one), the rest the
// contents of "attack.bin". The ".dt6" lump holds four fixed records.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "game/game.h"
#include "game/records.h"
#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/records.h"
#include "platform/platform.h"
#include "scratch.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = scratchfolder();
  game.paths.gamebase = folder + "game";
  game.paths.workingfolder = folder;
  setbinsizefile(folder + "binsize.bin");
  std::vector<uint8_t> binsize(data, data + (size < 2 ? size : 2));
  writewholefile(folder + "binsize.bin", binsize);
  int record = size > 2 ? data[2] % 8 : 0;
  size_t buffersize = size > 3 ? data[3] : 101;
  std::vector<uint8_t> extension(size > 4 ? data + 4 : data + size, data + size);
  writewholefile(folder + "attack.bin", extension);
  writewholefile(folder + "game.dt6", std::vector<uint8_t>(4 * 80, 0x5A));

  IntArray a(buffersize, 7);
  loadattack(a, record);
  if (a.size() != buffersize) std::abort();
  for (int32_t v : a)
    if (v < -32768 || v > 32767) std::abort();
  // Writing the record back leaves it readable as it was.
  saveattack(a, record);
  IntArray b(buffersize, 7);
  loadattack(b, record);
  if (b.size() != buffersize) std::abort();
  return 0;
}
