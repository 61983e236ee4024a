#include "battle/rewards.h"

#include <algorithm>
#include <cmath>

#include "battle/battle.h"
#include "battle/chance.h"
#include "battle/levels.h"
#include "battle/party.h"
#include "battle/records.h"
#include "engine/debuglog.h"
#include "platform/platform.h"
#include "world/world.h"

namespace {

constexpr int GEN_OPTIONBITS = 101;
constexpr int GEN_STATCAPS = 65;  // 65..76: caps of stats 0..11, 0 = none

int32_t addcapped(int32_t total, int64_t more, int32_t cap) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t(total) + more, 0, cap));
}

bool percentroll(int32_t chance) { return std::floor(plat::randomreal() * 100.0) < double(chance); }

}  // namespace

void adddrop(Rewards& rewards, int item) {
  if (item < 0 || item >= ItemRecord::COUNT) return;
  for (DropEntry& d : rewards.drops) {
    if (d.count == 0) {
      d.item = item;
      d.count = 1;
      return;
    }
    if (d.item == item) {
      d.count += 1;
      return;
    }
  }
}

void collectrewards(Rewards& rewards, const IntArray& enemy) {
  auto word = [&](int k) { return k < static_cast<int>(enemy.size()) ? enemy[static_cast<size_t>(k)] : 0; };
  rewards.gold = addcapped(rewards.gold, word(EnemyRecord::GOLD), GOLDREWARDCAP);
  rewards.exp = addcapped(rewards.exp, word(EnemyRecord::EXPERIENCE), EXPREWARDLIMIT);
  if (percentroll(word(EnemyRecord::ITEMCHANCE)))
    adddrop(rewards, word(EnemyRecord::ITEM));
  else if (percentroll(word(EnemyRecord::RAREITEMCHANCE)))
    adddrop(rewards, word(EnemyRecord::RAREITEM));
}

int32_t shareexperience(int32_t reward, int living) {
  if (living < 1) return reward;
  return roundint(double(reward) / double(living));
}

void giveexp(int slot, int32_t amount) {
  Party& party = battle.party;
  if (!slotoccupied(party, slot)) return;
  int32_t(&cur)[STATENTRIES] = party.partystats.stat[slot][ROW_CURRENT];
  int32_t(&max)[STATENTRIES] = party.partystats.stat[slot][ROW_MAXIMUM];
  if (cur[STAT_LEVEL] >= MAXLEVEL) return;
  int& held = party.exp[slot][EXP_HELD];
  int& needed = party.exp[slot][EXP_NEEDED];
  held = static_cast<int>(std::clamp<int64_t>(int64_t(held) + amount, INT32_MIN, INT32_MAX));
  max[STAT_LEVEL] = 0;
  while (held >= needed && cur[STAT_LEVEL] < MAXLEVEL) {
    held = static_cast<int>(std::clamp<int64_t>(int64_t(held) - needed, INT32_MIN, INT32_MAX));
    cur[STAT_LEVEL] += 1;
    max[STAT_LEVEL] += 1;
    needed = exptonext(cur[STAT_LEVEL]);
  }
}

void applylevelgains(int slot, int forget) {
  Party& party = battle.party;
  if (!validpartyslot(slot)) return;
  for (int32_t& w : party.learnt[learntrow(slot)]) w = 0;
  int32_t(&cur)[STATENTRIES] = party.partystats.stat[slot][ROW_CURRENT];
  int32_t(&max)[STATENTRIES] = party.partystats.stat[slot][ROW_MAXIMUM];
  int gained = max[STAT_LEVEL];
  if (gained == 0 || !slotoccupied(party, slot)) return;
  int level = cur[STAT_LEVEL];
  IntArray hero(HeroRecord::WORDS, 0);
  loadhero(hero, party.hero[slot] - 1);

  bool withequipment = genbit(GEN_OPTIONBITS, 9);
  IntArray item(ItemRecord::WORDS, 0);
  int64_t bonus[STATCOUNT] = {};
  if (withequipment)
    for (int e = 0; e < EQUIPSLOTS; e++) {
      if (party.equipment[slot][e] <= 0) continue;
      std::fill(item.begin(), item.end(), 0);
      loaditem(item, party.equipment[slot][e] - 1);
      for (int j = 0; j < STATCOUNT; j++) bonus[j] += item[ItemRecord::bonus(j)];
    }
  for (int j = 0; j < STATCOUNT; j++) {
    int lo = hero[HeroRecord::statlo(j)], hi = hero[HeroRecord::stathi(j)];
    int64_t grown = int64_t(max[j]) + statcurve(level, lo, hi) - statcurve(level - gained, lo, hi);
    if (withequipment) {
      grown += int64_t(gained) * bonus[j];
      int32_t cap = genword(GEN_STATCAPS + j);
      if (cap > 0) cur[j] = std::min(cur[j], cap);
    }
    max[j] = static_cast<int32_t>(std::clamp<int64_t>(grown, INT32_MIN, INT32_MAX));
  }
  // A hero of the running battle takes its restored HP and MP into the
  // fight at once.
  BattleStat* fighter = battle.fight.running && slot < HEROFIGHTERS ? &battle.fight.stat[slot] : nullptr;
  if (!genbit(GEN_OPTIONBITS, 2)) {
    cur[STAT_HP] = max[STAT_HP];
    if (fighter) fighter->cur[STAT_HP] = fighter->max[STAT_HP] = max[STAT_HP];
  }
  if (!genbit(GEN_OPTIONBITS, 3)) {
    cur[STAT_MP] = max[STAT_MP];
    if (fighter) fighter->cur[STAT_MP] = fighter->max[STAT_MP] = max[STAT_MP];
    levelmpfill(slot, level);
  }
  for (int j = 2; j < STATCOUNT; j++) cur[j] = max[j];

  int32_t* learnt = party.learnt[learntrow(slot)];
  for (int m = 0; m < SPELLLISTS; m++)
    for (int k = 0; k < SPELLENTRIES; k++) {
      int a = hero[HeroRecord::spellattack(m, k)];
      int v = hero[HeroRecord::spelllevel(m, k)];
      int& known = party.spells[slot][m][k];
      if (known == 0 && a > 0 && v > 0 && level >= v - 1) {
        known = a;
        setbit(learnt, LEARNTWORDS, 0, m * SPELLENTRIES + k, 1);
      }
      if (forget && known == a && level < v - 1) known = 0;
    }
}

bool justlearnt(int slot, int list, int entry) {
  if (!validpartyslot(slot) || list < 0 || list >= SPELLLISTS || entry < 0 || entry >= SPELLENTRIES) return false;
  return testbit(battle.party.learnt[learntrow(slot)], 0, list * SPELLENTRIES + entry);
}
