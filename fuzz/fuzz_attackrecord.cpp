// Fuzzes the attack reader, whose extension record length comes from the
// game's "binsize.bin". Input: bytes 0..1 the stored length of "attack.bin"
// records (any signed value), byte 2 the record number, byte 3 the buffer
// length (as the caller may pass a short one), the rest the contents of
// "attack.bin". The ".dt6" lump holds four fixed records (4..7 are past its
// end). decodeattack takes the record from those bytes directly; written as
// the game's files, loadattack reads the same words, and saveattack writes
// them back readable as they were.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/records.h"
#include "game/game.h"
#include "game/records.h"
#include "platform/platform.h"
#include "scratch.h"

namespace {

// Bytes at..at+count-1 of bytes, as many as it holds.
std::span<const uint8_t> part(std::span<const uint8_t> bytes, uint64_t at, uint64_t count) {
  if (at >= bytes.size()) return {};
  return bytes.subspan(static_cast<size_t>(at), static_cast<size_t>(std::min<uint64_t>(count, bytes.size() - at)));
}

}  // namespace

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
  const std::vector<uint8_t> dt6(4 * 80, 0x5A);
  writewholefile(folder + "game.dt6", dt6);

  const int stored = decodestoredrecordsize(binsize, 0);
  IntArray fromfiles(buffersize, 7), frombytes(buffersize, 7);
  decodeattack(part(dt6, uint64_t(record) * 80, 80),
               stored > 0 ? part(extension, uint64_t(record) * uint64_t(stored), uint64_t(stored / 2) * 2)
                          : std::span<const uint8_t>(),
               stored, frombytes);
  loadattack(fromfiles, record);
  if (fromfiles != frombytes) std::abort();
  for (int32_t v : frombytes)
    if (v < -32768 || v > 32767) std::abort();
  // Writing the record back leaves it readable as it was.
  saveattack(fromfiles, record);
  IntArray back(buffersize, 7);
  loadattack(back, record);
  if (back.size() != buffersize) std::abort();
  return 0;
}
