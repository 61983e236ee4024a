// The fuzz input read as little-endian signed 16-bit words, as records are
// stored; past the end of the input every word reads 0.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzWords {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  int32_t next() {
    if (at + 1 >= size) {
      at += 2;
      return 0;
    }
    int32_t v = static_cast<int16_t>(data[at] | (data[at + 1] << 8));
    at += 2;
    return v;
  }
};
