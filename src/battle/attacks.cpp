#include "battle/attacks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "battle/chance.h"
#include "battle/party.h"
#include "battle/records.h"
#include "platform/platform.h"

namespace {

using A = AttackRecord;

int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
int32_t clampword(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767)); }
int32_t absint(int32_t v) { return clamp32(std::llabs(int64_t(v))); }

bool validstat(int s) { return s >= 0 && s < FIGHTERSTATS; }
int32_t statof(const int32_t* row, int s) { return row && validstat(s) ? row[s] : 0; }
bool registeractive(const FighterView& f, int reg) { return f.cur[reg] < f.max[reg]; }

}  // namespace

// ---- Plain helpers ------------------------------------------------------------

int32_t attackword(const IntArray& attack, int k) {
  return k >= 0 && k < static_cast<int>(attack.size()) ? attack[static_cast<size_t>(k)] : 0;
}

bool attackbit(const IntArray& attack, int b) { return b >= 0 && b < 64 && testbit(attack, A::BITS, b); }
bool attackbit2(const IntArray& attack, int b) { return b >= 0 && b < 16 && testbit(attack, A::BITS2, b); }

bool fighterbit(const int32_t* bits, int b) {
  if (!bits || b < 0 || b >= 16 * FIGHTERBITWORDS) return false;
  return (bits[b / 16] >> (b % 16)) & 1;
}

int32_t mpcost(int32_t cost, int32_t focus) {
  if (focus <= 0) return cost;
  double off = std::floor(double(cost) / (100.0 / double(focus)));
  return roundint(double(cost) - off);
}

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

int32_t defencevalue(const IntArray& attack, const FighterView& target) {
  int32_t named = attackword(attack, A::DEFENCESTAT);
  if (named > 0 && validstat(named - 1)) return target.cur[named - 1];
  return attackword(attack, A::BASEVALUE) == 1 ? target.cur[STAT_WILL] : target.cur[STAT_DEFENCE];
}

int32_t extradamage(int32_t c, int32_t extra) {
  return roundint(double(c) + double(c) * double(extra) / 100.0);
}

int32_t percentdamage(int formula, int32_t current, int32_t maximum, int32_t extra, bool percentisdamage) {
  double v = current;
  double x = formula == 6 ? v : double(maximum);
  double w = extra;
  if (percentisdamage) return roundint(x + x * w / 100.0);
  return roundint(v - x - x * w / 100.0);
}

DamageResult computedamage(const IntArray& attack, const FighterView& attacker, const FighterView& target,
                           int targets, const DamageMemory& memory) {
  DamageResult r;
  int t = attackword(attack, A::TARGETSTAT);

  if (!aimlands(attackword(attack, A::AIMFORMULA), attacker, target)) {
    r.outcome = HIT_MISSED;
    return r;
  }
  if ((attackbit2(attack, A::BIT2_FAILPOISONED) && registeractive(target, REG_POISON)) ||
      (attackbit2(attack, A::BIT2_FAILREGENERATING) && registeractive(target, REG_REGEN)) ||
      (attackbit2(attack, A::BIT2_FAILSTUNNED) && target.cur[REG_STUN] != target.max[REG_STUN]) ||
      (attackbit2(attack, A::BIT2_FAILMUTED) && target.cur[REG_MUTE] != target.max[REG_MUTE])) {
    r.outcome = HIT_STATUSFAILED;
    return r;
  }

  int32_t m = basevalue(attack, attacker, memory);
  int32_t defence = defencevalue(attack, target);
  int formula = attackword(attack, A::DAMAGEFORMULA);
  float af, df;
  damagefactors(formula, af, df);
  if (attackbit(attack, A::BIT_RESETSTAT) && validstat(t)) target.cur[t] = target.max[t];
  // The factors are single precision, and so are their products.
  float attackpart = static_cast<float>(m) * af;
  float defencepart = static_cast<float>(defence) * df;
  float raw = attackpart - defencepart;
  int32_t c = roundint(raw);

  for (int e = 0; e < 8; e++) {
    if (attackbit(attack, A::BIT_ELEMENT + e)) {
      if (fighterbit(target.bits, EnemyRecord::BIT_WEAK + e)) c = clamp32(int64_t(c) * 2);
      if (fighterbit(target.bits, EnemyRecord::BIT_STRONG + e)) c = roundint(double(c) * 0.12);
      if (fighterbit(target.bits, EnemyRecord::BIT_ABSORB + e)) r.absorbed = true;
    }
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
  if (attackbit(attack, A::BIT_DIVIDEDAMAGE)) c = roundint(double(c) / double(std::max(targets, 1)));
  if (c < 1) c = attackbit(attack, A::BIT_ALLOWZERO) ? 0 : 1;
  if (attackbit(attack, A::BIT_CURE)) c = -absint(c);
  if (fighterbit(target.bits, EnemyRecord::BIT_HARMEDBYCURES)) c = absint(c);
  if (r.absorbed) c = -absint(c);
  if (attackbit(attack, A::BIT_HPTOMP) && t == STAT_HP) t = STAT_MP;

  if (formula == 5 || formula == 6)
    c = percentdamage(formula, statof(target.cur, t), statof(target.max, t), attackword(attack, A::EXTRADAMAGE),
                      attackbit2(attack, A::BIT2_PERCENTISDAMAGE));
  r.damage = c;
  r.stat = t;
  return r;
}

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
    if (cap > 0) c = std::clamp(c, -cap, cap);
    out.damage = c;
    target.cur[stat] = clampword(int64_t(target.cur[stat]) - c);
    if (attackbit(attack, A::BIT_ABSORB)) attacker.cur[stat] = clampword(int64_t(attacker.cur[stat]) + c);
  }
  target.cur[stat] = std::max(target.cur[stat], 0);
  attacker.cur[stat] = std::max(attacker.cur[stat], 0);
  if (!attackbit(attack, A::BIT_ABOVEMAXIMUM)) {
    target.cur[stat] = std::min(target.cur[stat], std::max(target.max[stat], v));
    attacker.cur[stat] = std::min(attacker.cur[stat], std::max(attacker.max[stat], w));
  }
  out.targetafter = target.cur[stat];
  out.attackerafter = attacker.cur[stat];
  return out;
}

std::string harmnumber(int32_t c, bool plus) {
  std::string s = std::to_string(std::llabs(int64_t(c)));
  return plus ? "+" + s : s;
}
