// Fuzzes the palette readers: each input is written as "palettes.bin", as
// the game's ".pal" lump (either layout, as the bytes say) and as a default
// palette file, and read back with several palette numbers. The display is
// never opened, so a missing or damaged lump only logs.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/palette.h"
#include "platform/platform.h"

namespace {

struct FuzzPalette {
  std::string folder;  // a private scratch folder, ending in "/"
};

FuzzPalette fuzz;

void cleanup() {
  for (const char* name : {"palettes.bin", "game.pal", "game.mas", "defpal0.bin"}) plat::removefile(fuzz.folder + name);
  plat::removedir(fuzz.folder.substr(0, fuzz.folder.size() - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz.folder.empty()) {
    std::string made = plat::makeprivatedir(tempfolder() + "veltamor-fuzz-");
    if (made.empty()) std::abort();
    fuzz.folder = made + "/";
    setdebuglogpath("/dev/null");
    std::atexit(cleanup);
  }
  eng.video.workingfolder = fuzz.folder;
  setpalettegame(fuzz.folder + "game");
  const std::vector<uint8_t> bytes(data, data + size);

  writewholefile(fuzz.folder + "palettes.bin", bytes);
  for (int n : {0, 1, 2, -1, 255, 32767, -32768}) {
    Palette p;
    loadmasterpalette(p, n);
  }
  plat::removefile(fuzz.folder + "palettes.bin");
  writewholefile(fuzz.folder + "game.mas", bytes);  // the older master palette
  Palette mas;
  loadmasterpalette(mas, 0);

  writewholefile(fuzz.folder + "game.pal", bytes);
  writewholefile(fuzz.folder + "defpal0.bin", bytes);
  IntArray table(8 * 3, 0);
  for (int n : {-1, 0, 1, 9, 99, 100, 32767, -2})
    for (int type : {-1, 0, 3}) {
      loadpalette16(table, 1, n, type, n & 7);
      if (table.size() != 24) std::abort();
    }
  for (int k : {0, 1, 100, -1}) lookupdefaultpalette(0, k);
  return 0;
}
