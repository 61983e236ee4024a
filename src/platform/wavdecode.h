// WAV files decoded without a sound library (the web build's effects).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Longer sounds are refused rather than decoded whole into memory.
constexpr int MAXWAVSECONDS = 600;

// A RIFF WAVE file of PCM samples (8-bit unsigned or 16-bit signed, mono or
// stereo, any rate from 1000 to 192000 frames a second) as interleaved
// stereo signed 16-bit at AUDIORATE; other rates are resampled linearly.
// False with a reason on anything else (and on sounds longer than
// MAXWAVSECONDS).
bool decodewav(const std::vector<uint8_t>& file, std::vector<int16_t>& out, std::string& why);

}  // namespace plat
