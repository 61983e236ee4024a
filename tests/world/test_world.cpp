// The world's exact rules: lump names, timers, play time, walls and edges,
// the camera.
#include <gtest/gtest.h>

#include <span>
#include <vector>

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

// Numbers below 100 give the base name, a dot, the letter and two digits; from 100 on the number
// itself is the name and the letter alone the extension. The edge is tested from both sides: 99
// gives "game.e99", 100 gives "100.l".
TEST_F(WorldTest, MapLumpNames) {
  EXPECT_EQ(maplump(7, 't'), dir.path() + "game.t07");
  EXPECT_EQ(maplump(0, 'p'), dir.path() + "game.p00");
  EXPECT_EQ(maplump(99, 'e'), dir.path() + "game.e99");
  EXPECT_EQ(maplump(123, 't'), dir.path() + "123.t");
  EXPECT_EQ(maplump(100, 'l'), dir.path() + "100.l");
}

TEST_F(WorldTest, VaryValueStaysInItsRange) {
  // The fixed seed makes the 5000 draws repeatable, which is why the exact smallest and largest
  // values can be demanded below.
  plat::seedrandom(7);
  int lo = 1000, hi = -1000;
  for (int i = 0; i < 5000; i++) {
    int v = varyvalue(100, 60);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // The range is lopsided: 100 - 60 = 40 can be drawn, but the top is 100 + 60 - 1 = 159, not 160.
  EXPECT_EQ(lo, 40);
  EXPECT_EQ(hi, 159);
}

TEST_F(WorldTest, TimerCountsDownExpiresAndRearms) {
  Timer& t = world.loop.timers[3];
  t = Timer{1, 2, 0, -1, 0, 0};  // one second left, two frames a tick, no trigger
  // The timer runs for count + 1 ticks: two updates take count from 1 to 0, two more from 0 to -1,
  // and only that last step expires it.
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
  // Expiry stores speed s as -s - 1, which is negative even for 0, so the sign marks an expired
  // timer and the same sum brings the speed back: -(-3) - 1 = 2. Ticks come back already full, so
  // no second frame is needed before the timer fires.
  rearmtimers();
  EXPECT_EQ(t.speed, 2);
  EXPECT_EQ(t.count, 0);
  EXPECT_EQ(t.ticks, 2);
  updatetimers(0);  // fires again on the next frame
  EXPECT_LT(t.speed, 0);
}

// Both timers have count 0 and speed 1, so both are due in the same update. A speed still positive
// on timer 1 therefore shows that the game's end left the loop early, not that timer 1 had time
// left.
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
  // The trigger -2 that ends the game under updatetimers must not do so here: the caller learns of
  // the expiry from the return value alone.
  EXPECT_TRUE(timersinterrupt(1));
  EXPECT_EQ(world.session.gameover, 0);
}

TEST_F(WorldTest, TimerText) {
  // Seconds are padded to two digits and minutes never carry into hours, so 3600 seconds read
  // "60:00".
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
  // Play time is counted from this tick, so it is set to the present clock; the advance of 1000 ms
  // is then exactly one second. Entries 51 to 54 hold days, hours, minutes and seconds, and
  // 23:59:59 makes that second carry through all of them.
  w.loop.lastplaytick = plat::clockseconds();
  plat::advancems(1000);
  updateplaytime();
  EXPECT_EQ(game.gen[54], 0);
  EXPECT_EQ(game.gen[53], 0);
  EXPECT_EQ(game.gen[52], 0);
  EXPECT_EQ(game.gen[51], 1);
  updateplaytime();  // no second has passed
  EXPECT_EQ(game.gen[54], 0);
  // 32767 is the largest signed 16-bit value. The time is again 23:59:59, so the next second would
  // carry into the days.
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
  // A positive yl is movement north. A blocked step returns true and also clears the distance on
  // that axis, so the caller's own variable changes.
  EXPECT_TRUE(blockstep(1, 1, xl, yl, false));
  EXPECT_EQ(yl, 0);
  // With the wall on (1, 1) gone, only the south bit of its northern neighbour can block. A wall
  // between two tiles may be stored on either one, so both have to be looked at.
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
  // Entry 5 of the map's general data picks the edge rule: 0 crops and 1 wraps. Four tiles of 20
  // pixels make the map 80 wide. Cropping puts x = -4 back to 0 and ends the movement; wrapping
  // gives -4 + 80 = 76 and keeps the remaining 16.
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
  // The map still wraps here: direction 3 is west, so 20 pixels from x = 0 give 0 - 20 + 80 = 60.
  stepcoords(sx, sy, 3, 20);
  EXPECT_EQ(sx, 60);
}

TEST_F(WorldTest, CameraPanAndFocus) {
  openmap(40, 40);
  World& w = world;
  // Mode 2 pans: direction 1, one step left, 5 pixels a step. That single step moves camx from 100
  // to 105 and uses up the pan, so the mode falls to -1, in which the camera holds still.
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
  // Forty tiles make the map 800 pixels wide, so x = 5000 can never be reached. The mode must drop
  // to -1 all the same, or the camera would chase the target for good.
  updatecamera();
  EXPECT_EQ(game.gen[45], -1);
}

TEST_F(WorldTest, CameraFollowsAndClampsInCropMode) {
  openmap(20, 20);
  game.gen[45] = 0;
  game.gen[46] = 0;
  world.caravan.trailx[0] = 20;
  world.caravan.traily[0] = 380;
  // The map is 400 x 400 pixels and the view 320 x 200, so camy can be at most 400 - 200 = 200.
  // The hero stands near the left and bottom edges, which tests the lower limit in x and the upper
  // limit in y.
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
  // Tiles follow the 7 header bytes and two size words row by row: (1, 1) is tile 1 * 2 + 1 = 3,
  // the fourth tile byte.
  EXPECT_EQ(maptileat(m, 1, 1, 0), 8);
  EXPECT_EQ(maptileat(m, 0, 0, 1), 0);
  EXPECT_EQ(maptileat(m, 1, 1, 2), 0);
}

TEST_F(WorldTest, LayeredMapShorterThanOneLayerIsRefused) {
  // Claims 32767 x 32767 tiles but holds four bytes: the map stays as it was.
  std::vector<uint8_t> bytes = {0xFD, 0, 0, 0, 0, 8, 0, 0xFF, 0x7F, 0xFF, 0x7F, 1, 2, 3, 4};
  dir.write("huge.t", bytes);
  // A map array is width, height, then two tiles a word with the low byte first: 0x0201 holds tile
  // 1 at (0, 0) and tile 2 at (1, 0).
  IntArray m = {2, 1, 0x0201};
  EXPECT_FALSE(loadlayeredmap(dir.file("huge.t"), m, 3));
  EXPECT_EQ(mapwidth(m), 2);
  EXPECT_EQ(maptileat(m, 1, 0, 0), 2);
  EXPECT_NE(logtext().find("huge.t: 32767x32767 map is cut short (ignored)"), std::string::npos);
}

// A layered file's bytes: the image header, the size words, then tiles.
std::vector<uint8_t> layeredbytes(int w, int h, std::vector<uint8_t> tiles) {
  // The header's length bytes stay 0 even when tiles follow, so the cases below also show that
  // decoding goes by the size words and the bytes present. A negative size is stored as a signed
  // 16-bit word, low byte first.
  std::vector<uint8_t> b = {0xFD, 0, 0, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
  for (uint8_t t : tiles) b.push_back(t);
  return b;
}

TEST(LayeredMapBytes, DecodedFromTheBytesOfItsOwnLayersOnly) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int layers;
    bool decoded;
    int w, h;
    std::vector<int> tiles;  // layer by layer, row by row
  };
  const std::vector<Case> cases = {
      {"no bytes", {}, 3, false, 0, 0, {}},
      {"no height word", {0xFD, 0, 0, 0, 0, 0, 0, 2, 0, 2}, 3, false, 0, 0, {}},
      {"an empty map", layeredbytes(0, 0, {}), 3, true, 0, 0, {}},
      {"a negative size is 0 x 0", layeredbytes(-2, 2, {1, 2, 3, 4}), 1, true, 0, 0, {}},
      {"one of one layer", layeredbytes(2, 1, {1, 2}), 1, true, 2, 1, {1, 2}},
      {"all three layers", layeredbytes(1, 2, {1, 2, 3, 4, 5, 6}), 3, true, 1, 2, {1, 2, 3, 4, 5, 6}},
      {"two of three layers give one", layeredbytes(1, 2, {1, 2, 3, 4}), 3, true, 1, 2, {1, 2, 0, 0, 0, 0}},
      {"a tail past the layers", layeredbytes(1, 1, {7, 8, 9}), 1, true, 1, 1, {7}},
      {"less than one layer", layeredbytes(2, 2, {1, 2, 3}), 1, false, 0, 0, {}},
      {"a huge claim", layeredbytes(32767, 32767, {1, 2, 3, 4}), 3, false, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IntArray m = {1, 1, 0x55};  // what a refused map leaves
    ASSERT_EQ(decodelayeredmap(c.bytes, m, c.layers), c.decoded);
    if (!c.decoded) {
      EXPECT_EQ(m, (IntArray{1, 1, 0x55}));
      continue;
    }
    ASSERT_EQ(mapwidth(m), c.w);
    ASSERT_EQ(mapheight(m), c.h);
    // Two size words, then two tiles a word, rounded up. Room is made for every layer asked for,
    // even absent ones: 1 x 2 tiles in 3 layers are 6 tiles, so 2 + 3 = 5 words.
    EXPECT_EQ(m.size(), 2 + (size_t(c.w) * c.h * c.layers + 1) / 2);
    std::vector<int> tiles;
    for (int l = 0; l < c.layers; l++)
      for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) tiles.push_back(maptileat(m, x, y, l));
    EXPECT_EQ(tiles, c.tiles);
    int w = -9, h = -9;
    ASSERT_TRUE(layeredmapsize(c.bytes, w, h));
    // The 11 bytes are the 7 of the header and the 4 of the size words.
    EXPECT_LE(layeredmapbytes(w, h, c.layers), 11 + c.tiles.size());
  }
  EXPECT_EQ(layeredmapbytes(-1, 5, 3), 11u);
  // The sum is about 3.2 billion, beyond a signed 32-bit int, so it has to be worked out in 64
  // bits.
  EXPECT_EQ(layeredmapbytes(32767, 32767, 3), 11 + 3 * uint64_t(32767) * 32767);
}

TEST_F(WorldTest, MapLumpBytesFillTheNpcsTheDoorLinksAndTheFoeMapWidth) {
  // A memory image holds as many words as its length says and its bytes
  // have; the rest read as 0. Its first byte is the file reader's concern.
  IntArray words(1500, 0);
  words[0] = 3;        // x of NPC 0
  words[300] = 2;      // y
  words[600] = 5;      // id
  words[1200 + 1] = 1;  // frame of NPC 1
  words[1499] = 7;     // frame of NPC 299, past the length below
  // The length covers words 0 to 1498, so word 1499 must read as 0 although it was set to 7.
  std::vector<uint8_t> image = encodememoryimage(words, 2 * 1499);
  image[0] = 0;
  decodenpcplacements(image);
  // Positions are stored in tiles, with one added to y: x = 3 * 20 = 60 and y = (2 - 1) * 20 = 20.
  // An unset y word of 0 therefore gives -20, as NPC 299 shows.
  EXPECT_EQ(world.map.npcs[0].x, 60);
  EXPECT_EQ(world.map.npcs[0].y, 20);
  EXPECT_EQ(world.map.npcs[0].id, 5);
  EXPECT_EQ(world.map.npcs[1].frame, 1);
  EXPECT_EQ(world.map.npcs[299].frame, 0);
  EXPECT_EQ(world.map.npcs[299].y, -20);
  decodenpcplacements(std::span<const uint8_t>(image).first(7 + 2 * 300));  // the y block is cut off
  EXPECT_EQ(world.map.npcs[0].x, 60);
  EXPECT_EQ(world.map.npcs[0].y, -20);
  EXPECT_EQ(world.map.npcs[0].id, 0);

  IntArray defs(NPCDEFCOUNT * NPCDEFWORDS, 0);
  defs[3] = 3;  // movement 3 reads as 10
  defs[NPCDEFWORDS + 3] = 4;
  defs[NPCDEFCOUNT * NPCDEFWORDS - 1] = -6;
  decodenpcdefinitions(encodememoryimage(defs, 2 * NPCDEFCOUNT * NPCDEFWORDS));
  EXPECT_EQ(world.map.npcdefs[0][3], 10);
  EXPECT_EQ(world.map.npcdefs[1][3], 4);
  EXPECT_EQ(world.map.npcdefs[NPCDEFCOUNT - 1][NPCDEFWORDS - 1], -6);
  // Empty input does not keep the old definitions: each missing word reads as 0.
  decodenpcdefinitions({});
  EXPECT_EQ(world.map.npcdefs[1][3], 0);

  // The links are five blocks of 200 words, one block per field, so index 199 of each block tests
  // the last link and would expose a wrong block size.
  IntArray links(1000, 0);
  links[199] = 4;        // door
  links[399] = 1;        // to door 1
  links[599] = 2;        // of map 2
  links[799] = -10;      // when tag 10 is off
  links[999] = 11;       // and tag 11 on
  DoorLink got[DOORLINKCOUNT];
  decodedoorlinks(encodememoryimage(links, 2000), got);
  EXPECT_EQ(got[199].door, 4);
  EXPECT_EQ(got[199].destdoor, 1);
  EXPECT_EQ(got[199].destmap, 2);
  EXPECT_EQ(got[199].tag1, -10);
  EXPECT_EQ(got[199].tag2, 11);
  // The cut leaves the header and four blocks, so tag1 survives and tag2 reads as 0. The span
  // points into a temporary vector, which lives until the whole call has ended.
  decodedoorlinks(std::span<const uint8_t>(encodememoryimage(links, 2000)).first(7 + 2 * 800), got);
  EXPECT_EQ(got[199].tag1, -10);
  EXPECT_EQ(got[199].tag2, 0);

  struct Width {
    std::vector<uint8_t> bytes;
    int width;
  };
  // The width is the word at bytes 7 and 8: 9 + 1 * 256 = 265. Half a word counts as none, and
  // 0xFFFF is -1, which gives 0.
  for (const Width& c : std::vector<Width>{{{}, 0},
                                           {{0xFD, 0, 0, 0, 0, 0, 0, 9}, 0},
                                           {{0xFD, 0, 0, 0, 0, 0, 0, 9, 1}, 265},
                                           {{0xFD, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 5, 0}, 0}})
    EXPECT_EQ(foemapwidth(c.bytes), c.width) << c.bytes.size() << " bytes";
}

TEST_F(WorldTest, MapStateBytesAreWholeTablesOrNothing) {
  std::vector<uint8_t> bytes(NPCSTATEBYTES, 0);
  // Writes v as four bytes, lowest first, at the given value's place. Each NPC has nine values in
  // a row, so 9 * 299 + 8 is the last value of the table.
  auto put = [&](size_t value, int32_t v) {
    for (int b = 0; b < 4; b++) bytes[4 * value + b] = uint8_t(uint32_t(v) >> (8 * b));
  };
  put(0, -100000);      // x of NPC 0
  put(9 * 299 + 8, 42);  // extra2 of NPC 299
  ASSERT_TRUE(decodenpcstate(bytes));
  EXPECT_EQ(world.map.npcs[0].x, -100000);
  EXPECT_EQ(world.map.npcs[299].extra2, 42);
  world.map.npcs[0].x = 5;
  // Unlike the lump decoders above, which fill gaps with 0, a state table one byte short is
  // refused and the NPCs keep what they had.
  EXPECT_FALSE(decodenpcstate(std::span<const uint8_t>(bytes).first(NPCSTATEBYTES - 1)));
  EXPECT_EQ(world.map.npcs[0].x, 5);
  bytes.push_back(1);  // a longer file's tail is not looked at
  EXPECT_TRUE(decodenpcstate(bytes));
  EXPECT_EQ(world.map.npcs[0].x, -100000);

  std::vector<uint8_t> defs(NPCDEFSTATEBYTES, 0xFF);
  world.map.npcdefs[2][2] = 8;
  EXPECT_FALSE(decodenpcdefstate(std::span<const uint8_t>(defs).first(4)));
  EXPECT_EQ(world.map.npcdefs[2][2], 8);
  ASSERT_TRUE(decodenpcdefstate(defs));
  EXPECT_EQ(world.map.npcdefs[2][2], -1);

  std::vector<int32_t> values = {9};
  EXPECT_FALSE(decodestatewords(std::vector<uint8_t>{1, 0, 0}, 1, values));
  EXPECT_EQ(values, std::vector<int32_t>{9});
  EXPECT_TRUE(decodestatewords(std::vector<uint8_t>{1, 0, 0, 0x80, 2}, 1, values));
  EXPECT_EQ(values, std::vector<int32_t>{int32_t(0x80000001u)});
  // Asking for no words succeeds on empty input and still replaces the old contents with an empty
  // list.
  EXPECT_TRUE(decodestatewords({}, 0, values));
  EXPECT_TRUE(values.empty());
}

}  // namespace
