// Fuzzes the layered-map reader and the map-state restore: each input's
// bytes are decoded as a three-layer and a one-layer map, and the tile
// reader is asked for every corner of whatever size came out; written as
// the map's own lump, the file reader must give the same map. Written as a
// tile map state file too, it is restored over the current map.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "scratch.h"
#include "world/maps.h"
#include "world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = scratchfolder();
  const std::span<const uint8_t> input(data, size);
  std::vector<uint8_t> bytes(data, data + size);
  writewholefile(folder + "map0_t.tmp", bytes);
  writewholefile(folder + "game.t00", bytes);
  world.session.workingfolder = folder;
  world.session.gamebase = folder + "game";
  for (int layers : {3, 1}) {
    IntArray m = {1, 1, 9}, fromfile = m;
    bool decoded = decodelayeredmap(input, m, layers);
    // The file reader around the decoder gives the same map.
    if (loadlayeredmap(folder + "game.t00", fromfile, layers) != decoded || fromfile != m) std::abort();
    if (!decoded) continue;
    int w = mapwidth(m), h = mapheight(m);
    for (int l = 0; l < layers; l++) {
      volatile int sum = maptileat(m, 0, 0, l) + maptileat(m, w - 1, h - 1, l) + maptileat(m, w, h, l);
      (void)sum;
      setmaptileat(m, w - 1, h - 1, l, 255);
    }
  }
  foemapwidth(input);
  restoremapstate(0, MAPPART_TILES, "map", 1);
  return 0;
}
