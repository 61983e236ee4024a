#pragma once
// The mix written to a WAV file (--audio-out): stereo, signed 16-bit,
// little-endian, at AUDIORATE, whatever the machine.
#include <cstdint>
#include <cstdio>
#include <string>

namespace plat {

// Opens PATH and writes a header for an empty data chunk; null when the
// file cannot be made.
std::FILE* wavopen(const std::string& path);
// Appends FRAMES stereo frames and adds their size to BYTES.
void wavappend(std::FILE* f, const int16_t* samples, int frames, uint32_t& bytes);
// Writes the sizes into the header and closes the file.
void wavclose(std::FILE* f, uint32_t bytes);

}  // namespace plat
