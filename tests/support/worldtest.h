// A fresh world for the world's unit tests: the tables reset, the game's
// lumps looked for in the scratch folder, and small open maps to walk on.
#pragma once

#include "battle/battle.h"
#include "engine/video.h"
#include "game/inventory.h"
#include "script/script.h"
#include "testutil.h"
#include "world/world.h"

class WorldFixture : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    allocpages();
    world.session.workingfolder = dir.path();
    world.session.gamebase = dir.path() + "game";
  }
  // Tile and passability maps of w x h tiles, all open.
  void openmap(int w, int h) {
    world.map.passmap.assign(2 + (w * h + 1) / 2, 0);
    world.map.passmap[0] = w;
    world.map.passmap[1] = h;
    world.map.tilemap.assign(2 + (3 * w * h + 1) / 2, 0);
    world.map.tilemap[0] = w;
    world.map.tilemap[1] = h;
  }
  // The whole caravan at pixel (x, y) facing dir.
  void leaderat(int x, int y, int dir) {
    for (int i = 0; i < TRAILLEN; i++) {
      world.caravan.trailx[i] = x;
      world.caravan.traily[i] = y;
      world.caravan.traildir[i] = dir;
    }
  }
};
