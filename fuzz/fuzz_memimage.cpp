// Fuzzes the memory-image reader: each input is decoded from its bytes as
// they stand into arrays of several sizes, and the words encoded again (as
// far as an image can hold them) decode to the same. Written as a file with its first byte made the mark 0xFD (a
// file without it raises the fatal screen, which waits for the user),
// bsaveload loads the same words as the core does from those bytes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/records.h"
#include "platform/platform.h"
#include "scratch.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = scratchfolder() + "image.bin";
  const std::span<const uint8_t> input(data, size);
  std::vector<uint8_t> marked(data, data + size);
  if (marked.empty()) marked.push_back(0xFD);
  marked[0] = 0xFD;
  writewholefile(file, marked);
  for (size_t n : {size_t(0), size_t(1), size_t(3), size_t(1024), size_t(40000)}) {
    IntArray a(n, 7);
    decodememoryimage(input, a);
    if (a.size() != n) std::abort();
    for (int32_t v : a)
      if (v < -32768 || v > 32767) std::abort();
    // The length field holds at most 65535 bytes.
    if (2 * n <= 0xFFFF) {
      IntArray again(n, 0);
      decodememoryimage(encodememoryimage(a, static_cast<int>(2 * n)), again);
      if (again != a) std::abort();
    }

    IntArray fromfile(n, 7), frombytes(n, 7);
    bsaveload(file, fromfile, "fuzz image");
    decodememoryimage(marked, frombytes);
    if (fromfile != frombytes) std::abort();
  }
  return 0;
}
