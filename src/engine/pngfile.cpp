/*
 * Writes a page of palette indices as an indexed PNG through libpng's simplified API: the palette
 * becomes the colour table, libpng writes to an already open stdio stream, and a failure after the
 * open deletes the file.
 */
#include "engine/pngfile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool savepng(const std::string& file, const uint8_t* pixels, const Palette& palette, bool keepexisting,
             std::string& error) {
  uint8_t colours[256 * 3];
  pngcolours(palette, colours);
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
  // The close runs even after a failed write, and its result counts because buffered bytes may
  // reach the disk only now.
  good = (std::fclose(f) == 0) && good;
  if (!good) {
    if (error.empty()) error = "cannot write " + file;
    std::remove(file.c_str());
  }
  return good;
}
