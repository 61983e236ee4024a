// Vehicles in-process: the tile tests, boarding and its test, the height
// steps of rising and descending, the key actions, the dismount check, the
// finish, walking off (also across a wrapping edge) and the forced
// dismount.
#include <gtest/gtest.h>

#include <vector>

#include "battle/battle.h"
#include "engine/engine.h"
#include "engine/video.h"
#include "game/game.h"
#include "game/inventory.h"
#include "platform/platform.h"
#include "script/script.h"
#include "testutil.h"
#include "worldtest.h"
#include "world/heroes.h"
#include "world/maps.h"
#include "world/npcs.h"
#include "game/tags.h"
#include "world/vehicles.h"
#include "world/world.h"

namespace {

constexpr int BOARDING = 1, RISING = 2, DESCENDING = 4, DISMOUNTCHECK = 8, FINISH = 16, WALKOFF = 32;

class VehicleTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    game.gen[39] = 10;
    openmap(8, 6);
    game.party.hero[0] = 1;
    plat::seedrandom(3);
  }
  // Writes the ".veh" lump with one record of the given words.
  void vehiclelump(std::initializer_list<std::pair<int, int>> words) {
    std::vector<uint8_t> rec(80, 0);
    for (auto [w, v] : words) {
      rec[2 * w] = static_cast<uint8_t>(v & 255);
      rec[2 * w + 1] = static_cast<uint8_t>((v >> 8) & 255);
    }
    dir.write("game.veh", rec);
  }
  // Riding, boarded, with record words 8..21 as given.
  void ride(std::initializer_list<std::pair<int, int>> words, int npc = 0) {
    for (int& w : world.ridestate) w = 0;
    world.ridestate[0] = -1;
    world.ridestate[5] = npc;
    world.ridestate[7] = 4;
    for (auto [w, v] : words) world.ridestate[w] = v;
  }
  // One frame of the parts of the main loop the ride takes part in.
  int frame() {
    int r = vehiclestep();
    updateheroes();
    updatenpcs();
    return r;
  }
  void press(int control) {
    for (int& c : eng.input.controlstate) c = 0;
    eng.input.controlstate[control] = 3;
  }
  void release() {
    for (int& c : eng.input.controlstate) c = 0;
  }
  int* r = world.ridestate;
};

TEST_F(VehicleTest, TileTestsOnTheVehicleMarks) {
  // Bytes: no mark, A (bit 4), B (bit 5), both; walls and harm bits ignored.
  const int bytes[4] = {0x4F, 0x10 | 1, 0x20 | 0x80, 0x30};
  const bool expect[10][4] = {
      {false, false, false, false},  // 0: the default (false here)
      {false, true, false, true},    // 1 A
      {false, false, true, true},    // 2 B
      {false, false, false, true},   // 3 both
      {false, true, true, true},     // 4 either
      {true, false, true, false},    // 5 A clear
      {true, true, false, false},    // 6 B clear
      {true, false, false, false},   // 7 neither
      {true, true, true, true},      // 8 always
      {false, false, false, false},  // 9: the default
  };
  for (int test = 0; test < 10; test++)
    for (int b = 0; b < 4; b++) {
      EXPECT_EQ(vehicletiletest(test, bytes[b], false), expect[test][b]) << test << " " << b;
      bool deflt = test == 0 || test == 9 ? true : expect[test][b];
      EXPECT_EQ(vehicletiletest(test, bytes[b], true), deflt) << test << " " << b;
    }
  EXPECT_TRUE(vehicletiletest(-1, 0, true));
  EXPECT_FALSE(vehicletiletest(100, 0x30, false));
}

TEST_F(VehicleTest, BoardingTestDecidesWhetherThePartyBoards) {
  vehiclelump({{8, 3}, {14, 30}, {19, 1}, {21, 12}});
  leaderat(40, 40, 1);
  world.caravan.herospeed[0] = 5;
  world.loop.talknpc = 7;
  boardvehicle(1);  // the leader's tile has no mark A
  EXPECT_FALSE(riding());
  EXPECT_EQ(world.caravan.herospeed[0], 5);
  EXPECT_EQ(istag(30), 0);
  setmaptileat(world.map.passmap, 2, 2, 0, 16);
  boardvehicle(1);
  ASSERT_TRUE(riding());
  EXPECT_EQ(r[5], 7);
  EXPECT_EQ(r[6], BOARDING);
  EXPECT_EQ(r[7], 5);
  EXPECT_EQ(r[8], 3);
  EXPECT_EQ(r[21], 12);
  EXPECT_EQ(world.caravan.herospeed[0], 10);
  EXPECT_EQ(istag(30), 1);
}

TEST_F(VehicleTest, BoardingWalksToTheVehicleThenRises) {
  vehiclelump({{8, 3}, {15, 4}, {21, 20}});
  leaderat(40, 40, 1);
  world.map.npcdefs[0][2] = 0;
  world.map.npcs[0] = NPCInst{60, 40, 0, 0, 1, 0, 0, 0, 0};
  world.loop.talknpc = 0;
  boardvehicle(1);
  int result = 0, frames = 0;
  while (riding() && (r[6] & BOARDING) && frames < 20) {
    result = frame();
    frames++;
  }
  // 20 pixels at speed 10; arriving is seen on the frame after the walk.
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(result, 5);  // boarding action: textbox 4, given as 4 + 1
  EXPECT_EQ(world.caravan.trailx[0], 60);
  EXPECT_EQ(world.caravan.herospeed[0], 10);  // the record's 3 read as 10
  EXPECT_EQ(r[6], RISING);
  // Rising: 0 -> 4, 8, 12, 16, 18, 19, 20, for all four heroes.
  const int heights[] = {4, 8, 12, 16, 18, 19, 20};
  for (int h : heights) {
    frame();
    EXPECT_EQ(world.caravan.trailz[0], h);
    EXPECT_EQ(world.caravan.trailz[15], h);
  }
  EXPECT_EQ(r[6], 0);
  // The vehicle NPC goes with the leader.
  EXPECT_EQ(world.map.npcs[0].x, 60);
}

TEST_F(VehicleTest, DescendingHeightStepsThenTheDismount) {
  leaderat(40, 40, 2);
  ride({{8, 4}, {12, 0}, {14, 31}, {16, -9}, {21, 20}});
  settag(31, 1);
  for (int h = 0; h < 4; h++) world.caravan.trailz[5 * h] = 20;
  world.loop.stepcount = 0;
  press(4);
  EXPECT_EQ(vehiclestep(), 0);
  release();
  EXPECT_EQ(r[6], DESCENDING);
  // The step is max(1, min(4, round((20 - height) / 2))), halves to even.
  const int heights[] = {19, 18, 17, 15, 13, 9, 5, 1};
  for (int h : heights) {
    EXPECT_EQ(vehiclestep(), 0);
    EXPECT_EQ(world.caravan.trailz[0], h);
    EXPECT_EQ(world.caravan.trailz[10], h);
  }
  // Below 0 it lands; the check and the finish follow in the same frame.
  EXPECT_EQ(vehiclestep(), -9);  // the dismounting action: script 9
  EXPECT_FALSE(riding());
  for (int w = 0; w < 22; w++) EXPECT_EQ(r[w], 0) << w;
  for (int z : world.caravan.trailz) EXPECT_EQ(z, 0);
  EXPECT_EQ(istag(31), 0);
  EXPECT_EQ(world.caravan.herospeed[0], 4);
  EXPECT_GE(world.loop.stepcount, 40);
  EXPECT_LE(world.loop.stepcount, 159);
}

TEST_F(VehicleTest, RefusedDismountWhileAirborneRisesAgain) {
  leaderat(40, 40, 2);
  ride({{8, 4}, {12, 0}, {20, 2}, {21, 4}});  // only onto mark B tiles
  for (int h = 0; h < 4; h++) world.caravan.trailz[5 * h] = 4;
  press(4);
  vehiclestep();
  release();
  EXPECT_EQ(r[6], DESCENDING);
  int frames = 0;
  while (r[6] != RISING && frames < 10) {
    vehiclestep();
    frames++;
  }
  EXPECT_TRUE(riding());
  EXPECT_EQ(r[6], RISING);
  EXPECT_EQ(world.caravan.trailz[0], 0);
  while (r[6] != 0 && frames < 20) {
    vehiclestep();
    frames++;
  }
  EXPECT_EQ(world.caravan.trailz[0], 4);
  // On a mark B tile the same key leaves the vehicle.
  setmaptileat(world.map.passmap, 2, 2, 0, 32);
  press(4);
  vehiclestep();
  release();
  while (riding() && frames < 40) {
    vehiclestep();
    frames++;
  }
  EXPECT_FALSE(riding());
}

TEST_F(VehicleTest, GroundVehicleGoesStraightToTheDismountCheck) {
  leaderat(40, 40, 2);
  ride({{8, 4}, {13, 0}, {16, 3}, {20, 1}});  // menu key dismounts, onto mark A
  press(5);
  EXPECT_EQ(vehiclestep(), 0);
  release();
  EXPECT_EQ(r[6], DISMOUNTCHECK);
  EXPECT_EQ(vehiclestep(), 0);  // refused on a plain tile, nothing to rise to
  EXPECT_EQ(r[6], 0);
  EXPECT_TRUE(riding());
  setmaptileat(world.map.passmap, 2, 2, 0, 16);
  press(5);
  vehiclestep();
  release();
  EXPECT_EQ(vehiclestep(), 4);  // dismounting action: textbox 3
  EXPECT_FALSE(riding());
}

TEST_F(VehicleTest, KeyActionsWhileRiding) {
  leaderat(40, 40, 1);
  struct Case {
    int control, word, value, result;
  };
  const Case cases[] = {
      {4, 12, -2, 0}, {4, 12, -1, 1}, {4, 12, 7, -7}, {5, 13, -1, 1}, {5, 13, 12, -12}, {5, 13, -2, 0},
  };
  for (const Case& c : cases) {
    ride({{8, 4}, {12, -2}, {13, -2}, {c.word, c.value}});
    press(c.control);
    EXPECT_EQ(vehiclestep(), c.result) << c.word << " = " << c.value;
    EXPECT_TRUE(riding());
    EXPECT_EQ(r[6], 0);
  }
  // No key acts while the leader is between tiles, a textbox is shown, a
  // phase is under way, or gen(44) bit 1 is set.
  ride({{8, 4}, {12, 7}});
  press(4);
  world.caravan.xleft[0] = 8;
  EXPECT_EQ(vehiclestep(), 0);
  world.caravan.xleft[0] = 0;
  world.loop.showbox = 1;
  EXPECT_EQ(vehiclestep(), 0);
  world.loop.showbox = 0;
  game.gen[44] = 2;
  EXPECT_EQ(vehiclestep(), 0);
  game.gen[44] = 0;
  r[6] = BOARDING;  // still waiting for the vehicle to stop
  world.map.npcs[0].xleft = 4;
  EXPECT_EQ(vehiclestep(), 0);
  // A held key is not a new press.
  r[6] = 0;
  eng.input.controlstate[4] = 1;
  EXPECT_EQ(vehiclestep(), 0);
  eng.input.controlstate[4] = 3;
  EXPECT_EQ(vehiclestep(), -7);
}

TEST_F(VehicleTest, WalkingOffOntoTheTileAheadAcrossAWrappingEdge) {
  openmap(5, 4);
  world.map.gmap[5] = 1;
  leaderat(0, 20, 3);  // facing west from column 0: the tile ahead is column 4
  ride({{8, 4}, {9, 64 | 128}, {12, 0}});
  world.map.npcs[0] = NPCInst{0, 20, 0, 0, 1, 3, 0, 0, 0};
  press(4);
  frame();
  release();
  int frames = 0;
  while (riding() && frames < 40) {
    frame();
    frames++;
  }
  EXPECT_FALSE(riding());
  EXPECT_LT(frames, 10);
  EXPECT_EQ(world.caravan.trailx[0], 80);
  EXPECT_EQ(world.caravan.traily[0], 20);
  EXPECT_EQ(world.caravan.xleft[0], 0);
}

TEST_F(VehicleTest, WalkingOffStepsAwayFromTheVehicle) {
  leaderat(40, 40, 1);
  ride({{8, 10}, {9, 64}, {12, 0}});
  world.map.npcs[0] = NPCInst{40, 40, 0, 0, 1, 1, 0, 0, 0};
  press(4);
  frame();
  release();
  int frames = 0;
  while ((riding() || world.caravan.xleft[0] != 0) && frames < 40) {
    frame();
    frames++;
  }
  // The leader takes one step east at its own speed; the vehicle stays.
  EXPECT_EQ(world.caravan.trailx[0], 60);
  EXPECT_EQ(world.caravan.herospeed[0], 4);
  EXPECT_EQ(world.map.npcs[0].x, 40);
}

TEST_F(VehicleTest, ForcedDismountEndsTheRideAtOnce) {
  leaderat(40, 40, 2);
  world.caravan.trailx[7] = 0;
  ride({{7, 3}, {9, 64}, {14, 40}, {16, 2}});
  settag(40, 1);
  forcedismount();
  EXPECT_FALSE(riding());
  for (int w = 0; w < 22; w++) EXPECT_EQ(r[w], 0) << w;
  EXPECT_EQ(istag(40), 0);
  EXPECT_EQ(world.caravan.herospeed[0], 10);  // the stored 3 read as 10
  EXPECT_EQ(world.caravan.yleft[0], -20);     // walks off south
  EXPECT_EQ(world.caravan.trailx[7], 40);
  EXPECT_EQ(world.loop.showbox, 8);  // the dismounting textbox
  EXPECT_EQ(world.loop.textboxshown, 2);
  // Not riding: nothing happens.
  world.loop.showbox = 0;
  world.caravan.herospeed[0] = 4;
  forcedismount();
  EXPECT_EQ(world.caravan.herospeed[0], 4);
  EXPECT_EQ(world.loop.showbox, 0);
}

TEST_F(VehicleTest, StepOnNpcsFireWhileRidingOnlyWithTheVehiclesLeave) {
  // Instance 0 is the vehicle; instance 1 a step-on NPC with one-time flag 1
  // (its firing sets tag 1001), both under the leader at (40, 40).
  for (int d : {0, 1}) world.map.npcdefs[d][8] = 2;
  world.map.npcdefs[1][11] = 1;
  for (int i : {0, 1}) {
    world.map.npcs[i] = NPCInst{};
    world.map.npcs[i].x = world.map.npcs[i].y = 40;
    world.map.npcs[i].id = i + 1;
  }
  world.map.npcdefs[0][11] = 2;  // the vehicle's own one-time flag: tag 1002
  leaderat(40, 40, 1);
  ride({{8, 4}}, 0);
  world.caravan.steprequest = true;
  updateheroes();
  EXPECT_EQ(istag(1001), 0);  // option bit 2 clear: nothing fires
  ride({{8, 4}, {9, 4}}, 0);
  world.caravan.steprequest = true;
  updateheroes();
  EXPECT_EQ(istag(1001), 1);  // bit 2: the NPC under the party fires
  EXPECT_EQ(istag(1002), 0);  // but never the vehicle itself
}

}  // namespace

// A riding step into a touch NPC: the NPC stops it and is touched, with the
// party still aboard, unless walls do not count on the party's tile (the
// vehicle passes walls, or its wall-override test holds there): then the
// step goes through the NPC untouched. A step refused by the blocking test
// ends before the NPC is reached.
TEST_F(VehicleTest, RidingIntoATouchNpcStopsAndTouchesItUnlessWallsDoNotCount) {
  struct Case {
    const char* name;
    std::initializer_list<std::pair<int, int>> words;
    int here;  // passability byte of the party's tile (2, 2)
    bool touched;
    int endx;  // where the party ends up
  } cases[] = {
      {"plain vehicle", {{8, 5}}, 0, true, 40},
      {"override false on this tile", {{8, 5}, {17, 1}}, 0, true, 40},
      {"override true on this tile", {{8, 5}, {17, 1}}, 16, false, 60},
      {"passes walls", {{8, 5}, {9, 1}}, 0, false, 60},
      {"blocking test on the NPC's tile", {{8, 5}, {18, 8}}, 0, false, 40},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    settag(1001, 0);
    world.loop.talknpc = -1;
    setmaptileat(world.map.passmap, 2, 2, 0, k.here);
    // Instance 0 is the vehicle under the party; instance 1 stands east of
    // it, touched on contact, with one-time flag 1 (tag 1001 when touched).
    world.map.npcdefs[1][8] = 1;
    world.map.npcdefs[1][5] = 2;
    world.map.npcdefs[1][11] = 1;
    world.map.npcs[0] = NPCInst{40, 40, 0, 0, 1, 1, 0, 0, 0};
    world.map.npcs[1] = NPCInst{60, 40, 0, 0, 2, 3, 0, 0, 0};
    leaderat(40, 40, 1);
    ride(k.words, 0);
    world.caravan.herospeed[0] = 5;
    startleaderstep(1);
    for (int f = 0; f < 6; f++) frame();
    EXPECT_EQ(istag(1001), k.touched ? 1 : 0);
    EXPECT_EQ(world.caravan.trailx[0], k.endx);
    EXPECT_TRUE(riding());
    EXPECT_EQ(world.map.npcs[0].x, world.caravan.trailx[0]);  // the vehicle stays under the party
  }
}
