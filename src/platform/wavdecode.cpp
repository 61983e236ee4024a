/*
 * Turns the bytes of a WAV file into stereo samples at AUDIORATE in one pass. The chunk walk
 * gathers the format fields and stops at the sample data, the checks after it refuse what cannot
 * be converted, and the last loop resamples. Every refusal comes before out is sized, so a failed
 * call leaves it empty.
 */
#include "platform/wavdecode.h"

#include <algorithm>
#include <cstring>

#include "platform/soundlib.h"

namespace plat {

namespace {

uint32_t le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | (le16(p + 2) << 16); }

}  // namespace

bool decodewav(const std::vector<uint8_t>& file, std::vector<int16_t>& out, std::string& why) {
  out.clear();
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
    why = "not a WAV file";
    return false;
  }
  uint32_t format = 0, channels = 0, rate = 0, bits = 0;
  const uint8_t* data = nullptr;
  size_t databytes = 0;
  size_t at = 12;
  while (at + 8 <= file.size()) {
    const uint8_t* chunk = file.data() + at;
    size_t size = le32(chunk + 4);
    // The loop condition keeps this subtraction from wrapping; a size field that claims too much
    // is cut to the bytes present.
    size_t avail = std::min(size, file.size() - at - 8);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && avail >= 16) {
      format = le16(chunk + 8);
      channels = le16(chunk + 10);
      rate = le32(chunk + 12);
      bits = le16(chunk + 22);
      // WAVE_FORMAT_EXTENSIBLE names the real format in its sub-format.
      if (format == 0xFFFE && avail >= 26) format = le16(chunk + 32);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      databytes = avail;  // a short last chunk plays what is there
      break;
    }
    // Chunks are padded to an even length. A 16-byte chunk at 12 leads to 36; 64 bits keep a huge
    // size from wrapping.
    uint64_t next = uint64_t(at) + 8 + size + (size & 1);
    if (next >= file.size()) break;
    at = static_cast<size_t>(next);
  }
  // Data met before any format chunk fails here too, as channels is still 0. Passing also
  // guarantees nonzero divisors below.
  if (format != 1 || (bits != 8 && bits != 16) || (channels != 1 && channels != 2) || rate < 1000 || rate > 192000) {
    why = "unsupported WAV format (only 8- and 16-bit PCM, mono or stereo)";
    return false;
  }
  if (!data) {
    why = "WAV file without samples";
    return false;
  }
  const size_t framebytes = channels * bits / 8;
  const size_t frames = databytes / framebytes;
  auto sample = [&](size_t frame, uint32_t channel) -> int {
    const uint8_t* p = data + frame * framebytes + channel * (bits / 8);
    // Unsigned bytes are centred on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    if (bits == 8) return (static_cast<int>(p[0]) - 128) * 256;
    return static_cast<int16_t>(le16(p));
  };
  const uint64_t outframes = frames * uint64_t(AUDIORATE) / rate;
  if (outframes > uint64_t(AUDIORATE) * MAXWAVSECONDS) {
    why = "WAV file too long (more than " + std::to_string(MAXWAVSECONDS / 60) + " minutes)";
    return false;
  }
  out.resize(static_cast<size_t>(outframes) * 2);
  for (uint64_t i = 0; i < outframes; i++) {
    // Position in source frames, in 1/65536ths.
    uint64_t pos = i * rate * 65536 / AUDIORATE;
    // At 22050 frames a second, i = 3 gives pos 98304: frame 1 and a fraction of 32768, halfway to
    // frame 2.
    size_t f0 = static_cast<size_t>(pos >> 16);
    size_t f1 = std::min(f0 + 1, frames - 1);
    int64_t frac = static_cast<int64_t>(pos & 0xFFFF);
    for (uint32_t c = 0; c < 2; c++) {
      uint32_t from = channels == 2 ? c : 0;
      int64_t a = sample(f0, from), b = sample(f1, from);
      out[static_cast<size_t>(2 * i + c)] = static_cast<int16_t>(a + (b - a) * frac / 65536);
    }
  }
  return true;
}

}  // namespace plat
