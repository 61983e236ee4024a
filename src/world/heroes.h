// Hero movement, the caravan trail and the camera.
#pragma once

#include "world/grid.h"
#include "world/walkabouts.h"

void updateheroes();
bool blockstep(int tx, int ty, int& xleft, int& yleft, bool riding);
bool clampmove(int& x, int& y, int& xleft, int& yleft);
// The same on a map of w x h pixels, wrapping or not (for a pass over many
// walkers that reads the map once).
bool clampmove(int& x, int& y, int& xleft, int& yleft, bool wrap, int w, int h);
void updatecamera();
void fillcaravan();
void drawheroes(int page);
// Party dead: some active slot is filled and every filled one has no HP
// left while its maximum is at least 1.
bool partydead();
// The destination tile of a walker at (x, y) with remainders: the position
// minus the remainders clamped to +-20, in tiles, wrapped in wrap mode.
void destinationtile(int x, int y, int xleft, int yleft, int& tx, int& ty);
void destinationtile(int x, int y, int xleft, int yleft, int& tx, int& ty, bool wrap, int w, int h);
// The screen position of a walker at map pixel (x, y): the first copy on
// screen (wrap mode tries the eight neighbours too); false when none is.
bool onscreencopy(int x, int y, int& sx, int& sy);
bool onscreencopy(int x, int y, int& sx, int& sy, bool wrap, int w, int h);
// The encounter count-down after a completed step.
void encountercountdown();
// Starts a step of the leader in direction dir (the walking keys).
void startleaderstep(int dir);
