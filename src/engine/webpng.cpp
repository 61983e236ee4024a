// Pictures of the screen as PNG files in the web build (pngfile.h without
// libpng): the page turns the pixels into a PNG through a canvas and offers
// it as a download under the file's own name. Under node there is no canvas
// and a PNG cannot be made (shots named .bmp still are).
#include <emscripten.h>

#include "engine/pngfile.h"

namespace {

// 1 when the page took the picture.
EM_JS(int, webdownloadpng, (const char* name, const uint8_t* pixels, const uint8_t* colours, int w, int h), {
  if (typeof Module == 'undefined' || !Module.veltamorDownloadPng) return 0;
  return Module.veltamorDownloadPng(UTF8ToString(name), HEAPU8.subarray(pixels, pixels + w * h),
                                    HEAPU8.subarray(colours, colours + 768), w, h)
             ? 1
             : 0;
});

}  // namespace

bool savepng(const std::string& file, const uint8_t* pixels, const Palette& palette, bool keepexisting,
             std::string& error) {
  (void)keepexisting;  // a download never replaces a file
  uint8_t colours[256 * 3];
  pngcolours(palette, colours);
  std::string name = file.substr(file.find_last_of('/') + 1);
  if (webdownloadpng(name.c_str(), pixels, colours, PAGEW, PAGEH)) return true;
  error = "cannot write " + file + " (PNG pictures are made only in the page; name the shot .bmp)";
  return false;
}
