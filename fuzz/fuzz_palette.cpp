// Fuzzes the palette readers: each input is decoded as "palettes.bin" from
// its bytes and, written as that file, read back the same; decoded as the
// game's ".pal" lump (either layout, as the bytes say) and as a default
// palette file, and, written as those files, read back the same with
// several palette and sprite numbers (a sprite's default, which takes a
// second file, is only read). The display is never opened, so a missing or
// damaged lump only logs.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/palette.h"
#include "platform/platform.h"
#include "scratch.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = scratchfolder();
  eng.video.workingfolder = folder;
  setpalettegame(folder + "game");
  const std::vector<uint8_t> bytes(data, data + size);
  const std::span<const uint8_t> input(data, size);

  writewholefile(folder + "palettes.bin", bytes);
  // The byte core and the file reader around it give the same palette.
  for (int n : {0, 1, 2, -1, 255, 32767, -32768}) {
    Palette p, q;
    decodemasterpalette(input, n, p);
    loadmasterpalette(q, n);
    for (size_t i = 0; i < p.size(); i++)
      if (p[i].r != q[i].r || p[i].g != q[i].g || p[i].b != q[i].b) std::abort();
  }
  plat::removefile(folder + "palettes.bin");
  writewholefile(folder + "game.mas", bytes);  // the older master palette
  Palette mas;
  loadmasterpalette(mas, 0);

  writewholefile(folder + "game.pal", bytes);
  writewholefile(folder + "defpal0.bin", bytes);
  IntArray table(8 * 3, 0);
  for (int n : {-1, 0, 1, 9, 99, 100, 32767, -2})
    for (int type : {-1, 0, 3}) {
      loadpalette16(table, 1, n, type, n & 7);
      if (table.size() != 24) std::abort();
      if (n == -1 && palette16newlayout(input)) continue;
      int32_t slot[PAL16WORDS];
      decodepalette16(input, n, slot);
      if (!std::equal(slot, slot + PAL16WORDS, table.begin() + PAL16WORDS)) std::abort();
    }
  for (int k : {0, 1, 100, -1})
    if (lookupdefaultpalette(0, k) != decodedefaultpalette(input, k)) std::abort();
  return 0;
}
