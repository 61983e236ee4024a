// The attack animation's step queue. Steps are pushed in the order they
// run, then the pushed part of the stack is turned around, so that popping
// yields them first to last; a step's operands follow its code.
#include "battle/battleanim.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/sound.h"
#include "battle/attacks.h"
#include "battle/battle.h"
#include "battle/battleloop.h"
#include "battle/battlescreen.h"
#include "game/chance.h"
#include "game/game.h"
#include "game/records.h"
#include "engine/debuglog.h"
#include "engine/palette.h"
#include "engine/sprites.h"
#include "game/inventory.h"
#include "platform/platform.h"
#include "script/script.h"

namespace {

using A = AttackRecord;

BattleState& fight() { return battle.fight; }

// Scales one random draw to n and rounds down, so a draw below 1 gives 0..n - 1.
int randomupto(int n) { return static_cast<int>(std::floor(plat::randomreal() * n)); }

bool validslot(int s) { return s >= 0 && s < BATTLESLOTS; }

// Positions are worked out in 64 bits and then held to this range, so adding widths, offsets or
// speeds to them cannot overflow an int.
constexpr int64_t POSITIONLIMIT = 1000000;

int clamppos(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -POSITIONLIMIT, POSITIONLIMIT)); }

// ---- Building -------------------------------------------------------------------

struct Builder {
  // Codes and operands lie flat in the order they run. Nothing reaches the script stack until
  // buildattackanimation pushes the whole list and turns it around.
  std::vector<int32_t> steps;
  void add(std::initializer_list<int32_t> v) { steps.insert(steps.end(), v); }
  void finish() { add({ANIM_FINISH}); }
  void move(int who, int xs, int ys, int xv, int yv) { add({ANIM_MOVE, who, xs, ys, xv, yv}); }
  void place(int who, int x, int y, int d) { add({ANIM_PLACE, who, x, y, d}); }
  void show(int who) { add({ANIM_SHOW, who}); }
  void hide(int who) { add({ANIM_HIDE, who}); }
  void frame(int who, int f) { add({ANIM_FRAME, who, f}); }
  void moveto(int who, int x, int y, int xs, int ys) { add({ANIM_MOVETO, who, x, y, xs, ys}); }
  void waitmotion() { add({ANIM_WAITMOTION}); }
  // Only names the target. The hit is resolved when the step is popped, so the builder cannot know
  // whether it lands or whether the target survives.
  void hit(int target) { add({ANIM_HIT, target}); }
  void height(int who, int z) { add({ANIM_HEIGHT, who, z}); }
  void wait(int n) { add({ANIM_WAIT, n}); }
  // For a hero this step flips the walk flag rather than setting it, while a frame step clears the
  // flag. The order of the two therefore decides whether the hero walks.
  void standwalk(int who) { add({ANIM_STANDWALK, who}); }
  void lift(int who, int zs, int zv) { add({ANIM_LIFT, who, zs, zv}); }
  void sound(int n) { add({ANIM_SOUND, n}); }
  void alignedge(int who, int other, int edge, int off) { add({ANIM_ALIGNEDGE, who, other, edge, off}); }
  void centeron(int who, int other, int xo, int yo) { add({ANIM_CENTERON, who, other, xo, yo}); }
  void alignboth(int who, int other, int r, int bo, int xo, int yo) { add({ANIM_ALIGNBOTH, who, other, r, bo, xo, yo}); }
  void moveby(int who, int dx, int dy, int xs, int ys) { add({ANIM_MOVEBY, who, dx, dy, xs, ys}); }
  void face(int who, int d) { add({ANIM_FACE, who, d}); }
  // A pause of six ticks: a motion of zero pixels a step.
  void pause6(int who) { move(who, 6, 6, 0, 0); }
  // Three turns about, a tick each way (hero or enemy, the same dance).
  void spin(int who) {
    for (int k = 0; k < 3; k++) {
      face(who, 1);
      wait(1);
      face(who, 0);
      wait(1);
    }
  }
};

// What the builder knows of the attack and its targets.
struct Plan {
  int attacker = 0;
  bool heroattacker = false;
  int motion = 0;   // word 14
  int sprite = 0;   // word 15
  int n = 0;        // targets
  int targets[TARGETLIST] = {};
  // Taken from the target slots while building. They do not follow a target that moves later, such
  // as one being shoved.
  int ax[TARGETLIST] = {}, ay[TARGETLIST] = {};  // anchors
  // Target widths, used as the radius of the path that sprite motion 4 takes around each target.
  int tw[TARGETLIST] = {};
  int first = 0;    // the first target
  // Facing given to the attack sprites: d0 is 1 for an enemy attacker and 0 for a hero. d1 is the
  // same unless the attack's no-mirror bit forces it to 0.
  int d0 = 0, d1 = 0;
  int soundeffect = 0;  // word 99 (sound + 1)
  bool cure = false;
  // Makes the sweep of motion 5 fill a column even when only one target is left.
  bool targetsall = false;
};

void soundstep(Builder& q, const Plan& p) {
  if (p.soundeffect > 0) q.sound(p.soundeffect - 1);
}

// Brings the attacker into position once, before the first hit. Target coordinates are read now,
// at build time, and go into the steps as plain numbers.
void approach(Builder& q, const Plan& p) {
  const BattleState& b = fight();
  const int a = p.attacker;
  const BattleSlot& t = b.slot[p.first];
  const BattleSlot& me = b.slot[a];
  switch (p.motion) {
    case 0:
    case 1:
    case 3:
    case 4:
      if (p.heroattacker) {
        // Five steps of 4 pixels to the left, 20 in all. returnmotion takes the same 20 back for
        // motions 0 and 1, and the self-target offset in buildattackanimation relies on this
        // distance.
        q.standwalk(a);
        q.move(a, -5, 0, 4, 0);
        q.waitmotion();
      }
      break;
    case 2:
      q.standwalk(a);
      // A hero stops at the target's right edge, and an enemy one target width to its left. The
      // attacker's bottom edge ends 2 pixels below the target's, whatever their heights.
      q.moveto(a, p.heroattacker ? t.x + t.w : t.x - t.w, t.y + t.h - me.h + 2, 6, 6);
      q.waitmotion();
      break;
    case 8:
      q.place(a, p.heroattacker ? t.x + t.w : t.x - t.w, t.y + t.h - me.h, 0);
      break;
    default:
      break;
  }
}

// Queues the attacker's own movement for one hit and is called again for each hit. It may leave
// the weapon sprite showing, so every hit routine hides WEAPONSLOT afterwards.
void attackerhit(Builder& q, const Plan& p) {
  const BattleState& b = fight();
  const int a = p.attacker;
  const int T = p.first;
  if (p.heroattacker) {
    const BattleHero& h = b.hero[a];
    switch (p.motion) {
      case 0:
      case 1:
      case 2:
      case 7:
      case 8: {
        const bool cast = p.motion == 1 || p.motion == 7;
        q.frame(a, 0);
        q.wait(3);
        if (!cast) {
          q.frame(a, 2);
          // The offset is the hand point minus the handle point, which puts the weapon's handle on
          // the hand. A hand at x 4 and a handle at x 18 give -14 from the hero's left edge.
          q.alignboth(WEAPONSLOT, a, 0, 0, h.hand[0][0] - h.handle[1][0], h.hand[0][1] - h.handle[1][1]);
          q.frame(WEAPONSLOT, 0);
          q.show(WEAPONSLOT);
        } else {
          q.frame(a, 4);
        }
        q.wait(3);
        if (!cast) {
          q.frame(a, 3);
          q.alignboth(WEAPONSLOT, a, 0, 0, h.hand[1][0] - h.handle[0][0], h.hand[1][1] - h.handle[0][1]);
          q.frame(WEAPONSLOT, 1);
        }
        break;
      }
      case 3:
        q.spin(a);
        break;
      case 4:
        q.frame(a, 4);
        // 40 pixels in 7 ticks rounds to 6 a tick, so the hero really covers 42. The lift is 20
        // ticks of 10, ending at height 200, the height from which motion 5 comes down.
        q.moveby(a, -40, 0, 7, 0);
        q.lift(a, 20, 10);
        q.waitmotion();
        q.hide(a);
        q.frame(a, 0);
        break;
      case 5:
        q.height(a, 200);
        q.frame(a, 2);
        q.show(a);
        // Centring sets both x and y. The edge step after it replaces y so that the bottom edges
        // meet, so swapping the two would lose that alignment.
        q.centeron(a, T, 0, 0);
        q.alignedge(a, T, 2, 0);
        // Ten ticks of 20 bring the hero from height 200 to exactly 0. Changing the height or the
        // lift alone would leave the hero above or below the ground.
        q.lift(a, -10, 20);
        q.waitmotion();
        q.frame(a, 5);
        break;
      default:
        break;
    }
    return;
  }
  const BattleSlot& e = b.slot[a];
  switch (p.motion) {
    case 0:
    case 1:
      q.height(a, 2);
      q.wait(1);
      q.height(a, 0);
      break;
    case 3:
      q.spin(a);
      break;
    case 4:
      q.moveto(a, e.x + 50, e.y, 7, 7);
      q.lift(a, 10, 20);
      q.waitmotion();
      q.hide(a);
      break;
    case 5:
      q.height(a, 200);
      q.show(a);
      q.place(a, b.slot[T].x, b.slot[T].y, 0);
      q.lift(a, -10, 20);
      q.waitmotion();
      break;
    default:
      break;
  }
}

void returnmotion(Builder& q, const Plan& p) {
  const int a = p.attacker;
  if (p.heroattacker) {
    switch (p.motion) {
      case 0:
      case 1:
        q.standwalk(a);
        q.move(a, 5, 0, 4, 0);
        q.waitmotion();
        q.frame(a, 0);
        break;
      case 2:
      case 5:
        // The frame step clears the walk flag first, so the flip that follows surely turns walking
        // on.
        q.frame(a, 0);
        q.standwalk(a);
        q.height(a, 0);
        // The pause only gives the walk time to show. No step here carries the attacker home;
        // finishstep puts it back on its home position.
        q.pause6(a);
        q.waitmotion();
        q.frame(a, 0);
        break;
      case 7:
        q.frame(a, 0);
        break;
      default:
        break;
    }
  } else if (p.motion == 2 || p.motion == 5) {
    q.height(a, 0);
    q.pause6(a);
    q.waitmotion();
  }
}

// The sign is the direction: heroes are pushed right and enemies left, three steps of 2 pixels, 6
// in all. recovery negates it to undo the push.
int shove(int target) { return isheroslot(target) ? 3 : -3; }

// Contains no wait, so hit blocks queued one after another all run in the same tick. The hurt or
// cure frame is shown whether or not the hit lands.
void hitblock(Builder& q, const Plan& p, int i) {
  const int t = p.targets[i];
  q.hit(t);
  q.move(t, shove(t), 0, 2, 0);
  q.frame(t, p.cure ? 2 : 5);
}

void recovery(Builder& q, const Plan& p, int i, bool hide) {
  const int t = p.targets[i];
  // Callers pass false when their sprites are not paired one to one with the targets; they hide
  // those sprites themselves.
  if (hide) q.hide(FIRSTATTACKSPRITE + i);
  q.move(t, -shove(t), 0, 2, 0);
  q.frame(t, 0);
}

// One hit of the attack sprite motions 0, 3, 6 and 4 with several targets.
void standardhit(Builder& q, const Plan& p) {
  const BattleState& b = fight();
  attackerhit(q, p);
  for (int i = 0; i < p.n; i++) {
    const int sp = FIRSTATTACKSPRITE + i;
    q.show(sp);
    if (p.sprite == 3) q.lift(sp, -10, 20);
    // The points are drawn while building, one pair for each target and hit. The number of draws
    // taken from the seeded generator thus depends on both counts.
    if (p.sprite == 6) {
      // x is drawn before y (one statement each: a call's arguments have no order).
      const int x = randomupto(270);
      const int y = randomupto(150);
      q.moveto(sp, x, y, 6, 6);
    }
    // First leg of a diamond: from above the target, where standardhits placed the sprite, to its
    // left. The loop below goes on to the bottom, the right and back to the top, ready for the
    // next hit.
    if (p.sprite == 4) q.moveto(sp, p.ax[i] - p.tw[i], p.ay[i], 3, 3);
  }
  q.wait(2);
  if (p.sprite == 3) q.wait(3);
  q.frame(p.attacker, 0);
  q.hide(WEAPONSLOT);
  if (p.sprite == 4) {
    for (int i = 0; i < p.n; i++) {
      const int sp = FIRSTATTACKSPRITE + i;
      // Each leg's speed is worked out from where the sprite is when the step runs, so waiting for
      // motion between legs keeps the corners. The sprites go round one after another, not
      // together.
      q.moveto(sp, p.ax[i], p.ay[i] + p.tw[i], 3, 3);
      q.waitmotion();
      q.moveto(sp, p.ax[i] + p.tw[i], p.ay[i], 3, 3);
      q.waitmotion();
      q.moveto(sp, p.ax[i], p.ay[i] - p.tw[i], 3, 3);
      q.waitmotion();
    }
  }
  soundstep(q, p);
  for (int i = 0; i < p.n; i++) hitblock(q, p, i);
  if (p.sprite != 4) q.wait(3);
  for (int i = 0; i < p.n; i++) recovery(q, p, i, true);
  q.wait(2);
  (void)b;
}

// Where the attack sprites start beside the attacker: toward the foe, the
// attacker's screen edge and the other edge.
int besideattacker(const Plan& p) { return p.heroattacker ? -50 : 50; }
int attackeredge(const Plan& p) { return p.heroattacker ? 320 : -50; }
int otheredge(const Plan& p) { return p.heroattacker ? -50 : 320; }

// Motions 1 (from beside the attacker to the targets), 2 (from the targets
// back to the attacker) and 8 (falling from the attacker's edge).
void flyinghits(Builder& q, const Plan& p, int hits) {
  // The slot is read before the approach has run, so the sprites start from or return to 50 pixels
  // beside the attacker's position at build time.
  const BattleSlot& me = fight().slot[p.attacker];
  const int side = besideattacker(p);
  approach(q, p);
  for (int h = 0; h < hits; h++) {
    for (int i = 0; i < p.n; i++) {
      const int sp = FIRSTATTACKSPRITE + i;
      // Placing is repeated for every hit because the previous flight left the sprites elsewhere.
      // They stay hidden until the attacker's movement is over.
      if (p.sprite == 1) q.place(sp, me.x + side, me.y, p.d1);
      if (p.sprite == 2) q.place(sp, p.ax[i], p.ay[i], p.d1);
      if (p.sprite == 8) {
        q.place(sp, p.heroattacker ? 320 : -50, 100, p.d1);
        q.height(sp, 180);
      }
    }
    attackerhit(q, p);
    for (int i = 0; i < p.n; i++) {
      const int sp = FIRSTATTACKSPRITE + i;
      q.show(sp);
      if (p.sprite == 2)
        q.moveto(sp, me.x + side, me.y, 6, 6);
      else
        q.moveto(sp, p.ax[i], p.ay[i], 6, 6);
      // Six ticks of 30 use up the height of 180 in the same six ticks as the flight, so the
      // sprite reaches the ground and the target together.
      if (p.sprite == 8) q.lift(sp, -6, 30);
    }
    soundstep(q, p);
    // Two ticks longer than the flight, so the sprites have arrived before the targets are hit.
    q.wait(8);
    q.hide(WEAPONSLOT);
    q.frame(p.attacker, 0);
    for (int i = 0; i < p.n; i++) hitblock(q, p, i);
    q.wait(3);
    for (int i = 0; i < p.n; i++) recovery(q, p, i, true);
    q.wait(3);
  }
}

// Motion 9: across the screen from the attacker's edge through the targets.
void crossinghits(Builder& q, const Plan& p, int hits) {
  approach(q, p);
  for (int h = 0; h < hits; h++) {
    for (int i = 0; i < p.n; i++) q.place(FIRSTATTACKSPRITE + i, attackeredge(p), p.ay[i], p.d1);
    attackerhit(q, p);
    for (int i = 0; i < p.n; i++) {
      q.show(FIRSTATTACKSPRITE + i);
      q.moveto(FIRSTATTACKSPRITE + i, p.ax[i], p.ay[i], 8, 8);
    }
    soundstep(q, p);
    // Half of the eight-tick flight: the weapon is put away while the sprites are still on their
    // way, and the wait for motion below covers the rest.
    q.wait(4);
    q.hide(WEAPONSLOT);
    q.frame(p.attacker, 0);
    q.waitmotion();
    for (int i = 0; i < p.n; i++) {
      hitblock(q, p, i);
      // The sprite already is at this y, so its vertical speed is 0. The 7 vertical steps only
      // keep it counted as moving for two ticks after the 5 horizontal ones.
      q.moveto(FIRSTATTACKSPRITE + i, otheredge(p), p.ay[i], 5, 7);
    }
    q.waitmotion();
    for (int i = 0; i < p.n; i++) recovery(q, p, i, true);
    q.wait(3);
  }
}

// Motion 5: every attack sprite sweeps in from the attacker's edge, in a
// column when the attack spreads.
void sweepinghits(Builder& q, const Plan& p, int hits) {
  approach(q, p);
  const bool spread = p.n > 1 || p.targetsall;
  for (int h = 0; h < hits; h++) {
    // With a spread the sprites form a column at y 0, 15, 30 and so on; otherwise they all share
    // the first target's height and pass in single file.
    for (int k = 0; k < ATTACKSPRITES; k++)
      q.place(FIRSTATTACKSPRITE + k, attackeredge(p), spread ? 15 * k : p.ay[0], p.d0);
    attackerhit(q, p);
    soundstep(q, p);
    for (int k = 0; k < ATTACKSPRITES; k++) {
      q.show(FIRSTATTACKSPRITE + k);
      // 24 steps of 16 make 384 pixels, enough to go from 320 to -64 or from -50 to 334. The
      // one-tick wait after each start spaces the sprites out.
      q.move(FIRSTATTACKSPRITE + k, p.heroattacker ? -24 : 24, 0, 16, 0);
      q.wait(1);
    }
    q.wait(15);
    q.hide(WEAPONSLOT);
    q.frame(p.attacker, 0);
    for (int i = 0; i < p.n; i++) hitblock(q, p, i);
    // Waits for the last sprite to cross as well as for the shoves, since the wait for motion
    // looks at every sprite.
    q.waitmotion();
    for (int k = 0; k < ATTACKSPRITES; k++) q.hide(FIRSTATTACKSPRITE + k);
    for (int i = 0; i < p.n; i++) recovery(q, p, i, false);
    q.wait(3);
  }
}

// Motion 7: one sprite goes from target to target, then off the screen.
void bouncinghits(Builder& q, const Plan& p, int hits) {
  const BattleSlot& me = fight().slot[p.attacker];
  approach(q, p);
  for (int h = 0; h < hits; h++) {
    attackerhit(q, p);
    q.place(FIRSTATTACKSPRITE, me.x + besideattacker(p), me.y, p.d1);
    q.show(FIRSTATTACKSPRITE);
    soundstep(q, p);
    for (int i = 0; i < p.n; i++) {
      // The speed comes from the sprite's position when the step runs, so each leg starts where
      // the last one ended and the path need not be stored.
      q.moveto(FIRSTATTACKSPRITE, p.ax[i], p.ay[i], 5, 5);
      q.waitmotion();
      hitblock(q, p, i);
      q.wait(3);
      recovery(q, p, i, false);
      if (i == 0) q.hide(WEAPONSLOT);
    }
    q.moveto(FIRSTATTACKSPRITE, otheredge(p), 100, 5, 5);
    q.waitmotion();
    q.hide(FIRSTATTACKSPRITE);
  }
}

// Motion 10: the targets are hit with no attack sprite.
void plainhits(Builder& q, const Plan& p, int hits) {
  approach(q, p);
  // Played once for the whole attack, where the other hit routines play it for each hit.
  soundstep(q, p);
  for (int h = 0; h < hits; h++) {
    attackerhit(q, p);
    for (int i = 0; i < p.n; i++) q.hit(p.targets[i]);
    q.hide(WEAPONSLOT);
  }
}

// Motion 4 on one target: eight sprites close in on it from a ring.
void ringhits(Builder& q, const Plan& p, int hits) {
  // Offsets from the target's anchor, clockwise from the top. This routine uses eight attack
  // sprites for one target, so it reads only the first anchor.
  static constexpr int ring[8][2] = {{0, -50}, {30, -30}, {50, 0}, {30, 30}, {0, 50}, {-30, 30}, {-50, 0}, {-30, -30}};
  approach(q, p);
  for (int h = 0; h < hits; h++) {
    for (int k = 0; k < 8; k++) q.place(FIRSTATTACKSPRITE + k, p.ax[0] + ring[k][0], p.ay[0] + ring[k][1], p.d1);
    attackerhit(q, p);
    for (int k = 0; k < 8; k++) {
      q.show(FIRSTATTACKSPRITE + k);
      q.moveto(FIRSTATTACKSPRITE + k, p.ax[0], p.ay[0], 4, 4);
    }
    soundstep(q, p);
    q.wait(8);
    q.hide(WEAPONSLOT);
    q.frame(p.attacker, 0);
    hitblock(q, p, 0);
    q.wait(3);
    for (int k = 0; k < 8; k++) q.hide(FIRSTATTACKSPRITE + k);
    recovery(q, p, 0, false);
    q.wait(3);
  }
}

// Motion 4 on several targets, and the motions of standardhit (0, 3, 6 and
// values outside the known motions): the sprites start on the targets.
void standardhits(Builder& q, const Plan& p, int hits) {
  // Done once, before the approach, and not repeated for each hit. The sprites are still hidden
  // here; standardhit shows them.
  for (int i = 0; i < p.n; i++) {
    if (p.sprite == 4) {
      q.place(FIRSTATTACKSPRITE + i, p.ax[i], p.ay[i] - p.tw[i], p.d0);
    } else {
      q.place(FIRSTATTACKSPRITE + i, p.ax[i], p.ay[i], p.d0);
      if (p.sprite == 3) q.height(FIRSTATTACKSPRITE + i, 180);
    }
  }
  approach(q, p);
  for (int h = 0; h < hits; h++) standardhit(q, p);
}

// Picks the routine by sprite motion, then ends the queue the same way for all. With 0 hits the
// approach and return are still queued, but no hit step is.
void buildhits(Builder& q, const Plan& p, int hits) {
  switch (p.sprite) {
    case 1:
    case 2:
    case 8: flyinghits(q, p, hits); break;
    case 9: crossinghits(q, p, hits); break;
    case 5: sweepinghits(q, p, hits); break;
    case 7: bouncinghits(q, p, hits); break;
    case 10: plainhits(q, p, hits); break;
    case 4:
      if (p.n == 1)
        ringhits(q, p, hits);
      else
        standardhits(q, p, hits);
      break;
    default: standardhits(q, p, hits); break;
  }
  returnmotion(q, p);
  // plainhits never changes a target's frame, so there is nothing to put back after motion 10.
  if (p.sprite != 10)
    for (int i = 0; i < p.n; i++) q.frame(p.targets[i], 0);
  q.finish();
}

void fillframetable(int order) {
  BattleState& b = fight();
  static constexpr int forward[6] = {0, 0, 1, 1, 2, 2};
  static constexpr int backward[6] = {2, 2, 1, 1, 0, 0};
  static constexpr int bounce[8] = {0, 0, 1, 1, 2, 2, 1, 1};
  // Orders other than 1 and 2 fill the table forward. Order 3 does so too, but movebattlesprites
  // then ignores the table and draws frames at random.
  b.framemode = order;
  b.framelength = FRAMETABLE;
  for (int i = 0; i < ATTACKSPRITES; i++) {
    b.frameat[i] = 0;
    for (int k = 0; k < FRAMETABLE; k++) {
      int v = 0;
      if (order == 1) v = backward[k % 6];
      else if (order == 2) v = k < 8 ? bounce[k] : -1;
      else v = forward[k % 6];
      b.frametable[i][k] = v;
    }
  }
  // Only the first 8 entries of the bounce are real. The shorter length makes the index wrap
  // before it reaches the -1 padding.
  if (order == 2) b.framelength = 8;
}

// Leaves no attack being played. It is called before anything is pushed, so the stack needs no
// clearing.
void dropplayedattack() {
  BattleState& b = fight();
  b.play.attacker = -1;
  b.play.built = false;
}

// ---- Running ----------------------------------------------------------------------

int32_t pop() {
  // With less than one word above the base the queue reads as finished. A short queue therefore
  // ends the animation instead of eating words that belong to the stack's earlier users.
  if (stackdepth() - fight().stackbase < 4) return ANIM_FINISH;
  return stackpop32();
}

BattleSlot* slotat(int who) { return validslot(who) ? &fight().slot[who] : nullptr; }

// Speeds are whole pixels, so a move may stop slightly off its goal: 50 pixels in 7 steps gives 7
// a step and ends at 49. Zero steps give speed 0 instead of a division by zero.
int speedfor(int64_t distance, int steps) { return steps != 0 ? roundint(double(distance) / steps) : 0; }

// Only ever lowers the stack top to the base, and leaves it alone when it is already there or
// below.
void discardqueue() {
  BattleState& b = fight();
  if (scripts.stack.top > b.stackbase) scripts.stack.top = b.stackbase;
}

// The finish step: heroes back home standing (weak when hurt), enemies that
// are not sliding off back home.
void finishstep() {
  BattleState& b = fight();
  for (int h = 0; h < HEROFIGHTERS; h++) {
    BattleSlot& s = b.slot[h];
    s.x = s.homex;
    s.y = s.homey;
    s.walk = false;
    const BattleStat& st = b.stat[h];
    s.frame = (lowhp(st) && b.postbattle == 0) ? 6 : 0;
  }
  for (int e = FIRSTENEMY; e < FIGHTERS; e++) {
    // An enemy sliding off the screen keeps its position; sending it home would restart its slide.
    if (b.f[e].fleedeath) continue;
    b.slot[e].x = b.slot[e].homex;
    b.slot[e].y = b.slot[e].homey;
  }
}

// Looks at the steps left, not the speed, so a pause with speed 0 counts as motion. It covers
// every sprite slot, so a wait lasts until the slowest one stops.
bool anymotion() {
  const BattleState& b = fight();
  for (int s = 0; s < FIRSTATTACKSPRITE + ATTACKSPRITES; s++) {
    const BattleSlot& sl = b.slot[s];
    if (sl.xmov != 0 || sl.ymov != 0 || sl.zmov != 0) return true;
  }
  return false;
}

// Runs one step; false when the steps stop for this tick (a wait, a wait
// for motion, or the end).
// The steps that set a sprite's position or look. Each takes its arguments
// off the queue in order; one naming no sprite changes nothing.
void lookstep(int code) {
  switch (code) {
    case ANIM_PLACE: {
      // The initialisers of one declaration run left to right, unlike call arguments, so the
      // operands come off in queue order. They are taken before the slot is checked; otherwise a
      // bad slot would leave its operands to be read as step codes.
      int who = pop(), x = pop(), y = pop(), d = pop();
      if (BattleSlot* s = slotat(who)) {
        s->x = x;
        s->y = y;
        s->d = d;
      }
      break;
    }
    case ANIM_SHOW:
    case ANIM_HIDE:
      if (BattleSlot* s = slotat(pop())) s->vis = code == ANIM_SHOW;
      break;
    case ANIM_FRAME: {
      int who = pop(), f = pop();
      if (BattleSlot* s = slotat(who)) {
        s->frame = f;
        if (isheroslot(who)) s->walk = false;
      }
      break;
    }
    case ANIM_HEIGHT: {
      int who = pop(), z = pop();
      if (BattleSlot* s = slotat(who)) s->z = z;
      break;
    }
    case ANIM_STANDWALK: {
      int who = pop();
      if (BattleSlot* s = slotat(who)) {
        s->frame = 0;
        if (isheroslot(who)) s->walk = !s->walk;
      }
      break;
    }
    case ANIM_FACE: {
      int who = pop(), d = pop();
      if (BattleSlot* s = slotat(who)) s->d = d;
      logdebug("blsot(" + std::to_string(who) + ").d = " + std::to_string(d));
      break;
    }
    default: break;
  }
}

// The steps that set a sprite moving: distances and speeds.
void motionstep(int code) {
  switch (code) {
    case ANIM_MOVE: {
      int who = pop(), xs = pop(), ys = pop(), xv = pop(), yv = pop();
      if (BattleSlot* s = slotat(who)) {
        s->xmov = xs;
        s->ymov = ys;
        s->xspeed = xv;
        s->yspeed = yv;
      }
      break;
    }
    case ANIM_MOVETO: {
      int who = pop(), x = pop(), y = pop(), xs = pop(), ys = pop();
      if (BattleSlot* s = slotat(who)) {
        // Measured from where the sprite is now, so this must come before any change to its
        // position.
        s->xspeed = speedfor(int64_t(x) - s->x, xs);
        s->yspeed = speedfor(int64_t(y) - s->y, ys);
        s->xmov = xs;
        s->ymov = ys;
      }
      break;
    }
    case ANIM_MOVEBY: {
      int who = pop(), dx = pop(), dy = pop(), xs = pop(), ys = pop();
      if (BattleSlot* s = slotat(who)) {
        // With 0 steps the old speed stays, but it has no effect because the step count is 0 too.
        if (xs != 0) s->xspeed = speedfor(dx, xs);
        if (ys != 0) s->yspeed = speedfor(dy, ys);
        s->xmov = xs;
        s->ymov = ys;
      }
      break;
    }
    case ANIM_LIFT: {
      int who = pop(), zs = pop(), zv = pop();
      if (BattleSlot* s = slotat(who)) {
        s->zmov = zs;
        s->zspeed = zv;
      }
      break;
    }
    default: break;
  }
}

// The steps that place a sprite against another one.
void alignstep(int code) {
  switch (code) {
    case ANIM_ALIGNEDGE: {
      int who = pop(), other = pop(), edge = pop(), off = pop();
      BattleSlot* s = slotat(who);
      BattleSlot* o = slotat(other);
      if (!s || !o) break;
      // Edges are 0 top, 1 right, 2 bottom, 3 left. For the bottom, another sprite at y 100 with
      // height 40 and a sprite of height 32 give y 108.
      if (edge == 0) s->y = clamppos(int64_t(o->y) + off);
      if (edge == 1) s->x = clamppos(int64_t(o->x) + o->w + off - s->w);
      if (edge == 2) s->y = clamppos(int64_t(o->y) + o->h + off - s->h);
      if (edge == 3) s->x = clamppos(int64_t(o->x) + off);
      break;
    }
    case ANIM_CENTERON: {
      int who = pop(), other = pop(), xo = pop(), yo = pop();
      BattleSlot* s = slotat(who);
      BattleSlot* o = slotat(other);
      if (!s || !o) break;
      // Half the difference in width centres the sprite: 32 wide over 50 wide starts 9 pixels in.
      // A wider sprite gets a negative offset and sticks out equally on both sides.
      s->x = clamppos(roundint(xo + (o->w - s->w) / 2.0 + o->x));
      s->y = clamppos(roundint(yo + (o->h - s->h) / 2.0 + o->y));
      break;
    }
    case ANIM_ALIGNBOTH: {
      int who = pop(), other = pop(), r = pop(), bo = pop(), xo = pop(), yo = pop();
      BattleSlot* s = slotat(who);
      BattleSlot* o = slotat(other);
      if (!s || !o) break;
      // A nonzero r lines up the right edges, and a nonzero bo the bottom ones; 0 measures from
      // the left or top. The weapon steps use 0 for both.
      s->x = clamppos(r != 0 ? int64_t(o->x) + o->w + xo - s->w : int64_t(o->x) + xo);
      s->y = clamppos(bo != 0 ? int64_t(o->y) + o->h + yo - s->h : int64_t(o->y) + yo);
      break;
    }
    default: break;
  }
}

// True lets the caller run the next step in the same tick. False stops for now, and `ended` tells
// a finished animation from a mere wait.
bool runstep(bool& ended) {
  BattleState& b = fight();
  const int code = pop();
  switch (code) {
    case ANIM_PLACE:
    case ANIM_SHOW:
    case ANIM_HIDE:
    case ANIM_FRAME:
    case ANIM_HEIGHT:
    case ANIM_STANDWALK:
    case ANIM_FACE: lookstep(code); return true;
    case ANIM_MOVE:
    case ANIM_MOVETO:
    case ANIM_MOVEBY:
    case ANIM_LIFT: motionstep(code); return true;
    case ANIM_ALIGNEDGE:
    case ANIM_CENTERON:
    case ANIM_ALIGNBOTH: alignstep(code); return true;
    case ANIM_SOUND: playsfx(pop(), 0); return true;
    case ANIM_WAITMOTION: b.play.waitmotion = true; return false;
    case ANIM_WAIT: {
      int n = pop();
      if (n <= 0) return true;
      b.play.wait = n;
      return false;
    }
    case ANIM_HIT:
      if (hitstep(pop()) != HITSTEP_ENDANIMATION) return true;
      // The finish step further down the queue will not be reached, so its work is done here
      // before the rest is dropped.
      finishstep();
      ended = true;
      return false;
    case ANIM_FINISH:
    default:
      // A finish, or not a step this queue holds: the rest cannot be read
      // either.
      finishstep();
      ended = true;
      return false;
  }
}

}  // namespace

// Counts 4-byte words, operands included, not steps.
int animationqueuelength() { return std::max(0, (stackdepth() - fight().stackbase) / 4); }

void buildattackanimation() {
  BattleState& b = fight();
  const int a = b.play.attacker;
  if (!isfighterslot(a)) {
    dropplayedattack();
    return;
  }
  // 1.
  if (b.play.fromitem && isheroslot(a)) {
    int slot = b.hero[a].itemslot;
    // An attack from an item is dropped when bit 0 of the inventory slot's `used` is no longer
    // set. A slot number outside the inventory skips this test.
    if (slot >= 0 && slot < INVENTORYSLOTS && !(game.inventory.slots[slot].used & 1)) {
      dropplayedattack();
      return;
    }
  }
  b.atk.assign(size_t(attackbuffersize()), 0);
  loadattack(b.atk, b.play.attack);
  const IntArray& atk = b.atk;
  loadbattlepicture(b.attackpicture, 6, atk[A::PICTURE]);
  loadpalette16(b.palettes, 53, atk[A::PALETTE], 6, std::max(atk[A::PICTURE], 0));
  // Clears what the previous attack left. Steps still counting on an attack sprite would hold up
  // every wait for motion.
  for (int s = FIRSTATTACKSPRITE; s < FIRSTATTACKSPRITE + ATTACKSPRITES; s++) {
    b.slot[s].frame = 0;
    b.slot[s].z = 0;
    b.slot[s].pal = 53;
    b.slot[s].vis = false;
    b.slot[s].xmov = b.slot[s].ymov = b.slot[s].zmov = 0;
  }
  fillframetable(atk[A::FRAMEORDER]);
  b.play.costspaid = false;
  // 2.
  Fighter& f = b.f[a];
  const int cls = atk[A::TARGETCLASS];
  int n = 0;
  // Packs the list in place: n never passes i, so no unread entry is overwritten. With slots 5, 4,
  // 7 and slot 4 hidden it becomes 5, 7, -1. The first negative entry ends the list, and classes 4
  // and 10 keep hidden targets.
  for (int i = 0; i < TARGETLIST; i++) {
    int t = f.targets[i];
    if (t < 0) break;
    if (!isfighterslot(t)) continue;
    if (!b.slot[t].vis && cls != 4 && cls != 10) continue;
    f.targets[n++] = t;
  }
  for (int i = n; i < TARGETLIST; i++) f.targets[i] = -1;
  if (n == 0) {
    dropplayedattack();
    return;
  }
  b.play.ntargets = n;
  b.play.noelement = true;
  for (int e = 0; e < 8; e++) {
    b.play.element[e] = attackbit(atk, A::BIT_ELEMENT + e);
    if (b.play.element[e]) b.play.noelement = false;
  }
  // 3.
  const bool heroattacker = isheroslot(a);
  if (heroattacker) {
    const auto& st = game.party.partystats.stat[a];
    // One stat holds two numbers: the current row gives the weapon's picture and the maximum row
    // its palette.
    loadbattlepicture(b.weaponpicture, 5, st[ROW_CURRENT][STAT_WEAPONPICTURE]);
    loadpalette16(b.palettes, 52, st[ROW_MAXIMUM][STAT_WEAPONPICTURE], 5,
                  std::max(st[ROW_CURRENT][STAT_WEAPONPICTURE], 0));
    b.slot[WEAPONSLOT].pal = 52;
    b.slot[WEAPONSLOT].frame = 0;
  }
  // 4.
  int64_t hits = atk[A::HITS];
  // Adds 0 up to the attacker's extra hits at random: 2 hits with an extra-hits stat of 3 gives 2
  // to 5. The sum is kept in 64 bits until it is clamped below.
  if (!attackbit(atk, A::BIT_EXACTHITS))
    hits += static_cast<int64_t>(std::floor(plat::randomreal() * (double(b.stat[a].cur[STAT_EXTRAHITS]) + 1)));
  b.play.hits = static_cast<int>(std::clamp<int64_t>(hits, 0, 65535));
  // 5.
  Plan p;
  p.attacker = a;
  p.heroattacker = heroattacker;
  p.motion = atk[A::ATTACKERMOTION];
  p.sprite = atk[A::SPRITEMOTION];
  p.n = n;
  p.first = f.targets[0];
  p.d0 = heroattacker ? 0 : 1;
  p.d1 = attackbit(atk, A::BIT_NOMIRROR) ? 0 : p.d0;
  p.soundeffect = atk[A::SOUND];
  p.cure = attackbit(atk, A::BIT_CURE);
  p.targetsall = atk[A::TARGETSETTING] == 1;
  for (int i = 0; i < n; i++) {
    const int t = f.targets[i];
    const BattleSlot& ts = b.slot[t];
    p.targets[i] = t;
    // A hero aiming at itself will have stepped 20 pixels left by the time it is hit, so the
    // anchor is moved by the same amount. Motion 7 does not step forward and needs no shift.
    const int xo = (heroattacker && t == a && p.motion != 7) ? -20 : 0;
    p.ax[i] = ts.x + xo;
    // 48 pixels above the target's bottom edge, so tall and short targets are hit at the same
    // distance from the ground: y 60 and height 40 give 52.
    p.ay[i] = ts.y + ts.h - 48;
    p.tw[i] = ts.w;
  }
  // 6.
  Builder q;
  buildhits(q, p, b.play.hits);
  const int32_t before = stackdepth();
  for (int32_t v : q.steps) stackpush32(v);
  // Turn the pushed part around so that the first step is popped first.
  const int32_t pushed = (stackdepth() - before) / 4;
  int32_t* words = reinterpret_cast<int32_t*>(scripts.stack.data + before);
  // Reversing whole words keeps operands behind their code. Wait, 3, finish is pushed with finish
  // on top; turned around, the pops give wait, 3, finish.
  std::reverse(words, words + pushed);
  b.play.built = true;
  b.play.wait = 0;
  b.play.waitmotion = false;
  // Caption.
  const int time = atk[A::CAPTIONTIME];
  if (time >= 0 && atk[A::CAPTION] > 0) {
    b.caption.text = readwordstring(atk, A::CAPTION, A::CAPTIONMAX);
    b.caption.delay = atk[A::CAPTIONDELAY];
    // The count includes the delay: delay 10 and time 30 give 40 ticks. A time of 0 stands for
    // 16383 ticks, and a negative time shows no caption.
    b.caption.ticks = atk[A::CAPTIONDELAY] + (time == 0 ? 16383 : time);
  }
}

bool runattackanimation() {
  BattleState& b = fight();
  // The tick that brings the count to 0 goes straight on to the next steps, so a wait of 3 blocks
  // two calls and the third continues.
  if (b.play.wait > 0) {
    b.play.wait--;
    if (b.play.wait > 0) return false;
  }
  if (b.play.waitmotion) {
    if (anymotion()) return false;
    b.play.waitmotion = false;
  }
  bool ended = false;
  // Cannot loop forever: each step takes at least one word, and an empty queue reads as a finish.
  while (runstep(ended)) {
  }
  // Also drops steps left behind when a hit step ended the animation early, so the stack is back
  // at its base for the next attack.
  if (ended) discardqueue();
  return ended;
}

void movebattlesprites() {
  BattleState& b = fight();
  // Positions stay far inside the integer range whatever the records say.
  auto step = [](int& pos, int& steps, int speed) {
    // The sign of the count gives the direction, and the count moves one towards 0 each tick. A
    // count of -5 at speed 4 moves the sprite by -4 five times, 20 pixels back.
    if (steps == 0) return;
    pos = static_cast<int>(std::clamp<int64_t>(int64_t(pos) + (steps > 0 ? 1 : -1) * int64_t(speed), -POSITIONLIMIT,
                                               POSITIONLIMIT));
    steps += steps > 0 ? -1 : 1;
  };
  for (int s = 0; s < FIRSTATTACKSPRITE + ATTACKSPRITES; s++) {
    BattleSlot& sl = b.slot[s];
    step(sl.x, sl.xmov, sl.xspeed);
    step(sl.y, sl.ymov, sl.yspeed);
    step(sl.z, sl.zmov, sl.zspeed);
  }
  for (int i = 0; i < ATTACKSPRITES; i++) {
    BattleSlot& sl = b.slot[FIRSTATTACKSPRITE + i];
    // A hidden sprite keeps its place in the frame table, so its animation goes on from there when
    // it is shown again.
    if (!sl.vis) continue;
    if (b.framemode == 3) {
      sl.frame = randomupto(3);
      continue;
    }
    if (b.framelength <= 0) continue;
    // Advances before reading, so the first tick on which a sprite is visible uses entry 1 of a
    // fresh table, not entry 0.
    b.frameat[i] = (b.frameat[i] + 1) % b.framelength;
    sl.frame = b.frametable[i][b.frameat[i]];
  }
}
