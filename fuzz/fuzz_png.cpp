// Fuzz target: the PNG reader of the game builder, then the conversions a
// picture goes through (page, sprite sheet, font, palette).
#include <cstddef>
#include <cstdint>

#include "pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Picture p;
  std::string error;
  if (!readpngmemory(data, size, p, error)) return 0;
  if (p.width > 512 || p.height > 512) return 0;
  Palette pal = defaultmasterpalette();
  std::vector<std::string> warnings;
  ColourMatcher m;
  m.palette = &pal;
  m.warnings = &warnings;
  std::vector<uint8_t> page;
  picturetopage(p, m, page, error);
  for (int kind = 0; kind < 7; ++kind) {
    std::vector<SpriteSet> sets;
    picturetosprites(p, kind, m, sets, error);
  }
  std::vector<int32_t> font;
  picturetofont(p, font, error);
  Palette out;
  picturetopalette(p, out, error);
  return 0;
}
