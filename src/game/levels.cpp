/*
 * Computes what a level is worth and builds a joining hero from those numbers. addhero takes the
 * level from the hero record, or from partyaveragelevel when the record's is negative, then
 * derives stats, spells, level-MP and needed experience from it. Stats go to the table the caller
 * passes, the rest to the shared game.party, whose occupied slots also decide who counts in the
 * average.
 */
#include "game/levels.h"

#include <algorithm>

#include "game/chance.h"
#include "game/game.h"
#include "game/records.h"
#include "engine/debuglog.h"

namespace {
constexpr int32_t EXPCAP = 1000000;
}

int32_t exptonext(int level) {
  int32_t x = 30;
  for (int i = 0; i < level; i++) {
    // From 30 this gives 41, then 54 (from 54.2) and 70 (from 69.8). Each rounded value feeds the
    // next step, so a single power formula would drift from it.
    x = roundint(x * 1.2 + 5);
    if (x > EXPCAP) x = EXPCAP;
    if (x == EXPCAP) break;  // the cap is a fixed point
  }
  return x;
}

int32_t statcurve(int level, int lo, int hi) {
  if (level < 0) return 0;
  double l = level;
  // At level 99 the factor (1.98 + 0.8) x 99 is 275.22, so the quotient is almost 1 and hi is
  // reached: lo 10 and hi 100 give about 100.1, rounded to 100.
  return roundint((l / 50.0 + 0.8) * l * (double(hi) - double(lo)) / 275.222 + double(lo) + 0.1);
}

// Charges are dealt to spell levels 1, 1-2, 1-3 ... 1-8 in turn, then the
// deal starts over: every full round of 36 charges gives 8, 7, ... 1, so
// whole rounds are added at once and only the rest is dealt one by one.
void levelmpfill(int slot, int level) {
  if (!validpartyslot(slot)) {
    logdebug("levelmpfill: no party slot " + std::to_string(slot));
    return;
  }
  int* counter = game.party.levelmp[slot];
  int64_t charges = level < 0 ? 0 : int64_t(level) + 1;
  int64_t rounds = charges / 36;
  for (int i = 0; i < LEVELMPCOUNTERS; i++) counter[i] = static_cast<int>(rounds * (LEVELMPCOUNTERS - i));
  // c is the last counter of the current turn and b walks from 0 up to it. Level 3 means 4
  // charges, dealt to counters 0, 0, 1, 0, which leaves 3 and 1.
  int b = 0, c = 0;
  for (int64_t i = 0; i < charges % 36; i++) {
    counter[b] += 1;
    b += 1;
    if (b > c) {
      b = 0;
      c += 1;
    }
    if (c > 7) c = 0;
  }
}

int partyaveragelevel(const PartyStats& partystats) {
  int64_t sum = 0;
  int count = 0;
  for (int s = 0; s < ACTIVESLOTS; s++) {
    if (!slotoccupied(game.party, s)) continue;
    sum += partystats.stat[s][ROW_CURRENT][STAT_LEVEL];
    count++;
  }
  if (count == 0) return 0;
  return roundint(static_cast<double>(sum) / count);
}

void addhero(int heroplus1, int slot, PartyStats& partystats) {
  int hero = heroplus1 - 1;
  if (hero < 0 || !validpartyslot(slot)) {
    logdebug("addhero: cannot put hero " + std::to_string(hero) + " into party slot " + std::to_string(slot));
    return;
  }
  Party& party = game.party;
  IntArray h(HeroRecord::WORDS, 0);
  IntArray w(ItemRecord::WORDS, 0);
  loadhero(h, hero);
  int weapon = h[HeroRecord::DEFAULTWEAPON];
  loaditem(w, weapon);
  int level = h[HeroRecord::JOINLEVEL];
  // Averaged before the hero is written to its empty slot, so old stat entries there do not count.
  if (level < 0) level = partyaveragelevel(partystats);

  party.hero[slot] = hero + 1;
  std::fill(party.equipment[slot], party.equipment[slot] + EQUIPSLOTS, 0);
  party.equipment[slot][0] = weapon + 1;

  int32_t(&cur)[STATENTRIES] = partystats.stat[slot][ROW_CURRENT];
  int32_t(&max)[STATENTRIES] = partystats.stat[slot][ROW_MAXIMUM];
  for (int j = 0; j < STATCOUNT; j++) {
    // The default weapon's bonus goes in here because the weapon is already recorded as worn;
    // unequipitem will subtract it later.
    int32_t v = statcurve(level, h[HeroRecord::statlo(j)], h[HeroRecord::stathi(j)]) + w[ItemRecord::bonus(j)];
    cur[j] = v;
    max[j] = v;
  }
  cur[STAT_WEAPONPICTURE] = w[ItemRecord::WEAPONPICTURE];
  max[STAT_WEAPONPICTURE] = w[ItemRecord::WEAPONPALETTE];

  int* menu = party.battlemenu[slot];
  menu[0] = std::max(w[ItemRecord::WEAPONATTACK], 1);
  std::fill(menu + 1, menu + BATTLEMENUWORDS, 0);
  int next = 1;
  for (int t = 0; t < SPELLLISTS; t++)
    if (h[HeroRecord::listname(t)] > 0) menu[next++] = -1 - t;
  menu[next] = MENU_ITEMS;  // at most four lists, so this is entry 5 at most

  for (int m = 0; m < SPELLLISTS; m++)
    for (int k = 0; k < SPELLENTRIES; k++) {
      int a = h[HeroRecord::spellattack(m, k)];
      int v = h[HeroRecord::spelllevel(m, k)];
      // spelllevel holds the level + 1, so 6 is known from level 5; 0 leaves the entry empty.
      party.spells[slot][m][k] = (a > 0 && v > 0 && level >= v - 1) ? a : 0;
    }

  for (int i = 0; i < HeroRecord::BITWORDS; i++) party.partybits[slot][i] = h[HeroRecord::BITS + i];

  levelmpfill(slot, level);
  cur[STAT_LEVEL] = level;
  max[STAT_LEVEL] = 0;
  party.exp[slot][EXP_HELD] = 0;
  party.exp[slot][EXP_NEEDED] = exptonext(level);
  setslotlock(party, slot, 0);

  cur[STAT_PICTURE] = h[HeroRecord::BATTLEPICTURE];
  cur[STAT_PALETTE] = h[HeroRecord::BATTLEPALETTE];
  max[STAT_PICTURE] = h[HeroRecord::WALKPICTURE];
  max[STAT_PALETTE] = h[HeroRecord::WALKPALETTE];
  cur[STAT_DEFAULTWEAPON] = weapon + 1;

  party.names[slot] = heroname(h);
  if (testbit(h, HeroRecord::BITS, HeroRecord::BIT_ASKNAME) && game.links.heronaming)
    game.links.heronaming(slot);
}
