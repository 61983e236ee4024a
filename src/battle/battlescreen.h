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

// Each tick: the motions and attack-sprite frames, hero poses (walking,
// weak, the victory cheer) and the death effects (dissolve, slide-off,
// fallen heroes).
void animatebattlesprites();

// Draws the frame's layers onto `page` (which holds the backdrop).
void drawbattleframe(int page);
