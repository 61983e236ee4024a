// Fuzzes the battle rules over untrusted records: an attack record, the
// fighters' stats, bits and sprite flags and the enemies' records are read
// from the input as 16-bit words (missing words are 0). Every rule runs on
// them: inflict and the hit step on every target, both automatic target
// rules, the enemy's choice, the can-use test, the chained attack, the
// target cursor with a few keys, and the award with its messages. Target
// lists must stay packed with slots 0..11 and the stats inside their range.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "battle/attacks.h"
#include "battle/battle.h"
#include "game/game.h"
#include "game/records.h"
#include "battle/rewards.h"
#include "battle/targeting.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/records.h"
#include "game/inventory.h"
#include "platform/platform.h"
#include "scratch.h"
#include "words.h"
#include "world/world.h"

namespace {

void checklists(const BattleState& b) {
  for (int s = 0; s < FIGHTERS; s++) {
    bool ended = false;
    for (int t : b.f[s].targets) {
      if (t < -1 || t >= FIGHTERS) std::abort();
      if (t == -1) ended = true;
      else if (ended) std::abort();
    }
  }
  for (int s = 0; s < FIGHTERS; s++)
    for (int k = 0; k < 12; k++)
      if (b.stat[s].cur[k] < -32768 && k != STAT_MP) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = scratchfolder();
  battle = Battle{};
  game = Game{};
  resetworld();
  clearinventory();
  game.paths.gamebase = folder + "game";
  game.paths.workingfolder = folder;
  setbinsizefile(folder + "binsize.bin");
  FuzzWords in{data, size};

  IntArray attack(AttackRecord::WORDS + 1, 0);
  for (int k = 0; k < AttackRecord::WORDS; k++) attack[k] = in.next();
  // The attack is records 0..3 of the game, so that loading any of the
  // numbers the records name finds it or nothing.
  IntArray base, ext;
  for (int r = 0; r < 4; r++)
    for (int k = 0; k < AttackRecord::WORDS; k++) (k < 40 ? base : ext).push_back(attack[k]);
  writewholefile(folder + "game.dt6", storedwordbytes(base));
  writewholefile(folder + "attack.bin", storedwordbytes(ext));
  writewholefile(folder + "binsize.bin", storedwordbytes({120, 64, 0, 0, 40}));

  BattleState& b = battle.fight;
  b.running = true;
  openattackstore();
  game.gen[63] = in.next();
  for (int s = 0; s < FIGHTERS; s++) {
    for (int k = 0; k < BATTLESTATS; k++) {
      b.stat[s].cur[k] = in.next();
      b.stat[s].max[k] = in.next();
    }
    for (int w = 0; w < BATTLEBITWORDS; w++) b.f[s].bits[w] = in.next() & 0xFFFF;
    int32_t flags = in.next();
    b.slot[s].vis = flags & 1;
    b.slot[s].nothero = flags & 2;
    b.slot[s].notenemy = flags & 4;
    b.slot[s].x = in.next();
    b.slot[s].y = in.next();
    b.slot[s].w = in.next();
    b.slot[s].h = in.next();
    b.f[s].lasthurtby = in.next() % 16;
    b.f[s].hurtby = in.next();
    b.f[s].attacked = in.next();
    b.f[s].stored = in.next();
    if (s < HEROFIGHTERS) {
      game.party.hero[s] = flags & 8 ? 1 : 0;
      b.hero[s].levelmplevel = in.next();
      b.hero[s].itemslot = in.next() % 300;
    }
  }
  for (int e = 0; e < ENEMYFIGHTERS; e++)
    for (int k = 0; k < 110; k++) b.enemy[e].rec[static_cast<size_t>(k)] = in.next();
  int attacker = static_cast<int>(static_cast<uint32_t>(in.next()) % FIGHTERS);
  b.atk = attack;
  b.play.attacker = attacker;
  b.play.ntargets = in.next();
  b.play.noelement = in.next() & 1;
  for (bool& el : b.play.element) el = in.next() & 1;

  for (int t = 0; t < FIGHTERS; t++) {
    inflict(attacker, t, attack);
    hitstep(t);
    checklists(b);
  }
  pickonetarget(attacker, attack);
  checklists(b);
  pickalltargets(attacker, attack);
  checklists(b);
  for (int e = FIRSTENEMY; e < FIGHTERS; e++) {
    enemychoose(e);
    checklists(b);
  }
  canuseattack(in.next(), attacker, in.next(), in.next());
  chainattack();
  checklists(b);

  int hero = attacker % HEROFIGHTERS;
  b.heromenu = hero;
  b.f[hero].queued = 1;
  b.targetstage = TARGET_START;
  for (int tick = 0; tick < 12; tick++) {
    for (int k = 0; k < CONTROLCOUNT; k++) eng.input.controlstate[k] = 0;
    eng.input.controlstate[static_cast<uint32_t>(in.next()) % 7] = 3;
    herotargeting();
    checklists(b);
  }

  b.rewards.gold = in.next();
  b.rewards.exp = in.next();
  for (int k = 0; k < 20; k++) adddrop(b.rewards, in.next());
  awardrewards();
  for (int tick = 0; tick < 200 && b.postbattle != -2; tick++) {
    eng.input.controlstate[CTRL_USE] = 3;
    rewardmessages();
  }
  if (b.postbattle != -2) std::abort();
  return 0;
}
