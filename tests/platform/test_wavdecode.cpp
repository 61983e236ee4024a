// The WAV decoder of the web build's sound library: PCM samples of any
// common layout come out as stereo 16-bit at the mixer's rate.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/soundlib.h"
#include "platform/wavdecode.h"

namespace {

// WAV numbers are stored low byte first. The casts keep only the low 16 bits of the value.
void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}
// Takes exactly four characters and writes no terminator, so the text must have at least four.
void tag(std::vector<uint8_t>& v, const char* t) {
  for (int i = 0; i < 4; i++) v.push_back(static_cast<uint8_t>(t[i]));
}

// A WAV file; extra chunks go between "fmt " and "data".
std::vector<uint8_t> wav(int format, int channels, int rate, int bits, const std::vector<uint8_t>& samples,
                         const std::vector<uint8_t>& extra = {}) {
  std::vector<uint8_t> v;
  tag(v, "RIFF");
  // The RIFF size stays 0 in every file built here, so the decoder has to accept files whose outer
  // size is wrong.
  put32(v, 0);
  tag(v, "WAVE");
  tag(v, "fmt ");
  // The extensible form adds 24 bytes to the 16: a length word and the 22 bytes it announces,
  // which are valid bits (2), channel mask (4) and sub-format (2 + 14).
  put32(v, format == 0xFFFE ? 40 : 16);
  put16(v, format);
  put16(v, channels);
  put32(v, rate);
  // Bytes per second, then bytes per frame: 16-bit stereo at 44100 gives 176400 and 4.
  put32(v, rate * channels * bits / 8);
  put16(v, channels * bits / 8);
  put16(v, bits);
  if (format == 0xFFFE) {
    put16(v, 22);
    put16(v, bits);
    put32(v, 3);
    put16(v, 1);  // the PCM sub-format's first word
    for (int i = 0; i < 14; i++) v.push_back(0);
  }
  v.insert(v.end(), extra.begin(), extra.end());
  tag(v, "data");
  put32(v, static_cast<uint32_t>(samples.size()));
  v.insert(v.end(), samples.begin(), samples.end());
  return v;
}

// The cast keeps the bit pattern of negative samples: -200 is 0xFF38 and is stored as 38 FF.
std::vector<uint8_t> words(const std::vector<int16_t>& s) {
  std::vector<uint8_t> v;
  for (int16_t x : s) put16(v, static_cast<uint16_t>(x));
  return v;
}

TEST(WavDecode, LayoutsComeOutAsStereo16BitAtTheMixerRate) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<int16_t> want;
  };
  const int R = plat::AUDIORATE;
  // The chunk says 3 but takes 4 bytes, since the padding byte is not counted. Skipping only 3
  // would make the search for "data" start one byte too early.
  std::vector<uint8_t> pad = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};  // odd size: padded
  // Mono samples appear twice, left and right. 8-bit samples become (value - 128) * 256, so 255
  // gives 32512 and 0 gives -32768. At a quarter of the rate each sample becomes four frames, in
  // steps of 400 / 4 = 100, and the last sample is held because none follows.
  std::vector<Case> cases = {
      {"16-bit stereo at the rate", wav(1, 2, R, 16, words({100, -200, 32767, -32768})), {100, -200, 32767, -32768}},
      {"16-bit mono doubled", wav(1, 1, R, 16, words({5, -7})), {5, 5, -7, -7}},
      {"8-bit unsigned centred on 128", wav(1, 1, R, 8, {128, 255, 0}), {0, 0, 32512, 32512, -32768, -32768}},
      {"a quarter of the rate, linear",
       wav(1, 1, R / 4, 16, words({0, 400})),
       {0, 0, 100, 100, 200, 200, 300, 300, 400, 400, 400, 400, 400, 400, 400, 400}},
      {"extensible PCM", wav(0xFFFE, 2, R, 16, words({1, 2})), {1, 2}},
      {"a chunk of odd size before the samples", wav(1, 1, R, 16, words({9}), pad), {9, 9}},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> out;
    std::string why;
    EXPECT_TRUE(plat::decodewav(c.file, out, why)) << c.what << ": " << why;
    EXPECT_EQ(out, c.want) << c.what;
  }
}

TEST(WavDecode, WhatItCannotPlayIsRefusedWithAReason) {
  std::vector<uint8_t> shortdata = wav(1, 2, 44100, 16, words({1, 2, 3, 4}));
  // Two frames of 4 bytes lose 3 bytes, which leaves one whole frame and a single byte. The header
  // still announces 8, so the decoder must go by the bytes that are there.
  shortdata.resize(shortdata.size() - 3);  // the last frame cut short
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool ok;
  };
  // The file that is too long has one byte per sample at 1000 Hz, so its size is exactly one
  // second over the limit.
  std::vector<Case> cases = {
      {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false},
      {"empty", {}, false},
      {"float samples", wav(3, 1, 44100, 32, {0, 0, 0, 0}), false},
      {"24-bit samples", wav(1, 1, 44100, 24, {0, 0, 0}), false},
      {"six channels", wav(1, 6, 44100, 16, std::vector<uint8_t>(12, 0)), false},
      {"an absurd rate", wav(1, 1, 7, 16, {0, 0}), false},
      {"too long", wav(1, 1, 1000, 8, std::vector<uint8_t>(1000 * (plat::MAXWAVSECONDS + 1), 128)), false},
      {"a cut last frame plays the whole ones", shortdata, true},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> out;
    std::string why;
    bool ok = plat::decodewav(c.file, out, why);
    EXPECT_EQ(ok, c.ok) << c.what;
    if (!ok) {
      EXPECT_FALSE(why.empty()) << c.what;
    }
  }
  std::vector<int16_t> out;
  std::string why;
  ASSERT_TRUE(plat::decodewav(shortdata, out, why));
  // Only the whole frame remains. One frame in and one out also relies on the mixer running at
  // 44100, the rate of this file.
  EXPECT_EQ(out, (std::vector<int16_t>{1, 2}));
}

}  // namespace
