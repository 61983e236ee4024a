/*
 * Writes a 44-byte header with provisional sizes, appends samples behind it, and finally seeks
 * back to fill in the two size fields from the byte count the caller has carried along.
 */
#include "platform/wavwrite.h"

#include "platform/soundlib.h"

namespace plat {

namespace {

void put16(std::FILE* f, uint32_t v) {
  uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  std::fwrite(b, 1, 2, f);
}
void put32(std::FILE* f, uint32_t v) {
  put16(f, v & 0xFFFF);
  put16(f, v >> 16);
}

}  // namespace

std::FILE* wavopen(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return nullptr;
  std::fwrite("RIFF", 1, 4, f);
  // The header bytes after this field: 4 for the form name, 24 for the format chunk and 8 for the
  // data chunk's head.
  put32(f, 36);
  std::fwrite("WAVEfmt ", 1, 8, f);
  put32(f, 16);
  put16(f, 1);  // PCM
  put16(f, 2);
  put32(f, AUDIORATE);
  put32(f, AUDIORATE * 4);
  put16(f, 4);
  put16(f, 16);
  std::fwrite("data", 1, 4, f);
  put32(f, 0);
  return f;
}

void wavappend(std::FILE* f, const int16_t* samples, int frames, uint32_t& bytes) {
  // The cast keeps the bit pattern, so -1 is stored as FF FF.
  for (int i = 0; i < 2 * frames; i++) put16(f, static_cast<uint16_t>(samples[i]));
  bytes += static_cast<uint32_t>(frames) * 4;
}

void wavclose(std::FILE* f, uint32_t bytes) {
  if (!f) return;
  std::fseek(f, 4, SEEK_SET);
  put32(f, 36 + bytes);
  std::fseek(f, 40, SEEK_SET);
  put32(f, bytes);
  std::fclose(f);
}

}  // namespace plat
