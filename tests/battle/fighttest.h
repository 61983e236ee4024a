// Fixture of the tests that fight on the battle state: a running battle
// whose fighters are set up by hand, with attack and item records on disk.
#pragma once

#include <initializer_list>
#include <vector>

#include "battle/battle.h"
#include "battletest.h"
#include "engine/engine.h"
#include "engine/palette.h"
#include "engine/video.h"
#include "game/game.h"
#include "game/inventory.h"
#include "game/records.h"
#include "platform/platform.h"
#include "world/world.h"

class FightTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    resetworld();
    clearinventory();
    b().running = true;
    openattackstore();
    b().atk = IntArray(AttackRecord::WORDS + 1, 0);
  }

  static BattleState& b() { return battle.fight; }

  // What the tests that run or draw the battle screen add: seeded random
  // numbers, the pages, a fresh battle state, a 16-colour palette lump of
  // one palette and attack 0 on disk.
  void readyscreen() {
    plat::seedrandom(7);
    allocpages();
    b() = BattleState{};
    eng.palette.gamebase = dir.file("game");
    IntArray pal(16, 0);
    pal[0] = PAL16MAGIC;
    dir.write("game.pal", wordbytes(pal));
    writeattacks({attack()});
  }

  // A visible fighter with HP `hp` (also its maximum); heroes get a party
  // slot. Its sprite stands at (x, y), w x h.
  void fighter(int slot, int hp, int x = 0, int y = 0, int w = 32, int h = 40) {
    BattleState& s = b();
    for (int r = 0; r < BATTLESTATS; r++) s.stat[slot].cur[r] = s.stat[slot].max[r] = r >= 12 ? 1000 : 10;
    s.stat[slot].cur[STAT_HP] = s.stat[slot].max[STAT_HP] = hp;
    s.slot[slot].vis = true;
    s.slot[slot].x = x;
    s.slot[slot].y = y;
    s.slot[slot].w = w;
    s.slot[slot].h = h;
    if (slot < HEROFIGHTERS) game.party.hero[slot] = 1;
  }
  void fighterbitset(int slot, int bit) { b().f[slot].bits[bit / 16] |= 1 << (bit % 16); }
  int32_t& hp(int slot) { return b().stat[slot].cur[STAT_HP]; }
  int32_t& enemyword(int slot, int k) { return b().enemy[slot - FIRSTENEMY].rec[static_cast<size_t>(k)]; }

  // An attack buffer that never misses nor varies.
  static IntArray attack(int formula = 0, std::initializer_list<int> bits = {}) {
    IntArray a(AttackRecord::WORDS + 1, 0);
    a[AttackRecord::DAMAGEFORMULA] = formula;
    a[AttackRecord::AIMFORMULA] = 3;
    setbitof(a, AttackRecord::BITS, AttackRecord::BIT_NOVARIATION);
    for (int bit : bits) setbitof(a, AttackRecord::BITS, bit);
    return a;
  }
  static void setbitof(IntArray& a, int word, int bit) { a[static_cast<size_t>(word + bit / 16)] |= 1 << (bit % 16); }

  // Attack records 0.. on disk: words 0..39 in ".dt6", 40..99 in
  // "attack.bin" (120-byte records).
  void writeattacks(const std::vector<IntArray>& attacks) {
    IntArray base, ext;
    for (const IntArray& a : attacks) {
      for (int k = 0; k < AttackRecord::WORDS; k++) (k < 40 ? base : ext).push_back(k < static_cast<int>(a.size()) ? a[k] : 0);
    }
    dir.write("game.dt6", wordbytes(base));
    dir.write("attack.bin", wordbytes(ext));
    writebinsize(120);
  }
  // Item records 0.. on disk, each given its name and battle attack.
  void writeitems(const std::vector<std::pair<std::string, int>>& items) {
    IntArray all;
    for (const auto& [name, battleattack] : items) {
      IntArray rec(ItemRecord::WORDS, 0);
      rec[ItemRecord::NAME] = static_cast<int32_t>(name.size());
      for (size_t k = 0; k < name.size(); k++) rec[1 + k] = name[k];
      rec[ItemRecord::BATTLEATTACK] = battleattack;
      all.insert(all.end(), rec.begin(), rec.end());
    }
    dir.write("game.itm", wordbytes(all));
  }
};
