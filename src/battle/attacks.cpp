/*
 * Resolves attacks in battle. The first half is arithmetic on FighterViews: computedamage rolls
 * the aim, tests the conditions that make an attack fail and works out a signed amount, positive
 * for harm and negative for healing, and applydamage writes it to the fighters' stats. The second
 * half works on the running battle: hitstep calls inflict for one target, then handles tags,
 * stealing, death, spawns and costs, in that order. chainattack prepares a follow-up, and
 * canuseattack answers whether an attack can be paid for. The attack being played stays in atk,
 * while checks and chained attacks are read into checkatk.
 */
#include "battle/attacks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "battle/battle.h"
#include "battle/rewards.h"
#include "battle/targeting.h"
#include "engine/records.h"
#include "game/chance.h"
#include "game/game.h"
#include "game/globaltexts.h"
#include "game/inventory.h"
#include "game/party.h"
#include "game/records.h"
#include "game/tags.h"
#include "platform/platform.h"
#include "world/world.h"

namespace {

using A = AttackRecord;

// Arithmetic is done in 64 bits and brought back here, so extreme stats saturate instead of
// overflowing.
int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
// Holds a stat within the signed 16-bit range: 32700 + 100 becomes 32767.
int32_t clampword(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767)); }
// Widened first because the smallest 32-bit value has no positive counterpart; it becomes
// INT32_MAX.
int32_t absint(int32_t v) { return clamp32(std::llabs(int64_t(v))); }

bool validstat(int s) { return s >= 0 && s < BATTLESTATS; }
// A missing row or a stat number outside the table reads as 0.
int32_t statof(const int32_t* row, int s) { return row && validstat(s) ? row[s] : 0; }
// A status register rests at its maximum, so a value below it means the status is at work: 90 of
// 100 is active, 100 of 100 is not.
bool registeractive(const FighterView& f, int reg) { return f.cur[reg] < f.max[reg]; }

}  // namespace

// ---- Plain helpers ------------------------------------------------------------

int32_t attackword(const IntArray& attack, int k) {
  // Words beyond the end of the record read as 0, so a short record behaves as if padded with
  // zeros.
  return k >= 0 && k < static_cast<int>(attack.size()) ? attack[static_cast<size_t>(k)] : 0;
}

bool attackbit(const IntArray& attack, int b) { return b >= 0 && b < 64 && testbit(attack, A::BITS, b); }
bool attackbit2(const IntArray& attack, int b) { return b >= 0 && b < 16 && testbit(attack, A::BITS2, b); }

// The bits lie 16 to a word: bit 37 is bit 5 of word 2. A null pointer or a bit out of range reads
// as unset.
bool fighterbit(const int32_t* bits, int b) {
  if (!bits || b < 0 || b >= 16 * BATTLEBITWORDS) return false;
  return (bits[b / 16] >> (b % 16)) & 1;
}

// Focus is the percentage taken off, and the saving is rounded down. Cost 30 at focus 20 saves 30
// / 5 = 6 and costs 24; cost 7 saves 1, not 1.4, and costs 6. Zero or negative focus leaves the
// cost alone.
int32_t mpcost(int32_t cost, int32_t focus) {
  if (focus <= 0) return cost;
  double off = std::floor(double(cost) / (100.0 / double(focus)));
  return roundint(double(cost) - off);
}

// Both sides are varied by 75 before they are compared, and a tie lands. k is the weight of the
// dodge: with accuracy 40 and dodge 80 the default 0.25 sets 40 against 20, while case 1 sets 40
// against 40. Case 4 uses magic against will instead.
bool aimlands(int aim, const FighterView& attacker, const FighterView& target) {
  int32_t a = attacker.cur[STAT_ACCURACY];
  int32_t d = target.cur[STAT_DODGE];
  float k = 0.25f;
  switch (aim) {
    case 1: k = 0.5f; break;
    case 2: k = 1.0f; break;
    case 3: k = 0.0f; break;
    case 4:
      a = attacker.cur[STAT_MAGIC];
      d = target.cur[STAT_WILL];
      k = 1.25f;
      break;
    default: break;
  }
  int32_t attackroll = varyvalue(a, 75);
  int32_t dodgeroll = varyvalue(roundint(double(d) * double(k)), 75);
  return !(attackroll < dodgeroll);
}

// Attack 40 against defence 30 gives 40 - 15 = 25 by default, 32 - 3 = 29 for formula 1, 52 - 30 =
// 22 for formula 2 and 40 for formula 3.
void damagefactors(int formula, float& attackfactor, float& defencefactor) {
  attackfactor = 1.0f;
  defencefactor = 0.5f;
  switch (formula) {
    case 1: attackfactor = 0.8f; defencefactor = 0.1f; break;
    case 2: attackfactor = 1.3f; defencefactor = 1.0f; break;
    case 3: attackfactor = 1.0f; defencefactor = 0.0f; break;
    default: break;
  }
}

// The record's number picks the source: 3 is the HP the attacker has lost, 18 to 20 recall damage
// from earlier hits, and 6 to 17 name stats 0 to 11 directly. Other numbers give 0.
int32_t basevalue(const IntArray& attack, const FighterView& attacker, const DamageMemory& memory) {
  int32_t base = attackword(attack, A::BASEVALUE);
  switch (base) {
    case 0: return attacker.cur[STAT_ATTACK];
    case 1: return attacker.cur[STAT_MAGIC];
    case 2: return attacker.cur[STAT_HP];
    case 3: return clamp32(int64_t(attacker.max[STAT_HP]) - attacker.cur[STAT_HP]);
    case 4: return static_cast<int32_t>(std::floor(plat::randomreal() * 999.0));
    case 5: return 100;
    case 18: return memory.attackerdealt;
    case 19: return memory.attackertaken;
    case 20: return memory.targettaken;
    default: break;
  }
  if (base >= 6 && base <= 17) return attacker.cur[base - 6];
  return 0;
}

// The named stat is stored plus one, so 0 means none is named. In that case an attack based on
// magic (1) meets will, and the rest meet defence.
int32_t defencevalue(const IntArray& attack, const FighterView& target) {
  int32_t named = attackword(attack, A::DEFENCESTAT);
  if (named > 0 && validstat(named - 1)) return target.cur[named - 1];
  return attackword(attack, A::BASEVALUE) == 1 ? target.cur[STAT_WILL] : target.cur[STAT_DEFENCE];
}

// extra is a signed percentage: 40 with 25 becomes 50, and 40 with -50 becomes 20.
int32_t extradamage(int32_t c, int32_t extra) {
  return roundint(double(c) + double(c) * double(extra) / 100.0);
}

// Formula 6 takes the percentage of the current value, otherwise it is of the maximum, and extra
// is added to 100%. With current 150, maximum 200 and extra -80, the share is 200 - 160 = 40. If
// percentisdamage is set, 40 is the damage; if not, 40 is what should remain, so the damage is 150
// - 40 = 110.
int32_t percentdamage(int formula, int32_t current, int32_t maximum, int32_t extra, bool percentisdamage) {
  double v = current;
  double x = formula == 6 ? v : double(maximum);
  double w = extra;
  if (percentisdamage) return roundint(x + x * w / 100.0);
  return roundint(v - x - x * w / 100.0);
}

// Works out one hit without applying it; the one stat it may write is the target's, for
// BIT_RESETSTAT. The steps must keep their order: later ones scale, bound or change the sign of
// what earlier ones produced. On a miss or a failure the result carries the outcome and no
// computed damage.
DamageResult computedamage(const IntArray& attack, const FighterView& attacker, const FighterView& target,
                           int targets, const DamageMemory& memory) {
  DamageResult r;
  int t = attackword(attack, A::TARGETSTAT);

  if (!aimlands(attackword(attack, A::AIMFORMULA), attacker, target)) {
    r.outcome = HIT_MISSED;
    return r;
  }
  // These tests come after the aim roll, so an attack that misses is reported as a miss even when
  // the status would have stopped it. Poison and regeneration must be below their maximum, while
  // stun and mute count when they differ from it.
  if ((attackbit2(attack, A::BIT2_FAILPOISONED) && registeractive(target, STAT_POISON)) ||
      (attackbit2(attack, A::BIT2_FAILREGENERATING) && registeractive(target, STAT_REGEN)) ||
      (attackbit2(attack, A::BIT2_FAILSTUNNED) && target.cur[STAT_STUN] != target.max[STAT_STUN]) ||
      (attackbit2(attack, A::BIT2_FAILMUTED) && target.cur[STAT_MUTE] != target.max[STAT_MUTE])) {
    r.outcome = HIT_STATUSFAILED;
    return r;
  }

  int32_t m = basevalue(attack, attacker, memory);
  int32_t defence = defencevalue(attack, target);
  int formula = attackword(attack, A::DAMAGEFORMULA);
  float af, df;
  damagefactors(formula, af, df);
  // The defence has been read by now, so restoring that stat does not affect this hit's
  // subtraction. Formulas 5 and 6 read the stat further down and see the restored value.
  if (attackbit(attack, A::BIT_RESETSTAT) && validstat(t)) target.cur[t] = target.max[t];
  // The factors are single-precision numbers, but the products are taken
  // exactly: 5 x 1.3 is 6.49999976 and rounds to 6, never to 6.5.
  int32_t c = roundint(double(m) * double(af) - double(defence) * double(df));

  // Multipliers build up over the elements: two weaknesses make 50 into 200, and one element that
  // is both weak and strong gives 50 x 2 x 0.12 = 12. Absorbing is only noted here, because the
  // sign is settled after the minimum has been applied.
  for (int e = 0; e < 8; e++) {
    if (attackbit(attack, A::BIT_ELEMENT + e)) {
      if (fighterbit(target.bits, EnemyRecord::BIT_WEAK + e)) c = clamp32(int64_t(c) * 2);
      if (fighterbit(target.bits, EnemyRecord::BIT_STRONG + e)) c = roundint(double(c) * 0.12);
      if (fighterbit(target.bits, EnemyRecord::BIT_ABSORB + e)) r.absorbed = true;
    }
    // Enemy types exist only for enemies, so for a hero these bits are ignored and neither the
    // bane bonus nor the type failure can apply.
    bool oftype = target.enemy && fighterbit(target.bits, EnemyRecord::BIT_TYPE + e);
    if (attackbit(attack, A::BIT_BANE + e) && oftype) c = roundint(double(c) * 1.8);
    if ((attackbit(attack, A::BIT_FAILSTRONG + e) && fighterbit(target.bits, EnemyRecord::BIT_STRONG + e)) ||
        (attackbit(attack, A::BIT_FAILTYPE + e) && oftype)) {
      r.outcome = HIT_ELEMENTFAILED;
      return r;
    }
  }

  c = extradamage(c, attackword(attack, A::EXTRADAMAGE));
  if (!attackbit(attack, A::BIT_NOVARIATION)) c = varyvalue(c, 20);
  // The split comes after the variation, so 90 over 3 targets is 30 each. A target count of 0 is
  // treated as 1, which avoids a division by zero.
  if (attackbit(attack, A::BIT_DIVIDEDAMAGE)) c = roundint(double(c) / double(std::max(targets, 1)));
  // The minimum is applied while the amount is still unsigned in meaning; a cure made negative
  // earlier would be raised to 1 here.
  if (c < 1) c = attackbit(attack, A::BIT_ALLOWZERO) ? 0 : 1;
  // The last rule that applies wins. A cure of 30 becomes -30, a target harmed by cures turns it
  // back to 30, and an absorbed element makes it -30 again.
  if (attackbit(attack, A::BIT_CURE)) c = -absint(c);
  if (fighterbit(target.bits, EnemyRecord::BIT_HARMEDBYCURES)) c = absint(c);
  if (r.absorbed) c = -absint(c);
  if (attackbit(attack, A::BIT_HPTOMP) && t == STAT_HP) t = STAT_MP;

  // The percentage formulas replace the amount computed above, including its sign, but the misses
  // and failures tested earlier still count. They come after the switch to MP so that they measure
  // the stat really hit.
  if (formula == 5 || formula == 6)
    c = percentdamage(formula, statof(target.cur, t), statof(target.max, t), attackword(attack, A::EXTRADAMAGE),
                      attackbit2(attack, A::BIT2_PERCENTISDAMAGE));
  r.damage = c;
  r.stat = t;
  return r;
}

// Writes c into both fighters' stats through the views and reports the values before and after.
// Positive c lowers the target's stat, negative c raises it; a cap of 0 means no limit. An invalid
// stat returns early with nothing changed.
AppliedDamage applydamage(const IntArray& attack, int32_t c, int stat, const FighterView& attacker,
                          const FighterView& target, int32_t cap) {
  AppliedDamage out;
  out.damage = c;
  if (!validstat(stat)) return out;
  int32_t v = target.cur[stat];
  int32_t w = attacker.cur[stat];
  out.targetbefore = v;
  out.attackerbefore = w;
  if (!attackbit(attack, A::BIT_SHOWONLY)) {
    // The cap bounds healing as well as harm: with a cap of 999, -1500 becomes -999.
    if (cap > 0) c = std::clamp(c, -cap, cap);
    out.damage = c;
    target.cur[stat] = clampword(int64_t(target.cur[stat]) - c);
    if (attackbit(attack, A::BIT_ABSORB)) attacker.cur[stat] = clampword(int64_t(attacker.cur[stat]) + c);
  }
  target.cur[stat] = std::max(target.cur[stat], 0);
  attacker.cur[stat] = std::max(attacker.cur[stat], 0);
  if (!attackbit(attack, A::BIT_ABOVEMAXIMUM)) {
    // A value that was already above its maximum is kept but not raised. With maximum 100 and 120
    // before the hit, a cure of 30 ends at 120, and 10 damage ends at 110.
    target.cur[stat] = std::min(target.cur[stat], std::max(target.max[stat], v));
    attacker.cur[stat] = std::min(attacker.cur[stat], std::max(attacker.max[stat], w));
  }
  out.targetafter = target.cur[stat];
  out.attackerafter = attacker.cur[stat];
  return out;
}

// The sign is dropped, so the caller decides through plus whether the number reads as a gain.
std::string harmnumber(int32_t c, bool plus) {
  std::string s = std::to_string(std::llabs(int64_t(c)));
  return plus ? "+" + s : s;
}

// ---- Hits in the running battle -------------------------------------------------

namespace {

constexpr int CAPTIONTICKS = 40;
constexpr int MESSAGETICKS = 10;
// One bit for each fighter slot, the same layout as the attacked, stored and hurtby masks.
constexpr int32_t ALLSLOTBITS = (1 << FIGHTERS) - 1;

// The roll is cut down to a whole percent, so a chance of 30 succeeds on 0 to 29.
bool percentroll(int32_t chance) { return std::floor(plat::randomreal() * 100.0) < double(chance); }

int32_t hpof(const BattleState& b, int s) { return b.stat[s].cur[STAT_HP]; }

bool allheroesdown(const BattleState& b) {
  for (int s = 0; s < HEROFIGHTERS; s++)
    if (hpof(b, s) > 0) return false;
  return true;
}

// Word k of an enemy slot's loaded record.
int32_t& enemyword(BattleState& b, int slot, int k) { return b.enemy[slot - FIRSTENEMY].rec[static_cast<size_t>(k)]; }

void setcaption(BattleState& b, const std::string& text) {
  b.caption.text = text;
  b.caption.delay = 0;
  b.caption.ticks = CAPTIONTICKS;
}

// A living visible enemy that keeps the party from running.
bool norunenemy(const BattleState& b) {
  for (int s = FIRSTENEMY; s < FIGHTERS; s++)
    if (fighteralive(b, s) && fighterbit(b.f[s].bits, EnemyRecord::BIT_NORUN)) return true;
  return false;
}

// Takes one item from an inventory slot; an emptied slot is no longer
// usable.
void useupslot(BattleState& b, int slot) {
  if (inventoryslotitem(slot) < 0) return;
  if (useupone(slot)) b.itemusable[slot] = false;
}

}  // namespace

// The buffer only grows, and it is zeroed first so that nothing of the previous attack remains. A
// negative n leaves a blank attack, all words 0.
void loadbattleattack(IntArray& buffer, int n) {
  size_t want = static_cast<size_t>(std::max(attackbuffersize(), AttackRecord::WORDS + 1));
  if (buffer.size() < want) buffer.resize(want);
  std::fill(buffer.begin(), buffer.end(), 0);
  if (n >= 0) loadattack(buffer, n);
}

// cur, max and bits point into the battle state: writing through the view changes the fighter,
// which applydamage relies on. A view must not outlive the battle it was taken from.
FighterView fighterview(BattleState& b, int slot) {
  FighterView v;
  v.cur = b.stat[slot].cur;
  v.max = b.stat[slot].max;
  v.bits = b.f[slot].bits;
  v.enemy = isenemyslot(slot);
  return v;
}

// Centres the text on the slot and restarts its display time. A negative colour keeps the one
// already set; a slot number out of range is ignored.
void setharmtext(BattleState& b, int slot, const std::string& text, int colour) {
  if (!isfighterslot(slot)) return;
  HarmText& h = b.f[slot].harm;
  const BattleSlot& s = b.slot[slot];
  h.text = text;
  h.ticks = HARMTICKS;
  h.x = roundint(s.x + s.w * 0.5);
  h.y = roundint(s.y + s.h * 0.5);
  if (colour >= 0) h.col = colour;
}

// Each of the two actions is a tag, the moment it fires and a condition. Condition 12 needs tag 12
// on, -12 needs it off, and 0 is no condition. Tag 0 means the action is unused.
void attacktagactions(const IntArray& attack, int when) {
  for (int k = 0; k < 2; k++) {
    int base = A::tagaction(k);
    int tag = attackword(attack, base);
    if (attackword(attack, base + 1) != when || tag == 0) continue;
    int cond = attackword(attack, base + 2);
    if (cond > 0 && istag(cond) != 1) continue;
    if (cond < 0 && istag(-cond) != 0) continue;
    settagvalue(tag);
  }
}

// Returns 1 when the attack took effect and 0 for a miss, a failure or a bad slot. The target is
// recorded as attacked before the aim is rolled, so a miss counts as well. An attack that both
// stores and forgets targets ends with none stored, since forgetting comes second.
int inflict(int attacker, int target, const IntArray& attack) {
  BattleState& b = battle.fight;
  if (!isfighterslot(attacker) || !isfighterslot(target)) return 0;
  Fighter& fa = b.f[attacker];
  Fighter& ft = b.f[target];
  fa.attacked |= 1 << target;
  if (attackbit(attack, A::BIT_STORETARGET)) fa.stored |= 1 << target;
  if (attackbit(attack, A::BIT_FORGETTARGETS)) fa.stored &= ~ALLSLOTBITS;

  // Formula 4 does no damage: the aim roll and the failure tests are skipped and the attack counts
  // as a hit.
  if (attackword(attack, A::DAMAGEFORMULA) != 4) {
    // Sets the position and display time once; the branches below then only fill in the text.
    setharmtext(b, target, "", -1);
    FighterView va = fighterview(b, attacker);
    FighterView vt = fighterview(b, target);
    // Taken before this hit updates lastdealt and lasttaken, so the base values 18 to 20 see
    // earlier hits and not the current one.
    DamageMemory memory{fa.lastdealt, fa.lasttaken, ft.lasttaken};
    DamageResult r = computedamage(attack, va, vt, b.play.ntargets, memory);
    if (r.outcome == HIT_MISSED) {
      ft.harm.text = globaltext(GT_MISS, "miss", 20);
      return 0;
    }
    if (r.outcome == HIT_STATUSFAILED) {
      ft.harm.text = globaltext(GT_STATUSFAIL, "fail", 20);
      return 0;
    }
    if (r.outcome == HIT_ELEMENTFAILED) {
      ft.harm.text = globaltext(GT_ELEMENTFAIL, "fail", 20);
      return 0;
    }
    int32_t cap = genword(GEN_DAMAGECAP);
    AppliedDamage ap = applydamage(attack, r.damage, r.stat, va, vt, cap > 0 ? cap : 0);
    int32_t c = ap.damage;
    bool nonumber = attackbit(attack, A::BIT_NODAMAGENUMBER);
    if (!attackbit(attack, A::BIT_SHOWONLY) && attackbit(attack, A::BIT_ABSORB) && !nonumber)
      setharmtext(b, attacker, harmnumber(c, c > 0), HARM_DRAINCOLOUR);
    // Negative damage is healing and is shown with a plus.
    if (!nonumber) ft.harm.text = harmnumber(c, c < 0);
    // Only a real loss is remembered, and as the amount actually lost: 30 damage to a target with
    // 10 HP left stores 10. Healing leaves the memories alone.
    if (validstat(r.stat) && ap.targetafter < ap.targetbefore) {
      ft.hurtby |= 1 << attacker;
      ft.lasthurtby = attacker;
      int32_t taken = clamp32(int64_t(ap.targetbefore) - ap.targetafter);
      ft.lasttaken = taken;
      fa.lastdealt = taken;
    }
  }
  if (attackbit(attack, A::BIT_SHOWNAME)) {
    if (!ft.harm.text.empty()) ft.harm.text += " ";
    ft.harm.text += attackname(attack).substr(0, A::NAMEMAX);
  }
  return 1;
}

// Does nothing while the fighter has HP left, so it can be called after each hit. The countdown
// depends on the way of dying: an enemy at x 100 and 40 wide that slides off gets 140 / 10 = 14,
// and one that fades gets half its width, 20.
void deathstart(int slot) {
  BattleState& b = battle.fight;
  if (!isfighterslot(slot) || hpof(b, slot) > 0) return;
  const BattleSlot& s = b.slot[slot];
  if (isenemyslot(slot) && fighterbit(b.f[slot].bits, EnemyRecord::BIT_SLIDEOFF)) {
    b.f[slot].fleedeath = true;
    b.f[slot].dying = roundint((double(s.x) + s.w) / 10.0);
  } else {
    b.f[slot].dying = roundint(s.w * 0.5);
  }
}

// Several slots can hold the same item, so the answer is remembered by item number and each record
// is read at most once per call. Empty slots and numbers outside the item table stay unusable.
void builditemusable(BattleState& b) {
  int usable[ItemRecord::COUNT];
  std::fill(std::begin(usable), std::end(usable), -1);  // -1 not yet read
  IntArray item(ItemRecord::WORDS, 0);
  for (int k = 0; k < INVENTORYSLOTS; k++) {
    int n = inventoryslotitem(k);
    b.itemusable[k] = false;
    if (n < 0 || n >= ItemRecord::COUNT) continue;
    if (usable[n] < 0) {
      std::fill(item.begin(), item.end(), 0);
      loaditem(item, n);
      usable[n] = item[ItemRecord::BATTLEATTACK] > 0 ? 1 : 0;
    }
    b.itemusable[k] = usable[n] == 1;
  }
}

// A negative STEAL word means there is nothing to take. The common item is rolled first, and the
// rare one gets its own roll only if that fails.
bool stealitem(int target) {
  BattleState& b = battle.fight;
  if (!isenemyslot(target)) return false;
  if (enemyword(b, target, EnemyRecord::STEAL) < 0) {
    setcaption(b, globaltext(GT_HASNOTHING, "Has Nothing", 30));
    return false;
  }
  int item = 0;
  if (percentroll(enemyword(b, target, EnemyRecord::STEALCHANCE))) {
    item = enemyword(b, target, EnemyRecord::STEALITEM);
  } else if (percentroll(enemyword(b, target, EnemyRecord::RARESTEALCHANCE))) {
    item = enemyword(b, target, EnemyRecord::RARESTEALITEM);
  } else {
    setcaption(b, globaltext(GT_CANNOTSTEAL, "Cannot Steal", 40) + " ");
    return false;
  }
  // Item numbers outside the item table name nothing that could be held.
  std::string name;
  if (item >= 0 && item < ItemRecord::COUNT) {
    // The enemy record counts items from 0, whereas getitem takes the number plus one.
    getitem(item + 1, 1);
    IntArray rec(ItemRecord::WORDS, 0);
    loaditem(rec, item);
    name = itemname(rec);
  }
  // A STEAL word of 0 allows one theft: it becomes -1 in the battle's copy, so the next try finds
  // nothing. A positive word stays and allows more.
  if (enemyword(b, target, EnemyRecord::STEAL) == 0) enemyword(b, target, EnemyRecord::STEAL) = -1;
  setcaption(b, globaltext(GT_STOLE, "Stole", 40) + " " + name);
  return true;
}

// Takes the MP, HP, money, items, level charge and used item for one attack. hitstep calls it once
// per attack, guarded by costspaid. Stats stop at 0 instead of going negative, and a money cost
// replaces the HP cost in the attacker's harm text.
void payattackcosts(int attacker, const IntArray& attack) {
  BattleState& b = battle.fight;
  if (!isfighterslot(attacker)) return;
  int32_t* cur = b.stat[attacker].cur;
  cur[STAT_MP] = std::max(0, clamp32(int64_t(cur[STAT_MP]) - mpcost(attackword(attack, A::MPCOST), cur[STAT_FOCUS])));
  int32_t hpcost = attackword(attack, A::HPCOST);
  if (hpcost > 0) {
    cur[STAT_HP] = std::max(0, clamp32(int64_t(cur[STAT_HP]) - hpcost));
    setharmtext(b, attacker, std::to_string(hpcost), -1);
  }
  int32_t money = attackword(attack, A::MONEYCOST);
  if (money > 0) {
    world.loop.money = moneyaftercost(world.loop.money, money);
    setharmtext(b, attacker, std::to_string(money) + "$", -1);
  }
  bool itemschanged = false;
  for (int p = 0; p < 3; p++) {
    int item = attackword(attack, A::itemcost(p));
    int count = attackword(attack, A::itemcostcount(p));
    // Item numbers in the record start at 1, so 0 is an empty entry. A negative count gives items
    // instead: -2 adds two.
    if (item <= 0 || item > ItemRecord::COUNT || count == 0) continue;
    if (count < 0) {
      additem(item, -count);
    } else {
      removeitem(item, count);
    }
    itemschanged = true;
  }
  // Items given or taken move in and out of slots: the battle's usable
  // flags follow, so an emptied slot is never offered in the item menu.
  if (itemschanged) builditemusable(b);
  if (isheroslot(attacker)) {
    BattleHero& h = b.hero[attacker];
    // levelmplevel is stored plus one, so 0 gives -1 here and no charge is taken. It and itemslot
    // are cleared afterwards so that the next attack does not pay for them again.
    int level = h.levelmplevel - 1;
    if (level >= 0 && level < LEVELMPCOUNTERS) {
      int& charges = game.party.levelmp[attacker][level];
      charges = std::max(0, charges - 1);
    }
    h.levelmplevel = 0;
    if (h.itemslot >= 0) useupslot(b, h.itemslot);
    h.itemslot = -1;
  }
}

// Carries out one hit on one target. The use tags are set before the damage, the hit or miss tags
// after it, and the dying tag tests for exactly 0 because applydamage stops stats there. Returns
// HITSTEP_ENDANIMATION once no hero is standing.
int hitstep(int target) {
  BattleState& b = battle.fight;
  int a = b.play.attacker;
  if (!isfighterslot(a) || !isfighterslot(target)) return HITSTEP_GOON;
  const IntArray& attack = b.atk;
  attacktagactions(attack, TAGWHEN_USE);
  if (inflict(a, target, attack)) {
    if (attackbit(attack, A::BIT_TAKEREWARDS) && isenemyslot(target)) {
      // Clears the words in the battle's copy of the enemy, so a later reading of its rewards
      // finds zeros.
      for (int k : {EnemyRecord::GOLD, EnemyRecord::EXPERIENCE, EnemyRecord::ITEMCHANCE, EnemyRecord::RAREITEMCHANCE})
        enemyword(b, target, k) = 0;
    }
    if (attackbit(attack, A::BIT_ESCAPE)) {
      if (norunenemy(b)) {
        b.message.text = globaltext(GT_CANNOTRUN, "CANNOT RUN!", 20);
        b.message.ticks = MESSAGETICKS;
      } else {
        b.escapecount = 1;
      }
    }
    attacktagactions(attack, TAGWHEN_HIT);
    if (hpof(b, target) == 0) attacktagactions(attack, TAGWHEN_DIES);
    if (attackbit(attack, A::BIT_STEAL) && isheroslot(a) && isenemyslot(target) && stealitem(target))
      builditemusable(b);
  } else {
    attacktagactions(attack, TAGWHEN_MISS);
  }

  deathstart(target);
  // A target with HP above 0, including one just revived by a cure, is made visible and its death
  // countdown is cancelled.
  if (hpof(b, target) > 0) {
    b.slot[target].vis = true;
    b.f[target].dying = 0;
  }

  if (isenemyslot(target)) {
    // Entry 0 is for attacks without an element, entries 1 to 8 for elements 0 to 7. The first
    // filled entry that matches ends the loop, so a fire-and-ice attack causes at most one spawn.
    for (int k = 0; k <= 8; k++) {
      int spawn = enemyword(b, target, EnemyRecord::SPAWNONNONELEMENTALHIT + k);
      if (spawn == 0) continue;
      bool matches = k == 0 ? b.play.noelement : b.play.element[k - 1];
      if (!matches) continue;
      if (battle.links.spawnenemy) battle.links.spawnenemy(spawn, enemyword(b, target, EnemyRecord::SPAWNCOUNT));
      break;
    }
  }

  // The flag is set by the first hit, so an attack on three targets is paid for once.
  if (!b.play.costspaid) {
    b.play.costspaid = true;
    payattackcosts(a, attack);
  }

  if (allheroesdown(b)) return HITSTEP_ENDANIMATION;
  // The target has fallen while enemies remain, so the targets are chosen again for the hits to
  // come.
  if (hpof(b, target) == 0 && anyenemyalive(b)) choosetargets(a, attack);
  return HITSTEP_GOON;
}

// Returns -1 when the slot can use the attack and 0 when it cannot. The record is read into
// checkatk, so the attack in play is not disturbed. level counts from 0 and matters only for list
// kind 1, where a charge must be left.
int canuseattack(int attack, int slot, int listkind, int level) {
  BattleState& b = battle.fight;
  if (attack < 0 || !isfighterslot(slot)) return 0;
  loadbattleattack(b.checkatk, attack);
  const IntArray& atk = b.checkatk;
  const int32_t* cur = b.stat[slot].cur;
  const int32_t* max = b.stat[slot].max;
  if (attackbit2(atk, A::BIT2_MUTEBLOCKS) && cur[STAT_MUTE] < max[STAT_MUTE]) return 0;
  if (int64_t(cur[STAT_MP]) - mpcost(attackword(atk, A::MPCOST), cur[STAT_FOCUS]) < 0) return 0;
  if (listkind == 1) {
    if (!isheroslot(slot) || level < 0 || level >= LEVELMPCOUNTERS) return 0;
    if (game.party.levelmp[slot][level] < 1) return 0;
  }
  for (int p = 0; p < 3; p++) {
    int item = attackword(atk, A::itemcost(p));
    // An entry with a negative count gives items, so this comparison cannot fail for it.
    if (item > 0 && countitem(item) < attackword(atk, A::itemcostcount(p))) return 0;
  }
  return -1;
}

// Returns 1 when the follow-up should be played right away and 0 when there is none or it was
// queued for later. The chain number is stored plus one, so 0 means no chain, and an attacker
// without HP does not continue.
int chainattack() {
  BattleState& b = battle.fight;
  int a = b.play.attacker;
  if (!isfighterslot(a)) return 0;
  int chain = attackword(b.atk, A::CHAIN);
  if (chain <= 0) return 0;
  if (!percentroll(attackword(b.atk, A::CHAINCHANCE)) || hpof(b, a) <= 0) return 0;
  loadbattleattack(b.checkatk, chain - 1);
  const IntArray& next = b.checkatk;
  // The current targets are kept unless the follow-up aims at a different class or setting of
  // targets.
  if (anyenemyalive(b) && (attackword(next, A::TARGETCLASS) != attackword(b.atk, A::TARGETCLASS) ||
                           attackword(next, A::TARGETSETTING) != attackword(b.atk, A::TARGETSETTING)))
    choosetargets(a, next);
  int delay = attackword(next, A::DELAY);
  if (delay < 1) {
    // play.attack counts from 0, but queued keeps the record's number: chain 8 is stored as 7 here
    // and as 8 below. Clearing costspaid makes the follow-up pay its own costs.
    b.play.attack = chain - 1;
    b.play.built = false;
    b.play.costspaid = false;
    b.play.wait = 0;
    b.play.waitmotion = false;
    return 1;
  }
  b.f[a].queued = chain;
  b.f[a].delay = delay;
  return 0;
}
