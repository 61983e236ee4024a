// The main loop's rules: the formation cursor of the encounter roll (which
// outlives the play-through and the game) and the tile-animation steps.
#include <gtest/gtest.h>

#include "engine/records.h"
#include "session/gamestate.h"
#include "session/mainloop.h"
#include "world/world.h"
#include "worldtest.h"

namespace {

using WorldTest = WorldFixture;

TEST_F(WorldTest, FormationCursorSkipsEmptyEntriesAndWraps) {
  IntArray rec(25, 0);
  rec[1 + 3] = 11;  // entry 3: formation 10
  rec[1 + 7] = 21;  // entry 7: formation 20
  world.loop.formationcursor = 0;
  EXPECT_EQ(pickformation(rec, 1), 10);
  EXPECT_EQ(world.loop.formationcursor, 3);
  EXPECT_EQ(pickformation(rec, 1), 20);
  EXPECT_EQ(pickformation(rec, 1), 10);  // wrapped past 19
  EXPECT_EQ(pickformation(rec, 2), 10);  // 7, then 3
}

TEST_F(WorldTest, FormationCursorGivesUpOnAnEmptySet) {
  IntArray rec(25, 0);
  world.loop.formationcursor = 5;
  EXPECT_EQ(pickformation(rec, 3), -1);
}

// The cursor belongs to the run, not to a play-through or a game: the next
// game chosen in the browser rolls on from where the last one left it.
TEST_F(WorldTest, FormationCursorOutlivesThePlayThroughAndTheGame) {
  world.loop.formationcursor = 5;
  resetplaythrough();
  resetgame();
  EXPECT_EQ(world.loop.formationcursor, 5);
}

TEST_F(WorldTest, TileAnimationOperations) {
  MapState& m = world.map;
  // Pattern 0: right 2, wait 1, down 1, end.
  m.tap[2] = 3;
  m.tap[11] = 2;
  m.tap[3] = 5;
  m.tap[12] = 1;
  m.tap[4] = 2;
  m.tap[13] = 1;
  m.tap[5] = 0;
  stepmapanimation();
  EXPECT_EQ(m.anim[0].offset, 2);
  EXPECT_EQ(m.anim[0].wait, 1);
  stepmapanimation();  // waiting
  EXPECT_EQ(m.anim[0].offset, 2);
  stepmapanimation();  // down 1, then the end resets the offset
  EXPECT_EQ(m.anim[0].offset, 2);
  EXPECT_EQ(m.anim[0].wait, 1);  // and restarts: right 2, wait
}

}  // namespace
