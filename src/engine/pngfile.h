// Pictures of the screen as PNG files: a page of palette indices with its
// palette, written as an 8-bit indexed PNG through libpng.
#pragma once

#include <cstdint>
#include <string>

#include "engine/video.h"

// Writes the 320x200 page pixels with palette to file. With keepexisting,
// a file already there is left alone and the call fails. False with a
// message when the file cannot be written (no partial file is left).
bool savepng(const std::string& file, const uint8_t* pixels, const Palette& palette, bool keepexisting,
             std::string& error);
// True when name ends in ".png" (any letter case).
bool ispngname(const std::string& name);
