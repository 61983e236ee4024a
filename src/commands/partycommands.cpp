// Money, items and equipment, the party and its order, the heroes' stats,
// pictures and palettes, levels and experience, and spell lists.
#include "commands/partycommands.h"

#include <algorithm>
#include <cstdint>

#include "battle/battle.h"
#include "battle/rewards.h"
#include "commands/commandkit.h"
#include "engine/records.h"
#include "game/equipment.h"
#include "game/game.h"
#include "game/inventory.h"
#include "game/levels.h"
#include "game/records.h"
#include "script/commandids.h"
#include "script/script.h"
#include "world/heroes.h"
#include "world/textbox.h"
#include "world/world.h"

namespace {

// Script handlers for money, items, heroes and spells. They read their arguments with arg(n),
// check or clamp them, and change game.party or world.loop.money directly; commands that answer do
// so through result(), and a handler that returns early leaves the result untouched. Heroes, items
// and attacks are stored plus one so that 0 can mean empty, which is why values are shifted by one
// on the way in and out. After equipment or inventory changes refreshitemtags runs, and after slot
// changes partychanged runs. The level commands also share scripts.lastlevelslot and the learnt
// bits, which cmdspellnewat reads afterwards.
Party& party() { return game.party; }
// Returns the real array inside the party, so writing through it changes the hero. Neither index
// is checked here: callers must validate or clamp both first.
int32_t (&statrow(int slot, int type))[STATENTRIES] { return party().partystats.stat[slot][type]; }
// Numbers out of range land on the nearest slot instead of being refused: -5 becomes slot 0.
// Commands that must ignore a bad slot use validpartyslot instead.
int clampslot(int32_t s) { return clampint(s, 0, PARTYSLOTS - 1); }
bool validitem(int32_t item) { return item >= 0 && item < ItemRecord::COUNT; }

// The party slot holding hero number h, -1 when none does.
int slotofhero(int32_t h) {
  if (h < 0) return -1;
  // Slots hold hero + 1, so hero 4 is found where the slot holds 5. The lowest matching slot wins
  // if a hero is there twice.
  for (int s = 0; s < PARTYSLOTS; s++)
    if (party().hero[s] > 0 && party().hero[s] - 1 == h) return s;
  return -1;
}

// After the party changed: the caravan's pictures and the hero tags.
void partychanged() {
  loadherowalkabouts();
  refreshherotags();
}

// ---- Money ----

int32_t& money() { return world.loop.money; }

// The sum is made in 64 bits and then clamped, since a 32-bit sum could overflow: 2147483600 plus
// 100 stops at 2147483647.
void cmdmoneyadd(int) { money() = clamp32(int64_t(money()) + arg(0)); }
// Taking more than there is leaves 0: 30 minus 50 gives 0, not -20.
void cmdmoneysub(int) { money() = clamp32(std::max<int64_t>(int64_t(money()) - arg(0), 0)); }
void cmdmoneyspend(int) {
  // Either the whole price is paid and the result is -1, or nothing is taken and no result is set.
  if (money() < arg(0)) return;
  money() = clamp32(int64_t(money()) - arg(0));
  result(-1);
}
void cmdmoneyget(int) { result(money()); }
void cmdmoneyset(int) {
  if (arg(0) >= 0) money() = arg(0);
}

// ---- Items and equipment ----

void cmditemgive(int) {
  if (!validitem(arg(0)) || arg(1) < 1) return;
  int item = arg(0) + 1;
  additem(item, arg(1));
  refreshitemtags();
}

void cmditemtake(int) {
  if (!validitem(arg(0)) || arg(1) < 1) return;
  int count = arg(1);
  removeitem(arg(0) + 1, count);
  refreshitemtags();
}

void cmditemheld(int) {
  if (validitem(arg(0))) result(countitem(arg(0) + 1));
}

void cmditemequipslot(int) {
  if (!validpartyslot(arg(0))) return;
  // An empty slot holds 0, so hero becomes -1 and the command stops before the bit test below.
  int hero = party().hero[arg(0)] - 1;
  if (hero < 0) return;
  IntArray rec(ItemRecord::WORDS, 0);
  loaditem(rec, clampint(arg(1), 0, 255));
  // Four words of who-may-equip bits: heroes 0..63.
  if (hero < 64 && testbit(rec, ItemRecord::EQUIPPABLE, hero)) result(rec[ItemRecord::EQUIPSLOT]);
}

void cmdequipslotitem(int) {
  if (!validpartyslot(arg(0))) return;
  // Scripts count equipment slots from 1, the array from 0. The stored item + 1 is turned back, so
  // a stored 6 gives item 5 and an empty slot gives -1.
  result(party().equipment[arg(0)][clampint(arg(1), 1, EQUIPSLOTS) - 1] - 1);
}

// The hero's default weapon + 1.
int32_t& defaultweapon(int slot) { return statrow(slot, ROW_CURRENT)[STAT_DEFAULTWEAPON]; }

void cmdequipclear(int) {
  if (!validpartyslot(arg(0))) return;
  int slot = arg(0);
  unequipitem(slot, clampint(arg(1), 1, EQUIPSLOTS) - 1, defaultweapon(slot), party().partystats, true);
  refreshitemtags();
}

void cmdequipforce(int) {
  if (!validpartyslot(arg(0))) return;
  int slot = arg(0), eq = clampint(arg(1), 1, EQUIPSLOTS) - 1;
  // The old item must come off before the new one goes on, because both calls work on the same
  // equipment slot and the same stats.
  unequipitem(slot, eq, defaultweapon(slot), party().partystats, false);
  equipitem(clampint(arg(2), 0, 255) + 1, slot, eq, defaultweapon(slot), party().partystats);
  refreshitemtags();
}

void cmdweapondefaultset(int) {
  if (!validpartyslot(arg(0))) return;
  int slot = arg(0);
  // Both values are in the stored form, item + 1. The old default is copied before the next line
  // overwrites it, because the test below needs it to see whether the hero is wearing that
  // default.
  int old = defaultweapon(slot), now = clampint(arg(1), 0, 255) + 1;
  defaultweapon(slot) = now;
  // Only a hero holding the old default in equipment slot 0 changes weapon at once. With default 3
  // replaced by 9, a hero holding 3 now holds 9, while one holding 7 keeps 7.
  if (old > 0 && party().equipment[slot][0] == old) {
    // The old default goes nowhere (it was never taken from the inventory);
    // the new one is not taken from it either.
    unequipitem(slot, 0, old, party().partystats, false);
    equipitem(now, slot, 0, now, party().partystats);
  }
  refreshitemtags();
}

void cmdweapondefault(int) {
  if (validpartyslot(arg(0))) result(statrow(arg(0), ROW_CURRENT)[STAT_DEFAULTWEAPON] - 1);
}

// ---- Statistics, pictures and palettes ----

void cmdstatget(int) {
  // A stat number outside 0..13 is clamped, not refused, so asking for 20 reads entry 13.
  result(statrow(clampslot(arg(0)), clampint(arg(2), 0, 1))[clampint(arg(1), 0, 13)]);
}

// The value is stored as given; only the indexes are clamped. The row is the fourth argument here
// but the third in cmdstatget.
void cmdstatset(int) { statrow(clampslot(arg(0)), clampint(arg(3), 0, 1))[clampint(arg(1), 0, 13)] = arg(2); }

void reloadwalkaboutsfor(int slot) {
  // Only the active slots trigger a reload; a reserve hero's new picture or palette is just
  // stored.
  if (slot < ACTIVESLOTS) loadherowalkabouts();
}

void cmdheropicset(int) {
  if (!validpartyslot(arg(0))) return;
  int type = clampint(arg(2), 0, 1);
  // The highest picture comes from general word 26 for type 0 and word 30 for type 1. The inner
  // max keeps the upper bound from falling below the lower one.
  statrow(arg(0), type)[STAT_PICTURE] = clampint(arg(1), 0, std::max(genword(26 + 4 * type), 0));
  reloadwalkaboutsfor(arg(0));
}

void cmdheropalset(int) {
  if (!validpartyslot(arg(0))) return;
  // -1 is a permitted palette value, so the lower bound is not 0 as it is for pictures.
  statrow(arg(0), clampint(arg(2), 0, 1))[STAT_PALETTE] = clampint(arg(1), -1, 32767);
  reloadwalkaboutsfor(arg(0));
}

void cmdheropicget(int) {
  if (validpartyslot(arg(0))) result(statrow(arg(0), clampint(arg(1), 0, 1))[STAT_PICTURE]);
}

void cmdheropalget(int) {
  if (validpartyslot(arg(0))) result(statrow(arg(0), clampint(arg(1), 0, 1))[STAT_PALETTE]);
}

// ---- Levels and experience ----

void cmdexptotal(int) {
  if (!validpartyslot(arg(0))) return;
  // EXP_HELD counts only from the start of the current level, so the cost of the earlier levels is
  // added. If the first two levels cost 30 and 50, a level 2 hero holding 12 has 92.
  result(clamp32(int64_t(expatlevel(statrow(arg(0), ROW_CURRENT)[STAT_LEVEL])) + party().exp[arg(0)][EXP_HELD]));
}

void cmdexpatlevel(int) { result(expatlevel(arg(0))); }

void cmdexpremaining(int) {
  if (!validpartyslot(arg(0))) return;
  result(clamp32(int64_t(party().exp[arg(0)][EXP_NEEDED]) - party().exp[arg(0)][EXP_HELD]));
}

// In the maximum row STAT_LEVEL is not a highest level but the number of levels gained by the last
// change, negative after a loss.
void cmdlevelgain(int) { result(statrow(clampslot(arg(0)), ROW_MAXIMUM)[STAT_LEVEL]); }

void cmdspellnewat(int) {
  int slot = arg(0);
  // A reserve slot is accepted only when it was the last one named in a level or experience
  // command.
  if (!(slot >= 0 && slot < ACTIVESLOTS) && slot != scripts.lastlevelslot) return;
  if (!validpartyslot(slot)) return;
  const int32_t* bits = party().learnt[learntrow(slot)];
  int found = 0;
  // One bit stands for each list entry, numbered list * SPELLENTRIES + entry, so the division and
  // remainder below recover both. arg(1) picks among the set bits, counted from 0.
  for (int b = 0; b < SPELLLISTS * SPELLENTRIES; b++) {
    if (!testbit(bits, 0, b)) continue;
    if (found == arg(1)) {
      result(party().spells[slot][b / SPELLENTRIES][b % SPELLENTRIES] - 1);
      return;
    }
    found++;
  }
  // With -1 no bit matches in the loop, so all set bits are counted and the count is the answer.
  // Any other index beyond the last set bit sets no result.
  if (arg(1) == -1) result(found);
}

// ---- Levels set and experience given ----

void setlastlevelslot(int slot) { scripts.lastlevelslot = slot; }

void cmdlevelset(int) {
  int slot = arg(0);
  if (!validpartyslot(slot) || arg(1) < 0) return;
  int32_t(&cur)[STATENTRIES] = statrow(slot, ROW_CURRENT);
  int32_t(&max)[STATENTRIES] = statrow(slot, ROW_MAXIMUM);
  // cur refers to the live stats, so the old level must be read before the next line replaces it.
  int old = cur[STAT_LEVEL];
  cur[STAT_LEVEL] = arg(1);
  // Records the change for applylevelgains, which must run after it: going from level 3 to 7
  // stores 4, from 5 to 3 stores -2.
  max[STAT_LEVEL] = clamp32(int64_t(arg(1)) - old);
  party().exp[slot][EXP_HELD] = 0;
  party().exp[slot][EXP_NEEDED] = exptonext(arg(1));
  applylevelgains(slot, 0);
  setlastlevelslot(slot);
}

// The living heroes of slots 0..3: occupied, current HP above 0.
bool alive(int slot) { return party().hero[slot] > 0 && statrow(slot, ROW_CURRENT)[STAT_HP] > 0; }

// A hero at the last level gains no levels from the experience either: the
// levels an earlier change gained must not be applied again.
void gainexp(int slot, int32_t amount) {
  statrow(slot, ROW_MAXIMUM)[STAT_LEVEL] = 0;
  giveexp(slot, amount);
  applylevelgains(slot, 0);
}

void cmdexpgive(int) {
  int slot = arg(0);
  if (slot == -1) {
    int living = 0;
    for (int s = 0; s < ACTIVESLOTS; s++) living += truthof(alive(s));
    // The living are counted in full before anyone gains, so all of them get the same share.
    int32_t share = shareexperience(arg(1), living);
    for (int s = 0; s < ACTIVESLOTS; s++)
      if (alive(s)) gainexp(s, share);
    // Sharing among the party leaves lastlevelslot as it was; only the single-slot form below sets
    // it. That form also works on a hero with no HP.
    return;
  }
  if (!validpartyslot(slot)) return;
  gainexp(slot, arg(1));
  setlastlevelslot(slot);
}

void cmdexpset(int) {
  int slot = arg(0);
  if (!validpartyslot(slot) || arg(1) < 0) return;
  int32_t(&cur)[STATENTRIES] = statrow(slot, ROW_CURRENT);
  int32_t(&max)[STATENTRIES] = statrow(slot, ROW_MAXIMUM);
  int old = cur[STAT_LEVEL];
  max[STAT_LEVEL] = 0;
  // A target below the start of the current level cannot be reached by adding, so the hero
  // restarts from level 0 with no learnt bits. Otherwise the current level is kept as the starting
  // point.
  if (arg(1) < expatlevel(old)) {
    cur[STAT_LEVEL] = 0;
    party().exp[slot][EXP_NEEDED] = exptonext(0);
    for (int32_t& w : party().learnt[learntrow(slot)]) w = 0;
  }
  party().exp[slot][EXP_HELD] = 0;
  // Only the part above the kept level is given. If level 3 starts at 100, a target of 130 gives
  // 30; a target of 60 restarts at level 0 and gives 60. EXP_HELD was zeroed above so that nothing
  // is counted twice.
  int32_t above = clamp32(int64_t(arg(1)) - expatlevel(cur[STAT_LEVEL]));
  giveexp(slot, above);
  // Levels lost by the restart count as levels gained, negative.
  max[STAT_LEVEL] = clamp32(int64_t(cur[STAT_LEVEL]) - old);
  applylevelgains(slot, arg(2));
  setlastlevelslot(slot);
}

// ---- The party ----

// The last hero never leaves; an active party left empty takes the first
// reserve hero.
void cmdpartyremove(int) {
  if (herocount(party()) < 2) return;
  int s = slotofhero(arg(0));
  if (s < 0) return;
  party().hero[s] = 0;
  repairactiveparty(party());
  partychanged();
}

void cmdpartytoreserve(int) {
  int from = slotofhero(arg(0));
  // Looks for an empty slot, value 0, among the reserve slots. The bounds are passed last to
  // first, the reverse of cmdpartytoactive.
  int to = slotholding(party(), 0, PARTYSLOTS - 1, ACTIVESLOTS);
  if (from < 0 || to < 0) return;
  swapslots(party(), from, to);
  // The hero moved out may have been the only active one, so the active party is repaired before
  // the pictures reload.
  repairactiveparty(party());
  partychanged();
}

void cmdpartytoactive(int) {
  int from = slotofhero(arg(0));
  int to = slotholding(party(), 0, 0, ACTIVESLOTS - 1);
  // A hero already in the active party stays where it is.
  if (from < 0 || to < 0 || from < ACTIVESLOTS) return;
  swapslots(party(), from, to);
  partychanged();
}

void cmdpartyslotswap(int) {
  swapslots(party(), clampslot(arg(0)), clampslot(arg(1)));
  partychanged();
}

void cmdpartyadd(int) {
  // Hero numbers are stored as hero + 1 in a 16-bit word.
  if (arg(0) < 0 || arg(0) > 32766) return;
  // The last three slots are never filled by this command. When the others are all taken, nothing
  // is added.
  for (int s = 0; s < PARTYSLOTS - 3; s++)
    if (party().hero[s] == 0) {
      addhero(arg(0) + 1, s, party().partystats);
      partychanged();
      return;
    }
}

void cmdpartyroom(int) {
  int n = 0;
  for (int s = 0; s < ACTIVESLOTS; s++) n += truthof(party().hero[s] > 0);
  result(ACTIVESLOTS - n);
}

void cmdherolock(int id) {
  int s = slotofhero(arg(0));
  if (s >= 0) setslotlock(party(), s, id == CMD_HEROLOCKON ? 1 : 0);
}

void cmdheroslot(int) { result(slotofhero(arg(0))); }

// An empty slot stores 0 and so gives -1, the same answer as a slot number out of range.
void cmdslothero(int) { result(validpartyslot(arg(0)) ? party().hero[arg(0)] - 1 : -1); }

// ---- Spell lists (attacks in the stored form, attack + 1) ----

// The hero record of the hero in a party slot; false when the slot is empty.
bool herorecordof(int slot, IntArray& rec) {
  if (party().hero[slot] <= 0) return false;
  rec.assign(HeroRecord::WORDS, 0);
  loadhero(rec, party().hero[slot] - 1);
  return true;
}

// Calls f(list, entry) for every empty entry whose hero-record entry teaches
// `attack` at learn level `level`; true when there was any.
template <typename F>
bool learnableentries(int slot, int32_t attack, int32_t level, F f) {
  IntArray rec;
  // An empty party slot has no hero record and so nothing to learn. The record is loaded once
  // here, before both loops read it.
  if (!herorecordof(slot, rec)) return false;
  bool any = false;
  for (int m = 0; m < SPELLLISTS; m++)
    for (int k = 0; k < SPELLENTRIES; k++)
      if (party().spells[slot][m][k] == 0 && rec[HeroRecord::spellattack(m, k)] == attack &&
          rec[HeroRecord::spelllevel(m, k)] == level) {
        // The callback may fill the entry it is given, as cmdspelllistgrant does; each entry is
        // tested just before its own call.
        f(m, k);
        any = true;
      }
  return any;
}

void cmdspelllistgrant(int) {
  int slot = clampslot(arg(0));
  int32_t attack = arg(1);
  // An attack taught by several matching entries is written into every one that is still empty.
  result(truthof(learnableentries(slot, attack, arg(2), [&](int m, int k) { party().spells[slot][m][k] = attack; })));
}

void cmdspelllistforget(int) {
  int slot = clampslot(arg(0));
  bool any = false;
  for (auto& list : party().spells[slot])
    for (int& e : list)
      if (e == arg(1)) {
        e = 0;
        any = true;
      }
  result(truthof(any));
}

bool validentry(int32_t slot, int32_t list, int32_t entry) {
  return validpartyslot(slot) && list >= 0 && list < SPELLLISTS && entry >= 0 && entry < SPELLENTRIES;
}

void cmdspellentryget(int) {
  if (validentry(arg(0), arg(1), arg(2))) result(party().spells[arg(0)][arg(1)][arg(2)]);
}

void cmdspellentryset(int) {
  // Values are in the stored form: 5 puts in attack 4, and 0 empties the entry.
  if (validentry(arg(0), arg(1), arg(2)) && arg(3) >= 0) party().spells[arg(0)][arg(1)][arg(2)] = arg(3);
}

void cmdspellknown(int) {
  int slot = clampslot(arg(0));
  // 0 marks an empty entry, so searching for it would report an unused entry as a known spell.
  if (arg(1) < 1) return;
  for (const auto& list : party().spells[slot])
    for (int e : list)
      if (e == arg(1)) {
        result(1);
        return;
      }
}

void cmdspelllearnable(int) {
  if (arg(1) < 1) return;
  // The same search as cmdspelllistgrant with a callback that does nothing, so the lists stay
  // unchanged.
  result(truthof(learnableentries(clampslot(arg(0)), arg(1), arg(2), [](int, int) {})));
}

// ---- The party's screens (run once their subsystems have linked them) ----

void cmdpartyscreen(int id) {
  int slot = arg(0);
  if (slot < 0 || slot >= ACTIVESLOTS || !slotoccupied(party(), slot)) return;
  const MenuLinks& links = world.menulinks;
  auto screen = id == CMD_STATUSSCREENRUN  ? links.statusscreen
                : id == CMD_SPELLSCREENRUN ? links.spellsscreen
                                           : links.equipscreen;
  // A link stays empty until its subsystem sets it; calling it then would fail.
  if (!screen) return;
  screen(slot, party().partystats);
  // The screen is handed the party's stats, so pictures, hero tags and item tags are all brought
  // up to date after it closes.
  partychanged();
  refreshitemtags();
}

// A textbox the items screen asks for is shown next.
void cmditemscreenrun(int) {
  if (!world.menulinks.itemsscreen) return;
  int box = world.menulinks.itemsscreen(party().partystats);
  if (box > 0) world.loop.pendingbox = box;
  partychanged();
  refreshitemtags();
}

}  // namespace

// Adds the cost of each level step by step while the steps still grow, then multiplies for the
// rest. This keeps the loop short even for a huge level passed in by a script.
int32_t expatlevel(int level) {
  int64_t total = 0;
  int l = 0;
  int32_t step = exptonext(0);
  // Past the level where the curve reaches its cap, every level adds the cap.
  for (; l < level && step < 1000000; l++) {
    total += step;
    step = exptonext(l + 1);
  }
  // If the cap is reached at level 60 and level 100 is asked for, the other 40 levels add 40 times
  // the capped step at once. For level 0 or below neither the loop nor this line runs.
  if (l < level) total += int64_t(level - l) * step;
  return clamp32(total);
}

void registerpartycommands() {
  registercommand(CMD_MONEYADD, cmdmoneyadd);
  registercommand(CMD_MONEYSUB, cmdmoneysub);
  registercommand(CMD_MONEYSPEND, cmdmoneyspend);
  registercommand(CMD_MONEYGET, cmdmoneyget);
  registercommand(CMD_MONEYSET, cmdmoneyset);

  registercommand(CMD_ITEMGIVE, cmditemgive);
  registercommand(CMD_ITEMTAKE, cmditemtake);
  registercommand(CMD_ITEMHELD, cmditemheld);
  registercommand(CMD_ITEMEQUIPSLOT, cmditemequipslot);
  registercommand(CMD_EQUIPSLOTITEM, cmdequipslotitem);
  registercommand(CMD_WEAPONDEFAULT, cmdweapondefault);
  registercommand(CMD_EQUIPCLEAR, cmdequipclear);
  // These three ids share one handler, which picks its screen from the id it receives; an id other
  // than the first two opens the equipment screen.
  registercommand(CMD_STATUSSCREENRUN, cmdpartyscreen);
  registercommand(CMD_SPELLSCREENRUN, cmdpartyscreen);
  registercommand(CMD_EQUIPSCREENRUN, cmdpartyscreen);
  registercommand(CMD_ITEMSCREENRUN, cmditemscreenrun);
  registercommand(CMD_EQUIPFORCE, cmdequipforce);
  registercommand(CMD_WEAPONDEFAULTSET, cmdweapondefaultset);

  registercommand(CMD_STATGET, cmdstatget);
  registercommand(CMD_STATSET, cmdstatset);
  registercommand(CMD_HEROPICSET, cmdheropicset);
  registercommand(CMD_HEROPALSET, cmdheropalset);
  registercommand(CMD_HEROPICGET, cmdheropicget);
  registercommand(CMD_HEROPALGET, cmdheropalget);

  registercommand(CMD_LEVELGAIN, cmdlevelgain);
  registercommand(CMD_SPELLNEWAT, cmdspellnewat);
  registercommand(CMD_EXPTOTAL, cmdexptotal);
  registercommand(CMD_EXPATLEVEL, cmdexpatlevel);
  registercommand(CMD_EXPREMAINING, cmdexpremaining);

  registercommand(CMD_LEVELSET, cmdlevelset);
  registercommand(CMD_EXPGIVE, cmdexpgive);
  registercommand(CMD_EXPSET, cmdexpset);

  registercommand(CMD_PARTYADD, cmdpartyadd);
  registercommand(CMD_PARTYREMOVE, cmdpartyremove);
  registercommand(CMD_PARTYTORESERVE, cmdpartytoreserve);
  registercommand(CMD_PARTYTOACTIVE, cmdpartytoactive);
  registercommand(CMD_PARTYSLOTSWAP, cmdpartyslotswap);
  registercommand(CMD_PARTYROOM, cmdpartyroom);
  registercommand(CMD_HEROLOCKON, cmdherolock);
  registercommand(CMD_HEROLOCKOFF, cmdherolock);
  registercommand(CMD_HEROSLOT, cmdheroslot);
  registercommand(CMD_SLOTHERO, cmdslothero);

  registercommand(CMD_SPELLLISTGRANT, cmdspelllistgrant);
  registercommand(CMD_SPELLLISTFORGET, cmdspelllistforget);
  registercommand(CMD_SPELLENTRYGET, cmdspellentryget);
  registercommand(CMD_SPELLENTRYSET, cmdspellentryset);
  registercommand(CMD_SPELLKNOWN, cmdspellknown);
  registercommand(CMD_SPELLLEARNABLE, cmdspelllearnable);
}
