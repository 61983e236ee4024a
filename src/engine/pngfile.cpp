/*
 * Turns a page of palette indices and its palette into a PNG through libpng's simplified write
 * interface, and tests whether a file name has the PNG ending.
 */
#include "engine/pngfile.h"

#include <png.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

bool ispngname(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  // The unsigned char cast matters for bytes above 127, since tolower is undefined for negative
  // values other than EOF.
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".png";
}

bool savepng(const std::string& file, const uint8_t* pixels, const Palette& palette, bool keepexisting,
             std::string& error) {
  uint8_t colours[256 * 3];
  for (int i = 0; i < 256; i++) {
    colours[3 * i] = palette[i].r;
    colours[3 * i + 1] = palette[i].g;
    colours[3 * i + 2] = palette[i].b;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = PAGEW;
  image.height = PAGEH;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;
  // "x": never replace a file that appeared in the meantime.
  std::FILE* f = std::fopen(file.c_str(), keepexisting ? "wbx" : "wb");
  if (!f) {
    error = "cannot write " + file + " (" + std::strerror(errno) + ")";
    return false;
  }
  bool good = png_image_write_to_stdio(&image, f, 0, pixels, PAGEW, colours) != 0;
  if (!good) error = "cannot write " + file + " (" + image.message + ")";
  // fclose stands left of && so that it runs even after a failed write; it also reports buffered
  // data that could not be flushed.
  good = (std::fclose(f) == 0) && good;
  if (!good) {
    if (error.empty()) error = "cannot write " + file;
    std::remove(file.c_str());
  }
  return good;
}
