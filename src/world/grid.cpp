/*
 * Answers questions about the current map straight from its passability map and map words, keeping
 * no copies, so results follow a map change at once.
 */
#include "world/grid.h"

#include "world/maps.h"
#include "world/world.h"

int mapw() { return mapwidth(world.map.passmap); }
int maph() { return mapheight(world.map.passmap); }
bool wrapmode() { return gmapword(5) == 1; }

int passabilityat(int tx, int ty) { return maptileat(world.map.passmap, tx, ty, 0); }

void stepcoords(int& x, int& y, int dir, int dist) {
  // Only the low two bits of dir count: 5 acts as 1, a move right.
  switch (dir & 3) {
    case 0: y -= dist; break;
    case 1: x += dist; break;
    case 2: y += dist; break;
    case 3: x -= dist; break;
  }
  if (wrapmode()) {
    x = positivemod(x, mapw() * 20);
    y = positivemod(y, maph() * 20);
  }
}
