// The battle screen: the pictures of the 25 battle sprites, their poses and
// death effects each tick, and the drawing of one frame (backdrop, sprites
// by depth, harm texts, hero panel, caption, menus, pointers, reward
// messages, debug overlay, message and timer lines).
#pragma once

#include "engine/records.h"

// Elements of one frame of a battle picture: width, height, then its bytes
// two to an element.
int battlepicturewords(int w, int h);
// Loads record `picture` of sprite lump ".pt<type>" into dest, each frame a
// sprite of its own; a negative record leaves the frames blank.
void loadbattlepicture(IntArray& dest, int type, int picture);

// HP bar widths of a hero with `hp` of `maxhp` (a maximum below 1 counts as
// 1), in exact arithmetic so that full HP always fills the bar: the width
// the shown bar moves toward, floor(87 * hp / maxhp), and the width it
// starts the battle with, 88 * hp / maxhp rounded (halves to even).
int hpbartarget(int hp, int maxhp);
int hpbarstart(int hp, int maxhp);

// Each tick: the motions and attack-sprite frames, hero poses (walking,
// weak, the victory cheer) and the death effects (dissolve, slide-off,
// fallen heroes).
void animatebattlesprites();

// Draws the frame's layers onto `page` (which holds the backdrop).
void drawbattleframe(int page);
