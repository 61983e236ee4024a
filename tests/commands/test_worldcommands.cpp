// The world commands on small world tables: heroes, party ranks, the camera,
// NPC references and instances, NPC definitions, tags, the map's general
// data, tiles and passability, tile animation, kept map states, the
// switches that rebuild something, and a walking cut-scene run on the
// world's own movement.
#include <gtest/gtest.h>

#include "battle/battle.h"
#include "commands/commands.h"
#include "scripttest.h"
#include "game/game.h"
#include "world/heroes.h"
#include "world/maps.h"
#include "world/npcs.h"
#include "game/tags.h"

namespace {

constexpr int MAPW = 5, MAPH = 4;

// One row of a read test: a script expression and the value it must give.
struct ValueCase {
  const char* expr;
  int32_t expected;
};

// The world and game tables are globals that outlive a test, so the fixture puts the ones these
// tests change back to a known state before the test body runs.
class WorldCommands : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    world.session.workingfolder = dir.path();
    world.session.gamebase = dir.path() + "game";
    std::fill(game.tags.begin(), game.tags.end(), 0);
    std::fill(world.map.gmap.begin(), world.map.gmap.end(), 0);
    std::fill(world.map.tap.begin(), world.map.tap.end(), 0);
    for (auto& d : world.map.npcdefs) std::fill(std::begin(d), std::end(d), 0);
    world.map.anim[0] = world.map.anim[1] = TileAnim{};
    world.map.tilemap = emptymap(3);
    world.map.passmap = emptymap(1);
    clearparty(game.party);
  }
  // The maps are cut down to their two header words with a size of 0 by 0, so no tile data from
  // this test is left behind. The base class is torn down last.
  void TearDown() override {
    clearparty(game.party);
    world.map.tilemap = IntArray(2, 0);
    world.map.passmap = IntArray(2, 0);
    ScriptTest::TearDown();
  }
  // A map is two header words, width and height, followed by its tiles packed two to a word, layer
  // after layer. The + 1 rounds an odd tile count up. Three layers of 5 by 4 are 60 tiles, so 30
  // words plus the header make 32.
  static IntArray emptymap(int layers) {
    IntArray m(2 + (layers * MAPW * MAPH + 1) / 2, 0);
    m[0] = MAPW;
    m[1] = MAPH;
    return m;
  }
  // Runs the statements as a script and returns global 1 ("out").
  int32_t run(const std::string& body) {
    // The previous script and its compiled form are dropped first, so a test can call this many
    // times. World and game tables are left alone, which lets one call set something up and a
    // later call or a C++ check read it.
    clearscriptstate();
    scripts.folder = dir.path();
    compiled = CompiledScripts{};
    build("global 1 out\nscript main {\n" + body + "\n}\n");
    EXPECT_EQ(start("main"), 1);
    // 50 ticks is the limit for a body to finish. A script that waits on movement does not belong
    // here, since nothing in this helper moves heroes or NPCs.
    runticks(50);
    return scripts.globals[1];
  }
  int32_t value(const std::string& expr) { return run("out = " + expr); }
  // Each expression is compiled and run as a script of its own, and a failure prints the
  // expression that caused it.
  void expectvalues(std::initializer_list<ValueCase> cases) {
    for (const ValueCase& c : cases) EXPECT_EQ(value(c.expr), c.expected) << c.expr;
  }
  // Starts from a blank instance, so direction, frame and remaining movement left in the slot are
  // cleared. The id is the definition number plus one: 3 means definition 2, -3 the same
  // definition hidden, and 0 a free slot.
  void npc(int i, int id, int x, int y) {
    world.map.npcs[i] = NPCInst{};
    world.map.npcs[i].id = id;
    world.map.npcs[i].x = x;
    world.map.npcs[i].y = y;
  }
};


// ---- Heroes ----

TEST_F(WorldCommands, HeroReadsUseTheHerosTrailEntry) {
  // A hero's position lives in the trail at entry hero * 5, so hero 1 reads entry 5. Pixel 47 is
  // tile 2 and pixel 61 is tile 3 at 20 pixels a tile. A walk counter of 3 shows as frame 1,
  // because each frame covers two counts. Hero numbers outside 0..3 read as 0.
  Caravan& c = world.caravan;
  c.trailx[5] = 47;
  c.traily[5] = 61;
  c.traildir[5] = 2;
  c.herowalk[1] = 3;
  c.xleft[2] = 5;
  c.trailx[4] = 999;  // a trail entry between heroes, never read
  expectvalues({{"herotilex(1)", 2},
                {"herotiley(1)", 3},
                {"heropixx(1)", 47},
                {"heropixy(1)", 61},
                {"herofacing(1)", 2},
                {"heroframeget(1)", 1},
                {"heromoving(1)", 0},
                {"heromoving(2)", 1},
                {"heropixx(4)", 0},
                {"herofacing(-1)", 0},
                {"heromoving(9)", 0}});
}

TEST_F(WorldCommands, HeroWritesClampAndWrap) {
  Caravan& c = world.caravan;
  // The sign of a direction is dropped before it is wrapped to 0..3: -7 becomes 7, and 7 % 4 is 3.
  // A plain wrap of -7 would give 1.
  run("herofacingset(2, -7)");
  EXPECT_EQ(c.traildir[10], 3);
  // The frame is limited to 0 or 1 and stored doubled as a walk counter, so 5 becomes frame 1 and
  // is stored as 2.
  run("heroframeset(0, 5)");
  EXPECT_EQ(c.herowalk[0], 2);
  run("heroframeset(0, -3)");
  EXPECT_EQ(c.herowalk[0], 0);
  // Speeds are held to 0..20 pixels a tick.
  run("herospeedset(3, 99)");
  EXPECT_EQ(c.herospeed[3], 20);
  run("herospeedset(3, -5)");
  EXPECT_EQ(c.herospeed[3], 0);
  run("heropixset(1, 33, 44)");
  EXPECT_EQ(c.trailx[5], 33);
  EXPECT_EQ(c.traily[5], 44);
  run("heroheightset(9, 7)");  // the hero is clamped to 0..3
  EXPECT_EQ(c.trailz[15], 7);
  // Unlike the height command above, these two ignore a hero number out of range instead of
  // clamping it. Hero 0 keeps its speed of 4 and its direction.
  run("herospeedset(4, 9)\nherofacingset(-1, 1)");  // no such hero
  EXPECT_EQ(c.herospeed[0], 4);
  EXPECT_EQ(c.traildir[0], 0);
}

TEST_F(WorldCommands, HeroTileSetMovesTheHerosFiveTrailEntries) {
  Caravan& c = world.caravan;
  run("herotileset(1, 2, 3)");
  for (int k = 0; k < TRAILLEN; k++) {
    // Hero 1 owns entries 5 to 9. Tile (2, 3) is pixel (40, 60), and the entries of the heroes on
    // either side must stay at 0.
    bool own = k >= 5 && k < 10;
    EXPECT_EQ(c.trailx[k], own ? 40 : 0) << k;
    EXPECT_EQ(c.traily[k], own ? 60 : 0) << k;
  }
  // The last hero's entry ends the trail.
  run("herotileset(3, 1, 1)");
  EXPECT_EQ(c.trailx[15], 20);
  EXPECT_EQ(c.trailx[14], 0);
}

TEST_F(WorldCommands, HeroStepSetsDirectionAndRemainder) {
  struct Case {
    int dir, tiles, xleft, yleft;
  };
  // The remainder has the opposite sign to the movement and counts towards zero. Two tiles east
  // adds 40 to x, so xleft starts at -40; two tiles north takes 40 from y, so yleft starts at 40.
  const Case cases[] = {{0, 2, 0, 40}, {1, 2, -40, 0}, {2, 1, 0, -20}, {3, 3, 60, 0}};
  for (const Case& k : cases) {
    world.caravan = Caravan{};
    run("herostep(1, " + std::to_string(k.dir) + ", " + std::to_string(k.tiles) + ")");
    EXPECT_EQ(world.caravan.traildir[5], k.dir) << k.dir;
    EXPECT_EQ(world.caravan.xleft[1], k.xleft) << k.dir;
    EXPECT_EQ(world.caravan.yleft[1], k.yleft) << k.dir;
  }
  world.caravan = Caravan{};
  // Directions 4 and -1 are refused here, not wrapped as the facing command does, so neither a
  // direction nor a remainder is written.
  run("herostep(1, 4, 2)\nherostep(1, -1, 2)");
  EXPECT_EQ(world.caravan.xleft[1], 0);
  EXPECT_EQ(world.caravan.yleft[1], 0);
  EXPECT_EQ(world.caravan.traildir[5], 0);
}

TEST_F(WorldCommands, WallBlockedFromEitherSideOfTheWall) {
  // Hero 0 and NPC instance 0 stand on tile (1, 1). A north wall on that
  // tile, a west wall on the tile east of it, nothing to the south; the
  // tile west of it has a south wall, which does not touch (1, 1).
  setmaptileat(world.map.passmap, 1, 1, 0, 1);
  setmaptileat(world.map.passmap, 2, 1, 0, 8);
  setmaptileat(world.map.passmap, 0, 1, 0, 4);
  world.caravan.trailx[0] = 20;
  world.caravan.traily[0] = 20;
  // Id 1 is definition 0, so reference -1 (instance 0) and reference 0 (definition 0) both name
  // this NPC. Reference 5 below names a definition without an instance and therefore reads as not
  // blocked.
  npc(0, 1, 20, 20);
  expectvalues({{"herowallblocked(0, 0)", 1},
                {"herowallblocked(0, 1)", 1},
                {"herowallblocked(0, 2)", 0},
                {"herowallblocked(0, 3)", 0},
                {"herowallblocked(0, 4)", 0},
                {"npcwallblocked(-1, 0)", 1},
                {"npcwallblocked(-1, 1)", 1},
                {"npcwallblocked(-1, 2)", 0},
                {"npcwallblocked(0, 1)", 1},
                {"npcwallblocked(5, 1)", 0}});
}

TEST_F(WorldCommands, PartyRanksCountOnlyOccupiedActiveSlots) {
  // Slot 0 empty, slot 1 hero 7, slot 2 empty, slot 3 hero 2, reserve hero 4.
  game.party.hero[1] = 8;
  game.party.hero[3] = 3;
  game.party.hero[4] = 5;
  // Ranks skip the empty slots, so hero 7 in slot 1 has rank 0 and hero 2 in slot 3 has rank 1. A
  // valid rank that nobody fills gives -1, while rank 4, past the active slots, gives 0.
  expectvalues({{"partyfirsthero()", 7},
                {"herorank(7)", 0},
                {"herorank(2)", 1},
                {"herorank(4)", -1},
                {"rankhero(0)", 7},
                {"rankhero(1)", 2},
                {"rankhero(2)", -1},
                {"rankhero(4)", 0}});
  clearparty(game.party);
  // With nobody in the party the answer is 0, which a script cannot tell from hero 0.
  EXPECT_EQ(value("partyfirsthero()"), 0);
}

// ---- Camera ----

TEST_F(WorldCommands, CameraModesAndTheirWords) {
  // The mode goes to gen[45] and its parameters to gen[46] through gen[49].
  struct Case {
    const char* stmt;
    int mode, w46, w47, w48, w49;
  };
  // A followed hero is stored as its trail entry, so hero 2 gives 10, and hero 9 is clamped to
  // hero 3 and gives 15. A pan stores its direction, its ticks (20 / speed * tiles) and its speed;
  // here the direction is clamped to 0..3, not wrapped. The focus on tile (5, 4) is pixel (100,
  // 80) less 150 and 90, with the sign of the speed dropped.
  const Case cases[] = {
      {"camerahero(2)", 0, 10, 0, 0, 0},
      {"camerahero(9)", 0, 15, 0, 0, 0},
      {"cameranpc(-3)", 1, 2, 0, 0, 0},
      {"camerapan(1, 3, 3)", 2, 1, 20, 3, 0},   // 20 / 3 * 3 is 20
      {"camerapan(2, 1, 8)", 2, 2, 2, 8, 0},    // 2.5 rounds to even
      {"camerapan(2, 3, 8)", 2, 2, 8, 8, 0},    // 7.5 rounds to even
      {"camerapan(7, 2, 0)", 2, 3, 40, 0, 0},   // speed 0 counts as 1 for the ticks
      {"camerapan(-2, -4, 5)", 2, 0, 0, 5, 0},
      {"camerafocus(5, 4, -3)", 3, -50, -10, 3, 3},
  };
  for (const Case& k : cases) {
    // Zeroing the words lets the table expect 0 in those a mode does not use. The 77 matches no
    // mode in the table, so a command that failed to write its mode would show up.
    std::fill(game.gen.begin(), game.gen.end(), 0);
    game.gen[45] = 77;
    run(k.stmt);
    EXPECT_EQ(game.gen[45], k.mode) << k.stmt;
    EXPECT_EQ(game.gen[46], k.w46) << k.stmt;
    EXPECT_EQ(game.gen[47], k.w47) << k.stmt;
    EXPECT_EQ(game.gen[48], k.w48) << k.stmt;
    EXPECT_EQ(game.gen[49], k.w49) << k.stmt;
  }
  // A reference that names no NPC leaves the camera alone.
  game.gen[45] = 77;
  run("cameranpc(50)\ncameranpc(4)");
  EXPECT_EQ(game.gen[45], 77);
  // Both coordinates are packed into one result. Setting the camera by pixel also stops it from
  // following anything, which is mode -1.
  EXPECT_EQ(run("camerapixset(12, -34)\nout = camerapixx() * 1000 + camerapixy()"), 12000 - 34);
  EXPECT_EQ(game.gen[45], -1);
}

// ---- NPCs ----

class NPCCommands : public WorldCommands {
 protected:
  // A negative reference -k names instance k - 1, and a reference of 0 or more names the first
  // visible instance of that definition. Instance 5, for example, is -6 by instance and 0 by
  // definition. Since 0 is a valid definition reference, lookups that find nothing also return 0.
  void SetUp() override {
    WorldCommands::SetUp();
    npc(0, 3, 20, 20);   // definition 2 on tile (1, 1)
    npc(1, 3, 30, 20);   // definition 2 between (1, 1) and (2, 1)
    npc(2, -3, 20, 20);  // definition 2, hidden
    npc(5, 1, 47, 61);   // definition 0
    world.map.npcs[5].dir = 3;
    world.map.npcs[5].frame = 3;
    world.map.npcs[5].xleft = 4;
  }
};

TEST_F(NPCCommands, ReferencesByDefinitionTileAndPixel) {
  // An index of -1 asks the tile and pixel lookups for a count, but gives 0 from npcref. An NPC
  // covers 20 by 20 pixels from its corner: instance 5 at (47, 61) includes (66, 80) but not (67,
  // 61). Reading the definition of a hidden instance still works, while a free slot, a definition
  // with no instance and a number out of range give -1.
  expectvalues({{"npcref(2, 0)", -1},
                {"npcref(2, 1)", -2},
                {"npcref(2, 2)", 0},  // the hidden one is not counted
                {"npcref(0, 0)", -6},
                {"npcref(36, 0)", 0},
                {"npcref(2, -1)", 0},
                {"npcreftile(1, 1, -1)", 2},
                {"npcreftile(1, 1, 0)", -1},
                {"npcreftile(1, 1, 1)", -2},
                {"npcreftile(1, 1, 2)", 0},
                {"npcreftile(4, 3, -1)", 0},
                {"npcrefpixel(49, 70, 0)", -6},
                {"npcrefpixel(35, 25, -1)", 2},
                {"npcrefpixel(67, 61, -1)", 0},
                {"npcrefpixel(66, 80, 0)", -6},
                {"npcdefof(-2)", 2},
                {"npcdefof(-3)", 2},
                {"npcdefof(-4)", -1},
                {"npcdefof(0)", 0},
                {"npcdefof(35)", -1},
                {"npcdefof(400)", -1},
                {"npcdefof(-301)", -1},
                {"npcdefcount(2)", 2},
                {"npcdefcount(36)", 0}});
}

TEST_F(NPCCommands, InstanceReadsThroughEitherKindOfReference) {
  // Moving and idle are not plain opposites: a reference that finds no instance answers 0 to both.
  expectvalues({{"npctilex(-6)", 2},
                {"npctiley(0)", 3},
                {"npcpixx(0)", 47},
                {"npcpixy(-6)", 61},
                {"npcfacing(0)", 3},
                {"npcframeget(0)", 1},
                {"npcmoving(0)", 1},
                {"npcidle(0)", 0},
                {"npcidle(-1)", 1},
                {"npcmoving(2)", 0},
                {"npcidle(7)", 0},  // definition 7 has no instance
                {"npctilex(2)", 1}});
}

TEST_F(NPCCommands, InstanceWrites) {
  NPCInst& n = world.map.npcs[0];
  run("npcstep(-1, 2, 3)");
  EXPECT_EQ(n.dir, 2);
  EXPECT_EQ(n.yleft, -60);
  run("npcstep(-1, 1, 1)");
  EXPECT_EQ(n.dir, 1);
  EXPECT_EQ(n.xleft, -20);
  // A direction out of range leaves the instance as the previous step set it.
  run("npcstep(-1, 9, 1)");
  EXPECT_EQ(n.dir, 1);
  run("npcfacingset(-1, -6)\nnpcframeset(-1, 4)");
  EXPECT_EQ(n.dir, 2);
  EXPECT_EQ(n.frame, 2);
  run("npctileset(-1, 3, 2)");
  EXPECT_EQ(n.x, 60);
  EXPECT_EQ(n.y, 40);
  run("npcpixset(2, 7, 9)");  // the first instance of definition 2
  EXPECT_EQ(n.x, 7);
  EXPECT_EQ(n.y, 9);
  // The number picks a field by being even or odd, so 3 writes extra2 and 4 writes extra1. A
  // negative number is refused on writing and reads as 0.
  run("npcextraset(-1, 3, 11)\nnpcextraset(-1, 4, 22)\nnpcextraset(-1, -1, 33)");
  EXPECT_EQ(n.extra1, 22);
  EXPECT_EQ(n.extra2, 11);
  EXPECT_EQ(value("npcextraget(-1, 1) * 100 + npcextraget(-1, 0)"), 1122);
  EXPECT_EQ(value("npcextraget(-1, -1)"), 0);
}

TEST_F(NPCCommands, DefinitionChangeKeepsHiddenInstancesHidden) {
  // Instance 2 is hidden, so its new id is -(5 + 1). Definition 36 is one past the last, so
  // instance 1 keeps its id.
  run("npcdefchange(-1, 5)\nnpcdefchange(-3, 5)\nnpcdefchange(-2, 36)");
  EXPECT_EQ(world.map.npcs[0].id, 6);
  EXPECT_EQ(world.map.npcs[2].id, -6);
  EXPECT_EQ(world.map.npcs[1].id, 3);
}

TEST_F(NPCCommands, SpawnFillsFromTheTopAndRemoveFrees) {
  // Slot 299 is filled first and returned as -300, then slot 298 as -299. The direction -5 loses
  // its sign and wraps to 1.
  EXPECT_EQ(value("npcspawn(4, 3, 2, -5)"), -300);
  EXPECT_EQ(value("npcspawn(4, 1, 1, 0)"), -299);
  const NPCInst& n = world.map.npcs[299];
  EXPECT_EQ(n.id, 5);
  EXPECT_EQ(n.x, 60);
  EXPECT_EQ(n.y, 40);
  EXPECT_EQ(n.dir, 1);
  EXPECT_EQ(n.xleft, 0);
  EXPECT_EQ(value("npcspawn(36, 1, 1, 0)"), 0);
  run("npcremove(-300)");
  EXPECT_EQ(world.map.npcs[299].id, 0);
  EXPECT_EQ(value("npcspawn(1, 0, 0, 0)"), -300);
  // With every slot taken, a spawn must report 0 and overwrite nobody.
  for (NPCInst& i : world.map.npcs)
    if (i.id == 0) i.id = 1;
  EXPECT_EQ(value("npcspawn(1, 0, 0, 0)"), 0);
}

TEST_F(NPCCommands, DefinitionFieldsByNumberOrThroughAnInstance) {
  world.map.npcdefs[2][4] = 17;
  world.map.npcdefs[0][4] = 5;
  // A negative reference goes through the instance to its definition: -1 is instance 0, whose
  // definition 2 holds 17. Fields run from 0 to 14. A read outside them gives 0, while a write is
  // dropped and logged.
  expectvalues({{"npcdeffield(2, 4)", 17}, {"npcdeffield(-1, 4)", 17}, {"npcdeffield(-6, 4)", 5},
                {"npcdeffield(36, 4)", 0}, {"npcdeffield(-4, 4)", 0}, {"npcdeffield(2, 15)", 0}});
  run("npcdeffieldset(-2, 7, 99)\nnpcdeffieldset(3, 14, 2)\nnpcdeffieldset(2, 15, 1)");
  EXPECT_EQ(world.map.npcdefs[2][7], 99);
  EXPECT_EQ(world.map.npcdefs[3][14], 2);
  EXPECT_NE(logtext().find("Attempt to write NPC data out-of-range. offset=15 value=1"), std::string::npos);
}

TEST_F(NPCCommands, WaitForNPCReleasesWhenTheStepEnds) {
  world.map.npcs[0].xleft = 20;
  // Built and started by hand because the world has to change between ticks. Only scripttick runs
  // here, so the remaining 20 pixels stay until the test clears them.
  build("global 1 out\nscript main {\nwaitfornpc(-1)\nout = 1\n}\n");
  ASSERT_EQ(start("main"), 1);
  for (int t = 0; t < 3; t++) scripttick();
  EXPECT_EQ(scripts.globals[1], 0);
  world.map.npcs[0].xleft = 0;
  scripttick();
  EXPECT_EQ(scripts.globals[1], 1);
  EXPECT_EQ(scripts.currentscript, -1);
}

TEST_F(NPCCommands, WaitForADefinitionFollowsItsFirstInstance) {
  // Definition 2 names instance 0 while it is there; once it is removed the
  // same reference names instance 1, which stands still.
  world.map.npcs[0].xleft = 20;
  build("global 1 out\nscript main {\nwaitfornpc(2)\nout = 1\n}\n");
  ASSERT_EQ(start("main"), 1);
  scripttick();
  scripttick();
  EXPECT_EQ(scripts.globals[1], 0);
  world.map.npcs[0] = NPCInst{};
  scripttick();
  EXPECT_EQ(scripts.globals[1], 1);
}

// ---- Tags, general data ----

TEST_F(WorldCommands, TagsAndNPCVisibility) {
  world.map.npcdefs[3][9] = 7;  // definition 3 appears while tag 7 is on
  // The NPC starts visible to agree with tag 7, which is set directly, so the later changes of
  // sign in its id come from tagassign alone.
  npc(10, 4, 0, 0);
  settag(7, 1);
  // A negative number tests that the tag is off. Tag 0 gives 0, and tag 1 reads as off.
  expectvalues({{"tagtest(7)", 1}, {"tagtest(-7)", 0}, {"tagtest(8)", 0}, {"tagtest(-8)", 1},
                {"tagtest(1)", 0}, {"tagtest(-1)", 1}, {"tagtest(0)", 0}});
  run("tagassign(7, 0)");
  EXPECT_EQ(istag(7), 0);
  EXPECT_EQ(world.map.npcs[10].id, -4);
  run("tagassign(7, 5)");
  EXPECT_EQ(istag(7), 1);
  EXPECT_EQ(world.map.npcs[10].id, 4);
  // Tags 0 and 1 cannot be changed by a script, and a negative number does not assign its positive
  // tag. Any nonzero value, such as the 5 above, is stored as 1.
  run("tagassign(1, 1)\ntagassign(0, 1)\ntagassign(-7, 0)");
  EXPECT_EQ(istag(1), 0);
  EXPECT_EQ(istag(0), 0);
  EXPECT_EQ(istag(7), 1);
}

TEST_F(WorldCommands, MapGeneralData) {
  world.map.gmap[19] = 3;
  EXPECT_EQ(value("mapgeneralget(19)"), 3);
  EXPECT_EQ(value("mapgeneralget(20)"), 0);
  // Scripts reach words 0 to 19 only. Word 20 exists in the table but must not be touched.
  run("mapgeneralset(4, 55)\nmapgeneralset(20, 9)\nmapgeneralset(-1, 9)");
  EXPECT_EQ(world.map.gmap[4], 55);
  EXPECT_EQ(world.map.gmap[20], 0);
}

// ---- Map, tiles, animation ----

TEST_F(WorldCommands, TilesAndPassabilityClampToTheMap) {
  IntArray& t = world.map.tilemap;
  setmaptileat(t, 1, 2, 0, 9);
  setmaptileat(t, 4, 3, 1, 21);
  setmaptileat(world.map.passmap, 0, 0, 0, 15);
  world.loop.curmap = 6;
  expectvalues({{"tileget(1, 2)", 9},
                {"tileget(1, 2, 0)", 9},
                {"tileget(9, 9, 1)", 21},
                {"tileget(4, 3, 7)", 0},
                {"passget(-3, -3)", 15},
                {"mapwide()", MAPW},
                {"maphigh()", MAPH},
                {"mapnumber()", 6}});
  // Coordinates and layer are clamped to the nearest valid one: (-1, 9) writes tile (0, 3), and
  // layer 9 writes layer 2. Values are held to a byte, so 300 is stored as 255 and -4 as 0.
  run("tileput(2, 0, 300)\ntileput(-1, 9, 7, 1)\ntileput(3, 3, 8, 9)\npassput(4, 1, -4)\npassput(9, 0, 77)");
  EXPECT_EQ(maptileat(t, 2, 0, 0), 255);
  EXPECT_EQ(maptileat(t, 0, 3, 1), 7);
  EXPECT_EQ(maptileat(t, 3, 3, 2), 8);
  EXPECT_EQ(maptileat(world.map.passmap, 4, 1, 0), 0);
  EXPECT_EQ(maptileat(world.map.passmap, 4, 0, 0), 77);
}

TEST_F(WorldCommands, TileAnimation) {
  world.map.tap[0] = 100;
  world.map.tap[20] = 50;
  // There are two animations, so number 2 is ignored. An offset of 330 is wrapped to 10.
  run("tileanimset(1, 330)\ntileanimset(0, 7)\ntileanimset(2, 1)");
  EXPECT_EQ(world.map.anim[1].offset, 10);
  EXPECT_EQ(world.map.anim[0].offset, 7);
  // Tiles from 160 belong to animation 0 and tiles from 208 to animation 1; the base is the
  // pattern's first tile plus the distance into the range. Tile 165 gives 100 + 5 and tile 210
  // gives 50 + 2. The running offset of 7 is not added, and a tile below 160 is its own base.
  expectvalues({{"tileanimget(1)", 10},
                {"tileanimget(-1)", 0},
                {"tileanimbase(165)", 105},
                {"tileanimbase(207)", 147},
                {"tileanimbase(210)", 52},
                {"tileanimbase(7)", 7},
                {"tileanimbase(256)", 0}});
}

TEST_F(WorldCommands, TilesetSwapReloadsTheAnimationPatterns) {
  // Two ".tap" records of 40 words; record 1 starts its patterns at 33 and 66.
  std::vector<uint8_t> tap(160, 0);
  // A record is 80 bytes, so record 1 starts at byte 80 and its word 20 lies 40 bytes further on.
  // Words are stored low byte first.
  tap[80] = 33;
  tap[80 + 40] = 66;
  dir.write("game.tap", tap);
  // Both animations are put in mid-run to show that a swap restarts them, since an old offset or
  // step would not fit the new patterns.
  world.map.anim[0].offset = 12;
  world.map.anim[1].op = 3;
  run("tilesetswap(1)");
  EXPECT_EQ(world.map.tap[0], 33);
  EXPECT_EQ(world.map.tap[20], 66);
  EXPECT_EQ(world.map.anim[0].offset, 0);
  EXPECT_EQ(world.map.anim[1].op, 0);
  run("tilesetswap(-1)");  // the map's own tileset, gmap(0) = 0
  EXPECT_EQ(world.map.tap[0], 0);
  world.map.tap[0] = 5;
  run("tilesetswap(-2)");
  EXPECT_EQ(world.map.tap[0], 5);
}

TEST_F(WorldCommands, BackdropNumberIsClampedToTheGamesBackdrops) {
  // The game has three backdrops, numbered 0 to 2. gen[50] holds the number plus one, with 0 for
  // none, so 7 is held to 3 and -4 shows nothing.
  game.gen[100] = 3;
  run("backdropshow(1)");
  EXPECT_EQ(game.gen[50], 2);
  run("backdropshow(7)");
  EXPECT_EQ(game.gen[50], 3);
  run("backdropshow(-4)");
  EXPECT_EQ(game.gen[50], 0);
  run("backdropshow(0)\nbackdrophide()");
  EXPECT_EQ(game.gen[50], 0);
}

// ---- Kept map states ----

TEST_F(WorldCommands, NumberedMapStatesKeepNPCsAndTiles) {
  world.loop.curmap = 2;
  // The current map's own tile lump, whose size a kept tile map must match.
  savelayeredmap(maplump(2, 't'), emptymap(3), 3);
  npc(4, 2, 40, 60);
  setmaptileat(world.map.tilemap, 3, 1, 0, 44);
  // The first argument adds up the parts to keep: 2 for NPC instances, 8 for tiles, 16 for
  // passability. Only the parts asked for get a file.
  run("mapstatestore(2 + 8, 3)");
  EXPECT_TRUE(dir.exists("state3_l.tmp"));
  EXPECT_TRUE(dir.exists("state3_t.tmp"));
  EXPECT_FALSE(dir.exists("state3_n.tmp"));
  // Both parts are spoiled before the restore, so the old values can only come from the kept
  // files.
  npc(4, 0, 0, 0);
  setmaptileat(world.map.tilemap, 3, 1, 0, 1);
  run("mapstaterestore(2 + 8, 3)");
  EXPECT_EQ(world.map.npcs[4].id, 2);
  EXPECT_EQ(world.map.npcs[4].y, 60);
  EXPECT_EQ(maptileat(world.map.tilemap, 3, 1, 0), 44);
  // A missing part is left as it is.
  setmaptileat(world.map.tilemap, 3, 1, 0, 5);
  run("mapstaterestore(8, 4)");
  EXPECT_EQ(maptileat(world.map.tilemap, 3, 1, 0), 5);
  // The automatic state of the current map, and dropping it.
  run("mapstatestore(16, -1)");
  EXPECT_TRUE(dir.exists("map2_p.tmp"));
  run("mapstatedrop(16)");
  EXPECT_FALSE(dir.exists("map2_p.tmp"));
  run("mapstatestore(16, 32)");
  EXPECT_FALSE(dir.exists("state32_p.tmp"));
}

TEST_F(WorldCommands, KeptTileMapOfAnotherSizeIsIgnored) {
  world.loop.curmap = 2;
  IntArray big(2 + (3 * 6 * 4 + 1) / 2, 0);
  big[0] = 6;
  big[1] = 4;
  savelayeredmap(maplump(2, 't'), big, 3);  // the map's lump is 6 wide
  setmaptileat(world.map.tilemap, 0, 0, 0, 9);
  // The live map is 5 wide and is kept that way, but the lump says 6. The restore compares the two
  // and leaves the tile at 3 instead of bringing back the 9.
  run("mapstatestore(8, 1)");
  setmaptileat(world.map.tilemap, 0, 0, 0, 3);
  run("mapstaterestore(8, 1)");
  EXPECT_EQ(maptileat(world.map.tilemap, 0, 0, 0), 3);
}

// ---- Switches ----

TEST_F(WorldCommands, CaravanOnCollapsesTheTrailOntoTheLeader) {
  Caravan& c = world.caravan;
  for (int k = 0; k < TRAILLEN; k++) {
    c.trailx[k] = k * 20;
    c.traily[k] = 100 - k;
    c.traildir[k] = k % 4;
    c.trailz[k] = k;
  }
  // Bit 0x20 is the one that caravanon clears; the lower bits are set to show that they survive.
  game.gen[44] = 0x3F;
  run("caravanon()");
  EXPECT_EQ(game.gen[44], 0x1F);
  for (int k = 0; k < TRAILLEN; k++) {
    EXPECT_EQ(c.trailx[k], 0) << k;
    EXPECT_EQ(c.traily[k], 100) << k;
    EXPECT_EQ(c.traildir[k], 0) << k;
    EXPECT_EQ(c.trailz[k], k) << k;  // heights are the heroes' own
  }
}

TEST_F(WorldCommands, EncountersOnDrawsTheCountDownAfresh) {
  // Bit 0x40 means encounters are off, and the extra 1 must survive both switches. The new count
  // is random, so only its range of 40 to 160 is checked.
  game.gen[44] = 0x40 | 1;
  world.loop.stepcount = 0;
  run("encounterson()");
  EXPECT_EQ(game.gen[44], 1);
  EXPECT_GE(world.loop.stepcount, 40);
  EXPECT_LE(world.loop.stepcount, 160);
  run("encountersoff()");
  EXPECT_EQ(game.gen[44], 0x41);
}

// ---- A cut-scene on the world's own movement ----

TEST_F(WorldCommands, CutSceneWalksHeroAndNPCWithWaits) {
  // An open 5x4 map; the leader at tile (0, 0), an NPC of definition 1 at
  // tile (4, 3) that stands still unless told to move.
  world.map.npcdefs[1][3] = 4;  // speed 4
  npc(0, 2, 80, 60);
  game.gen[45] = 0;  // the camera follows the leader
  build("global 1 out\nscript scene {\n"
        "  herostep(0, 1, 2)\n"    // east two tiles
        "  waitforhero(0)\n"
        "  out = herotilex(0)\n"
        "  npcstep(1, 0, 1)\n"     // the NPC walks north one tile
        "  npcstep(1, 3, 1)\n"     // and west at the same time
        "  waitfornpc(1)\n"
        "  herostep(0, 2, 1)\n"
        "  waitforall()\n"
        "  out = out * 1000 + npctilex(1) * 100 + npctiley(1) * 10 + herotiley(0)\n"
        "}\n");
  ASSERT_EQ(start("scene"), 1);
  int ticks = 0;
  // The script runs before the movement in each tick, so a step ordered in a tick also moves in
  // it. The limit of 100 ends the loop if a wait is never released.
  while (scripts.currentscript >= 0 && ticks < 100) {
    scripttick();
    updateheroes();
    updatenpcs();
    ticks++;
  }
  EXPECT_EQ(scripts.currentscript, -1);
  // The leader's x tile, read after its first walk, fills the thousands; the NPC's final tile (3,
  // 2) and the leader's y tile 1 follow, giving 2321.
  EXPECT_EQ(scripts.globals[1], 2 * 1000 + 3 * 100 + 2 * 10 + 1);
  EXPECT_EQ(world.caravan.trailx[0], 40);
  EXPECT_EQ(world.caravan.traily[0], 20);
  EXPECT_EQ(world.map.npcs[0].x, 60);
  EXPECT_EQ(world.map.npcs[0].y, 40);
  // Two tiles at 4 pixels a tick take ticks 1..10, the NPC's diagonal step
  // 11..15, the last step 16..20; each wait is released on the tick after
  // the movement ended, and the script continues in that same tick.
  EXPECT_EQ(ticks, 21);
  EXPECT_TRUE(scripts.errors.empty()) << scripts.errors.front();
}

}  // namespace

// ---- Extreme values ----

TEST_F(WorldCommands, ExtremeScriptValuesStayWithinTheWorldsArithmetic) {
  constexpr int32_t L = WORLDLIMIT;
  // Written as a subtraction because 2147483648 on its own does not fit a 32-bit value.
  const char* MIN = "(0 - 2147483647 - 1)";
  auto with = [&](const std::string& setup, const std::string& expr) { return run(setup + "\nout = " + expr); };
  std::string cam = std::string("camerapixset(") + MIN + ", 2147483647)";
  EXPECT_EQ(with(cam, "camerapixx()"), -L);
  EXPECT_EQ(with(cam, "camerapixy()"), L);
  std::string hero = std::string("heropixset(0, 2147483647, ") + MIN + ")";
  EXPECT_EQ(with(hero, "heropixx(0)"), L);
  EXPECT_EQ(with(hero, "heropixy(0)"), -L);
  // Tiles of negative pixels round down, not towards zero, hence the extra -1.
  EXPECT_EQ(with(hero, "herotiley(0)"), -(L / 20) - 1);
  // The lowest 32-bit value has no positive counterpart, so it cannot simply be negated to find
  // the tag. It must still read as a tag that is off.
  EXPECT_EQ(value(std::string("tagtest(") + MIN + ")"), 1);
  run(std::string("maprequest(0, 2147483647, ") + MIN + ")");
  // The leader is placed on a whole tile, so the limit is first cut down to a multiple of 20.
  EXPECT_EQ(world.caravan.trailx[0], L / 20 * 20);
  EXPECT_EQ(world.caravan.traily[0], -(L / 20) * 20);
  run("doorrequest(2147483647)");
  EXPECT_EQ(world.loop.pendingdoor, 32767);
  game.gen[100] = 5;
  // Adding one to the largest 32-bit value would overflow, so the number has to be limited before
  // it is stored as number plus one.
  run("backdropshow(2147483647)");
  EXPECT_EQ(game.gen[50], 5);
}
