// Fuzzes the NPC lump readers: each input's bytes are decoded as the
// placements ("l") and definitions ("n") memory images of a map; written as
// those lumps of map 0, loadmapparts must give the same NPCs. Then, as
// 32-bit words repeated to the full size, they are decoded as the two NPC
// state files, which restoremapstate must read back the same. After each
// load the NPCs live a few frames (movement, pushing, activation,
// visibility, drawing) on a small map.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "engine/video.h"
#include "scratch.h"
#include "world/heroes.h"
#include "world/maps.h"
#include "world/npcs.h"
#include "world/world.h"

namespace {

// The NPCs and definitions of the current map, to compare two loads.
struct NpcTables {
  std::vector<int> values;
};

NpcTables tables() {
  NpcTables t;
  for (const NPCInst& n : world.map.npcs)
    for (int v : {n.x, n.y, n.xleft, n.yleft, n.id, n.dir, n.frame, n.extra1, n.extra2}) t.values.push_back(v);
  for (const auto& d : world.map.npcdefs) t.values.insert(t.values.end(), d, d + NPCDEFWORDS);
  return t;
}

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
  const std::string& folder = scratchfolder();
  resetgamedata();
  resetworld();
  world.session.workingfolder = folder;
  world.session.gamebase = folder + "game";
  smallmap();
  const std::span<const uint8_t> input(data, size);
  decodenpcplacements(input);
  decodenpcdefinitions(input);
  refreshnpcvisibility();
  NpcTables decoded = tables();
  // The lump readers around the decoders give the same tables.
  std::vector<uint8_t> bytes(data, data + size);
  writewholefile(folder + "game.l00", bytes);
  writewholefile(folder + "game.n00", bytes);
  loadmapparts(0, MAPPART_NPCS | MAPPART_NPCDEFS);
  if (tables().values != decoded.values) std::abort();
  live();
  // The state files hold 32-bit words, here the input's 16-bit words widened
  // with their sign (the range of what the world itself writes there); a
  // short input is repeated to fill them, so that every input reaches the
  // restore.
  std::vector<uint8_t> state;
  if (size >= 2) {
    state.resize(NPCSTATEBYTES);
    for (size_t w = 0; w < state.size() / 4; w++) {
      size_t at = (2 * w) % (size - 1);
      int32_t v = static_cast<int16_t>(data[at] | (data[at + 1] << 8));
      for (int b = 0; b < 4; b++) state[4 * w + b] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b));
    }
  }
  const std::span<const uint8_t> defstate =
      std::span<const uint8_t>(state).first(std::min(state.size(), NPCDEFSTATEBYTES));
  if (decodenpcstate(state) != (size >= 2) || decodenpcdefstate(defstate) != (size >= 2)) std::abort();
  refreshnpcvisibility();
  decoded = tables();
  writewholefile(folder + "map0_l.tmp", state);
  writewholefile(folder + "map0_n.tmp", std::vector<uint8_t>(defstate.begin(), defstate.end()));
  restoremapstate(0, MAPPART_NPCS | MAPPART_NPCDEFS, "map", 1);
  if (tables().values != decoded.values) std::abort();
  live();
  return 0;
}
