/*
 * Decides which active party slots an item may be used on, and applies an attack record to one
 * party member's stats. targetruleof turns a target class into a rule on living and fallen heroes,
 * which the cursor movement and the target count both test through itemcantarget.
 * applyoutsideeffect does not test that rule itself; it builds a damage value step by step and
 * subtracts it from the current stat, so healing is negative damage.
 */
#include "items/outsideeffect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "battle/battle.h"
#include "battle/chance.h"
#include "battle/records.h"
#include "platform/platform.h"

// Class 10 accepts only heroes at 0 HP, class 4 accepts both, and other classes only the living.
TargetRule targetruleof(int targetclass) {
  return {targetclass == 4 || targetclass == 10, targetclass != 10};
}

bool itemcantarget(int slot, const TargetRule& rule) {
  if (slot < 0 || slot >= ACTIVESLOTS || !slotoccupied(battle.party, slot)) return false;
  int hp = battle.party.partystats.stat[slot][ROW_CURRENT][STAT_HP];
  return (hp > 0 || rule.deadok) && (hp <= 0 || rule.livingok);
}

bool nextitemtarget(int direction, int& cursor, const TargetRule& rule) {
  for (int step = 0; step < ACTIVESLOTS; step++) {
    // Adding ACTIVESLOTS before the second remainder keeps a step of -1 from slot 0 in range.
    cursor = ((cursor + direction) % ACTIVESLOTS + ACTIVESLOTS) % ACTIVESLOTS;
    if (itemcantarget(cursor, rule)) return true;
  }
  return false;
}

int countitemtargets(const TargetRule& rule) {
  int n = 0;
  for (int s = 0; s < ACTIVESLOTS; s++)
    if (itemcantarget(s, rule)) n++;
  return n;
}

void applyoutsideeffect(int user, int target, int attack, int spread, PartyStats& partystats) {
  if (target < 0 || target >= PARTYSLOTS || attack < 0) return;
  IntArray a(static_cast<size_t>(attackbuffersize()), 0);
  loadattack(a, attack);
  auto bit = [&](int b) { return testbit(a, AttackRecord::BITS, b) != 0; };
  auto bit2 = [&](int b) { return testbit(a, AttackRecord::BITS2, b) != 0; };

  // The user's stats: a hero's own, or the rounded average of the active
  // party for an item.
  int32_t s[2][STATCOUNT] = {};
  bool herouser = user >= 0 && user < PARTYSLOTS;
  for (int r = 0; r < 2; r++)
    for (int k = 0; k < STATCOUNT; k++) {
      if (herouser) {
        s[r][k] = partystats.stat[user][r][k];
        continue;
      }
      int64_t sum = 0;
      int n = 0;
      for (int slot = 0; slot < ACTIVESLOTS; slot++)
        if (slotoccupied(battle.party, slot)) {
          sum += partystats.stat[slot][r][k];
          n++;
        }
      s[r][k] = n ? roundint(static_cast<double>(sum) / n) : 0;
    }

  int t = std::clamp(a[AttackRecord::TARGETSTAT], 0, STATCOUNT - 1);
  int base = a[AttackRecord::BASEVALUE];
  double b = 0;
  if (base == 0) b = s[0][STAT_ATTACK];
  else if (base == 1) b = s[0][STAT_MAGIC];
  else if (base == 2) b = s[0][STAT_HP];
  else if (base == 3) b = double(s[1][STAT_HP]) - s[0][STAT_HP];
  else if (base == 4) b = std::floor(plat::randomreal() * 999);
  else if (base == 5) b = 100;
  else if (base >= 6 && base <= 17) b = s[0][base - 6];
  int defstat = a[AttackRecord::DEFENCESTAT];
  // defstat counts from 1; a value outside the stats picks will when magic is the target stat,
  // else defence.
  double d = defstat >= 1 && defstat <= STATCOUNT ? s[0][defstat - 1] : t == STAT_MAGIC ? s[0][STAT_WILL] : s[0][STAT_DEFENCE];

  float attackfactor = 1.0f, defencefactor = 0.5f;
  int formula = a[AttackRecord::DAMAGEFORMULA];
  if (formula == 1) attackfactor = 0.8f, defencefactor = 0.1f;
  if (formula == 2) attackfactor = 1.3f, defencefactor = 1.0f;
  if (formula == 3) attackfactor = 1.0f, defencefactor = 0.0f;

  auto& cur = partystats.stat[target][ROW_CURRENT];
  auto& max = partystats.stat[target][ROW_MAXIMUM];
  if (bit(AttackRecord::BIT_RESETSTAT)) cur[t] = max[t];
  int extra = a[AttackRecord::EXTRADAMAGE];
  // With base 100, defence 40 and the default factors this is 100 - 20 = 80, and an extra of 50
  // makes it 120.
  double c = roundint(b * attackfactor - d * defencefactor);
  c = roundint(c + c * extra / 100.0);
  if (!bit(AttackRecord::BIT_NOVARIATION)) c = varyvalue(static_cast<int32_t>(c), 20);
  if (bit(AttackRecord::BIT_DIVIDEDAMAGE)) c = roundint(c / std::max(spread, 1));
  // The minimum comes after the division and before the sign change, so a share rounded to 0 still
  // counts as 1 and a cure restores at least 1.
  if (!bit(AttackRecord::BIT_ALLOWZERO) && c < 1) c = 1;
  if (bit(AttackRecord::BIT_CURE)) c = -std::abs(c);
  // Redirected only here, so the reset and the default defence above still go by HP.
  if (bit(AttackRecord::BIT_HPTOMP) && t == STAT_HP) t = STAT_MP;
  // These formulas replace the value built so far, cure sign included. With current 150, maximum
  // 200 and extra -50, formula 5 deals 100 when the percentage is the damage; otherwise it deals
  // 50, leaving 100, half the maximum.
  if (formula == 5 || formula == 6) {
    double v = formula == 5 ? max[t] : cur[t];
    if (bit2(AttackRecord::BIT2_PERCENTISDAMAGE))
      c = roundint(v + v * extra / 100.0);
    else
      c = roundint(cur[t] - v - v * extra / 100.0);
  }
  int32_t damage = static_cast<int32_t>(std::clamp(c, -32768.0, 32767.0));
  cur[t] = static_cast<int32_t>(std::max<int64_t>(int64_t(cur[t]) - damage, 0));
  int32_t* usercur = herouser ? partystats.stat[user][ROW_CURRENT] : nullptr;
  int32_t* usermax = herouser ? partystats.stat[user][ROW_MAXIMUM] : nullptr;
  if (usercur) usercur[t] = std::max(usercur[t], 0);
  // Stats 0 and 1 stay capped at their maximum even with this bit; for the others the maximum
  // rises to the new value.
  if (bit(AttackRecord::BIT_ABOVEMAXIMUM) && t > 1) {
    max[t] = std::max(max[t], cur[t]);
    if (usermax) usermax[t] = std::max(usermax[t], usercur[t]);
  } else {
    cur[t] = std::min(cur[t], max[t]);
    if (usercur) usercur[t] = std::min(usercur[t], usermax[t]);
  }
}
