// NPCs in-process: push types, the adjacency test, movement types and their
// turns, the wanderer's rates, blocking by walls, NPCs and the leader,
// activation (called back between tiles, step-on, items, one-time flags),
// visibility by tags, the drawing of the shadow, and bad references.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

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
#include "world/world.h"

namespace {

class NpcTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    game.gen[39] = 10;
    openmap(10, 8);
    plat::seedrandom(7);
  }
  // Instance i of definition d at pixel (x, y).
  NPCInst& place(int i, int d, int x, int y, int dir = 0) {
    NPCInst& n = world.map.npcs[i];
    n = NPCInst{};
    n.x = x;
    n.y = y;
    n.id = d + 1;
    n.dir = dir;
    return n;
  }
  void def(int d, std::initializer_list<std::pair<int, int>> words) {
    for (auto [w, v] : words) world.map.npcdefs[d][w] = v;
  }
  // Walls on every side of tile (tx, ty).
  void closecell(int tx, int ty) { setmaptileat(world.map.passmap, tx, ty, 0, 15); }
};

TEST_F(NpcTest, PushTypesAllowTheirDirections) {
  // Per direction (0 north, 1 east, 2 south, 3 west), the push types that move.
  const std::vector<int> allowed[4] = {{1, 2, 4}, {1, 3, 5}, {1, 2, 6}, {1, 3, 7}};
  const int xl[4] = {0, -20, 0, 20}, yl[4] = {20, 0, -20, 0};
  for (int type = 0; type <= 7; type++) {
    for (int dir = 0; dir < 4; dir++) {
      def(0, {{7, type}});
      NPCInst& n = place(0, 0, 60, 60);
      pushnpc(0, dir);
      bool moves = std::find(allowed[dir].begin(), allowed[dir].end(), type) != allowed[dir].end();
      SCOPED_TRACE("type " + std::to_string(type) + " dir " + std::to_string(dir));
      EXPECT_EQ(n.xleft, moves ? xl[dir] : 0);
      EXPECT_EQ(n.yleft, moves ? yl[dir] : 0);
    }
  }
  // An NPC already stepping is not pushed, nor is a hidden one.
  def(0, {{7, 1}});
  NPCInst& n = place(0, 0, 60, 60);
  n.xleft = 8;
  pushnpc(0, 0);
  EXPECT_EQ(n.yleft, 0);
  EXPECT_EQ(n.xleft, 8);
  n = place(0, 0, 60, 60);
  n.id = -1;
  pushnpc(0, 0);
  EXPECT_EQ(n.yleft, 0);
}

TEST_F(NpcTest, NearLeaderInCropAndWrapModes) {
  // A 10x8 map: in wrap mode the differences are taken modulo 180 and 140.
  struct Case {
    int edge, x, y;
    bool near;
  };
  const Case cases[] = {
      {0, 20, 20, true},   {0, 40, 0, false},   {0, 0, -20, true},   {0, 180, 0, false},
      {1, 180, 0, true},   {1, 160, 0, false},  {1, 0, 140, true},   {1, 200, 20, true},
      {1, -180, 0, true},  {1, 20, 120, false}, {1, 0, 0, true},     {0, -20, 20, true},
  };
  leaderat(0, 0, 0);
  for (const Case& c : cases) {
    world.map.gmap[5] = c.edge;
    EXPECT_EQ(nearleader(c.x, c.y), c.near) << "edge " << c.edge << " at " << c.x << "," << c.y;
  }
}

TEST_F(NpcTest, UseCallsBackAnNpcThatStepsAwayFromTheTileAhead) {
  leaderat(40, 40, 1);  // facing east: the tile ahead is (60, 40)
  def(0, {{2, 0}, {3, 4}});
  // Left the tile ahead eastwards: 8 pixels gone, 12 to go.
  NPCInst& n = place(3, 0, 68, 40, 1);
  n.xleft = -12;
  activatenpc(0);
  EXPECT_EQ(world.loop.talknpc, -1);  // no textbox: the talk ends at once
  EXPECT_EQ(n.xleft, 8);              // walks back the 8 pixels it went
  EXPECT_EQ(n.yleft, 0);
  EXPECT_EQ(n.dir, 3);  // turned to face the leader
  updatenpcs();
  updatenpcs();
  EXPECT_EQ(n.x, 60);
  EXPECT_EQ(n.xleft, 0);
}

TEST_F(NpcTest, UseFindsAnNpcWalkingOntoTheTileAhead) {
  leaderat(40, 40, 2);  // facing south: (40, 60)
  def(0, {{2, 0}, {3, 4}, {5, 2}});
  NPCInst& n = place(0, 0, 40, 72, 0);
  n.yleft = 12;  // north, arriving at y 60
  // An NPC on the tile beside is not found.
  place(1, 0, 60, 60, 0);
  world.map.npcdefs[0][6] = 3;
  activatenpc(0);
  EXPECT_EQ(n.yleft, 12);  // its step goes on
  EXPECT_EQ(n.dir, 0);     // facing word 2: no turn
  EXPECT_EQ(countitem(3), 1);
  // Nobody ahead: nothing happens.
  leaderat(40, 40, 0);
  activatenpc(0);
  EXPECT_EQ(countitem(3), 1);
}

TEST_F(NpcTest, StepOnNpcIgnoresTheUseKeyButFiresWhenTouched) {
  leaderat(40, 40, 1);
  def(0, {{8, 2}, {6, 5}});
  place(0, 0, 60, 40);
  activatenpc(0);
  EXPECT_EQ(world.loop.talknpc, -1);
  EXPECT_EQ(countitem(5), 0);
  world.loop.talknpc = 0;
  activatenpc(1);
  EXPECT_EQ(countitem(5), 1);
}

TEST_F(NpcTest, OneTimeNpcGivesItsItemOnceAndVanishes) {
  leaderat(40, 40, 0);
  def(0, {{6, 4}, {11, 5}, {5, 0}});
  NPCInst& n = place(0, 0, 40, 20, 0);
  activatenpc(0);
  EXPECT_EQ(istag(1005), 1);
  EXPECT_EQ(countitem(4), 1);
  EXPECT_EQ(n.id, -1);  // hidden by the refresh after a talk without a box
  EXPECT_EQ(n.dir, 2);  // turned to face the leader first
  activatenpc(0);
  EXPECT_EQ(countitem(4), 1);
  // Placed anew (a map reload), it stays hidden while the flag is set.
  n.id = 1;
  refreshnpcvisibility();
  EXPECT_EQ(n.id, -1);
  settag(1005, 0);
  refreshnpcvisibility();
  EXPECT_EQ(n.id, 1);
}

TEST_F(NpcTest, OneTimeFlagBeyondTheTagSetIsLoggedAndChangesNoTag) {
  leaderat(40, 40, 0);
  def(0, {{6, 4}, {11, 1500}, {5, 2}});
  NPCInst& n = place(0, 0, 40, 20, 0);
  std::vector<int32_t> before(game.tags.begin(), game.tags.end());
  activatenpc(0);
  EXPECT_EQ(countitem(4), 1);
  EXPECT_EQ(std::vector<int32_t>(game.tags.begin(), game.tags.end()), before);
  EXPECT_EQ(n.id, 1);  // tag 2500 reads as off: the NPC stays
  EXPECT_NE(logtext().find("setbit overflow"), std::string::npos);
}

TEST_F(NpcTest, VisibilityFollowsBothTagConditions) {
  struct Case {
    int cond1, cond2;
    bool tag20, present;
  };
  const Case cases[] = {
      {0, 0, false, true},    {20, 0, false, false}, {20, 0, true, true},   {-20, 0, true, false},
      {-20, 0, false, true},  {0, 20, true, true},   {20, -20, true, false}, {1, 0, true, false},
      {-1, -1, false, true},  {0, 1, false, false},
  };
  for (const Case& c : cases) {
    settag(20, c.tag20);
    def(0, {{9, c.cond1}, {10, c.cond2}});
    NPCInst& n = place(0, 0, 0, 0);
    n.id = c.present ? -1 : 1;  // starts the other way round
    refreshnpcvisibility();
    EXPECT_EQ(n.id, c.present ? 1 : -1) << c.cond1 << " " << c.cond2 << " tag " << c.tag20;
  }
  // An empty instance stays empty.
  world.map.npcs[0] = NPCInst{};
  refreshnpcvisibility();
  EXPECT_EQ(world.map.npcs[0].id, 0);
}

TEST_F(NpcTest, BlockedStepsTurnByMovementType) {
  // An NPC facing north at (1, 1) under a north wall; after the blocked step
  // it faces: pace south, right-turner east, left-turner west.
  setmaptileat(world.map.passmap, 1, 1, 0, 1);
  leaderat(160, 120, 0);
  struct Case {
    int type, startdir, dir;
  };
  const Case cases[] = {{2, 0, 2}, {3, 0, 1}, {4, 0, 3}, {2, 0, 2}};
  for (const Case& c : cases) {
    def(0, {{2, c.type}, {3, 4}});
    NPCInst& n = place(0, 0, 20, 20, c.startdir);
    updatenpcs();
    EXPECT_EQ(n.dir, c.dir) << "type " << c.type;
    EXPECT_EQ(n.x, 20);
    EXPECT_EQ(n.y, 20);
    EXPECT_EQ(n.yleft, 0);
  }
  // A left-turner facing north turns west; from west it goes on to south.
  def(0, {{2, 4}, {3, 4}});
  NPCInst& n = place(0, 0, 20, 20, 0);
  closecell(1, 1);
  updatenpcs();
  updatenpcs();
  EXPECT_EQ(n.dir, 2);
  // The map edge turns a pacer too (crop mode): east off the last column.
  openmap(10, 8);
  def(0, {{2, 2}, {3, 20}});
  NPCInst& e = place(0, 0, 180, 60, 1);
  updatenpcs();
  EXPECT_EQ(e.x, 180);
  EXPECT_EQ(e.dir, 3);
}

TEST_F(NpcTest, EachWallBitBlocksOnlyTheStepsThroughIt) {
  // A pacer at tile (4, 4) stepping each way, with one bit set on its own
  // tile or on the tile it steps to: the wall between the two blocks it,
  // any other bit does not. On a wrapping map the tile across the edge is
  // the neighbour.
  const int bit[4] = {1, 2, 4, 8};  // north, east, south, west
  const int dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};
  leaderat(160, 140, 0);
  def(0, {{2, 2}, {3, 4}});
  for (bool wrap : {false, true}) {
    openmap(10, 8);
    world.map.gmap[5] = wrap ? 1 : 0;
    for (int dir = 0; dir < 4; dir++)
      for (int onnext = 0; onnext < 2; onnext++)
        for (int b = 0; b < 4; b++) {
          // On the wrapping map the pacer stands on the edge it steps over.
          const int tx = wrap ? (dx[dir] < 0 ? 0 : dx[dir] > 0 ? 9 : 4) : 4;
          const int ty = wrap ? (dy[dir] < 0 ? 0 : dy[dir] > 0 ? 7 : 4) : 4;
          const int nx = (tx + dx[dir] + 10) % 10, ny = (ty + dy[dir] + 8) % 8;
          openmap(10, 8);
          setmaptileat(world.map.passmap, onnext ? nx : tx, onnext ? ny : ty, 0, bit[b]);
          NPCInst& n = place(0, 0, tx * 20, ty * 20, dir);
          updatenpcs();
          const bool wall = onnext ? b == (dir + 2) % 4 : b == dir;
          const bool moved = n.x != tx * 20 || n.y != ty * 20;
          EXPECT_EQ(moved, !wall) << (wrap ? "wrapping, " : "") << "dir " << dir << (onnext ? ", next tile" : ", own tile")
                                  << ", bit " << bit[b];
        }
  }
}

TEST_F(NpcTest, RandomTurnerMayPickTheBlockedWayAgain) {
  closecell(1, 1);
  leaderat(160, 120, 0);
  def(0, {{2, 5}, {3, 4}});
  NPCInst& n = place(0, 0, 20, 20, 0);
  int seen[4] = {};
  for (int f = 0; f < 400; f++) {
    updatenpcs();
    seen[n.dir & 3]++;
  }
  for (int d = 0; d < 4; d++) EXPECT_GT(seen[d], 40) << d;
  EXPECT_EQ(n.x, 20);
  EXPECT_EQ(n.y, 20);
}

TEST_F(NpcTest, WandererMovesOneFrameInTwentyNextToTheLeaderAndOneInFourElsewhere) {
  // Shut in a cell, every chosen step is blocked and only advances the
  // walking frame: the frames that change are the frames a step was chosen.
  closecell(1, 1);
  def(0, {{2, 1}, {3, 4}});
  auto rate = [&](int leaderx, int leadery) {
    leaderat(leaderx, leadery, 0);
    NPCInst& n = place(0, 0, 20, 20, 0);
    const int frames = 20000;
    int chosen = 0;
    for (int f = 0; f < frames; f++) {
      int before = n.frame;
      updatenpcs();
      if (n.frame != before) chosen++;
    }
    EXPECT_EQ(n.x, 20);
    return static_cast<double>(chosen) / frames;
  };
  EXPECT_NEAR(rate(40, 20), 0.05, 0.015);   // beside the leader
  EXPECT_NEAR(rate(140, 120), 0.25, 0.03);  // far from it
}

TEST_F(NpcTest, ChaserGoesTheShortWayRoundAWrappingMap) {
  world.map.gmap[5] = 1;
  leaderat(0, 60, 0);
  for (int type : {6, 7}) {
    def(0, {{2, type}, {3, 4}});
    int east = 0, west = 0;
    for (int t = 0; t < 200; t++) {
      NPCInst& n = place(0, 0, 160, 100, 0);
      updatenpcs();
      if (n.xleft < 0) east++;
      if (n.xleft > 0) west++;
      // The vertical choice is north (south for the avoider).
      if (n.yleft != 0) {
        EXPECT_EQ(n.yleft > 0, type == 6);
      }
    }
    // The chaser crosses the east edge (40 pixels) instead of walking 160
    // west; the avoider runs the other way.
    EXPECT_GT(type == 6 ? east : west, 50) << type;
    EXPECT_EQ(type == 6 ? west : east, 0) << type;
  }
}

TEST_F(NpcTest, WalkInPlaceAnimatesWithoutMoving) {
  leaderat(160, 120, 0);
  def(0, {{2, 8}, {3, 0}});
  NPCInst& n = place(0, 0, 40, 40, 2);
  for (int f = 1; f <= 6; f++) {
    updatenpcs();
    EXPECT_EQ(n.frame, f % 4);
  }
  EXPECT_EQ(n.x, 40);
  EXPECT_EQ(n.y, 40);
  // Other types with speed 0 never choose a step.
  def(0, {{2, 2}, {3, 0}});
  NPCInst& p = place(0, 0, 40, 40, 2);
  updatenpcs();
  EXPECT_EQ(p.frame, 0);
  EXPECT_EQ(p.yleft, 0);
}

TEST_F(NpcTest, NpcBlockedByTheLeaderTurnsOnlyOnWalkingFrameThree) {
  // A pacer facing west at (2, 1); the leader stands at (1, 1).
  leaderat(20, 20, 1);
  def(0, {{2, 2}, {3, 4}});
  for (int frame = 0; frame < 4; frame++) {
    NPCInst& n = place(0, 0, 40, 20, 3);
    n.frame = frame;
    updatenpcs();
    EXPECT_EQ(n.x, 40);
    EXPECT_EQ(n.dir, (frame + 1) % 4 == 3 ? 1 : 3) << "frame " << frame;
  }
  // A step-on NPC walks onto the leader's tile.
  def(0, {{2, 2}, {3, 4}, {8, 2}});
  NPCInst& s = place(0, 0, 40, 20, 3);
  updatenpcs();
  EXPECT_EQ(s.x, 36);
}

TEST_F(NpcTest, NpcsBlockEachOthersDestinations) {
  leaderat(160, 120, 0);
  def(0, {{2, 2}, {3, 4}});
  def(1, {{2, 0}, {3, 4}});
  NPCInst& a = place(0, 0, 20, 20, 1);  // pacing east
  NPCInst& b = place(1, 1, 60, 20, 3);  // standing, walking west into (2, 1)
  b.xleft = 20;
  updatenpcs();
  EXPECT_EQ(a.x, 20);  // (2, 1) is b's destination
  EXPECT_EQ(a.dir, 3);
  EXPECT_EQ(b.x, 56);
  // With gen(44) bit 2 NPCs pass through each other.
  game.gen[44] = 4;
  NPCInst& c = place(0, 0, 20, 20, 1);
  NPCInst& d = place(1, 1, 60, 20, 3);
  d.xleft = 20;
  updatenpcs();
  EXPECT_EQ(c.x, 24);
}

TEST_F(NpcTest, TouchNpcActivatesWhenItStepsBesideTheLeader) {
  leaderat(20, 20, 1);
  def(0, {{2, 2}, {3, 4}, {8, 1}, {6, 2}, {5, 2}});
  place(0, 0, 80, 20, 3);  // pacing west towards the leader
  for (int f = 0; f < 10; f++) updatenpcs();
  // It stepped to (60, 20) then (40, 20); beside the leader the touch gave
  // its item on each frame of its step there, and no talk is held.
  EXPECT_GE(countitem(2), 1);
  EXPECT_EQ(world.loop.talknpc, -1);
  EXPECT_EQ(world.map.npcs[0].x, 40);
}

TEST_F(NpcTest, RiddenVehicleShadowAndFootOffset) {
  leaderat(100, 100, 2);
  world.caravan.camx = 0;
  world.caravan.camy = 0;
  world.map.gmap[11] = 3;
  world.ridestate[0] = -1;
  world.ridestate[5] = 2;
  world.caravan.trailz[0] = 10;
  place(2, 0, 100, 100, 2);
  uint8_t* px = pagepixels(1);
  ASSERT_NE(px, nullptr);
  int shadow = eng.video.uicolors[17] = 77;
  std::fill(px, px + PAGESIZE, 0);
  updatenpcs();
  drawnpcs(1);
  auto at = [&](int x, int y) { return px[y * PAGEW + x]; };
  // Boxes 8x5 at (106, 116) and 10x3 at (105, 117).
  EXPECT_EQ(at(106, 116), shadow);
  EXPECT_EQ(at(113, 120), shadow);
  EXPECT_EQ(at(105, 117), shadow);
  EXPECT_EQ(at(114, 119), shadow);
  EXPECT_EQ(at(105, 116), 0);
  EXPECT_EQ(at(114, 116), 0);
  EXPECT_EQ(at(106, 121), 0);
  // No shadow with vehicle bit 8, nor on the ground.
  std::fill(px, px + PAGESIZE, 0);
  world.ridestate[9] = 256;
  drawnpcs(1);
  EXPECT_EQ(at(106, 116), 0);
  world.ridestate[9] = 0;
  world.caravan.trailz[0] = 0;
  drawnpcs(1);
  EXPECT_EQ(at(106, 116), 0);
}

TEST_F(NpcTest, RiddenVehicleWalksOutAStepItHadWhenBoarded) {
  leaderat(40, 40, 1);
  def(0, {{2, 1}, {3, 4}});
  NPCInst& n = place(0, 0, 64, 40, 1);
  n.xleft = -16;
  world.ridestate[0] = -1;
  world.ridestate[5] = 0;
  world.ridestate[6] = 1;  // boarding
  for (int f = 0; f < 4; f++) updatenpcs();
  EXPECT_EQ(n.x, 80);
  EXPECT_EQ(n.xleft, 0);
  // Then, boarded, it only follows the leader and chooses no steps.
  world.ridestate[6] = 0;
  for (int f = 0; f < 50; f++) {
    updatenpcs();
    EXPECT_EQ(n.x, 40);
    EXPECT_EQ(n.xleft | n.yleft, 0);
  }
}

TEST_F(NpcTest, DefinitionFieldsOutOfRangeAreLoggedAndChangeNothing) {
  world.map.npcdefs[0][14] = 9;
  EXPECT_EQ(readnpcdef(0, 15), 0);
  EXPECT_EQ(readnpcdef(0, -1), 0);
  writenpcdef(0, 15, 7);
  writenpcdef(0, -1, 7);
  EXPECT_EQ(readnpcdef(0, 14), 9);
  EXPECT_EQ(readnpcdef(1, 0), 0);
  auto log = logtext();
  EXPECT_NE(log.find("Attempt to read NPC data out-of-range. offset=15"), std::string::npos);
  EXPECT_NE(log.find("Attempt to read NPC data out-of-range. offset=-1"), std::string::npos);
  EXPECT_NE(log.find("Attempt to write NPC data out-of-range. offset=15 value=7"), std::string::npos);
  EXPECT_NE(log.find("Attempt to write NPC data out-of-range. offset=-1 value=7"), std::string::npos);
}

TEST_F(NpcTest, InstancesNamingNoDefinitionStandStillAndDrawNothing) {
  leaderat(40, 40, 1);
  const int ids[] = {37, 99, INT_MAX, -37, INT_MIN, -INT_MAX};
  for (int k = 0; k < 6; k++) {
    NPCInst& n = place(k, 0, 60 + 20 * k, 40);
    n.id = ids[k];
  }
  uint8_t* px = pagepixels(1);
  std::fill(px, px + PAGESIZE, 0);
  for (int f = 0; f < 10; f++) updatenpcs();
  refreshnpcvisibility();
  drawnpcs(1);
  activatenpc(0);
  world.loop.talknpc = 1;
  activatenpc(2);
  world.loop.talknpc = 400;
  activatenpc(1);
  EXPECT_EQ(world.loop.talknpc, -1);
  for (int k = 0; k < 6; k++) EXPECT_EQ(world.map.npcs[k].x, 60 + 20 * k);
  EXPECT_EQ(std::count(px, px + PAGESIZE, 0), PAGESIZE);
}

}  // namespace

// A crowd on a small map: 150 NPCs of every movement type at speeds that do
// and do not divide a tile, many packed onto the same tiles, in the crop and
// the wrap edge modes. The digest of every instance after each frame was
// taken from the rule that compares each stepping NPC with every other one;
// the counted destination tiles must give the same steps in the same order.
TEST_F(NpcTest, CrowdStepsMatchTheOneByOneComparison) {
  for (int wrap = 0; wrap < 2; wrap++) {
    resetworld();
    game.gen[39] = 10;
    openmap(14, 10);
    world.map.gmap[5] = wrap;
    plat::seedrandom(11);
    leaderat(140, 100, 2);
    const int types[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const int speeds[] = {1, 2, 3, 4, 5, 7, 10, 20, 30};
    for (int d = 0; d < NPCDEFCOUNT; d++) def(d, {{2, types[d % 8]}, {3, speeds[d % 9]}, {8, d % 5 == 0 ? 2 : 0}});
    for (int i = 0; i < 150; i++) place(i, i % NPCDEFCOUNT, (i * 7 % 14) * 20, (i * 3 % 10) * 20, i % 4);
    uint64_t digest = 1469598103934665603ull;
    auto mix = [&digest](int v) {
      digest ^= static_cast<uint32_t>(v);
      digest *= 1099511628211ull;
    };
    for (int frame = 0; frame < 400; frame++) {
      updatenpcs();
      for (int i = 0; i < 150; i++) {
        const NPCInst& n = world.map.npcs[i];
        for (int v : {n.x, n.y, n.xleft, n.yleft, n.dir, n.frame}) mix(v);
      }
    }
    const uint64_t expected[] = {9759203795086645194ull, 18396530363524654164ull};
    EXPECT_EQ(digest, expected[wrap]) << "edge mode " << wrap;
  }
}
