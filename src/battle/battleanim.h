// The animation of the attack being played: a queue of steps built when the
// attack starts (from its attacker motion, attack sprite motion, hits and
// targets) and run over the following ticks. The queue lives on the
// script engine's value stack above the height the battle began at.
#pragma once

// Step codes of the queue.
enum AnimStep {
  ANIM_FINISH = 0,
  ANIM_MOVE = 2,        // who, xsteps, ysteps, xspeed, yspeed
  ANIM_PLACE = 3,       // who, x, y, d
  ANIM_SHOW = 5,        // who
  ANIM_HIDE = 6,        // who
  ANIM_FRAME = 7,       // who, frame
  ANIM_MOVETO = 8,      // who, x, y, xsteps, ysteps
  ANIM_WAITMOTION = 9,
  ANIM_HIT = 10,        // target
  ANIM_HEIGHT = 11,     // who, z
  ANIM_WAIT = 13,       // ticks
  ANIM_STANDWALK = 14,  // who
  ANIM_LIFT = 15,       // who, zsteps, zspeed
  ANIM_SOUND = 16,      // sound effect
  ANIM_ALIGNEDGE = 17,  // who, other, edge, offset
  ANIM_CENTERON = 18,   // who, other, xoff, yoff
  ANIM_ALIGNBOTH = 19,  // who, other, rightedge, bottomedge, xoff, yoff
  ANIM_MOVEBY = 20,     // who, dx, dy, xsteps, ysteps
  ANIM_FACE = 21,       // who, d
};

// Builds the queue for the attack being played (battle.fight.play): loads
// the attack and its pictures, drops the attack when its item is gone or it
// has no visible target left, and sets the caption.
void buildattackanimation();
// Runs queued steps until one waits; true when the animation has ended (its
// leftover steps are gone from the stack).
bool runattackanimation();
// One tick of every running motion of slots 0..23, and the next entry of
// each visible attack sprite's frame table.
void movebattlesprites();
// Queue entries above the battle's starting height.
int animationqueuelength();
