// Save games: the slot layout against a file built here word by word, the
// round trips that matter, where the save file goes, and a save killed
// between writing and renaming.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "battle/battle.h"
#include "battle/records.h"
#include "engine/archive.h"
#include "engine/records.h"
#include "items/inventory.h"
#include "platform/platform.h"
#include "script/script.h"
#include "world/gamestate.h"
#include "world/savegame.h"
#include "world/tags.h"
#include "worldtest.h"

namespace {

// Each test plays a made-up game of two maps inside its own folder. Map 1 has an origin other than
// 0, 0, so a load that forgets to shift positions shows up in the numbers.
class SaveGameTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    world.session.savefile = dir.path() + "game.sav";
    battle.paths.gamebase = dir.path() + "game";
    setbinsizefile(dir.path() + "binsize.bin");
    IntArray sizes(5, 0);
    sizes[4] = 44;  // map general data records of 22 words
    dir.write("binsize.bin", storedwordbytes(sizes));
    // Map 0 has its origin at 0, 0; map 1 at tile (3, 2).
    IntArray maps(44, 0);
    // The table holds two records of 22 words, so 22 + 20 is word 20 of map 1. With tiles of 20
    // pixels, the origin (3, 2) moves the leader's trail by 60 and 40 pixels.
    maps[22 + 20] = 3;
    maps[22 + 21] = 2;
    dir.write("game.map", storedwordbytes(maps));
    // The general data: word k holds k.
    IntArray gen(GENWORDS, 0);
    // Since each word holds its own number, a test can tell a word that came from this lump from
    // one that came out of a slot. Word 0 is the exception, set just below.
    for (int k = 0; k < GENWORDS; k++) gen[k] = k;
    gen[0] = 1;  // the last map
    dir.write("game.gen", encodememoryimage(gen, GENWORDS * 2));
    // Points the fallback save folder into the test's own folder, so a save that cannot go beside
    // the game does not land in the real home directory.
    setenv("XDG_DATA_HOME", (dir.path() + "xdg").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    WorldFixture::TearDown();
  }
  // Forgets the play-through, keeping where the game's files are.
  void forget() {
    // The save file on disk is left alone, so whatever a later readsaveslot() shows must have come
    // from the file and not from memory.
    resetplaythrough();
    resetitems();
  }
  // A slot's words, written straight into the save file.
  void putslot(int slot, const IntArray& words) {
    // Starts from the file as it is, so slots put there earlier survive.
    std::vector<uint8_t> file = dir.exists("game.sav") ? dir.read("game.sav") : std::vector<uint8_t>{};
    std::vector<uint8_t> bytes = storedwordbytes(words);
    size_t at = static_cast<size_t>(slot) * SAVESLOTBYTES;
    // The file only grows. Putting slot 2 into an empty file leaves slots 0 and 1 as zeros, which
    // read as version 0 and count as no save.
    if (file.size() < at + bytes.size()) file.resize(at + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<long>(at));
    dir.write("game.sav", file);
  }
};

TEST_F(SaveGameTest, RoundTripKeepsTheValuesThatMatter) {
  World& w = world;
  Party& p = battle.party;
  w.loop.curmap = 1;
  // Far too big for one 16-bit word. The slot keeps money as text, one character per word, so all
  // ten digits have to survive.
  w.loop.money = 2000000000;
  w.loop.stepcount = 77;
  // The leader stands on map 1, and loading adds its origin of 60 and 40 pixels. These positions
  // come back unchanged only if saving takes the same amounts off first.
  leaderat(200, 160, 3);
  w.caravan.trailx[5] = 180;
  w.caravan.traily[10] = 140;
  w.caravan.traildir[15] = 1;
  w.caravan.camx = -40;
  w.caravan.camy = 12;
  // Globals are split into a low and a high 16-bit half. 40000 has a low half that is negative as
  // a signed word, and -70000 is -2 * 65536 + 61072, so both fail if the low half is sign-extended
  // when joined.
  scripts.globals[3] = 40000;
  scripts.globals[4] = -70000;
  scripts.globals[1024] = INT32_MIN;
  // Party slots hold the hero number plus one, with 0 for an empty slot. Slot 40 is the last, so
  // it catches a block saved one slot short.
  p.hero[0] = 1;
  p.hero[1] = 3;
  p.hero[40] = 2;
  p.names[0] = "Seventeen letters";   // 17
  p.names[1] = "Eighteen letters!!";  // 18: cut to 17
  p.exp[0][EXP_HELD] = 123456;
  p.exp[1][EXP_NEEDED] = 999999;
  p.partystats.stat[1][ROW_MAXIMUM][STAT_HP] = 999;
  p.partystats.stat[1][ROW_CURRENT][STAT_PICTURE] = 6;
  p.partystats.stat[40][ROW_MAXIMUM][STAT_DEFAULTWEAPON] = 12;
  p.spells[0][3][23] = 55;
  p.levelmp[2][7] = 4;
  p.battlemenu[40][5] = -10;
  p.equipment[1][4] = 17;
  p.partybits[1][4] = 0x1234;
  // Locks are single bits, 16 to a word. Slot 40 lies beyond the first two words, so saving the
  // first word alone would lose it.
  setslotlock(p, 1, 1);
  setslotlock(p, 40, 1);
  int item = 8;
  additem(item, 42);
  // In the file a filled slot is count * 256 + item + 1, so item 254 is the largest that still
  // fits the low byte. The text is split in two because a hex escape takes in every hex digit
  // after it: \x0199 would be one character, out of range.
  items.inventory.slots[197] = InventorySlot{1, 254, 99, "Last item\x01" "99"};
  // The last entry of the last shop: 100 shops of 50 words fill the 5000 words ahead of the lock
  // bits.
  items.shopstock.counter[99][49] = -1;
  items.shopstock.counter[0][0] = 6;
  // Tags 2 and 2031 are the two ends of the usable set: 0 and 1 are reserved, and the 127 tag
  // words end at bit 2031.
  settag(2, 1);
  settag(2031, 1);
  NPCInst& npc = w.map.npcs[299];
  npc.x = 1000;
  npc.y = 560;
  npc.id = 5;
  npc.dir = 4;
  npc.frame = 1;
  npc.xleft = 2;
  npc.yleft = 1;
  w.ridestate[0] = -1;
  w.ridestate[5] = 12;
  w.ridestate[21] = 3;
  // Values that differ from the lump's in every word, so the loop at the end can see where each
  // one came from: word 44 must return as 1044, word 43 as 43.
  for (int k = 0; k < GENWORDS; k++) w.gen[k] = 1000 + k;

  ASSERT_TRUE(writesaveslot(2));
  // Without this the checks below would pass on values still in memory, even if the load did
  // nothing.
  forget();
  ASSERT_TRUE(readsaveslot(2));

  EXPECT_EQ(w.loop.curmap, 1);
  EXPECT_EQ(w.loop.money, 2000000000);
  EXPECT_EQ(w.loop.stepcount, 77);
  EXPECT_EQ(w.caravan.trailx[0], 200);
  EXPECT_EQ(w.caravan.traily[0], 160);
  EXPECT_EQ(w.caravan.traildir[0], 3);
  EXPECT_EQ(w.caravan.trailx[5], 180);
  EXPECT_EQ(w.caravan.traily[10], 140);
  EXPECT_EQ(w.caravan.traildir[15], 1);
  EXPECT_EQ(w.caravan.camx, -40);
  EXPECT_EQ(w.caravan.camy, 12);
  EXPECT_EQ(scripts.globals[3], 40000);
  EXPECT_EQ(scripts.globals[4], -70000);
  EXPECT_EQ(scripts.globals[1024], INT32_MIN);
  EXPECT_EQ(p.hero[0], 1);
  EXPECT_EQ(p.hero[1], 3);
  EXPECT_EQ(p.hero[40], 2);
  EXPECT_EQ(p.names[0], "Seventeen letters");
  EXPECT_EQ(p.names[1], "Eighteen letters!");
  EXPECT_EQ(p.exp[0][EXP_HELD], 123456);
  EXPECT_EQ(p.exp[1][EXP_NEEDED], 999999);
  EXPECT_EQ(p.partystats.stat[1][ROW_MAXIMUM][STAT_HP], 999);
  EXPECT_EQ(p.partystats.stat[1][ROW_CURRENT][STAT_PICTURE], 6);
  EXPECT_EQ(p.partystats.stat[40][ROW_MAXIMUM][STAT_DEFAULTWEAPON], 12);
  EXPECT_EQ(p.spells[0][3][23], 55);
  EXPECT_EQ(p.levelmp[2][7], 4);
  EXPECT_EQ(p.battlemenu[40][5], -10);
  EXPECT_EQ(p.equipment[1][4], 17);
  EXPECT_EQ(p.partybits[1][4], 0x1234);
  EXPECT_TRUE(slotlocked(p, 1));
  EXPECT_TRUE(slotlocked(p, 40));
  EXPECT_FALSE(slotlocked(p, 0));
  EXPECT_EQ(items.inventory.slots[0].used, 1);
  EXPECT_EQ(items.inventory.slots[0].item, 7);
  EXPECT_EQ(items.inventory.slots[0].count, 42);
  EXPECT_EQ(items.inventory.slots[197].item, 254);
  EXPECT_EQ(items.inventory.slots[197].count, 99);
  EXPECT_EQ(items.inventory.slots[197].text, "Last item\x01" "99");
  // An unused slot has eleven blanks as its text, one fewer than the twelve words the file gives
  // each slot.
  EXPECT_EQ(items.inventory.slots[1].used, 0);
  EXPECT_EQ(items.inventory.slots[1].text, std::string(11, ' '));
  EXPECT_EQ(items.shopstock.counter[99][49], -1);
  EXPECT_EQ(items.shopstock.counter[0][0], 6);
  EXPECT_TRUE(istag(2));
  EXPECT_TRUE(istag(2031));
  EXPECT_FALSE(istag(3));
  const NPCInst& n = w.map.npcs[299];
  EXPECT_EQ(n.x, 1000);
  EXPECT_EQ(n.y, 560);
  EXPECT_EQ(n.id, 5);
  EXPECT_EQ(n.dir, 4);
  EXPECT_EQ(n.xleft, 2);
  EXPECT_EQ(n.yleft, 1);
  EXPECT_EQ(w.ridestate[0], -1);
  EXPECT_EQ(w.ridestate[5], 12);
  EXPECT_EQ(w.ridestate[21], 3);
  // Exactly the game-state words of gen come back; the rest are the lump's.
  for (int k = 0; k < GENWORDS; k++) {
    // These are 32 words in all. Word 0 is expected as 1 because the fixture stored the last map's
    // number there.
    bool state = k == 42 || (k >= 44 && k <= 54) || (k >= 57 && k <= 76);
    EXPECT_EQ(w.gen[k], state ? 1000 + k : k == 0 ? 1 : k) << "gen(" << k << ")";
  }
}

// A slot built here from the layout, word by word, not by the program.
TEST_F(SaveGameTest, HandWrittenSlotLoadsIntoTheExpectedState) {
  IntArray s(30000, 0);
  // Keys are word positions, written as block start + stride * slot + entry. NPC fields lie in
  // runs of 300, so 535 + 600 + 7 is the id of NPC 7. Stats take two rows of 14 words per party
  // slot, so 3305 + 28 + 12 is the current level in slot 1. Experience takes two numbers of 26
  // characters per slot.
  std::map<int, int> a = {
      {0, 3}, {1, 1}, {2, 15}, {3, -5}, {4, 2}, {5, 33}, {7, 100}, {8, 60},
      // money " -42x7": blanks, the sign, digits, a stray letter skipped
      {9, ' '}, {10, '-'}, {11, '4'}, {12, '2'}, {13, 'x'}, {14, '7'},
      {34 + 42, 9}, {34 + 44, 0x41}, {34 + 51, 2}, {34 + 52, 3}, {34 + 53, 4}, {34 + 55, 5555},
      {535 + 7, 3}, {535 + 300 + 7, 11}, {535 + 600 + 7, 4}, {535 + 900 + 7, 3},  // NPC 7
      {2636 + 1, 0x0004},                      // tag 18
      {2763 + 0, 2},                           // party slot 0: hero 1
      {3305 + 0, 30}, {3305 + 14 + 0, 35},      // slot 0 HP current, maximum
      {3305 + 28 + 12, 7},                      // slot 1 level
      {4453 + 6 * 1 + 2, -2},                   // slot 1 battle menu word 2
      {4699 + 100 + 25 * 2 + 3, 19},            // slot 1 list 2 entry 3
      {8799 + 8 * 3 + 1, 6},                    // slot 3 level-MP 1
      {9127 + 26 * 2, ' '}, {9127 + 26 * 2 + 1, '5'}, {9127 + 26 * 2 + 2, '0'},  // slot 1 exp held 50
      {11259, 'B'}, {11260, 300}, {11261, 'o'}, {11262, 0}, {11263, 'b'},  // "Bob": 300 and 0 dropped
      {11959 + 3, 12 * 256 + 5},                // inventory slot 3: 12 of item 4
      {12195 + 12 * 3, 'K'},
      {14595 + 5 * 2 + 1, 8},                   // slot 2 equipment 1
  };
  for (auto [k, v] : a) s[k] = v;
  // Positions in the second half of the slot are counted from word 15000.
  const int b = 15000;
  s[b + 50 * 3 + 4] = 9;                          // shop 3 entry 4
  s[b + 5000] = 0x0005;                           // slots 0 and 2 locked
  s[b + 5004 + 3] = 40;                           // trail 10: x
  // Stored as -1 but to be read as 65535: 1 * 65536 + 65535 = 131071. Adding it as a signed -1
  // would give 65535 instead.
  s[b + 5013 + 5] = static_cast<int16_t>(0xFFFF);  // global 5 low half
  s[b + 6513 + 5] = 1;                            // global 5 high half: 131071
  s[b + 6038 + 6] = 2;                            // vehicle word 6
  // 4444 marks the block behind it as filled in. Six words per party slot follow, three current
  // and three maximum, so + 3 + 1 is the second maximum word of slot 0. After 41 slots, at 6061 +
  // 246 = 6307, comes the next marker, with five extra words per slot.
  s[b + 6060] = 4444;
  s[b + 6061 + 3 + 1] = 21;                       // slot 0 maximum entry 15
  s[b + 6307] = 4444;
  s[b + 6308 + 5 + 2] = 77;                       // slot 1 extra word 2
  putslot(1, s);

  ASSERT_TRUE(readsaveslot(1));
  const World& w = world;
  const Party& p = battle.party;
  EXPECT_EQ(w.loop.curmap, 1);
  // 3 tiles and 2 tiles of 20 pixels give 60 and 40, so the stored -5 becomes 35. A negative
  // stored position is valid.
  EXPECT_EQ(w.caravan.trailx[0], 15 + 60);  // origin (3, 2) of map 1 back on
  EXPECT_EQ(w.caravan.traily[0], -5 + 40);
  EXPECT_EQ(w.caravan.traildir[0], 2);
  EXPECT_EQ(w.loop.stepcount, 33);
  EXPECT_EQ(w.caravan.camx, 100);
  EXPECT_EQ(w.caravan.camy, 60);
  EXPECT_EQ(w.loop.money, -427);
  EXPECT_EQ(w.gen[42], 9);
  EXPECT_EQ(w.gen[44], 0x41);
  EXPECT_EQ(w.gen[51], 2);
  EXPECT_EQ(w.gen[55], 55);  // not a saved word: the lump's value
  // A version 3 load leaves this word at the lump's value; the version 2 test below expects it to
  // be set to 3.
  EXPECT_EQ(w.gen[95], 95);
  EXPECT_EQ(w.map.npcs[7].x, 3 + 3);  // the origin's tile numbers added as pixels
  EXPECT_EQ(w.map.npcs[7].y, 11 + 2);
  EXPECT_EQ(w.map.npcs[7].id, 4);
  EXPECT_EQ(w.map.npcs[7].dir, 3);
  EXPECT_TRUE(istag(18));
  EXPECT_EQ(p.hero[0], 2);
  EXPECT_EQ(p.partystats.stat[0][ROW_CURRENT][STAT_HP], 30);
  EXPECT_EQ(p.partystats.stat[0][ROW_MAXIMUM][STAT_HP], 35);
  EXPECT_EQ(p.partystats.stat[1][ROW_CURRENT][STAT_LEVEL], 7);
  EXPECT_EQ(p.battlemenu[1][2], -2);
  EXPECT_EQ(p.spells[1][2][3], 19);
  EXPECT_EQ(p.levelmp[3][1], 6);
  EXPECT_EQ(p.exp[1][EXP_HELD], 50);
  EXPECT_EQ(p.names[0], "Bob");
  EXPECT_EQ(items.inventory.slots[3].used, 1);
  EXPECT_EQ(items.inventory.slots[3].item, 4);
  EXPECT_EQ(items.inventory.slots[3].count, 12);
  EXPECT_EQ(items.inventory.slots[3].text, "K");
  EXPECT_EQ(p.equipment[2][1], 8);
  EXPECT_EQ(items.shopstock.counter[3][4], 9);
  EXPECT_TRUE(slotlocked(p, 0));
  EXPECT_FALSE(slotlocked(p, 1));
  EXPECT_TRUE(slotlocked(p, 2));
  EXPECT_EQ(w.caravan.trailx[10], 40 + 60);
  EXPECT_EQ(scripts.globals[5], 131071);
  EXPECT_EQ(w.ridestate[6], 2);
  EXPECT_EQ(p.partystats.stat[0][ROW_MAXIMUM][STAT_PALETTE], 21);
  EXPECT_EQ(p.partybits[1][2], 77);
}

// A version 2 slot without the 4444 markers has no pictures, palettes, default weapons or extra
// bits of its own, so loading takes them from the record of the hero in each filled party slot.
TEST_F(SaveGameTest, VersionTwoRebuildsTheMarkedBlocksFromTheHeroRecords) {
  IntArray hero(HeroRecord::WORDS * 2, 0);
  int h = HeroRecord::WORDS;  // hero 1
  hero[h + 17] = 5;
  hero[h + 18] = 6;
  hero[h + 19] = 7;
  hero[h + 20] = 8;
  // The record counts weapons from 0 and the party from 1, so 9 is expected back as 10.
  hero[h + 22] = 9;
  for (int k = 0; k < 5; k++) hero[h + 240 + k] = 100 + k;
  dir.write("game.dt0", storedwordbytes(hero));
  IntArray s(30000, 0);
  s[0] = 2;
  s[2763 + 4] = 2;           // party slot 4: hero 1
  // This is the word for the current picture of slot 4. The test expects 5 from the hero record,
  // so a 99 there would mean the marker was not checked.
  s[15000 + 6061 + 6 * 4] = 99;  // behind no marker: ignored
  putslot(0, s);

  ASSERT_TRUE(readsaveslot(0));
  const PartyStats& ps = battle.party.partystats;
  EXPECT_EQ(ps.stat[4][ROW_CURRENT][STAT_PICTURE], 5);
  EXPECT_EQ(ps.stat[4][ROW_CURRENT][STAT_PALETTE], 6);
  EXPECT_EQ(ps.stat[4][ROW_MAXIMUM][STAT_PICTURE], 7);
  EXPECT_EQ(ps.stat[4][ROW_MAXIMUM][STAT_PALETTE], 8);
  EXPECT_EQ(ps.stat[4][ROW_CURRENT][STAT_DEFAULTWEAPON], 10);
  for (int k = 0; k < 5; k++) EXPECT_EQ(battle.party.partybits[4][k], 100 + k);
  EXPECT_EQ(ps.stat[0][ROW_CURRENT][STAT_PICTURE], 0);  // an empty slot stays as it was
  EXPECT_EQ(world.gen[95], 3);
}

TEST_F(SaveGameTest, SlotsThatHoldNoSaveLoadNothing) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  IntArray v4(30000, 0);
  v4[0] = 4;
  // The short file is a single byte 3: padded with a zero it would pass for version 3, yet it must
  // be refused. The file of 0xFF bytes reads as version -1.
  std::vector<Case> cases = {
      {"no file", {}},
      {"a short file", {3}},
      {"version 4", storedwordbytes(v4)},
      {"all 0xFF", std::vector<uint8_t>(SAVESLOTBYTES, 0xFF)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    safedelete(dir.file("game.sav"));
    if (!c.file.empty()) dir.write("game.sav", c.file);
    forget();
    // Set after forget(), which would wipe them. A refused load must leave the running game as it
    // was, so both values have to be there afterwards.
    world.loop.money = 5;
    battle.party.hero[0] = 3;
    EXPECT_FALSE(readsaveslot(0));
    EXPECT_FALSE(saveslotinuse(0));
    EXPECT_EQ(world.loop.money, 5);
    EXPECT_EQ(battle.party.hero[0], 3);
  }
}

TEST_F(SaveGameTest, OnlyVersionThreeSlotsAreOfferedInTheScreen) {
  IntArray s(30000, 0);
  s[0] = 2;
  putslot(0, s);
  s[0] = 3;
  putslot(2, s);
  EXPECT_FALSE(saveslotinuse(0));
  // Slot 1 is the zero-filled gap between the two slots written, and slot 3 lies past the end of
  // the file.
  EXPECT_FALSE(saveslotinuse(1));
  EXPECT_TRUE(saveslotinuse(2));
  EXPECT_FALSE(saveslotinuse(3));
  EXPECT_TRUE(readsaveslot(0));  // but a version-2 slot loads
}

TEST_F(SaveGameTest, WritingASlotKeepsTheOthers) {
  world.loop.money = 11;
  // The order matters: slot 3 and the quick save make the file grow, and slot 0 is then written
  // into a file that is already longer, where cutting it off would lose the others.
  ASSERT_TRUE(writesaveslot(3));
  world.loop.money = 22;
  ASSERT_TRUE(writesaveslot(QUICKSAVESLOT));
  world.loop.money = 33;
  ASSERT_TRUE(writesaveslot(0));
  EXPECT_EQ(dir.read("game.sav").size(), static_cast<size_t>(33 * SAVESLOTBYTES));
  for (auto [slot, money] : std::vector<std::pair<int, int>>{{3, 11}, {QUICKSAVESLOT, 22}, {0, 33}}) {
    forget();
    ASSERT_TRUE(readsaveslot(slot));
    EXPECT_EQ(world.loop.money, money) << "slot " << slot;
  }
  // The gaps between written slots are part of the file but hold no save.
  EXPECT_FALSE(readsaveslot(1));
}

// The map number is held between 0 and the last map in word 0 of the general data, here 1, so 7
// becomes 1 and -3 becomes 0.
TEST_F(SaveGameTest, AMapPastTheLastOneLoadsAsTheLastMap) {
  IntArray s(30000, 0);
  s[0] = 3;
  s[1] = 7;
  putslot(0, s);
  ASSERT_TRUE(readsaveslot(0));
  EXPECT_EQ(world.loop.curmap, 1);
  s[1] = -3;
  putslot(0, s);
  ASSERT_TRUE(readsaveslot(0));
  EXPECT_EQ(world.loop.curmap, 0);
}

// Characters other than digits are skipped. A minus counts only ahead of the first digit, so "1-2"
// is 12, and a second minus does not cancel the first. Values too big for 32 bits stop at the
// nearest limit instead of wrapping.
TEST_F(SaveGameTest, TextNumbers) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {{"", 0},        {" 2000000000", 2000000000}, {"-70000", -70000}, {"  -5", -5},
                        {"1-2", 12},    {"a1b2c3", 123},             {"--3", -3},        {"99999999999999999999", INT32_MAX},
                        {"-99999999999999999999", INT32_MIN}};
  for (const Case& c : cases) EXPECT_EQ(textnumber(c.text), c.value) << '"' << c.text << '"';
}

// Parts that are zero are left out and each part shown ends in a blank, so no time at all gives an
// empty text.
TEST_F(SaveGameTest, PlayTimeText) {
  struct Case {
    int d, h, m;
    const char* text;
  };
  const Case cases[] = {{0, 0, 0, ""},
                        {0, 0, 1, "1 minute "},
                        {1, 2, 0, "1 day 2 hours "},
                        {3, 1, 59, "3 days 1 hour 59 minutes "}};
  for (const Case& c : cases) EXPECT_EQ(playtimetext(c.d, c.h, c.m), c.text);
}

TEST_F(SaveGameTest, SavesGoBesideTheGameOrIntoTheUsersDataFolder) {
  EXPECT_EQ(savefileforwriting(), dir.path() + "game.sav");
  EXPECT_EQ(savefileforreading(), dir.path() + "game.sav");
  // A game whose folder cannot be written saves under the data folder.
  world.session.savefile = dir.path() + "gone/game.sav";
  std::string user = dir.path() + "xdg/veltamor/saves/game.sav";
  EXPECT_EQ(usersavefile(), user);
  EXPECT_EQ(savefileforwriting(), user);
  world.loop.money = 44;
  // The fixture only names the data folder, so the write has to create the folders on the way to
  // the file.
  ASSERT_TRUE(writesaveslot(1));
  EXPECT_TRUE(dir.exists("xdg/veltamor/saves/game.sav"));
  EXPECT_EQ(savefileforreading(), user);
  forget();
  ASSERT_TRUE(readsaveslot(1));
  EXPECT_EQ(world.loop.money, 44);
  // Without XDG_DATA_HOME the folder is under ~/.local/share.
  unsetenv("XDG_DATA_HOME");
  // HOME may be unset, and building a string from a null pointer is undefined, so that case
  // becomes an empty string and the check is skipped.
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  if (!home.empty()) {
    EXPECT_EQ(usersavefile(), home + "/.local/share/veltamor/saves/game.sav");
  }
}

TEST_F(SaveGameTest, ASaveThatCannotBeWrittenSaysSoAndKeepsTheOldFile) {
  world.loop.money = 1;
  ASSERT_TRUE(writesaveslot(0));
  std::vector<uint8_t> before = dir.read("game.sav");
  // The rename finds a folder where the file should be.
  world.save.beforereplace = [](const std::string& newfile) {
    std::string target = newfile.substr(0, newfile.rfind('.'));
    std::rename(target.c_str(), (target + ".keep").c_str());
    ::mkdir(target.c_str(), 0755);
    ::mkdir((target + "/x").c_str(), 0755);
  };
  world.loop.money = 2;
  EXPECT_FALSE(writesaveslot(0));
  EXPECT_NE(world.save.failure.find("game.sav"), std::string::npos) << world.save.failure;
  world.save.beforereplace = nullptr;
  EXPECT_EQ(dir.read("game.sav.keep"), before);
  // The old save under .keep is the one name allowed to start with "game.sav."; anything else
  // would be a half-finished file left behind by the failed write.
  for (const plat::DirEntry& e : plat::listdir(dir.path()))
    EXPECT_EQ(e.name.find("game.sav."), e.name == "game.sav.keep" ? 0u : std::string::npos) << e.name;
  // Nowhere to write at all.
  world.session.savefile = dir.path() + "gone/game.sav";
  // A plain file where the data folder should be means no folders can be made under it, so both
  // places fail.
  dir.write("notafolder", std::string("x"));
  setenv("XDG_DATA_HOME", (dir.path() + "notafolder").c_str(), 1);
  EXPECT_FALSE(writesaveslot(0));
  EXPECT_FALSE(world.save.failure.empty());
}

TEST_F(SaveGameTest, KillingTheProgramBetweenWritingAndRenamingKeepsTheEarlierSave) {
  world.loop.money = 1234;
  ASSERT_TRUE(writesaveslot(1));
  std::vector<uint8_t> before = dir.read("game.sav");
  // The child gets a copy of the memory but works on the same files, so its death can be examined
  // from here.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGKILL cannot be caught, so nothing in the child gets to tidy up, as in a real crash at
    // this point.
    world.save.beforereplace = [](const std::string&) { ::kill(::getpid(), SIGKILL); };
    world.loop.money = 5678;
    writesaveslot(1);
    // _exit() would skip the test framework's shutdown, which must run in the parent alone.
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Proves that the hook ran. Had the save finished without it, the child would have ended
  // normally and the file check would say nothing about an interrupted save.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(dir.read("game.sav"), before);
  // The parent's money is still 1234, as the child changed only its own copy, so it has to be
  // cleared for the load to prove anything.
  forget();
  ASSERT_TRUE(readsaveslot(1));
  EXPECT_EQ(world.loop.money, 1234);
}

}  // namespace
