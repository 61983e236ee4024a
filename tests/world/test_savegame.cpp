// Save games: the slot layout against a file built here word by word, the
// round trips that matter, where the save file goes, and a save killed
// between writing and renaming.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <span>
#include <thread>
#include <vector>

#include "battle/battle.h"
#include "game/game.h"
#include "game/records.h"
#include "engine/archive.h"
#include "engine/records.h"
#include "game/inventory.h"
#include "platform/platform.h"
#include "script/script.h"
#include "session/gamestate.h"
#include "world/savegame.h"
#include "game/tags.h"
#include "worldtest.h"

namespace {

// Gives each test a scratch folder holding a small game of two maps, so that saving and loading
// run against real files. Tests either let the program write a slot, forget the state and load it
// back, or build a slot's words by hand with putslot and load that. The data folder is pointed
// into the scratch folder too, so a save that falls back to it stays out of the player's home.
class SaveGameTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    world.session.savefile = dir.path() + "game.sav";
    game.paths.gamebase = dir.path() + "game";
    setbinsizefile(dir.path() + "binsize.bin");
    IntArray sizes(5, 0);
    sizes[4] = 44;  // map general data records of 22 words
    dir.write("binsize.bin", storedwordbytes(sizes));
    // Map 0 has its origin at 0, 0; map 1 at tile (3, 2).
    IntArray maps(44, 0);
    // Map 1's record starts at word 22, one record of 22 words in, and its words 20 and 21 hold
    // the origin in tiles. Loading a slot on map 1 adds it to the trail positions at 20 pixels a
    // tile: 60 across and 40 down.
    maps[22 + 20] = 3;
    maps[22 + 21] = 2;
    dir.write("game.map", storedwordbytes(maps));
    // The general data: word k holds k.
    IntArray gen(GENWORDS, 0);
    // Numbering the words tells where a value came from after a load: gen(55) reading 55 came from
    // the lump, anything else from the slot.
    for (int k = 0; k < GENWORDS; k++) gen[k] = k;
    gen[0] = 1;  // the last map
    dir.write("game.gen", encodememoryimage(gen, GENWORDS * 2));
    setenv("XDG_DATA_HOME", (dir.path() + "xdg").c_str(), 1);
  }
  // The environment belongs to the whole process, so the variable has to go or later tests would
  // still see the scratch folder.
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    WorldFixture::TearDown();
  }
  // Forgets the play-through, keeping where the game's files are.
  void forget() {
    // Without this between a save and a load, a load that restored nothing would still pass,
    // because the values would still be in memory.
    resetplaythrough();
    resetinventory();
  }
  // A slot's words, written straight into the save file.
  void putslot(int slot, const IntArray& words) {
    // The present contents are read first so that the slots already there survive the rewrite.
    std::vector<uint8_t> file = dir.exists("game.sav") ? dir.read("game.sav") : std::vector<uint8_t>{};
    std::vector<uint8_t> bytes = storedwordbytes(words);
    size_t at = static_cast<size_t>(slot) * SAVESLOTBYTES;
    // Filling with zeros makes a skipped slot read as version 0, which counts as no save. Putting
    // slots 0 and 2 therefore leaves slot 1 empty.
    if (file.size() < at + bytes.size()) file.resize(at + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<long>(at));
    dir.write("game.sav", file);
  }
};

// Fills the state with values at the limits of their fields, saves, forgets and loads. Indexes
// such as 40, 197, 299 and 1024 reach far into their blocks, where a wrong stride or a block cut
// short would show.
TEST_F(SaveGameTest, RoundTripKeepsTheValuesThatMatter) {
  World& w = world;
  Party& p = game.party;
  w.loop.curmap = 1;
  // Too large for a 16-bit word. Money is kept in the slot as text, one character a word, so it
  // comes back whole.
  w.loop.money = 2000000000;
  w.loop.stepcount = 77;
  // Sets trail entry 0, which is what the checks after the load read. On map 1 the slot holds the
  // position without the origin: 200 - 60 = 140 and 160 - 40 = 120.
  leaderat(200, 160, 3);
  w.caravan.trailx[5] = 180;
  w.caravan.traily[10] = 140;
  w.caravan.traildir[15] = 1;
  w.caravan.camx = -40;
  w.caravan.camy = 12;
  // Each global is split into a low and a high half. 40000 has the top bit of its low half set, so
  // it fails if that half is read as signed. -70000 needs both halves: -2 * 65536 + 61072.
  // INT32_MIN lies in the high half alone.
  scripts.globals[3] = 40000;
  scripts.globals[4] = -70000;
  // The last global that fits: the low halves start at word 5013 of the second half of the slot
  // and the vehicle words at 6038, which leaves room for 1025 of them.
  scripts.globals[1024] = INT32_MIN;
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
  setslotlock(p, 1, 1);
  // The locks are bits packed 16 to a word, so slot 40 lies beyond the first word while slot 1
  // lies in it.
  setslotlock(p, 40, 1);
  // additem counts items from 1 and the inventory slot from 0, so item 8 is expected as 7 after
  // the load.
  int item = 8;
  additem(item, 42);
  // Item 254 is stored as 255, the most a low byte can hold. The text is 12 characters, as many as
  // a slot has words for. The literal is in two pieces because \x would otherwise take the digits
  // 99 as part of the same character.
  game.inventory.slots[197] = InventorySlot{1, 254, 99, "Last item\x01" "99"};
  // Entry 50 * 99 + 49 = 4999 of the stock words, directly before the lock words at 5000, so a
  // block one word too long or too short would damage one or the other.
  game.shopstock.counter[99][49] = -1;
  game.shopstock.counter[0][0] = 6;
  settag(2, 1);
  // The tag words run from 2636 to 2762, 127 words of 16 bits, so 2031 is the last tag they hold.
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
  // An offset of 1000 keeps each saved word apart from the lump's value for the same word, which
  // is just k.
  for (int k = 0; k < GENWORDS; k++) game.gen[k] = 1000 + k;

  ASSERT_TRUE(writesaveslot(2));
  // Clears the state so that the checks below can only be met by what the slot holds.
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
  EXPECT_EQ(game.inventory.slots[0].used, 1);
  EXPECT_EQ(game.inventory.slots[0].item, 7);
  EXPECT_EQ(game.inventory.slots[0].count, 42);
  EXPECT_EQ(game.inventory.slots[197].item, 254);
  EXPECT_EQ(game.inventory.slots[197].count, 99);
  EXPECT_EQ(game.inventory.slots[197].text, "Last item\x01" "99");
  EXPECT_EQ(game.inventory.slots[1].used, 0);
  // An empty slot comes back with a text of eleven blanks, not an empty string.
  EXPECT_EQ(game.inventory.slots[1].text, std::string(11, ' '));
  EXPECT_EQ(game.shopstock.counter[99][49], -1);
  EXPECT_EQ(game.shopstock.counter[0][0], 6);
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
    // That makes 1 + 11 + 20 = 32 words. For the others the 1000 + k set before the save must be
    // gone: gen(43) reads 43, not 1043, and gen(0) reads the lump's 1.
    bool state = k == 42 || (k >= 44 && k <= 54) || (k >= 57 && k <= 76);
    EXPECT_EQ(game.gen[k], state ? 1000 + k : k == 0 ? 1 : k) << "gen(" << k << ")";
  }
}

// A slot built here from the layout, word by word, not by the program.
TEST_F(SaveGameTest, HandWrittenSlotLoadsIntoTheExpectedState) {
  // A slot is 30000 words in two halves of 15000. Building it by hand catches an error that the
  // writer and the reader share, which a round trip cannot see.
  IntArray s(30000, 0);
  // Keys are word offsets into the first half, written as block start + stride * index + field.
  // Slot 1's level, for example, is 3305 + 28 + 12: 28 words a party slot, 14 for the current row
  // and 14 for the maximum.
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
  // The second half starts here, and the offsets below count from it.
  const int b = 15000;
  s[b + 50 * 3 + 4] = 9;                          // shop 3 entry 4
  s[b + 5000] = 0x0005;                           // slots 0 and 2 locked
  s[b + 5004 + 3] = 40;                           // trail 10: x
  // The low half is stored as -1 but must be taken as 65535. With a high half of 1 the global is
  // 65536 + 65535 = 131071; adding a signed -1 would give 65535.
  s[b + 5013 + 5] = static_cast<int16_t>(0xFFFF);  // global 5 low half
  s[b + 6513 + 5] = 1;                            // global 5 high half: 131071
  s[b + 6038 + 6] = 2;                            // vehicle word 6
  // 4444 marks the block after it as present. Without the mark the values behind it are ignored
  // and taken from the hero records, as the version 2 test shows.
  s[b + 6060] = 4444;
  // Six words a party slot, three for the current row and then three for the maximum, holding the
  // entries from 14 on that do not fit the 14-word rows at 3305. Offset 3 + 1 is the second
  // maximum entry, 15.
  s[b + 6061 + 3 + 1] = 21;                       // slot 0 maximum entry 15
  s[b + 6307] = 4444;
  s[b + 6308 + 5 + 2] = 77;                       // slot 1 extra word 2
  putslot(1, s);

  ASSERT_TRUE(readsaveslot(1));
  const World& w = world;
  const Party& p = game.party;
  EXPECT_EQ(w.loop.curmap, 1);
  EXPECT_EQ(w.caravan.trailx[0], 15 + 60);  // origin (3, 2) of map 1 back on
  EXPECT_EQ(w.caravan.traily[0], -5 + 40);
  EXPECT_EQ(w.caravan.traildir[0], 2);
  EXPECT_EQ(w.loop.stepcount, 33);
  EXPECT_EQ(w.caravan.camx, 100);
  EXPECT_EQ(w.caravan.camy, 60);
  EXPECT_EQ(w.loop.money, -427);
  EXPECT_EQ(game.gen[42], 9);
  EXPECT_EQ(game.gen[44], 0x41);
  EXPECT_EQ(game.gen[51], 2);
  EXPECT_EQ(game.gen[55], 55);  // not a saved word: the lump's value
  EXPECT_EQ(game.gen[95], 95);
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
  EXPECT_EQ(game.inventory.slots[3].used, 1);
  EXPECT_EQ(game.inventory.slots[3].item, 4);
  EXPECT_EQ(game.inventory.slots[3].count, 12);
  EXPECT_EQ(game.inventory.slots[3].text, "K");
  EXPECT_EQ(p.equipment[2][1], 8);
  EXPECT_EQ(game.shopstock.counter[3][4], 9);
  EXPECT_TRUE(slotlocked(p, 0));
  EXPECT_FALSE(slotlocked(p, 1));
  EXPECT_TRUE(slotlocked(p, 2));
  EXPECT_EQ(w.caravan.trailx[10], 40 + 60);
  EXPECT_EQ(scripts.globals[5], 131071);
  EXPECT_EQ(w.ridestate[6], 2);
  EXPECT_EQ(p.partystats.stat[0][ROW_MAXIMUM][STAT_PALETTE], 21);
  EXPECT_EQ(p.partybits[1][2], 77);
}

// A version 2 slot has no marked blocks, so pictures, palettes, default weapon and party bits must
// come from the record of the hero standing in each party slot.
TEST_F(SaveGameTest, VersionTwoRebuildsTheMarkedBlocksFromTheHeroRecords) {
  IntArray hero(HeroRecord::WORDS * 2, 0);
  int h = HeroRecord::WORDS;  // hero 1
  // Hero 1 is the second record. Using it rather than hero 0, and party slot 4 rather than 1,
  // shows up a mix-up of hero number and party slot.
  hero[h + 17] = 5;
  hero[h + 18] = 6;
  hero[h + 19] = 7;
  hero[h + 20] = 8;
  hero[h + 22] = 9;
  for (int k = 0; k < 5; k++) hero[h + 240 + k] = 100 + k;
  dir.write("game.dt0", storedwordbytes(hero));
  IntArray s(30000, 0);
  s[0] = 2;
  s[2763 + 4] = 2;           // party slot 4: hero 1
  // The place of slot 4's current picture, which must come out as the hero's 5 and not 99.
  s[15000 + 6061 + 6 * 4] = 99;  // behind no marker: ignored
  putslot(0, s);

  ASSERT_TRUE(readsaveslot(0));
  const PartyStats& ps = game.party.partystats;
  EXPECT_EQ(ps.stat[4][ROW_CURRENT][STAT_PICTURE], 5);
  EXPECT_EQ(ps.stat[4][ROW_CURRENT][STAT_PALETTE], 6);
  EXPECT_EQ(ps.stat[4][ROW_MAXIMUM][STAT_PICTURE], 7);
  EXPECT_EQ(ps.stat[4][ROW_MAXIMUM][STAT_PALETTE], 8);
  // The record holds 9 and the party entry is one higher.
  EXPECT_EQ(ps.stat[4][ROW_CURRENT][STAT_DEFAULTWEAPON], 10);
  for (int k = 0; k < 5; k++) EXPECT_EQ(game.party.partybits[4][k], 100 + k);
  EXPECT_EQ(ps.stat[0][ROW_CURRENT][STAT_PICTURE], 0);  // an empty slot stays as it was
  // Loading a version 2 slot sets this word itself: the lump has 95 here, and a version 3 slot
  // leaves that value alone.
  EXPECT_EQ(game.gen[95], 3);
}

TEST_F(SaveGameTest, SlotsThatHoldNoSaveLoadNothing) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  IntArray v4(30000, 0);
  v4[0] = 4;
  // The short file is a single byte 3, the low byte of a valid version, but half a word reads as
  // none. The file of 0xFF bytes has version -1.
  std::vector<Case> cases = {
      {"no file", {}},
      {"a short file", {3}},
      {"version 4", storedwordbytes(v4)},
      {"all 0xFF", std::vector<uint8_t>(SAVESLOTBYTES, 0xFF)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the file of the case before, since an empty case writes none and has to find
    // nothing.
    safedelete(dir.file("game.sav"));
    if (!c.file.empty()) dir.write("game.sav", c.file);
    forget();
    // Set after forgetting and different from the reset state, so that a refused load which clears
    // or partly fills the state is noticed.
    world.loop.money = 5;
    game.party.hero[0] = 3;
    EXPECT_FALSE(readsaveslot(0));
    EXPECT_FALSE(saveslotinuse(0));
    EXPECT_EQ(world.loop.money, 5);
    EXPECT_EQ(game.party.hero[0], 3);
  }
}

// Checks the two steps of reading a slot without any game state: saveslotbytes finds the part of
// the file that belongs to a slot, and decodesaveslotwords turns it into a full-length array of
// words.
TEST(SaveSlotBytes, ASlotIsWhatTheFileHoldsOfItAndZerosAfter) {
  // A file of two whole slots and one byte of a third: each byte its
  // position's low 8 bits, so that word k of slot s is known.
  std::vector<uint8_t> file(2 * SAVESLOTBYTES + 1);
  // Byte i holds the low 8 bits of 7 * i: byte 3 is 21 and byte 37 is 259 - 256 = 3. As 7 is odd,
  // 256 bytes in a row all differ, so a read from a slightly wrong place shows.
  for (size_t i = 0; i < file.size(); i++) file[i] = static_cast<uint8_t>(i * 7);
  // Low byte first, then read as signed. Bytes 18 and 19 are 126 and 133, which make 34174 and so
  // the word -31362.
  auto wordat = [&](size_t byte) { return static_cast<int16_t>(file[byte] | (file[byte + 1] << 8)); };
  struct Case {
    const char* what;
    std::span<const uint8_t> file;
    int slot;
    size_t bytes;  // of the slot in the file
  };
  const std::span<const uint8_t> all(file);
  const std::vector<Case> cases = {
      {"the first slot", all, 0, SAVESLOTBYTES},
      {"the second slot", all, 1, SAVESLOTBYTES},
      {"one byte of the third", all, 2, 1},
      {"past the end", all, 3, 0},
      {"the quick-save slot", all, QUICKSAVESLOT, 0},
      {"below 0", all, -1, 0},
      {"an empty file", {}, 0, 0},
      {"half of the first slot and one byte", all.first(SAVERECORDBYTES + 1), 0, SAVERECORDBYTES + 1},
      {"three bytes", all.first(3), 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::span<const uint8_t> slot = saveslotbytes(c.file, c.slot);
    ASSERT_EQ(slot.size(), c.bytes);
    if (c.bytes > 0) {
      // The result is a view into the caller's bytes, not a copy, so it holds only as long as they
      // do.
      EXPECT_EQ(slot.data(), c.file.data() + size_t(c.slot) * SAVESLOTBYTES);
    }
    // Starts with the wrong length and with 99s, so the decoder has to set the size itself and
    // overwrite what was there.
    IntArray words(5, 99);
    decodesaveslotwords(slot, words);
    ASSERT_EQ(words.size(), size_t(SAVESLOTWORDS));
    // Whole stored words only: an odd last byte reads as no word.
    for (size_t k = 0; k < words.size(); k++) {
      // A word counts only when its second byte is there too. With three bytes, word 0 is read (1
      // < 3) and word 1 is zero (3 < 3 fails).
      int32_t want = 2 * k + 1 < c.bytes ? wordat(size_t(c.slot) * SAVESLOTBYTES + 2 * k) : 0;
      if (words[k] != want) {
        ADD_FAILURE() << "word " << k << " is " << words[k] << ", not " << want;
        // One report is enough: words shifted by one place would otherwise fail thousands of
        // times.
        break;
      }
    }
  }
  // Bytes past a slot are not part of it.
  IntArray words;
  decodesaveslotwords(all, words);
  EXPECT_EQ(words.size(), size_t(SAVESLOTWORDS));
  EXPECT_EQ(words.back(), wordat(SAVESLOTBYTES - 2));
}

// putsavebytes either does the whole change or refuses and leaves the contents untouched. Writing
// no bytes past the end still grows the file: one byte and position 5 give five bytes.
TEST(SaveFileBytes, PuttingBytesGrowsTheFileWithZerosAndKeepsTheRest) {
  struct Case {
    const char* what;
    std::vector<uint8_t> before;
    int64_t at;
    std::vector<uint8_t> bytes;
    bool put;
    std::vector<uint8_t> after;
  };
  const std::vector<Case> cases = {
      {"into an empty file", {}, 0, {1, 2}, true, {1, 2}},
      {"past the end", {9}, 3, {1}, true, {9, 0, 0, 1}},
      {"in the middle", {9, 9, 9, 9}, 1, {1, 2}, true, {9, 1, 2, 9}},
      {"over the end", {9, 9}, 1, {1, 2}, true, {9, 1, 2}},
      {"nothing", {9}, 5, {}, true, {9, 0, 0, 0, 0}},
      {"below 0", {9}, -1, {1}, false, {9}},
      {"past the largest save file", {9}, MAXSAVEFILEBYTES, {1}, false, {9}},
      {"across its end", {9}, MAXSAVEFILEBYTES - 1, {1, 2}, false, {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> contents = c.before;
    EXPECT_EQ(putsavebytes(contents, c.at, c.bytes), c.put);
    EXPECT_EQ(contents, c.after);
  }
  std::vector<uint8_t> contents;
  // The largest file allowed: one byte at the last position fits exactly, where the two bytes of
  // the case above were refused.
  ASSERT_TRUE(putsavebytes(contents, MAXSAVEFILEBYTES - 1, std::vector<uint8_t>{7}));
  EXPECT_EQ(contents.size(), size_t(MAXSAVEFILEBYTES));
  EXPECT_EQ(contents.back(), 7);
}

// The screen is stricter than loading: saveslotinuse accepts version 3 alone, while readsaveslot
// takes version 2 as well.
TEST_F(SaveGameTest, OnlyVersionThreeSlotsAreOfferedInTheScreen) {
  IntArray s(30000, 0);
  s[0] = 2;
  putslot(0, s);
  s[0] = 3;
  putslot(2, s);
  EXPECT_FALSE(saveslotinuse(0));
  EXPECT_FALSE(saveslotinuse(1));
  EXPECT_TRUE(saveslotinuse(2));
  EXPECT_FALSE(saveslotinuse(3));
  EXPECT_TRUE(readsaveslot(0));  // but a version-2 slot loads
}

TEST_F(SaveGameTest, WritingASlotKeepsTheOthers) {
  world.loop.money = 11;
  ASSERT_TRUE(writesaveslot(3));
  world.loop.money = 22;
  // The quick-save slot lies behind the numbered ones. The size checked below, 33 slots, puts it
  // at index 32, and saving slot 0 afterwards must not cut the file short.
  ASSERT_TRUE(writesaveslot(QUICKSAVESLOT));
  world.loop.money = 33;
  ASSERT_TRUE(writesaveslot(0));
  EXPECT_EQ(dir.read("game.sav").size(), static_cast<size_t>(33 * SAVESLOTBYTES));
  for (auto [slot, money] : std::vector<std::pair<int, int>>{{3, 11}, {QUICKSAVESLOT, 22}, {0, 33}}) {
    forget();
    ASSERT_TRUE(readsaveslot(slot));
    EXPECT_EQ(world.loop.money, money) << "slot " << slot;
  }
  // Slot 1 lies inside the file but was never written, so its zeros count as no save.
  EXPECT_FALSE(readsaveslot(1));
}

// The map number is brought into the range 0 to gen(0), which is 1 here: 7 loads as map 1 and -3
// as map 0.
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

TEST_F(SaveGameTest, TextNumbers) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Only digits count and other characters are skipped. A minus matters before the first digit
  // alone, so "1-2" is 12, and a second one does not cancel the first, so "--3" is -3. Numbers too
  // large stop at the ends of the 32-bit range.
  const Case cases[] = {{"", 0},        {" 2000000000", 2000000000}, {"-70000", -70000}, {"  -5", -5},
                        {"1-2", 12},    {"a1b2c3", 123},             {"--3", -3},        {"99999999999999999999", INT32_MAX},
                        {"-99999999999999999999", INT32_MIN}};
  for (const Case& c : cases) EXPECT_EQ(textnumber(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(SaveGameTest, PlayTimeText) {
  struct Case {
    int d, h, m;
    const char* text;
  };
  // Parts that are zero are left out, 1 takes the singular, and each part ends in a blank, so the
  // text as a whole does too.
  const Case cases[] = {{0, 0, 0, ""},
                        {0, 0, 1, "1 minute "},
                        {1, 2, 0, "1 day 2 hours "},
                        {3, 1, 59, "3 days 1 hour 59 minutes "}};
  for (const Case& c : cases) EXPECT_EQ(playtimetext(c.d, c.h, c.m), c.text);
}

TEST_F(SaveGameTest, OneRuleSaysWhereASavesFileIsForReadingAndWriting) {
  // file is where the next save goes; seed is an earlier save file whose slots are carried into
  // it, empty when there is no such second place.
  SavePlace place = saveplace();
  EXPECT_EQ(place.file, dir.path() + "game.sav");
  EXPECT_EQ(place.seed, "");
  EXPECT_EQ(savefileforreading(), dir.path() + "game.sav");
  // A game whose folder cannot be written saves under the data folder, in a
  // file named after the game and a hash of its path.
  world.session.savefile = dir.path() + "gone/game.sav";
  std::string user = usersavefile();
  EXPECT_EQ(user.rfind(dir.path() + "xdg/veltamor/saves/game-", 0), 0u) << user;
  // After the prefix come 16 characters of hash and the 4 of ".sav".
  EXPECT_EQ(user.size(), (dir.path() + "xdg/veltamor/saves/game-").size() + 16 + 4) << user;
  EXPECT_EQ(user.substr(user.size() - 4), ".sav");
  place = saveplace();
  EXPECT_EQ(place.file, user);
  EXPECT_EQ(place.seed, dir.path() + "gone/game.sav");
  world.loop.money = 44;
  ASSERT_TRUE(writesaveslot(1));
  EXPECT_TRUE(plat::isfile(user));
  EXPECT_EQ(savefileforreading(), user);
  forget();
  ASSERT_TRUE(readsaveslot(1));
  EXPECT_EQ(world.loop.money, 44);
  // Another game of the same name elsewhere has a file of its own.
  world.session.savefile = dir.path() + "gone2/game.sav";
  EXPECT_NE(usersavefile(), user);
  EXPECT_FALSE(readsaveslot(1));
  // A folder of the player's choice: the save beside the game is read until
  // the first save there.
  world.session.savefile = dir.path() + "game.sav";
  world.loop.money = 55;
  ASSERT_TRUE(writesaveslot(0));
  world.session.savefolder = dir.path() + "mine";
  place = saveplace();
  EXPECT_EQ(place.file, dir.path() + "mine/game.sav");
  EXPECT_EQ(place.seed, dir.path() + "game.sav");
  // Nothing has been saved in the chosen folder yet, so reading falls back on the seed. The first
  // save there switches it over.
  EXPECT_EQ(savefileforreading(), dir.path() + "game.sav");
  world.loop.money = 66;
  ASSERT_TRUE(writesaveslot(2));
  EXPECT_EQ(savefileforreading(), dir.path() + "mine/game.sav");
  forget();
  // Slot 0 was only ever saved beside the game, so finding it here shows that the first save in
  // the new folder copied the seed's slots.
  ASSERT_TRUE(readsaveslot(0));
  EXPECT_EQ(world.loop.money, 55);
  ASSERT_TRUE(readsaveslot(2));
  EXPECT_EQ(world.loop.money, 66);
  world.session.savefolder.clear();
  EXPECT_FALSE(readsaveslot(2));  // the file beside the game was left alone
  // Without XDG_DATA_HOME the folder is under ~/.local/share.
  unsetenv("XDG_DATA_HOME");
  // getenv gives null for an unset variable, and a string must not be built from null.
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  if (!home.empty()) {
    EXPECT_EQ(usersavefile().rfind(home + "/.local/share/veltamor/saves/game-", 0), 0u);
  }
}

TEST_F(SaveGameTest, ASaveThatCannotBeWrittenSaysSoAndKeepsTheOldFile) {
  world.loop.money = 1;
  ASSERT_TRUE(writesaveslot(0));
  std::vector<uint8_t> before = dir.read("game.sav");
  // The rename finds a folder where the file should be.
  world.save.beforereplace = [](const std::string& newfile) {
    // The hook gets the path of the finished new file, which is the save's name with one more
    // ending. Cutting at the last dot gives the save's own path.
    std::string target = newfile.substr(0, newfile.rfind('.'));
    // The earlier save is moved aside and a folder that is not empty takes its place, which a
    // rename of a file cannot replace. The save then fails at its very last step.
    std::rename(target.c_str(), (target + ".keep").c_str());
    ::mkdir(target.c_str(), 0755);
    ::mkdir((target + "/x").c_str(), 0755);
  };
  world.loop.money = 2;
  EXPECT_FALSE(writesaveslot(0));
  EXPECT_NE(world.save.failure.find("game.sav"), std::string::npos) << world.save.failure;
  world.save.beforereplace = nullptr;
  EXPECT_EQ(dir.read("game.sav.keep"), before);
  // The moved save is the one name allowed to begin with "game.sav.", so a temporary file left by
  // the failed save is found.
  for (const plat::DirEntry& e : plat::listdir(dir.path()))
    EXPECT_EQ(e.name.find("game.sav."), e.name == "game.sav.keep" ? 0u : std::string::npos) << e.name;
  // Nowhere to write at all.
  world.session.savefile = dir.path() + "gone/game.sav";
  dir.write("notafolder", std::string("x"));
  // The data folder is now a plain file, so no folder can be made under it, and the fallback fails
  // as well as the place beside the game.
  setenv("XDG_DATA_HOME", (dir.path() + "notafolder").c_str(), 1);
  EXPECT_FALSE(writesaveslot(0));
  EXPECT_FALSE(world.save.failure.empty());
}

TEST_F(SaveGameTest, KillingTheProgramBetweenWritingAndRenamingKeepsTheEarlierSave) {
  world.loop.money = 1234;
  ASSERT_TRUE(writesaveslot(1));
  std::vector<uint8_t> before = dir.read("game.sav");
  // The child has its own copy of the memory, so its hook and its money do not reach this process.
  // The files on disk are shared.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGKILL cannot be caught, so no cleanup runs: the new file is complete but has not been
    // renamed.
    world.save.beforereplace = [](const std::string&) { ::kill(::getpid(), SIGKILL); };
    world.loop.money = 5678;
    writesaveslot(1);
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(dir.read("game.sav"), before);
  forget();
  ASSERT_TRUE(readsaveslot(1));
  EXPECT_EQ(world.loop.money, 1234);
  // The next save removes the file the killed one left.
  ASSERT_TRUE(writesaveslot(2));
  for (const plat::DirEntry& e : plat::listdir(dir.path())) EXPECT_NE(e.name.rfind("game.sav.", 0), 0u) << e.name;
}

// Runs body in a child process (as the unprivileged user "nobody" when the
// test runs as root and unprivileged is asked) and returns what it reported:
// "" when all went well, "skip: ..." when the child could not drop its
// privileges, else what went wrong.
std::string inchild(const std::function<std::string()>& body, bool unprivileged = false) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  pid_t child = fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(fds[0]);
    std::string out;
    // Groups are dropped first and the user last, because after setuid the process no longer has
    // the right to change its groups.
    if (unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      out = "skip: cannot become the user nobody";
    else
      out = body();
    // _exit leaves at once, without running the exit handlers and destructors copied from the test
    // program.
    if (!out.empty() && ::write(fds[1], out.data(), out.size()) < 0) _exit(3);
    _exit(0);
  }
  ::close(fds[1]);
  // Read up to the end before waiting: a child with a report larger than the pipe holds would
  // block in write while this process waited for it. The end comes only because the write side was
  // closed here too.
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) out += " (the child was ended by signal " + std::to_string(WTERMSIG(status)) + ")";
  return out;
}

// The names in folder that begin with prefix.
std::vector<std::string> namesbeginning(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> out;
  for (const plat::DirEntry& e : plat::listdir(folder))
    if (e.name.rfind(prefix, 0) == 0) out.push_back(e.name);
  return out;
}

// Money of a slot as loaded; -1 when the slot holds no save.
int32_t moneyin(int slot) {
  // Clears the play-through first, so the money set by a caller is gone afterwards. Callers set it
  // again before their next save.
  resetplaythrough();
  resetinventory();
  return readsaveslot(slot) ? world.loop.money : -1;
}

TEST_F(SaveGameTest, AReadOnlySaveBesideTheGameIsTheStartOfAFileInTheDataFolder) {
  // As an unprivileged user: root may write a read-only folder.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_TRUE(plat::makedir(dir.path() + "xdg"));
  // The unprivileged child has to create the folders for its saves in here.
  ASSERT_EQ(::chmod((dir.path() + "xdg").c_str(), 0777), 0);
  for (const char* folder : {"ro", "ro2"}) {
    ASSERT_TRUE(plat::makedir(dir.path() + folder));
    dir.write(std::string(folder) + "/game.rpg", std::string("a game"));
  }
  world.loop.money = 100;
  world.session.savefile = dir.path() + "ro/game.sav";
  ASSERT_TRUE(writesaveslot(0));
  world.loop.money = 300;
  ASSERT_TRUE(writesaveslot(2));
  std::vector<uint8_t> readonly = dir.read("ro/game.sav");
  ASSERT_EQ(::chmod((dir.path() + "ro/game.sav").c_str(), 0444), 0);
  // A folder without write permission refuses new files and renames, which is what sends the save
  // to the data folder. The file's own mode would not stop a rename over it.
  for (const char* folder : {"ro", "ro2"}) ASSERT_EQ(::chmod((dir.path() + folder).c_str(), 0555), 0);
  closesavefile();
  std::string report = inchild(
      [&]() -> std::string {
        std::string bad;
        auto expect = [&](bool good, const std::string& what) {
          if (!good) bad += what + "; ";
        };
        world.session.gamefile = dir.path() + "ro/game.rpg";
        world.session.savefile = dir.path() + "ro/game.sav";
        expect(moneyin(1) == -1 && moneyin(0) == 100, "the read-only slots load before any save");
        world.loop.money = 200;
        expect(writesaveslot(1), "a save in slot 1: " + world.save.failure);
        expect(saveslotinuse(1), "slot 1 is in use in the same run");
        expect(moneyin(1) == 200, "slot 1 loads what was saved");
        expect(moneyin(0) == 100 && moneyin(2) == 300, "the read-only file's slots came along");
        world.loop.money = 400;
        expect(writesaveslot(3), "a save in slot 3: " + world.save.failure);
        expect(moneyin(1) == 200 && moneyin(3) == 400, "the second save keeps the first");
        expect(savefileforreading() == usersavefile(), "loading reads the data folder's file");
        // Another game of the same file name in another read-only folder.
        world.session.gamefile = dir.path() + "ro2/game.rpg";
        world.session.savefile = dir.path() + "ro2/game.sav";
        expect(moneyin(0) == -1, "the other game starts with no saves");
        world.loop.money = 999;
        expect(writesaveslot(0), "the other game's save: " + world.save.failure);
        world.session.gamefile = dir.path() + "ro/game.rpg";
        world.session.savefile = dir.path() + "ro/game.sav";
        expect(moneyin(0) == 100, "the other game's save is its own");
        return bad;
      },
      true);
  // Put back before the skip below can leave the test, so that the folders can be written to
  // again.
  for (const char* folder : {"ro", "ro2"}) ::chmod((dir.path() + folder).c_str(), 0755);
  if (report.rfind("skip:", 0) == 0) GTEST_SKIP() << report;
  EXPECT_EQ(report, "");
  EXPECT_EQ(dir.read("ro/game.sav"), readonly);
  // One file for each of the two games, though both are called game.rpg: the hash in the name
  // comes from the path.
  EXPECT_EQ(namesbeginning(dir.path() + "xdg/veltamor/saves", "game-").size(), 2u);
}

TEST_F(SaveGameTest, TwoProgramsSavingAtOnceKeepEverySave) {
  constexpr int SLOTS = 16;  // each program saves its own 16 slots
  // A starting gate: both children block in read until the last write end is closed, so their
  // saves overlap as much as possible. Each child closes its own copy of that end, or the read
  // would never finish.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t children[2];
  for (int k = 0; k < 2; k++) {
    children[k] = fork();
    ASSERT_GE(children[k], 0);
    if (children[k] == 0) {
      ::close(go[1]);
      char c;
      if (::read(go[0], &c, 1) < 0) _exit(100);  // both start together
      int failed = 0;
      for (int i = 0; i < SLOTS; i++) {
        int slot = k * SLOTS + i;
        world.loop.money = 1000 + slot;
        if (!writesaveslot(slot)) failed++;
      }
      // At most 16, so it fits an exit status and cannot be mistaken for the 100 of a failed read.
      _exit(failed);
    }
  }
  ::close(go[0]);
  ::close(go[1]);  // go
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "saves reported failed";
  }
  // Each save rewrites a file shared by both programs. If one worked from contents read before the
  // other's save, that slot would be lost and show as -1.
  for (int slot = 0; slot < 2 * SLOTS; slot++) EXPECT_EQ(moneyin(slot), 1000 + slot) << "slot " << slot;
}

TEST_F(SaveGameTest, AFileAnotherProgramReplacedIsReadAgainBeforeTheNextSave) {
  world.loop.money = 1;
  ASSERT_TRUE(writesaveslot(0));
  // The child's save replaces the file behind this process's back. The save of slot 2 below must
  // start from the new file, or slot 1 would vanish.
  EXPECT_EQ(inchild([] {
              closesavefile();
              world.loop.money = 2;
              return writesaveslot(1) ? std::string() : world.save.failure;
            }),
            "");
  world.loop.money = 3;
  ASSERT_TRUE(writesaveslot(2));
  EXPECT_EQ(moneyin(0), 1);
  EXPECT_EQ(moneyin(1), 2);
  EXPECT_EQ(moneyin(2), 3);
}

TEST_F(SaveGameTest, ASaveThroughALinkReplacesWhereItLeadsKeepingItsMode) {
  ASSERT_TRUE(plat::makedir(dir.path() + "keep"));
  struct Case {
    const char* link;    // what game.sav points to
    const char* target;  // the file written, from the scratch folder
    bool exists;         // the target is there before the save
  } cases[] = {
      {"keep/a.sav", "keep/a.sav", true},    // relative
      {"", "keep/b.sav", true},              // absolute (the full path)
      {"chain.sav", "keep/c.sav", true},     // a link to a link
      {"keep/new.sav", "keep/new.sav", false},  // dangling: the save makes it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    ::unlink((dir.path() + "game.sav").c_str());
    ::unlink((dir.path() + "chain.sav").c_str());
    closesavefile();
    std::string target = dir.path() + c.target;
    if (c.exists) {
      dir.write(c.target, std::string());
      ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    }
    // An empty link stands for the full path of the target, which is known only at run time.
    std::string link = *c.link ? c.link : target;
    if (link == "chain.sav") {
      ASSERT_EQ(::symlink(c.target, (dir.path() + "chain.sav").c_str()), 0);
    }
    ASSERT_EQ(::symlink(link.c_str(), (dir.path() + "game.sav").c_str()), 0);
    world.loop.money = 77;
    ASSERT_TRUE(writesaveslot(0)) << world.save.failure;
    world.loop.money = 78;
    ASSERT_TRUE(writesaveslot(1)) << world.save.failure;
    struct stat st;
    // lstat looks at the link itself; stat would follow it and could not tell whether the save had
    // replaced the link with a file.
    ASSERT_EQ(::lstat((dir.path() + "game.sav").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    if (c.exists) {
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(st.st_size, 2 * SAVESLOTBYTES);
    EXPECT_EQ(moneyin(0), 77);
    EXPECT_EQ(moneyin(1), 78);
    // Dropping the 5 characters of "keep/" leaves prefixes such as "a.sav.", so temporary files
    // are looked for beside the target as well as beside the link.
    EXPECT_TRUE(namesbeginning(dir.path() + "keep", std::string(c.target).substr(5) + ".").empty());
    EXPECT_TRUE(namesbeginning(dir.path(), "game.sav.").empty());
  }
  // A link that loops is not followed for ever, and stays as it was.
  ::unlink((dir.path() + "game.sav").c_str());
  ASSERT_EQ(::symlink("loop.sav", (dir.path() + "game.sav").c_str()), 0);
  ASSERT_EQ(::symlink("game.sav", (dir.path() + "loop.sav").c_str()), 0);
  EXPECT_FALSE(writesaveslot(0));
  EXPECT_NE(world.save.failure.find("link"), std::string::npos) << world.save.failure;
  struct stat st;
  ASSERT_EQ(::lstat((dir.path() + "game.sav").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(SaveGameTest, ASaveFileThatIsNotARegularFileIsNeitherReadNorReplaced) {
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> make;
  } cases[] = {
      {"a FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
      {"a link to a device", [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string save = dir.path() + "game.sav";
    ::unlink(save.c_str());
    ::unlink(dir.file("g_debug.txt").c_str());
    // Forgets which path was already reported, so that the second case, which has the same path,
    // is logged again.
    world.save.notregular.clear();
    ASSERT_TRUE(c.make(save));
    // In a child, so that a read that blocks ends the test rather than hangs it.
    std::string report = inchild([] {
      ::alarm(60);
      std::string bad;
      IntArray words;
      // Three ways of reading and then a write all meet the same file, yet the log checked below
      // may mention it only once.
      if (readsaveslotwords(0, words) || saveslotinuse(0) || readsaveslot(1)) bad += "a slot was read; ";
      if (writesaveslot(0)) bad += "the save replaced it; ";
      if (world.save.failure.find("not a regular file") == std::string::npos) bad += "failure: " + world.save.failure;
      return bad;
    });
    EXPECT_EQ(report, "");
    struct stat st;
    ASSERT_EQ(::lstat(save.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
    std::string log = logtext();
    size_t said = log.find("is not a regular file (not read");
    EXPECT_NE(said, std::string::npos) << log;
    EXPECT_EQ(log.find("is not a regular file (not read", said + 1), std::string::npos) << "said once: " << log;
  }
}

TEST_F(SaveGameTest, SavesKilledAtAnyMomentLeaveTheFileWholeAndNoTemporaryFiles) {
  world.loop.money = 5;
  for (int slot = 0; slot < 4; slot++) ASSERT_TRUE(writesaveslot(slot));
  closesavefile();
  // A fixed start makes the sequence of delays the same in every run.
  unsigned seed = 12345;
  for (int round = 0; round < 30; round++) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Has no end of its own: the child saves over and over until the parent's SIGKILL.
      for (int i = 0;; i++) {
        world.loop.money = 100 + i;
        writesaveslot(i % 4);
      }
    }
    seed = seed * 1103515245 + 12345;
    // Between 200 and 3199 microseconds, so that the kill falls at varying points of a save.
    std::this_thread::sleep_for(std::chrono::microseconds(200 + (seed >> 8) % 3000));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(dir.read("game.sav").size(), static_cast<size_t>(4 * SAVESLOTBYTES)) << "round " << round;
    // A slot holds either the first 5 or a child's 100 and more. A slot that no longer loads gives
    // -1 and fails.
    for (int slot = 0; slot < 4; slot++) EXPECT_GE(moneyin(slot), 5) << "round " << round;
    // At most the named file of a save killed between naming and renaming.
    for (const std::string& name : namesbeginning(dir.path(), "game.sav."))
      EXPECT_EQ(name, "game.sav.tmp") << "round " << round;
  }
  world.loop.money = 9;
  ASSERT_TRUE(writesaveslot(0));
  EXPECT_TRUE(namesbeginning(dir.path(), "game.sav.").empty());
}

}  // namespace
