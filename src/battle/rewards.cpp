/*
 * Carries a battle's spoils from dead enemies to the party. collectrewards gathers gold,
 * experience and drops into Rewards; awardrewards then pays the gold, shares the experience and
 * runs giveexp before applylevelgains for the heroes. Those two are joined by the maximum level
 * entry, which holds the number of levels gained rather than a limit, and the second leaves
 * just-learnt flags for the messages. settlerewards steps postbattle through 1 to 4 and then -1,
 * building the lines that drawrewardmessages shows, while rewardmessages advances it on key
 * presses.
 */
#include "battle/rewards.h"

#include <algorithm>
#include <cmath>

#include "audio/music.h"
#include "battle/attacks.h"
#include "battle/battle.h"
#include "battle/targeting.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/records.h"
#include "engine/text.h"
#include "engine/video.h"
#include "game/chance.h"
#include "game/game.h"
#include "game/globaltexts.h"
#include "game/inventory.h"
#include "game/levels.h"
#include "game/party.h"
#include "game/records.h"
#include "platform/platform.h"
#include "world/world.h"

namespace {

constexpr int LEARNTBITS = SPELLLISTS * SPELLENTRIES;

// The sum is taken in 64 bits so it cannot wrap before the clamp; a negative sum becomes 0.
int32_t addcapped(int32_t total, int64_t more, int32_t cap) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t(total) + more, 0, cap));
}

// The draw is cut to a whole percent first: 0.375 becomes 37, which passes a chance of 38 but not
// one of 37.
bool percentroll(int32_t chance) { return std::floor(plat::randomreal() * 100.0) < double(chance); }

}  // namespace

// Entries fill from the front and counts only grow here, so the first free entry ends the list and
// no later one can hold the same item.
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
  // Words past the end of a short record read as 0.
  auto word = [&](int k) { return k < static_cast<int>(enemy.size()) ? enemy[static_cast<size_t>(k)] : 0; };
  rewards.gold = addcapped(rewards.gold, word(EnemyRecord::GOLD), GOLDREWARDCAP);
  rewards.exp = addcapped(rewards.exp, word(EnemyRecord::EXPERIENCE), EXPREWARDLIMIT);
  if (percentroll(word(EnemyRecord::ITEMCHANCE)))
    adddrop(rewards, word(EnemyRecord::ITEM));
  else if (percentroll(word(EnemyRecord::RAREITEMCHANCE)))
    adddrop(rewards, word(EnemyRecord::RAREITEM));
}

// Halves follow roundint: 5 shared by 2 is 2.5 and gives 2 each, so the shares need not add up to
// the reward.
int32_t shareexperience(int32_t reward, int living) {
  if (living < 1) return reward;
  return roundint(double(reward) / double(living));
}

void giveexp(int slot, int32_t amount) {
  Party& party = game.party;
  if (!slotoccupied(party, slot)) return;
  int32_t(&cur)[STATENTRIES] = party.partystats.stat[slot][ROW_CURRENT];
  int32_t(&max)[STATENTRIES] = party.partystats.stat[slot][ROW_MAXIMUM];
  if (cur[STAT_LEVEL] >= MAXLEVEL) return;
  int& held = party.exp[slot][EXP_HELD];
  int& needed = party.exp[slot][EXP_NEEDED];
  held = static_cast<int>(std::clamp<int64_t>(int64_t(held) + amount, INT32_MIN, INT32_MAX));
  // From here the entry counts this call's levels, so applylevelgains must read it before another
  // giveexp on the slot resets it.
  max[STAT_LEVEL] = 0;
  // One award can cross several levels, each with a new need. If the needs were 100 and then 120,
  // 250 held would drop to 150 and then 30, for two levels.
  while (held >= needed && cur[STAT_LEVEL] < MAXLEVEL) {
    held = static_cast<int>(std::clamp<int64_t>(int64_t(held) - needed, INT32_MIN, INT32_MAX));
    cur[STAT_LEVEL] += 1;
    max[STAT_LEVEL] += 1;
    needed = exptonext(cur[STAT_LEVEL]);
  }
}

void applylevelgains(int slot, int forget) {
  Party& party = game.party;
  if (!validpartyslot(slot)) return;
  // Cleared before the early return below, so a slot that gained nothing does not announce spells
  // from an earlier level-up.
  for (int32_t& w : party.learnt[learntrow(slot)]) w = 0;
  int32_t(&cur)[STATENTRIES] = party.partystats.stat[slot][ROW_CURRENT];
  int32_t(&max)[STATENTRIES] = party.partystats.stat[slot][ROW_MAXIMUM];
  // May be negative when levels were lost; the curve difference below then lowers the maxima.
  int gained = max[STAT_LEVEL];
  if (gained == 0 || !slotoccupied(party, slot)) return;
  int level = cur[STAT_LEVEL];
  IntArray hero(HeroRecord::WORDS, 0);
  loadhero(hero, party.hero[slot] - 1);

  bool withequipment = genbit(GEN_OPTIONS, OPT_LEVELUPCAPS);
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
    // Only the difference between two curve points is added, so whatever else raised the maximum
    // survives. With a maximum of 130 and a curve going from 100 to 110, the result is 140.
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
  // The battle keeps its own copy of the stats, so both copies must be set or the fighter would go
  // on with its old values.
  if (!genbit(GEN_OPTIONS, OPT_LEVELUPNOHP)) {
    cur[STAT_HP] = max[STAT_HP];
    if (fighter) fighter->cur[STAT_HP] = fighter->max[STAT_HP] = max[STAT_HP];
  }
  if (!genbit(GEN_OPTIONS, OPT_LEVELUPNOMP)) {
    cur[STAT_MP] = max[STAT_MP];
    if (fighter) fighter->cur[STAT_MP] = fighter->max[STAT_MP] = max[STAT_MP];
    levelmpfill(slot, level);
  }
  // Starts at 2 because HP and MP were handled above, where the options may leave them unrestored.
  for (int j = 2; j < STATCOUNT; j++) cur[j] = max[j];

  int32_t* learnt = party.learnt[learntrow(slot)];
  for (int m = 0; m < SPELLLISTS; m++)
    for (int k = 0; k < SPELLENTRIES; k++) {
      int a = hero[HeroRecord::spellattack(m, k)];
      int v = hero[HeroRecord::spelllevel(m, k)];
      int& known = party.spells[slot][m][k];
      // The record stores the learning level plus 1, with 0 for a spell not learnt by level: v = 5
      // teaches at level 4. Only an empty entry is filled, so a spell already there is not
      // overwritten.
      if (known == 0 && a > 0 && v > 0 && level >= v - 1) {
        known = a;
        setbit(learnt, LEARNTWORDS, 0, m * SPELLENTRIES + k, 1);
      }
      // Only the record's own spell is removed; a different one occupying the entry stays.
      if (forget && known == a && level < v - 1) known = 0;
    }
}

bool justlearnt(int slot, int list, int entry) {
  if (!validpartyslot(slot) || list < 0 || list >= SPELLLISTS || entry < 0 || entry >= SPELLENTRIES) return false;
  return testbit(game.party.learnt[learntrow(slot)], 0, list * SPELLENTRIES + entry);
}

// ---- The award and its messages -------------------------------------------------

namespace {

void clearrewardlines(BattleState& b) {
  for (int k = 0; k < HEROFIGHTERS; k++) {
    b.rewardlines[k].clear();
    b.rewardy[k] = 0;
  }
}

int levelsgained(int slot) { return game.party.partystats.stat[slot][ROW_MAXIMUM][STAT_LEVEL]; }

// The next set just-learnt flag from index `from` (party slot x 96 + list x
// 24 + entry), or -1.
int nextlearnt(int from) {
  // Index 125, for example, is slot 1 with bit 29, which is list 1, entry 5.
  for (int k = std::max(from, 0); k < HEROFIGHTERS * LEARNTBITS; k++) {
    int slot = k / LEARNTBITS, bit = k % LEARNTBITS;
    if (justlearnt(slot, bit / SPELLENTRIES, bit % SPELLENTRIES)) return k;
  }
  return -1;
}

// An item number out of range leaves the record blank instead of loading past the item table.
std::string itemnameof(int item) {
  IntArray rec(ItemRecord::WORDS, 0);
  if (item >= 0 && item < ItemRecord::COUNT) loaditem(rec, item);
  return itemname(rec);
}

// Passes the states with nothing to show and builds the lines of the
// message now due (the items of a drop entry go in when it comes up).
void settlerewards(BattleState& b) {
  // Runs every tick while messages are up, so the lines are rebuilt from scratch each time. Each
  // case either returns with a message ready or moves postbattle on and loops.
  clearrewardlines(b);
  while (true) {
    switch (b.postbattle) {
      case 1: {
        if (b.rewards.gold <= 0 && b.rewards.exp <= 0) {
          b.postbattle = 2;
          continue;
        }
        if (b.rewards.gold > 0) {
          b.rewardlines[0] = globaltext(GT_FOUNDGOLD, "Found", 10) + spacednumber(b.rewards.gold) + " " +
                             globaltext(GT_GOLD, "Gold", 10) + "!";
          b.rewardy[0] = 16;
        }
        if (b.rewards.exp > 0) {
          b.rewardlines[1] = globaltext(GT_GAINED, "Gained", 10) + spacednumber(b.rewards.exp) + " " +
                             globaltext(GT_EXP, "Exp", 10) + "!";
          b.rewardy[1] = 28;
        }
        return;
      }
      case 2: {
        bool any = false;
        // Each hero has a fixed row (y 12, 22, 32, 42), so a hero without a gain leaves a gap.
        // Lost levels, being negative, are passed over too.
        for (int s = 0; s < HEROFIGHTERS; s++) {
          int g = levelsgained(s);
          if (g < 1) continue;
          any = true;
          const std::string& name = game.party.names[s];
          b.rewardlines[s] = g == 1 ? globaltext(GT_LEVELUPFOR, "Level up for", 20) + " " + name
                                    : std::to_string(g) + " " + globaltext(GT_LEVELSFOR, "levels for", 20) + " " + name;
          b.rewardy[s] = s * 10 + 12;
        }
        if (!any) {
          b.postbattle = 3;
          b.rewardat = 0;
          continue;
        }
        return;
      }
      case 3: {
        // rewardat is a flag index in this state and a drop index in the next, so it must return
        // to 0 at each change of state.
        int k = nextlearnt(b.rewardat);
        if (k < 0) {
          b.postbattle = 4;
          b.rewardat = 0;
          continue;
        }
        b.rewardat = k;
        int slot = k / LEARNTBITS, bit = k % LEARNTBITS;
        // Spell entries hold the attack number plus 1.
        int known = game.party.spells[slot][bit / SPELLENTRIES][bit % SPELLENTRIES];
        IntArray atk;
        loadbattleattack(atk, known - 1);
        b.rewardlines[0] = game.party.names[slot] + " " + globaltext(GT_LEARNED, "learned", 10) + " " + attackname(atk);
        b.rewardy[0] = 22;
        return;
      }
      case 4: {
        if (b.rewardat >= DROPENTRIES || b.rewards.drops[b.rewardat].count <= 0) {
          b.postbattle = -1;
          continue;
        }
        const DropEntry& d = b.rewards.drops[b.rewardat];
        std::string name = itemnameof(d.item);
        b.rewardlines[0] = d.count == 1 ? globaltext(GT_FOUNDA, "Found a", 20) + " " + name
                                        : globaltext(GT_FOUNDITEMS, "Found", 20) + spacednumber(d.count) + " " + name;
        b.rewardy[0] = 22;
        // dropsgiven counts the entries already handed over. Without this test the items would be
        // added again on every tick the message stays up.
        if (b.dropsgiven <= b.rewardat) {
          getitem(d.item + 1, d.count);
          b.dropsgiven = b.rewardat + 1;
        }
        return;
      }
      default: return;
    }
  }
}

}  // namespace

// The early return keeps money already above the cap from being cut down to it. Below it,
// 999,999,990 plus 50 stops at 1,000,000,000.
int32_t moneyafterreward(int32_t money, int32_t gold) {
  if (gold <= 0 || money >= GOLDREWARDCAP) return money;
  return static_cast<int32_t>(std::min<int64_t>(int64_t(money) + gold, GOLDREWARDCAP));
}

int32_t moneyaftercost(int32_t money, int32_t cost) {
  if (cost <= 0 || money <= 0) return money;
  return static_cast<int32_t>(std::max<int64_t>(int64_t(money) - cost, 0));
}

void awardrewards() {
  BattleState& b = battle.fight;
  if (genword(GEN_VICTORYSONG) > 0) playsong(genword(GEN_VICTORYSONG) - 1);
  world.loop.money = moneyafterreward(world.loop.money, b.rewards.gold);
  int living = 0;
  for (int s = 0; s < HEROFIGHTERS; s++)
    if (fighteralive(b, s)) living++;
  // The total is replaced by the share, so the message shows what each hero got; a second call
  // would divide it again.
  if (living > 0) b.rewards.exp = shareexperience(b.rewards.exp, living);
  for (int s = 0; s < HEROFIGHTERS; s++) {
    // Reset for dead heroes too, since giveexp is skipped for them and an old count would
    // otherwise grow their stats again below.
    game.party.partystats.stat[s][ROW_MAXIMUM][STAT_LEVEL] = 0;
    if (fighteralive(b, s)) giveexp(s, b.rewards.exp);
  }
  for (int s = 0; s < HEROFIGHTERS; s++) applylevelgains(s, 0);
  b.postbattle = 1;
  b.rewardat = 0;
  b.dropsgiven = 0;
  settlerewards(b);
}

void rewardmessages() {
  BattleState& b = battle.fight;
  // The -1 state lasts until the next call, which turns it into -2 and builds no message.
  if (b.postbattle == -1) {
    b.postbattle = -2;
    return;
  }
  if (b.postbattle <= 0) return;
  bool pressed = controlstate(CTRL_USE) > 1 || controlstate(CTRL_CANCEL) > 1;
  if (pressed) {
    switch (b.postbattle) {
      case 1: b.postbattle = 2; break;
      case 2:
        b.postbattle = 3;
        b.rewardat = 0;
        break;
      // Moves past the flag just shown; settlerewards then searches on from there and changes
      // state when none is left.
      case 3: b.rewardat += 1; break;
      case 4: b.rewardat += 1; break;
      default: break;
    }
  }
  settlerewards(b);
}

void drawrewardmessages(int page) {
  const BattleState& b = battle.fight;
  if (b.postbattle <= 0) return;
  bool any = false;
  // Without any text the box is not drawn either, so no empty frame appears.
  for (const std::string& line : b.rewardlines) any = any || !line.empty();
  if (!any) return;
  drawcenteredboxchecker(160, 30, 280, 50, 1, page);
  for (int k = 0; k < HEROFIGHTERS; k++) {
    if (b.rewardlines[k].empty()) continue;
    drawtextedged(b.rewardlines[k], centertextx(b.rewardlines[k], 160), b.rewardy[k], uicolour(UI_TEXT), page);
  }
}
