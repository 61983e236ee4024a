// Fuzzes the WAV decoder of the web build's sound library: any bytes give a
// decoded sound or a reason, and a decoded sound is whole stereo frames.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/wavdecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  std::vector<int16_t> out;
  std::string why;
  bool ok = plat::decodewav(file, out, why);
  if (ok && out.size() % 2 != 0) std::abort();
  if (!ok && why.empty()) std::abort();
  return 0;
}
