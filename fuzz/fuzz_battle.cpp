// Fuzzes a whole battle: formation 0, two enemies and three attacks come
// from the input, one hero fights with attack 0 and knows attacks 1 and 2
// as spells; then up to 200 ticks run with keys from the input, one byte a
// tick, and the battle ends. The battle must leave the value stack as it
// found it. Input: 80 bytes of formation, 2 x 320 bytes of enemies, 3 x 200
// bytes of attacks (".dt6" part then the extension), then the keys.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/battleloop.h"
#include "game/game.h"
#include "game/records.h"
#include "engine/archive.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/palette.h"
#include "engine/video.h"
#include "game/inventory.h"
#include "platform/platform.h"
#include "scratch.h"
#include "script/script.h"
#include "world/world.h"

namespace {

constexpr size_t FORMATIONBYTES = 80;
constexpr size_t ENEMYBYTES = 320;
constexpr size_t ATTACKBASE = 80;
constexpr size_t ATTACKEXT = 120;

std::vector<uint8_t> take(const uint8_t*& data, size_t& size, size_t n) {
  std::vector<uint8_t> out(n, 0);
  for (size_t i = 0; i < n && size > 0; i++, size--) out[i] = *data++;
  return out;
}

bool started = false;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = scratchfolder();
  if (!started) {
    plat::init(plat::BACKEND_HEADLESS);
    plat::setskipwaits(true);
    allocpages();
    stackcreate();
    started = true;
  }
  plat::seedrandom(1);
  battle = Battle{};
  game = Game{};
  resetworld();
  clearinventory();
  game.paths.gamebase = folder + "game";
  game.paths.workingfolder = folder;
  eng.palette.gamebase = folder + "game";
  setbinsizefile(folder + "binsize.bin");
  writewholefile(folder + "binsize.bin", {120, 0});
  std::vector<uint8_t> pal(32, 0);
  pal[0] = 4444 & 0xFF, pal[1] = 4444 >> 8;
  writewholefile(folder + "game.pal", pal);

  writewholefile(folder + "for.tmp", take(data, size, FORMATIONBYTES));
  std::vector<uint8_t> enemies = take(data, size, 2 * ENEMYBYTES);
  writewholefile(folder + "dt1.tmp", enemies);
  std::vector<uint8_t> base, ext;
  for (int a = 0; a < 3; a++) {
    std::vector<uint8_t> b = take(data, size, ATTACKBASE);
    std::vector<uint8_t> e = take(data, size, ATTACKEXT);
    base.insert(base.end(), b.begin(), b.end());
    ext.insert(ext.end(), e.begin(), e.end());
  }
  writewholefile(folder + "game.dt6", base);
  writewholefile(folder + "attack.bin", ext);

  Party& p = game.party;
  p.hero[0] = 1;
  for (int row = 0; row < 2; row++) {
    p.partystats.stat[0][row][STAT_HP] = 50;
    p.partystats.stat[0][row][STAT_MP] = 20;
    p.partystats.stat[0][row][STAT_SPEED] = 60;
    p.partystats.stat[0][row][STAT_ATTACK] = 10;
  }
  p.names[0] = "Fuzz";
  p.battlemenu[0][0] = 1;
  p.battlemenu[0][1] = -1;
  p.battlemenu[0][2] = MENU_ITEMS;
  p.spells[0][0][0] = 2;
  p.spells[0][0][1] = 3;

  const int32_t height = stackdepth();
  startbattle(0, p.partystats);
  // Keys a byte may hold down: up, down, left, right, use, cancel (Esc),
  // run (Tab), F4, F5, page up, page down, F11.
  static constexpr int keys[] = {72, 80, 75, 77, 57, 1, 15, 62, 63, 73, 81, 87};
  bool over = false;
  for (int tick = 0; tick < 200 && !over; tick++) {
    int bits = size > 0 ? *data : 0;
    int extra = size > 1 ? data[1] : 0;
    if (size > 0) data++, size--;
    for (int k = 0; k < 12; k++) {
      bool down = k < 8 ? (bits >> k) & 1 : (extra >> (k - 8)) & 1;
      eng.input.rawkeys[keys[k]] = down ? 3 : 0;
    }
    // Page up, page down and Esc together are the quick exit, not a battle key.
    if (eng.input.rawkeys[73] && eng.input.rawkeys[81]) eng.input.rawkeys[1] = 0;
    over = battletick();
  }
  for (int& k : eng.input.rawkeys) k = 0;
  finishbattle(p.partystats);
  if (stackdepth() != height) std::abort();
  return 0;
}
