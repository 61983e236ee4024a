// The grid of the current map: its size in tiles, wrapping, the
// passability byte of a tile, and the pixel arithmetic of steps. The bottom
// of the world: it reads only the world's state.
#pragma once

#include "engine/records.h"  // floordiv

// The current map's size in tiles (from its passability map) and whether it
// wraps around at its edges.
int mapw();
int maph();
bool wrapmode();
// A remainder that is never negative.
inline int positivemod(int a, int m) { return m <= 0 ? a : ((a % m) + m) % m; }
// A remainder that is a non-zero multiple of 20: a step is just starting.
inline bool multipleof20(int v) { return v != 0 && v % 20 == 0; }
// The passability byte of tile (tx, ty); 0 outside the map.
int passabilityat(int tx, int ty);
// Moves (x, y) dist pixels in direction dir, wrapped in wrap mode.
void stepcoords(int& x, int& y, int dir, int dist);
