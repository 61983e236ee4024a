/*
 * Fills fighters' target lists and settles which attack an enemy uses on its turn. The automatic
 * rules clear a list, then either draw random slots until one fits or scan the slots in order.
 * Enemies reach these rules through their attack choice, heroes through the automatic stage of the
 * cursor. That cursor is a small state machine kept in the battle state: setup loads the menu
 * attack and marks the selectable slots, and later calls move, spread, confirm or cancel. Lists
 * end at the first negative entry, so they must be cleared before they are filled.
 */
#include "battle/targeting.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "battle/attacks.h"
#include "battle/battle.h"
#include "game/game.h"
#include "game/records.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "platform/platform.h"

namespace {

using A = AttackRecord;
constexpr int TRIES = 100;

// Gives 0..n-1 as long as the generator stays below 1: with n = 8, a draw of 0.99 gives
// floor(7.92) = 7.
int randomslots(int n) { return static_cast<int>(std::floor(plat::randomreal() * n)); }

bool slotbit(int32_t row, int s) { return (row >> s) & 1; }

// Appends at the first free entry, so the list must have been cleared beforehand. A slot that
// finds the list full is dropped silently.
void addtarget(BattleState& b, int a, int s) {
  int n = targetcount(b, a);
  if (n < TARGETLIST) b.f[a].targets[n] = s;
}

bool oktarget(const BattleState& b, int s, int a) { return fighteralive(b, s) && targetableby(b, s, a); }

// Draws up to 100 slots with `draw`; every drawn slot is written first in
// the list and the search ends at one that is alive and targetable.
template <typename Draw>
void trydraws(BattleState& b, int a, Draw draw) {
  // When all 100 draws miss, the last slot drawn stays in the list even though it is dead or not
  // targetable, so the list is not empty afterwards.
  for (int t = 0; t < TRIES; t++) {
    int s = draw();
    b.f[a].targets[0] = s;
    if (oktarget(b, s, a)) return;
  }
}

// Draws up to 100 slots with `draw`; only those whose bit is set in `row`
// are written, and the search ends at one that is alive and targetable.
template <typename Draw>
void tryrow(BattleState& b, int a, int32_t row, Draw draw) {
  // With no bit set for a real slot no draw could hit, so the list stays empty and no random
  // numbers are used up. For 12 fighters the mask is 0xFFF.
  if ((row & ((1 << FIGHTERS) - 1)) == 0) return;
  for (int t = 0; t < TRIES; t++) {
    int s = draw();
    // The range test comes first because it keeps the shift in slotbit within the row's bits.
    if (!isfighterslot(s) || !slotbit(row, s)) continue;
    b.f[a].targets[0] = s;
    if (oktarget(b, s, a)) return;
  }
}

bool herooccupied(int s) { return isheroslot(s) && game.party.hero[s] > 0; }

// The automatic rules pick nothing once no hero has HP left; a hero that is
// hidden (in the middle of a jump) still counts.
bool anyherostanding(const BattleState& b) {
  for (int s = 0; s < HEROFIGHTERS; s++)
    if (b.stat[s].cur[STAT_HP] > 0) return true;
  return false;
}

void clearcontrols() {
  for (int k = 0; k <= CTRL_RUN + 1; k++) eng.input.controlstate[k] = 0;
}

bool pressed(int control) { return controlstate(control) > 1; }

// The selectable slot nearest to the cursor along one axis on one side
// (dir -1: smaller coordinate, +1: larger); ties go to the lowest slot. -1
// when there is none on that side.
int nearestselectable(const BattleState& b, bool vertical, int dir) {
  const TargetCursor& c = b.tcursor;
  int from = vertical ? b.slot[c.pt].y : b.slot[c.pt].x;
  int best = -1, bestdist = 0;
  for (int s = 0; s < FIGHTERS; s++) {
    if (!c.selectable[s] || s == c.pt) continue;
    int at = vertical ? b.slot[s].y : b.slot[s].x;
    // Multiplying by dir makes distances on the wanted side positive. From 100 with dir -1, a slot
    // at 60 gives 40 and counts, while one at 130 gives -30 and is skipped.
    int dist = (at - from) * dir;
    if (dist <= 0) continue;
    if (best < 0 || dist < bestdist) {
      best = s;
      bestdist = dist;
    }
  }
  return best;
}

// The next selectable slot after `from`, wrapping 11 -> 0; `from` itself
// when it is the only one, -1 when none is.
int nextselectable(const BattleState& b, int from) {
  for (int k = 1; k <= FIGHTERS; k++) {
    // The second modulo keeps the index in range even for a negative start: -5 + 1 gives -4, then
    // 8. The last step, k = FIGHTERS, comes back to the start itself.
    int s = ((from + k) % FIGHTERS + FIGHTERS) % FIGHTERS;
    if (b.tcursor.selectable[s]) return s;
  }
  return -1;
}

// The hero's choice is made: its meter and ready flag are reset and the
// menu closes.
void targetingdone(BattleState& b, int h) {
  // The queued attack and the target list are left alone here, as they are the result of the
  // choice.
  b.f[h].ready = 0;
  b.f[h].isready = false;
  b.heromenu = -1;
  b.menumode = 0;
  b.targetstage = TARGET_NONE;
}

}  // namespace

// The slot test must stay first: it lets callers pass -1 or another invalid slot and get false
// instead of reading outside the arrays.
bool fighteralive(const BattleState& b, int slot) {
  return isfighterslot(slot) && b.slot[slot].vis && b.stat[slot].cur[STAT_HP] > 0;
}

bool targetableby(const BattleState& b, int slot, int attacker) {
  if (isheroslot(slot)) return true;
  if (!isenemyslot(slot)) return false;
  // The flags belong to the target, one for each attacking side, so an enemy that heroes cannot
  // aim at may still be picked by its own side.
  if (isheroslot(attacker)) return !b.slot[slot].nothero;
  return !b.slot[slot].notenemy;
}

int randomopponent(int attacker) {
  // Dead and hidden slots can be drawn too; callers have to test the result.
  return isenemyslot(attacker) ? randomslots(HEROFIGHTERS) : randomslots(ENEMYFIGHTERS) + FIRSTENEMY;
}

int randomally(int attacker) {
  return isheroslot(attacker) ? randomslots(HEROFIGHTERS) : randomslots(ENEMYFIGHTERS) + FIRSTENEMY;
}

bool anyheroalive(const BattleState& b) {
  for (int s = 0; s < HEROFIGHTERS; s++)
    if (fighteralive(b, s)) return true;
  return false;
}

bool anyenemyalive(const BattleState& b) {
  for (int s = FIRSTENEMY; s < FIGHTERS; s++)
    if (fighteralive(b, s)) return true;
  return false;
}

void cleartargets(BattleState& b, int slot) {
  if (!isfighterslot(slot)) return;
  // Every entry is set, not just the first, because addtarget and targetcount look for the first
  // negative entry.
  std::fill(std::begin(b.f[slot].targets), std::end(b.f[slot].targets), -1);
}

int targetcount(const BattleState& b, int slot) {
  if (!isfighterslot(slot)) return 0;
  int n = 0;
  while (n < TARGETLIST && b.f[slot].targets[n] >= 0) n++;
  return n;
}

void pickonetarget(int a, const IntArray& attack) {
  BattleState& b = battle.fight;
  if (!isfighterslot(a)) return;
  cleartargets(b, a);
  if (!anyherostanding(b)) return;
  const Fighter& f = b.f[a];
  switch (attackword(attack, A::TARGETCLASS)) {
    case 0: trydraws(b, a, [&] { return randomopponent(a); }); break;
    case 1:
    case 4: trydraws(b, a, [&] { return randomally(a); }); break;
    case 5:
      trydraws(b, a, [&] {
        // Only the attacker itself is redrawn here. A dead or hidden ally can still come out, and
        // trydraws then rejects it and draws again.
        int s = randomally(a);
        // An enemy alone on its side has no other ally: the draws end.
        for (int k = 0; k < TRIES && s == a; k++) s = randomally(a);
        return s;
      });
      break;
    case 2:
      if (targetableby(b, a, a)) b.f[a].targets[0] = a;
      break;
    case 3: trydraws(b, a, [&] { return randomslots(FIGHTERS); }); break;
    case 6:
      // There is a single candidate and no fallback: if that fighter is dead or not targetable,
      // the list stays empty.
      if (isfighterslot(f.lasthurtby) && oktarget(b, f.lasthurtby, a)) b.f[a].targets[0] = f.lasthurtby;
      break;
    case 7: tryrow(b, a, f.hurtby, [&] { return randomslots(FIGHTERS); }); break;
    case 8: tryrow(b, a, f.attacked, [&] { return randomslots(FIGHTERS); }); break;
    // Draws come from the other side only, so a bit stored for an ally is never hit here, while
    // pickalltargets does take it.
    case 9: tryrow(b, a, f.stored, [&] { return randomopponent(a); }); break;
    default: break;  // 10 and unknown classes: no target
  }
}

void pickalltargets(int a, const IntArray& attack) {
  BattleState& b = battle.fight;
  if (!isfighterslot(a)) return;
  cleartargets(b, a);
  if (!anyherostanding(b)) return;
  const Fighter& f = b.f[a];
  int cls = attackword(attack, A::TARGETCLASS);
  bool hero = isheroslot(a);
  switch (cls) {
    case 0:
      if (!hero) {
        // No targetability test is needed, since targetableby accepts every hero slot.
        for (int s = 0; s < HEROFIGHTERS; s++)
          if (fighteralive(b, s)) addtarget(b, a, s);
      } else {
        for (int s = FIRSTENEMY; s < FIGHTERS; s++)
          if (oktarget(b, s, a)) addtarget(b, a, s);
      }
      break;
    case 1:
    case 4:
    case 5:
    case 10:
      if (!hero) {
        // Reaching only the dead is a hero matter: for an enemy, class 10 leaves the list empty.
        if (cls == 10) break;
        for (int s = FIRSTENEMY; s < FIGHTERS; s++)
          if (oktarget(b, s, a) && !(cls == 5 && s == a)) addtarget(b, a, s);
      } else {
        for (int s = 0; s < HEROFIGHTERS; s++) {
          if (cls == 5 && s == a) continue;
          // Dead heroes have left the field (they are not visible), so the
          // classes that reach the dead take every hero in the party:
          // class 4 the living and the dead, class 10 only the dead.
          bool take = cls == 4    ? herooccupied(s)
                      : cls == 10 ? herooccupied(s) && b.stat[s].cur[STAT_HP] <= 0
                                  : fighteralive(b, s);
          if (take) addtarget(b, a, s);
        }
      }
      break;
    case 2:
      if (targetableby(b, a, a)) addtarget(b, a, a);
      break;
    case 3:
      for (int s = 0; s < FIGHTERS; s++)
        if (oktarget(b, s, a)) addtarget(b, a, s);
      break;
    case 6:
      if (isfighterslot(f.lasthurtby) && oktarget(b, f.lasthurtby, a)) addtarget(b, a, f.lasthurtby);
      break;
    case 7:
    case 8:
      for (int s = 0; s < FIGHTERS; s++)
        if (slotbit(cls == 7 ? f.hurtby : f.attacked, s) && oktarget(b, s, a)) addtarget(b, a, s);
      break;
    case 9:
      for (int s = 0; s < FIGHTERS; s++)
        if (slotbit(f.stored, s) && fighteralive(b, s)) addtarget(b, a, s);
      break;
    default: break;
  }
}

void choosetargets(int a, const IntArray& attack) {
  // Setting 2 takes all targets for draws 0..32, that is 33 in 100. The draw happens for that
  // setting alone, so other settings do not advance the generator here. Settings other than 1 and
  // 2 pick one target.
  int setting = attackword(attack, A::TARGETSETTING);
  if (setting == 1 || (setting == 2 && randomslots(100) < 33))
    pickalltargets(a, attack);
  else
    pickonetarget(a, attack);
}

void enemychoose(int e) {
  BattleState& b = battle.fight;
  if (!isenemyslot(e)) return;
  const IntArray& rec = b.enemy[e - FIRSTENEMY].rec;
  // Words beyond the end of a short record read as 0, which the code below takes as "no attack" or
  // "no spawn".
  auto word = [&](int k) { return k >= 0 && k < static_cast<int>(rec.size()) ? rec[static_cast<size_t>(k)] : 0; };
  const int32_t* cur = b.stat[e].cur;
  const int32_t* max = b.stat[e].max;
  // Weak means below a fifth of full HP: with a maximum of 100, 19 HP gives 95 < 100 and is weak,
  // 20 HP is not. The 64-bit product cannot overflow.
  bool weak = int64_t(cur[STAT_HP]) * 5 < max[STAT_HP];

  // Slot 0 stands for a hero attacker, so enemies that heroes cannot target are not counted. The
  // one counted need not be e itself.
  int alone = 0;
  for (int s = FIRSTENEMY; s < FIGHTERS; s++)
    if (fighteralive(b, s) && targetableby(b, s, 0)) alone++;
  int state = weak ? 1 : 0;
  // Being alone takes precedence over being weak.
  if (alone == 1) state = 2;
  if (state == 2 && word(EnemyRecord::SPAWNWHENALONE) != 0 && battle.links.spawnenemy)
    battle.links.spawnenemy(word(EnemyRecord::SPAWNWHENALONE), word(EnemyRecord::SPAWNCOUNT));

  // The order must match state: 0 normal, 1 desperate, 2 alone.
  const int lists[3] = {EnemyRecord::ATTACKS, EnemyRecord::DESPERATIONATTACKS, EnemyRecord::ALONEATTACKS};
  auto listholds = [&](int st) {
    for (int k = 0; k < EnemyRecord::ATTACKCHOICES; k++)
      if (word(lists[st] + k) > 0) return true;
    return false;
  };
  if (!listholds(state)) {
    // An empty list falls back to the normal one, but a weak enemy whose alone list is empty still
    // gets its desperation attacks if it has some.
    state = 0;
    if (weak && listholds(1)) state = 1;
  }

  Fighter& f = b.f[e];
  if (listholds(state)) {
    int pick = 0;
    // This loop ends only because listholds found a positive entry. Empty entries are redrawn, so
    // an attack listed twice is twice as likely as one listed once.
    do {
      pick = word(lists[state] + randomslots(EnemyRecord::ATTACKCHOICES));
    } while (pick <= 0);
    // Lists and queued hold the attack number plus one, leaving 0 for none; the record itself is
    // loaded by the number less one.
    loadbattleattack(b.enemyatk, pick - 1);
    f.queued = pick;
    f.delay = attackword(b.enemyatk, A::DELAY);
    choosetargets(e, b.enemyatk);
    // An attack that costs exactly the MP left is allowed; one point more and it is taken off the
    // queue.
    if (int64_t(cur[STAT_MP]) - attackword(b.enemyatk, A::MPCOST) < 0) f.queued = 0;
  }
  // With nothing queued the enemy stays ready, unless its record says that an unpaid attack costs
  // it the turn.
  if (f.queued > 0 || fighterbit(f.bits, EnemyRecord::BIT_LOSETURNUNPAID)) {
    f.isready = false;
    f.ready = 0;
  }
  b.enemychoosing = -1;
}

// ---- The hero target cursor -----------------------------------------------------

void targetsetup(int h) {
  BattleState& b = battle.fight;
  TargetCursor& c = b.tcursor;
  // The whole cursor is reset so that no marks or modes from an earlier choice carry over.
  c = TargetCursor{};
  cleartargets(b, h);
  if (!isheroslot(h)) {
    b.targetstage = TARGET_NONE;
    return;
  }
  loadbattleattack(b.menuatk, b.f[h].queued - 1);
  const IntArray& atk = b.menuatk;
  const Fighter& f = b.f[h];
  int cls = attackword(atk, A::TARGETCLASS);
  int start = 0;
  for (int s = 0; s < FIGHTERS; s++) {
    bool vis = b.slot[s].vis;
    bool sel = false;
    switch (cls) {
      case 0: sel = isenemyslot(s) && vis; break;
      case 1: sel = isheroslot(s) && vis; break;
      case 2: sel = s == h; break;
      case 3: sel = vis; break;
      case 4: sel = herooccupied(s); break;
      case 5: sel = isheroslot(s) && vis && s != h; break;
      case 6: sel = s == f.lasthurtby && vis; break;
      case 7: sel = slotbit(f.hurtby, s) && vis; break;
      case 8: sel = slotbit(f.attacked, s) && vis; break;
      case 9: sel = slotbit(f.stored, s) && vis; break;
      case 10: sel = herooccupied(s) && b.stat[s].cur[STAT_HP] <= 0; break;
      default: break;
    }
    c.selectable[s] = sel;
  }
  // The search for the first slot then runs 4..11 and on to 0..3, so the cursor starts on an enemy
  // when one is selectable.
  if (cls == 3) start = FIRSTENEMY;
  c.maytargetdead = cls == 4 || cls == 10;
  // The attack can bar single slots, one bit each. These exclusions follow the class rules so that
  // they override them.
  for (int e = 0; e < ENEMYFIGHTERS; e++)
    if (attackbit(atk, A::BIT_NOTENEMY + e)) c.selectable[FIRSTENEMY + e] = false;
  for (int s = 0; s < HEROFIGHTERS; s++)
    if (attackbit(atk, A::BIT_NOTHERO + s)) c.selectable[s] = false;
  for (int s = FIRSTENEMY; s < FIGHTERS; s++)
    if (b.slot[s].nothero) c.selectable[s] = false;

  c.pt = -1;
  for (int k = 0; k < FIGHTERS; k++) {
    int s = (start + k) % FIGHTERS;
    if (c.selectable[s]) {
      c.pt = s;
      break;
    }
  }
  if (c.pt < 0) {
    // Nothing to aim at: the attack is not queued and the command menu
    // is back.
    c.pt = 0;
    b.f[h].queued = 0;
    b.targetstage = TARGET_NONE;
    return;
  }
  // The selectable slots have served only to prove that some target exists; the automatic stage
  // picks by its own rules from the attack loaded above.
  if (attackbit(atk, A::BIT_AUTOTARGET)) {
    b.targetstage = TARGET_AUTO;
    return;
  }
  switch (attackword(atk, A::TARGETSETTING)) {
    case 0: c.movable = true; break;
    case 1:
      for (int s = 0; s < FIGHTERS; s++) c.selected[s] = c.selectable[s];
      break;
    case 2:
      c.movable = true;
      // Spread 1 means the cursor may spread to all slots, 2 that it has done so.
      c.spread = 1;
      break;
    case 3: c.automode = 1; break;
    case 4: c.automode = 2; break;
    default: break;
  }
  b.targetstage = TARGET_CURSOR;
}

void targetautomatic(int h) {
  BattleState& b = battle.fight;
  if (!isheroslot(h)) {
    b.targetstage = TARGET_NONE;
    return;
  }
  // Relies on targetsetup having loaded the menu attack for this hero.
  choosetargets(h, b.menuatk);
  targetingdone(b, h);
}

void targetcursor(int h) {
  BattleState& b = battle.fight;
  TargetCursor& c = b.tcursor;
  if (!isheroslot(h)) {
    b.targetstage = TARGET_NONE;
    return;
  }
  bool any = false;
  for (bool s : c.selectable) any = any || s;
  if (!any) return;
  if (!isfighterslot(c.pt)) c.pt = 0;

  if (c.automode == 1) {
    // The cursor hops one or two selectable slots on each call until the use control stops it.
    // With 4, 5 and 7 selectable, it goes from 5 to 7 or to 4.
    int steps = randomslots(2) + 1;
    for (int k = 0; k < steps; k++) {
      int n = nextselectable(b, c.pt);
      if (n >= 0) c.pt = n;
    }
  } else if (c.automode == 2) {
    if (!c.selectable[c.pt]) {
      int n = nextselectable(b, c.pt);
      if (n >= 0) c.pt = n;
    }
  } else {
    if (c.spread == 2 && (pressed(CTRL_LEFT) || pressed(CTRL_RIGHT))) {
      std::fill(std::begin(c.selected), std::end(c.selected), false);
      c.spread = 1;
      // Without this, the press that ends the spread would also move the cursor in the loop below.
      clearcontrols();
    }
    // Directions pressed together move in turn, each from where the one
    // before left the cursor; a spread stops the moves.
    for (int control : {CTRL_UP, CTRL_DOWN, CTRL_LEFT, CTRL_RIGHT}) {
      if (!c.movable || c.spread == 2 || !pressed(control)) continue;
      bool vertical = control == CTRL_UP || control == CTRL_DOWN;
      int to = nearestselectable(b, vertical, control == CTRL_UP || control == CTRL_LEFT ? -1 : +1);
      if (to >= 0) {
        c.pt = to;
      } else if (!vertical && c.spread == 1) {
        // Pressing left or right with no slot further that way marks every selectable slot
        // instead.
        for (int s = 0; s < FIGHTERS; s++) c.selected[s] = c.selectable[s];
        c.spread = 2;
      }
    }
  }

  // Read after the moves: ending a spread clears the controls.
  if (c.automode == 2 || pressed(CTRL_USE)) {
    c.selected[c.pt] = true;
    cleartargets(b, h);
    int n = 0;
    for (int s = 0; s < FIGHTERS; s++) {
      if (!c.selected[s]) continue;
      // Targets are packed from the front in slot order, and the cleared entries behind them end
      // the list.
      b.f[h].targets[n++] = s;
      if (c.maytargetdead) b.hero[h].maytargetdead |= 1 << s;
    }
    targetingdone(b, h);
    return;
  }
  if (pressed(CTRL_CANCEL)) {
    b.f[h].queued = 0;
    // The hero's menu stays open, unlike after a finished choice, so another command can be given.
    // Clearing the controls keeps this press from being read again.
    b.targetstage = TARGET_NONE;
    clearcontrols();
  }
}

void herotargeting() {
  BattleState& b = battle.fight;
  int h = b.heromenu;
  // The stage is read once, so a cursor set up in this call first reads the controls in the next
  // one.
  switch (b.targetstage) {
    case TARGET_START: targetsetup(h); break;
    case TARGET_AUTO: targetautomatic(h); break;
    case TARGET_CURSOR: targetcursor(h); break;
    default: break;
  }
}
