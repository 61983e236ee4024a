// The world's exact rules: lump names, timers, play time, walls and edges,
// the camera.
#include <gtest/gtest.h>

#include "game/chance.h"
#include "engine/engine.h"
#include "game/game.h"
#include "platform/platform.h"
#include "testutil.h"
#include "worldtest.h"
#include "world/heroes.h"
#include "world/timers.h"
#include "world/maps.h"
#include "world/world.h"

namespace {

using WorldTest = WorldFixture;

TEST_F(WorldTest, MapLumpNames) {
  EXPECT_EQ(maplump(7, 't'), dir.path() + "game.t07");
  EXPECT_EQ(maplump(0, 'p'), dir.path() + "game.p00");
  EXPECT_EQ(maplump(99, 'e'), dir.path() + "game.e99");
  EXPECT_EQ(maplump(123, 't'), dir.path() + "123.t");
  EXPECT_EQ(maplump(100, 'l'), dir.path() + "100.l");
}

TEST_F(WorldTest, VaryValueStaysInItsRange) {
  plat::seedrandom(7);
  int lo = 1000, hi = -1000;
  for (int i = 0; i < 5000; i++) {
    int v = varyvalue(100, 60);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_EQ(lo, 40);
  EXPECT_EQ(hi, 159);
}

TEST_F(WorldTest, TimerCountsDownExpiresAndRearms) {
  Timer& t = world.loop.timers[3];
  t = Timer{1, 2, 0, -1, 0, 0};  // one second left, two frames a tick, no trigger
  updatetimers(0);
  updatetimers(0);
  EXPECT_EQ(t.count, 0);
  updatetimers(0);
  EXPECT_EQ(t.speed, 2);
  updatetimers(0);
  EXPECT_EQ(t.count, -1);
  EXPECT_EQ(t.speed, -3);  // expired: the speed before was -(-3) - 1
  updatetimers(0);         // an expired timer stays put
  EXPECT_EQ(t.count, -1);
  rearmtimers();
  EXPECT_EQ(t.speed, 2);
  EXPECT_EQ(t.count, 0);
  EXPECT_EQ(t.ticks, 2);
  updatetimers(0);  // fires again on the next frame
  EXPECT_LT(t.speed, 0);
}

TEST_F(WorldTest, TimerWithTriggerMinusTwoEndsTheGame) {
  world.loop.timers[0] = Timer{0, 1, 0, -2, 0, 0};
  world.loop.timers[1] = Timer{0, 1, 0, -1, 0, 0};
  updatetimers(0);
  EXPECT_EQ(world.session.gameover, 1);
  EXPECT_EQ(world.session.quitstate, 1);
  EXPECT_GT(world.loop.timers[1].speed, 0);  // the update stopped at timer 0
}

TEST_F(WorldTest, TimerOutsideTheMainLoopOnlyExpires) {
  world.loop.timers[0] = Timer{0, 1, 0, -2, 1, 0};
  EXPECT_TRUE(timersinterrupt(1));
  EXPECT_EQ(world.session.gameover, 0);
}

TEST_F(WorldTest, TimerText) {
  EXPECT_EQ(timertext(125), "2:05");
  EXPECT_EQ(timertext(59), "0:59");
  EXPECT_EQ(timertext(3600), "60:00");
}

TEST_F(WorldTest, PlayTimeCarries) {
  World& w = world;
  game.gen[51] = 0;
  game.gen[52] = 23;
  game.gen[53] = 59;
  game.gen[54] = 59;
  w.loop.lastplaytick = plat::clockseconds();
  plat::advancems(1000);
  updateplaytime();
  EXPECT_EQ(game.gen[54], 0);
  EXPECT_EQ(game.gen[53], 0);
  EXPECT_EQ(game.gen[52], 0);
  EXPECT_EQ(game.gen[51], 1);
  updateplaytime();  // no second has passed
  EXPECT_EQ(game.gen[54], 0);
  game.gen[51] = 32767;
  game.gen[52] = 23;
  game.gen[53] = 59;
  game.gen[54] = 59;
  plat::advancems(1000);
  updateplaytime();
  EXPECT_EQ(game.gen[51], 32767);  // days stop counting
}

TEST_F(WorldTest, WallsBlockFromEitherSide) {
  openmap(3, 3);
  setmaptileat(world.map.passmap, 1, 1, 0, 1);  // north wall on (1, 1)
  int xl = 0, yl = 20;
  EXPECT_TRUE(blockstep(1, 1, xl, yl, false));
  EXPECT_EQ(yl, 0);
  setmaptileat(world.map.passmap, 1, 1, 0, 0);
  setmaptileat(world.map.passmap, 1, 0, 0, 4);  // south wall on the tile above
  yl = 20;
  EXPECT_TRUE(blockstep(1, 1, xl, yl, false));
  yl = -20;  // going south is free
  EXPECT_FALSE(blockstep(1, 1, xl, yl, false));
  EXPECT_EQ(yl, -20);
}

TEST_F(WorldTest, CropAndWrapEdges) {
  openmap(4, 3);
  int x = -4, y = 0, xl = 16, yl = 0;
  world.map.gmap[5] = 0;
  EXPECT_TRUE(clampmove(x, y, xl, yl));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(xl, 0);
  world.map.gmap[5] = 1;
  x = -4;
  xl = 16;
  EXPECT_FALSE(clampmove(x, y, xl, yl));
  EXPECT_EQ(x, 76);
  EXPECT_EQ(xl, 16);
  int sx = 0, sy = 0;
  stepcoords(sx, sy, 3, 20);
  EXPECT_EQ(sx, 60);
}

TEST_F(WorldTest, CameraPanAndFocus) {
  openmap(40, 40);
  World& w = world;
  game.gen[45] = 2;
  game.gen[46] = 1;
  game.gen[47] = 1;
  game.gen[48] = 5;
  w.caravan.camx = 100;
  updatecamera();
  EXPECT_EQ(w.caravan.camx, 105);
  EXPECT_EQ(game.gen[45], -1);
  updatecamera();  // stopped
  EXPECT_EQ(w.caravan.camx, 105);
  game.gen[45] = 3;  // focus beyond the map stops at once
  game.gen[46] = 5000;
  game.gen[47] = 0;
  game.gen[48] = 10000;
  game.gen[49] = 1;
  updatecamera();
  EXPECT_EQ(game.gen[45], -1);
}

TEST_F(WorldTest, CameraFollowsAndClampsInCropMode) {
  openmap(20, 20);
  game.gen[45] = 0;
  game.gen[46] = 0;
  world.caravan.trailx[0] = 20;
  world.caravan.traily[0] = 380;
  updatecamera();
  EXPECT_EQ(world.caravan.camx, 0);
  EXPECT_EQ(world.caravan.camy, 200);
}

TEST_F(WorldTest, LayeredMapWithOneLayerOfBytes) {
  // 2x2 map, only one layer present: layers 1 and 2 read as zero.
  std::vector<uint8_t> bytes = {0xFD, 0, 0, 0, 0, 8, 0, 2, 0, 2, 0, 5, 6, 7, 8};
  dir.write("one.t", bytes);
  IntArray m;
  ASSERT_TRUE(loadlayeredmap(dir.file("one.t"), m, 3));
  EXPECT_EQ(maptileat(m, 1, 1, 0), 8);
  EXPECT_EQ(maptileat(m, 0, 0, 1), 0);
  EXPECT_EQ(maptileat(m, 1, 1, 2), 0);
}

TEST_F(WorldTest, LayeredMapShorterThanOneLayerIsRefused) {
  // Claims 32767 x 32767 tiles but holds four bytes: the map stays as it was.
  std::vector<uint8_t> bytes = {0xFD, 0, 0, 0, 0, 8, 0, 0xFF, 0x7F, 0xFF, 0x7F, 1, 2, 3, 4};
  dir.write("huge.t", bytes);
  IntArray m = {2, 1, 0x0201};
  EXPECT_FALSE(loadlayeredmap(dir.file("huge.t"), m, 3));
  EXPECT_EQ(mapwidth(m), 2);
  EXPECT_EQ(maptileat(m, 1, 0, 0), 2);
  EXPECT_NE(logtext().find("huge.t: 32767x32767 map is cut short (ignored)"), std::string::npos);
}

}  // namespace
