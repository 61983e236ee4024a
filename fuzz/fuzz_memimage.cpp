// Fuzzes the memory-image loader bsaveload: each input is written as a file
// and loaded into arrays of several sizes. The first byte is made the magic
// 0xFD, as a wrong one raises the fatal screen, which waits for the user;
// everything after it is parsed as it stands.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/records.h"
#include "platform/platform.h"
#include "scratch.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = scratchfolder() + "image.bin";
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.empty()) bytes.push_back(0xFD);
  bytes[0] = 0xFD;
  writewholefile(file, bytes);
  for (size_t n : {size_t(0), size_t(1), size_t(3), size_t(1024), size_t(40000)}) {
    IntArray a(n, 7);
    bsaveload(file, a, "fuzz image");
    if (a.size() != n) std::abort();
    for (int32_t v : a)
      if (v < -32768 || v > 32767) std::abort();
  }
  return 0;
}
