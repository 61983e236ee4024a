// Pictures of the screen as PNG files: a page of palette indices with its
// palette, written as an 8-bit indexed PNG through libpng (pngfile.cpp), or
// in the web build made by the page (webpng.cpp).
#pragma once

#include <cctype>
#include <cstdint>
#include <string>

#include "engine/video.h"

// Writes the 320x200 page pixels with palette to file. With keepexisting,
// a file already there is left alone and the call fails. False with a
// message when the file cannot be written (no partial file is left).
bool savepng(const std::string& file, const uint8_t* pixels, const Palette& palette, bool keepexisting,
             std::string& error);
// True when name ends in ".png" (any letter case).
inline bool ispngname(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".png";
}
// The palette as a PNG's colour table: 256 entries of red, green, blue.
inline void pngcolours(const Palette& palette, uint8_t colours[256 * 3]) {
  for (int i = 0; i < 256; i++) {
    colours[3 * i] = palette[i].r;
    colours[3 * i + 1] = palette[i].g;
    colours[3 * i + 2] = palette[i].b;
  }
}
