// Fuzzes the layered-map reader and the map-state restore: each input is
// written as a tile map state file and as the map's own lump, then read as
// a three-layer and a one-layer map and restored over the current map; the
// tile reader is asked for every corner of whatever size came out.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/workfolder.h"
#include "platform/platform.h"
#include "scratch.h"
#include "world/maps.h"
#include "world/world.h"



extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = scratchfolder();
  std::vector<uint8_t> bytes(data, data + size);
  writewholefile(folder + "map0_t.tmp", bytes);
  writewholefile(folder + "game.t00", bytes);
  world.session.workingfolder = folder;
  world.session.gamebase = folder + "game";
  for (int layers : {3, 1}) {
    IntArray m;
    if (!loadlayeredmap(folder + "game.t00", m, layers)) continue;
    int w = mapwidth(m), h = mapheight(m);
    for (int l = 0; l < layers; l++) {
      volatile int sum = maptileat(m, 0, 0, l) + maptileat(m, w - 1, h - 1, l) + maptileat(m, w, h, l);
      (void)sum;
      setmaptileat(m, w - 1, h - 1, l, 255);
    }
  }
  restoremapstate(0, MAPPART_TILES, "map", 1);
  return 0;
}
