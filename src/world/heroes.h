// Hero movement, the caravan trail and the camera.
#pragma once

void updateheroes();
bool blockstep(int tx, int ty, int& xleft, int& yleft, bool riding);
void stepcoords(int& x, int& y, int dir, int dist);
bool clampmove(int& x, int& y, int& xleft, int& yleft);
void updatecamera();
void fillcaravan();
void drawheroes(int page);
void loadherowalkabouts();
// Party dead: some active slot is filled and every filled one has no HP
// left while its maximum is at least 1.
bool partydead();
// The current map's size in tiles (from its passability map) and whether it
// wraps around at its edges.
int mapw();
int maph();
bool wrapmode();
// Floor division (a tile from a pixel position that may be negative), and a
// remainder that is never negative.
int floordiv(int a, int b);
int positivemod(int a, int m);
// A remainder that is a non-zero multiple of 20: a step is just starting.
bool multipleof20(int v);

// The passability byte of tile (tx, ty); 0 outside the map.
int passabilityat(int tx, int ty);
// The destination tile of a walker at (x, y) with remainders: the position
// minus the remainders clamped to +-20, in tiles, wrapped in wrap mode.
void destinationtile(int x, int y, int xleft, int yleft, int& tx, int& ty);
// The screen position of a walker at map pixel (x, y): the first copy on
// screen (wrap mode tries the eight neighbours too); false when none is.
bool onscreencopy(int x, int y, int& sx, int& sy);
// The encounter count-down after a completed step.
void encountercountdown();
// Starts a step of the leader in direction dir (the walking keys).
void startleaderstep(int dir);
