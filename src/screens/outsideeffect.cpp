/*
 * Works out who in the active party an item or spell may reach on the map, draws the picker for
 * it, and applies one attack record to one hero. A target class becomes a TargetRule, and the slot
 * tests, cursor stepping and counting all go through itemcantarget, so they agree on who
 * qualifies. The effect function makes no such check and changes the PartyStats it is handed, so
 * the caller settles the target first and calls it once for each hero hit.
 */
#include "screens/outsideeffect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "battle/attacks.h"
#include "battle/battle.h"
#include "engine/text.h"
#include "engine/video.h"
#include "game/chance.h"
#include "game/game.h"
#include "game/records.h"
#include "screens/screens.h"
#include "world/walkabouts.h"

TargetRule targetruleof(int targetclass) {
  return {targetclass == 4 || targetclass == 10, targetclass != 10};
}

bool itemcantarget(int slot, const TargetRule& rule) {
  if (slot < 0 || slot >= ACTIVESLOTS || !slotoccupied(game.party, slot)) return false;
  int hp = game.party.partystats.stat[slot][ROW_CURRENT][STAT_HP];
  return (hp > 0 || rule.deadok) && (hp <= 0 || rule.livingok);
}

bool nextitemtarget(int direction, int& cursor, const TargetRule& rule) {
  for (int step = 0; step < ACTIVESLOTS; step++) {
    // The second modulo keeps a backward step in range: from 0 with direction -1, -1 % 4 is -1,
    // plus 4 gives 3. After four failed steps the cursor is back where it began.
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

void drawtargetpicker(int x, int target, bool spread, int counter, bool blinkhp, const PartyStats& partystats,
                      const ModalScreen& s, int page) {
  drawcenteredbox(x, 47, 160, 88, 2, page);
  if (spread)
    boxfill(x - 76, 8, 152, 80, s.blink ? uicolour(UI_CURSORBACKBLINK) : uicolour(UI_BACKGROUND), page);
  else
    boxfill(x - 76, 20 * target + 8, 152, 20, uicolour(UI_CURSORBACKBLINK), page);
  // n counts the occupied slots passed so far, while the row's height comes from the slot number
  // k, so an empty slot leaves a gap.
  int n = 0;
  for (int k = 0; k < ACTIVESLOTS; k++) {
    if (!slotoccupied(game.party, k)) continue;
    drawwalkabout(n, k == target ? 4 + counter / 2 : 4, n, x - 71, 20 * k + 8, page);
    std::string hp = magnitude(partystats.stat[k][ROW_CURRENT][STAT_HP]) + "/" +
                     magnitude(partystats.stat[k][ROW_MAXIMUM][STAT_HP]);
    drawtextedged(hp, x - 41, 20 * k + 16, blinkhp && k == target ? blinkcolour(s) : uicolour(UI_MENU), page);
    n++;
  }
}

void applyoutsideeffect(int user, int target, int attack, int spread, PartyStats& partystats) {
  if (target < 0 || target >= PARTYSLOTS || attack < 0) return;
  IntArray a(static_cast<size_t>(attackbuffersize()), 0);
  loadattack(a, attack);

  // The user's stats: a hero's own, or the rounded average of the active
  // party for an item.
  int32_t s[2][BATTLESTATS] = {};
  bool herouser = user >= 0 && user < PARTYSLOTS;
  for (int r = 0; r < 2; r++)
    for (int k = 0; k < STATCOUNT; k++) {
      // A hero's stats are copied, so later changes to the target cannot alter the base value,
      // even when the user is the target.
      if (herouser) {
        s[r][k] = partystats.stat[user][r][k];
        continue;
      }
      int64_t sum = 0;
      int n = 0;
      for (int slot = 0; slot < ACTIVESLOTS; slot++)
        if (slotoccupied(game.party, slot)) {
          sum += partystats.stat[slot][r][k];
          n++;
        }
      // Stats of 10, 20 and 33 average to 21; with nobody in the active party the result is 0, not
      // a division by zero.
      s[r][k] = n ? roundint(static_cast<double>(sum) / n) : 0;
    }
  const int32_t nobits[BATTLEBITWORDS] = {};
  FighterView userview{s[0], s[1], nobits, false};

  int t = std::clamp(attackword(a, AttackRecord::TARGETSTAT), 0, STATCOUNT - 1);
  double b = basevalue(a, userview, DamageMemory{});
  // Outside battle the defence is the user's own: the named stat, else will
  // against a magic target stat, else defence.
  int defstat = attackword(a, AttackRecord::DEFENCESTAT);
  // The stored number is one-based: 3 reads s[0][2], and 0 falls through to the defaults.
  double d = defstat >= 1 && defstat <= STATCOUNT ? s[0][defstat - 1]
             : t == STAT_MAGIC                    ? s[0][STAT_WILL]
                                                  : s[0][STAT_DEFENCE];
  int formula = attackword(a, AttackRecord::DAMAGEFORMULA);
  float attackfactor = 1.0f, defencefactor = 0.5f;
  damagefactors(formula, attackfactor, defencefactor);

  auto& cur = partystats.stat[target][ROW_CURRENT];
  auto& max = partystats.stat[target][ROW_MAXIMUM];
  // The reset comes first, so the damage or cure below acts on the refilled stat.
  if (attackbit(a, AttackRecord::BIT_RESETSTAT)) cur[t] = max[t];
  int extra = attackword(a, AttackRecord::EXTRADAMAGE);
  int32_t c = roundint(b * attackfactor - d * defencefactor);
  c = extradamage(c, extra);
  if (!attackbit(a, AttackRecord::BIT_NOVARIATION)) c = varyvalue(c, 20);
  // A spread of 0 counts as one target; 30 over three heroes gives 10 each.
  if (attackbit(a, AttackRecord::BIT_DIVIDEDAMAGE)) c = roundint(double(c) / std::max(spread, 1));
  // This runs before the cure flips the sign, so a cure worked out as 0 still restores 1 unless
  // zero is allowed.
  if (!attackbit(a, AttackRecord::BIT_ALLOWZERO) && c < 1) c = 1;
  // A cure is negative damage; the smallest int has no positive counterpart, so it bypasses abs.
  if (attackbit(a, AttackRecord::BIT_CURE)) c = c == INT32_MIN ? INT32_MIN : -std::abs(c);
  // Switching here leaves the base value, the default defence and the reset tied to HP; just the
  // steps below use MP.
  if (attackbit(a, AttackRecord::BIT_HPTOMP) && t == STAT_HP) t = STAT_MP;
  // The percentage formulas replace c outright, dropping the variation, division and cure sign
  // applied above.
  if (formula == 5 || formula == 6)
    c = percentdamage(formula, cur[t], max[t], extra, attackbit2(a, AttackRecord::BIT2_PERCENTISDAMAGE));
  int32_t damage = std::clamp(c, -32768, 32767);
  // The subtraction is done in 64 bits so it cannot overflow. Damage of -30 on 50 gives 80, which
  // the cap below cuts to 70 if that is the maximum.
  cur[t] = static_cast<int32_t>(std::clamp<int64_t>(int64_t(cur[t]) - damage, 0, INT32_MAX));
  int32_t* usercur = herouser ? partystats.stat[user][ROW_CURRENT] : nullptr;
  int32_t* usermax = herouser ? partystats.stat[user][ROW_MAXIMUM] : nullptr;
  if (usercur) usercur[t] = std::max(usercur[t], 0);
  // Stats 0 and 1 always take the other branch and stay capped, whatever the attack's bit says.
  if (attackbit(a, AttackRecord::BIT_ABOVEMAXIMUM) && t > 1) {
    max[t] = std::max(max[t], cur[t]);
    if (usermax) usermax[t] = std::max(usermax[t], usercur[t]);
  } else {
    cur[t] = std::min(cur[t], max[t]);
    if (usercur) usercur[t] = std::min(usercur[t], usermax[t]);
  }
}
