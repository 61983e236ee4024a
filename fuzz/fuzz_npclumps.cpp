// Fuzzes the NPC lump readers: each input is written as the placements ("l")
// and definitions ("n") memory images of map 0 and loaded by loadmapparts;
// then, as 32-bit words repeated to the full size, as the two NPC state
// files restored by restoremapstate. After each load the NPCs live a few frames (movement,
// pushing, activation, visibility, drawing) on a small map.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/video.h"
#include "engine/workfolder.h"
#include "platform/platform.h"
#include "world/heroes.h"
#include "world/maps.h"
#include "world/npcs.h"
#include "world/world.h"

namespace {

struct FuzzNpcs {
  std::string folder;  // a private scratch folder, ending in "/"
};

FuzzNpcs fuzz;

void cleanup() { removetree(fuzz.folder.substr(0, fuzz.folder.size() - 1)); }

void smallmap() {
  const int w = 8, h = 6;
  world.map.passmap.assign(2 + (w * h + 1) / 2, 0);
  world.map.passmap[0] = w;
  world.map.passmap[1] = h;
  setmaptileat(world.map.passmap, 3, 3, 0, 15);
  world.map.tilemap.assign(2 + (3 * w * h + 1) / 2, 0);
  world.map.tilemap[0] = w;
  world.map.tilemap[1] = h;
  for (int i = 0; i < TRAILLEN; i++) {
    world.caravan.trailx[i] = 40;
    world.caravan.traily[i] = 40;
  }
}

// A few frames of NPC life, with pages only while drawing (a load that
// fails must not meet a fatal screen waiting for a key).
void live() {
  // Scripts are another target's business: the script word is cleared.
  for (auto& d : world.map.npcdefs) d[12] = 0;
  refreshnpcvisibility();
  allocpages();
  for (int f = 0; f < 6; f++) {
    world.map.gmap[5] = f & 1;  // crop and wrap
    updatenpcs();
    pushnpc(f * 7, f);
    world.caravan.traildir[0] = f & 3;
    if (world.loop.showbox == 0) activatenpc(0);
    world.loop.showbox = 0;
    world.loop.talknpc = -1;
    drawnpcs(1);
  }
  freepages();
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
  resetgamedata();
  resetworld();
  world.session.workingfolder = fuzz.folder;
  world.session.gamebase = fuzz.folder + "game";
  smallmap();
  std::vector<uint8_t> bytes(data, data + size);
  writewholefile(fuzz.folder + "game.l00", bytes);
  writewholefile(fuzz.folder + "game.n00", bytes);
  loadmapparts(0, MAPPART_NPCS | MAPPART_NPCDEFS);
  live();
  // The state files hold 32-bit words, here the input's 16-bit words widened
  // with their sign (the range of what the world itself writes there); a
  // short input is repeated to fill them, so that every input reaches the
  // restore.
  std::vector<uint8_t> state;
  if (size >= 2) {
    state.resize(NPCCOUNT * 9 * 4);
    for (size_t w = 0; w < state.size() / 4; w++) {
      size_t at = (2 * w) % (size - 1);
      int32_t v = static_cast<int16_t>(data[at] | (data[at + 1] << 8));
      for (int b = 0; b < 4; b++) state[4 * w + b] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b));
    }
  }
  writewholefile(fuzz.folder + "map0_l.tmp", state);
  size_t defbytes = std::min<size_t>(state.size(), NPCDEFCOUNT * NPCDEFWORDS * 4);
  writewholefile(fuzz.folder + "map0_n.tmp", std::vector<uint8_t>(state.begin(), state.begin() + defbytes));
  restoremapstate(0, MAPPART_NPCS | MAPPART_NPCDEFS, "map", 1);
  live();
  return 0;
}
