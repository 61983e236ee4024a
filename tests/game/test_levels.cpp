// The level curves, the party average, random variation and heroes joining
// the party.
#include <set>

#include "game/chance.h"
#include "game/game.h"
#include "game/levels.h"
#include "game/records.h"
#include "battletest.h"
#include "platform/platform.h"

// Pins the experience needed at single levels. From level 0 to 10 each value is the one before
// times 1.2 plus 5, rounded: 30 gives 41, 41 gives 54.2 and so 54, 54 gives 69.8 and so 70. The
// need is capped at 1000000, and a negative level counts as level 0.
TEST(Curves, ExperienceToNextLevel) {
  struct Case {
    int level;
    int32_t need;
  };
  for (Case c : {Case{0, 30}, Case{1, 41}, Case{2, 54}, Case{3, 70}, Case{4, 89}, Case{5, 112}, Case{6, 139},
                 Case{7, 172}, Case{8, 211}, Case{9, 258}, Case{10, 315}, Case{20, 2082}, Case{30, 13021},
                 Case{50, 500116}, Case{56, 1000000}, Case{99, 1000000}, Case{-3, 30}})
    EXPECT_EQ(exptonext(c.level), c.need) << "level " << c.level;
  // The curve rises until it meets the cap and then stays there.
  for (int l = 1; l < 99; l++) {
    EXPECT_LE(exptonext(l), 1000000);
    // The strict rise is asked for while the previous level is still below the cap, which includes
    // the step that reaches it. Past that point neighbouring levels are equal and the comparison
    // would fail.
    if (exptonext(l - 1) < 1000000) {
      EXPECT_GT(exptonext(l), exptonext(l - 1)) << l;
    }
  }
}

// The curve meets both end values exactly but is not a straight line: a line from 10 to 999 would
// pass about 509 at level 50, where 334 is expected. A level below 0 gives 0, not the level 0
// value.
TEST(Curves, StatCurveRunsFromTheLevelZeroToTheLevel99Value) {
  struct Case {
    int level;
    int32_t value;
  };
  for (Case c : {Case{0, 10}, Case{1, 13}, Case{2, 16}, Case{10, 46}, Case{50, 334}, Case{98, 982}, Case{99, 999},
                 Case{-1, 0}})
    EXPECT_EQ(statcurve(c.level, 10, 999), c.value) << "level " << c.level;
  EXPECT_EQ(statcurve(0, 0, 0), 0);
  EXPECT_EQ(statcurve(40, 50, 50), 50);
  // Just the direction is checked here: with the high end below the low end, the value must fall
  // as the level rises.
  EXPECT_LT(statcurve(99, 500, 10), statcurve(0, 500, 10));  // a falling curve
}

// Plain "add a half and cut" would turn 2.5 into 3, so the pair 2.5 and 3.5 tells the two ways
// apart. A value too large for 32 bits stops at the largest int and does not wrap.
TEST(Curves, RoundingTakesHalvesToEven) {
  EXPECT_EQ(roundint(2.5), 2);
  EXPECT_EQ(roundint(3.5), 4);
  EXPECT_EQ(roundint(-2.5), -2);
  EXPECT_EQ(roundint(2.51), 3);
  EXPECT_EQ(roundint(1e12), 2147483647);
}

// Adds nothing to BattleTest; it gives these tests a suite name of their own.
class LevelsTest : public BattleTest {};

// Level n deals n + 1 charges in passes: the first pass gives one to counter 0, the second to
// counters 0 and 1, and so on up to all eight, after which the passes start over. Level 5 deals 6
// charges, three passes, hence 3 2 1. Level 99 deals 100: two full rounds of 36 give 16 14 12 down
// to 2, and the remaining 28 make seven passes that add 7 6 5 down to 0. Level -1 deals none but
// still clears the counters.
TEST_F(LevelsTest, LevelMPFillDealsOneChargeALevel) {
  struct Case {
    int level;
    std::vector<int> counters;
  };
  for (const Case& c : {Case{0, {1, 0, 0, 0, 0, 0, 0, 0}}, Case{5, {3, 2, 1, 0, 0, 0, 0, 0}},
                        Case{9, {4, 3, 2, 1, 0, 0, 0, 0}}, Case{35, {8, 7, 6, 5, 4, 3, 2, 1}},
                        Case{99, {23, 20, 17, 14, 11, 8, 5, 2}}, Case{-1, {0, 0, 0, 0, 0, 0, 0, 0}}}) {
    for (int& v : game.party.levelmp[7]) v = 50;  // old charges go
    levelmpfill(7, c.level);
    EXPECT_EQ(std::vector<int>(game.party.levelmp[7], game.party.levelmp[7] + 8), c.counters)
        << "level " << c.level;
  }
  levelmpfill(41, 3);  // no such slot: logged, nothing written
  EXPECT_NE(logtext().find("levelmpfill: no party slot 41"), std::string::npos);
}

// Deals the charges one at a time as a slow reference and compares the result at each level. Level
// 400 means 401 charges, eleven full rounds of 36 and 5 more, so the restart after the eighth pass
// is crossed many times.
TEST_F(LevelsTest, LevelMPFillMatchesTheChargeByChargeDealAtEveryLevel) {
  for (int level = 0; level <= 400; level++) {
    int expect[8] = {};
    // b is the counter that gets the next charge and c the last counter of the current pass.
    int b = 0, c = 0;
    for (int i = 0; i <= level; i++) {
      expect[b]++;
      if (++b > c) {
        b = 0;
        if (++c > 7) c = 0;
      }
    }
    levelmpfill(0, level);
    ASSERT_EQ(std::vector<int>(game.party.levelmp[0], game.party.levelmp[0] + 8),
              std::vector<int>(expect, expect + 8))
        << "level " << level;
  }
  // A level set far out of range by a script still gives one charge a level.
  levelmpfill(0, 2147483646);
  // This level deals 2147483647 charges, the largest 32-bit int. The sum is kept in 64 bits so
  // that a wrong, larger deal shows up as such and does not overflow the total.
  int64_t total = 0;
  for (int v : game.party.levelmp[0]) total += v;
  EXPECT_EQ(total, 2147483647);
}

// The average covers the occupied slots among the first four: 4, 5 and 8 make 17 / 3 = 5.67 and so
// 6, while 4.5 goes to 4 and 5.5 to 6. Levels in slots 4 and 40 are left out.
TEST_F(LevelsTest, PartyAverageLevelRoundsHalvesToEven) {
  struct Case {
    const char* label;
    std::vector<std::pair<int, int>> slots;  // (slot, level) of occupied slots
    int average;
  };
  for (const Case& c : {Case{"empty party", {}, 0}, Case{"4 5 8", {{0, 4}, {1, 5}, {3, 8}}, 6},
                        Case{"4.5 goes down", {{0, 4}, {2, 5}}, 4}, Case{"5.5 goes up", {{1, 5}, {2, 6}}, 6},
                        Case{"one hero", {{3, 17}}, 17}, Case{"reserve ignored", {{0, 2}, {4, 90}, {40, 90}}, 2}}) {
    SCOPED_TRACE(c.label);
    // Clears the heroes of the case before. It has to come before the levels are written, since
    // the stats are part of the same Party.
    game.party = Party{};
    PartyStats& ps = game.party.partystats;
    ps.stat[1][ROW_CURRENT][STAT_LEVEL] = 70;  // an empty slot's level does not count
    for (auto [slot, level] : c.slots) {
      game.party.hero[slot] = 1;
      ps.stat[slot][ROW_CURRENT][STAT_LEVEL] = level;
      ps.stat[slot][ROW_MAXIMUM][STAT_LEVEL] = 1000;  // levels gained: not the level
    }
    EXPECT_EQ(partyaveragelevel(ps), c.average);
  }
}

// With c as the rounded percentage of v, the results run from v - c to v + c - 1: for 100 and 20,
// c is 20 and the range 80 to 119. The upper end is one short, so 4 with c = 1 gives 3 or 4 and
// never 5. When c is 0 the value comes back as it is.
TEST(Chance, VaryValueStaysWithinItsPercentage) {
  struct Case {
    int v, p;
    int lo, hi;  // every result, both ends reached
  };
  for (Case c : {Case{100, 20, 80, 119}, Case{4, 20, 3, 4}, Case{0, 75, 0, 0}, Case{50, 0, 50, 50},
                 Case{7, 10, 6, 7}, Case{1000, 75, 250, 1749},
                 // c = round(10.5) = 10, round(61.5) = 62, round(7.5) = 8
                 Case{14, 75, 4, 23}, Case{82, 75, 20, 143}, Case{10, 75, 2, 17}}) {
    std::set<int> seen;
    // The seeds are fixed, so a case makes the same 6000 draws on each run. The widest range, 1000
    // at 75 percent, has 1500 values; with far fewer draws the check that both ends are reached
    // could fail by chance.
    for (uint64_t seed = 1; seed <= 300; seed++) {
      plat::seedrandom(seed);
      for (int i = 0; i < 20; i++) {
        int r = varyvalue(c.v, c.p);
        ASSERT_GE(r, c.lo) << c.v << " " << c.p;
        ASSERT_LE(r, c.hi) << c.v << " " << c.p;
        seen.insert(r);
      }
    }
    EXPECT_TRUE(seen.count(c.lo) && seen.count(c.hi)) << c.v << " " << c.p;
  }
}

TEST(Chance, VaryValueIsRepeatableFromASeed) {
  plat::seedrandom(42);
  std::vector<int> a, b;
  for (int i = 0; i < 10; i++) a.push_back(varyvalue(100, 60));
  plat::seedrandom(42);
  for (int i = 0; i < 10; i++) b.push_back(varyvalue(100, 60));
  EXPECT_EQ(a, b);
}

// ---- addhero -----------------------------------------------------------------

namespace {

// Holds the slot the naming link was last called with, or -1 for no call. It is a global because
// the link is a plain function pointer and cannot carry state; SetUp resets it for each test.
int namingslot = -1;
void recordnaming(int slot) { namingslot = slot; }

}  // namespace

// Keeps one hero record and one weapon record in memory, filled by SetUp. A test may change them,
// and must then call writegame before addhero, which reads the records from the files.
class AddHeroTest : public BattleTest {
 protected:
  // Hero 2: "Mira", joins at level 3 with item 4 as her weapon.
  IntArray hero = IntArray(HeroRecord::WORDS, 0);
  IntArray weapon = IntArray(ItemRecord::WORDS, 0);

  void SetUp() override {
    BattleTest::SetUp();
    namingslot = -1;
    writecharstring(hero, HeroRecord::NAME, "Mira", 16, 0);
    hero[HeroRecord::BATTLEPICTURE] = 5;
    hero[HeroRecord::BATTLEPALETTE] = -1;
    hero[HeroRecord::WALKPICTURE] = 6;
    hero[HeroRecord::WALKPALETTE] = 8;
    hero[HeroRecord::JOINLEVEL] = 3;
    hero[HeroRecord::DEFAULTWEAPON] = 4;
    // Each stat gets its own pair of end values, so a stat read from a neighbour's words gives a
    // different number.
    for (int s = 0; s < 12; s++) {
      hero[HeroRecord::statlo(s)] = 10 + s;
      hero[HeroRecord::stathi(s)] = 999 - s;
    }
    // List 0 "Magic" and list 2 "Tech"; list 1 and 3 unnamed.
    writecharstring(hero, HeroRecord::listname(0), "Magic", 10, 0);
    writecharstring(hero, HeroRecord::listname(2), "Tech", 10, 0);
    // Spells: known from level 0 (learn 1), at the join level (learn 4), one
    // level too late (learn 5), only by item (learn 0), and an empty attack.
    hero[HeroRecord::spellattack(0, 0)] = 11;
    hero[HeroRecord::spelllevel(0, 0)] = 1;
    hero[HeroRecord::spellattack(0, 1)] = 12;
    hero[HeroRecord::spelllevel(0, 1)] = 4;
    hero[HeroRecord::spellattack(0, 2)] = 13;
    hero[HeroRecord::spelllevel(0, 2)] = 5;
    hero[HeroRecord::spellattack(2, 23)] = 14;
    hero[HeroRecord::spelllevel(2, 23)] = 0;
    hero[HeroRecord::spellattack(3, 5)] = 0;
    hero[HeroRecord::spelllevel(3, 5)] = 1;
    hero[HeroRecord::spellattack(3, 6)] = 15;
    hero[HeroRecord::spelllevel(3, 6)] = 2;
    hero[HeroRecord::BITS] = 0x0101;
    // Bit 24, the request for a name, is bit 8 of this word, so the hero joins without the naming
    // screen unless a test sets it.
    hero[HeroRecord::BITS + 1] = 0;
    hero[HeroRecord::BITS + 2] = 0x0004;
    writecharstring(weapon, ItemRecord::NAME, "Dagger", 8, 0);
    weapon[ItemRecord::WEAPONATTACK] = 7;
    weapon[ItemRecord::WEAPONPICTURE] = 9;
    weapon[ItemRecord::WEAPONPALETTE] = 21;
    weapon[ItemRecord::bonus(2)] = 5;
    weapon[ItemRecord::bonus(11)] = -2;
  }

  // Writes the hero as record 2 of 3 and the weapon as record 4 of 6. addhero takes the hero's
  // number plus 1, so the tests pass 3. Call it again after any change to the arrays.
  void writegame() {
    writerecords("game.dt0", HeroRecord::WORDS, 3, 2, hero);
    writerecords("game.itm", ItemRecord::WORDS, 6, 4, weapon);
  }

  // Copies the whole menu row, so a comparison also covers the unused entries at its end, which
  // must be 0.
  std::vector<int> menu(int slot) {
    return std::vector<int>(game.party.battlemenu[slot], game.party.battlemenu[slot] + BATTLEMENUWORDS);
  }
};

TEST_F(AddHeroTest, FillsTheSlotFromTheHeroRecordAndDefaultWeapon) {
  writegame();
  Party& party = game.party;
  PartyStats& ps = party.partystats;
  // Leftovers of an earlier occupant that addhero must replace.
  for (int& e : party.equipment[1]) e = 99;
  for (int& m : party.battlemenu[1]) m = 99;
  party.spells[1][1][3] = 99;
  party.exp[1][EXP_HELD] = 500;
  // The maximum row of the level holds the levels gained, so a new hero must start from 0 there
  // and not inherit this 4.
  ps.stat[1][ROW_MAXIMUM][STAT_LEVEL] = 4;
  setslotlock(party, 1, 1);

  addhero(3, 1, ps);

  EXPECT_EQ(party.hero[1], 3);
  EXPECT_EQ(party.names[1], "Mira");
  EXPECT_EQ(std::vector<int>(party.equipment[1], party.equipment[1] + 5), (std::vector<int>{5, 0, 0, 0, 0}));
  for (int j = 0; j < 12; j++) {
    // The weapon's bonuses, 5 on stat 2 and -2 on stat 11, are added to the level 3 value in both
    // rows, so the hero joins with full stats.
    int32_t expect = statcurve(3, 10 + j, 999 - j) + (j == 2 ? 5 : j == 11 ? -2 : 0);
    EXPECT_EQ(ps.stat[1][ROW_CURRENT][j], expect) << "stat " << j;
    EXPECT_EQ(ps.stat[1][ROW_MAXIMUM][j], expect) << "stat " << j;
  }
  // A fixed number, so that HP does not rest on statcurve alone, which also supplies the expected
  // values above.
  EXPECT_EQ(ps.stat[1][ROW_CURRENT][STAT_HP], 19);
  EXPECT_EQ(ps.stat[1][ROW_CURRENT][STAT_LEVEL], 3);
  EXPECT_EQ(ps.stat[1][ROW_MAXIMUM][STAT_LEVEL], 0);
  // For pictures the two rows are plain storage. The weapon has its picture in the current row and
  // its palette in the maximum row; the hero has the battle picture and palette in the current row
  // and the walking ones in the maximum row.
  EXPECT_EQ(ps.stat[1][ROW_CURRENT][STAT_WEAPONPICTURE], 9);
  EXPECT_EQ(ps.stat[1][ROW_MAXIMUM][STAT_WEAPONPICTURE], 21);
  EXPECT_EQ(ps.stat[1][ROW_CURRENT][STAT_PICTURE], 5);
  EXPECT_EQ(ps.stat[1][ROW_CURRENT][STAT_PALETTE], -1);
  EXPECT_EQ(ps.stat[1][ROW_MAXIMUM][STAT_PICTURE], 6);
  EXPECT_EQ(ps.stat[1][ROW_MAXIMUM][STAT_PALETTE], 8);
  EXPECT_EQ(ps.stat[1][ROW_CURRENT][STAT_DEFAULTWEAPON], 5);

  // The weapon's attack comes first, then spell list t as -(t + 1): list 0 is -1 and list 2 is -3.
  // Unnamed lists leave no gap.
  EXPECT_EQ(menu(1), (std::vector<int>{7, -1, -3, MENU_ITEMS, 0, 0}));

  EXPECT_EQ(party.spells[1][0][0], 11);  // learn value 1: known from level 0
  EXPECT_EQ(party.spells[1][0][1], 12);  // learnt at level 3 exactly
  EXPECT_EQ(party.spells[1][0][2], 0);   // level 4
  EXPECT_EQ(party.spells[1][2][23], 0);  // only an item teaches it
  EXPECT_EQ(party.spells[1][3][5], 0);   // no attack
  EXPECT_EQ(party.spells[1][3][6], 15);
  EXPECT_EQ(party.spells[1][1][3], 0);   // the old occupant's spell is gone

  EXPECT_EQ(std::vector<int32_t>(party.partybits[1], party.partybits[1] + 3), (std::vector<int32_t>{0x0101, 0, 4}));
  // Level 3 deals four charges: one to counter 0, one each to counters 0 and 1, then one to
  // counter 0 again.
  EXPECT_EQ(std::vector<int>(party.levelmp[1], party.levelmp[1] + 8), (std::vector<int>{3, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(party.exp[1][EXP_HELD], 0);
  EXPECT_EQ(party.exp[1][EXP_NEEDED], 70);
  EXPECT_EQ(slotlocked(party, 1), 0);
  EXPECT_EQ(namingslot, -1);  // bit 24 clear: no naming screen
  // Nothing else was touched.
  EXPECT_EQ(party.hero[0], 0);
  EXPECT_EQ(ps.stat[0][ROW_CURRENT][STAT_HP], 0);
}

// A weapon attack of 0 or below is entered as 1. With four named lists the menu uses its six
// entries to the last one. The case after it reuses party slot 2 with a shorter menu, so leftover
// entries must be cleared.
TEST_F(AddHeroTest, BattleMenuListsEveryNamedSpellListThenItems) {
  struct Case {
    const char* label;
    std::vector<int> named;  // spell lists with a name
    int weaponattack;
    std::vector<int> menu;
  };
  for (const Case& c : {Case{"no lists, no weapon attack", {}, 0, {1, MENU_ITEMS, 0, 0, 0, 0}},
                        Case{"all four", {0, 1, 2, 3}, 3, {3, -1, -2, -3, -4, MENU_ITEMS}},
                        Case{"last only", {3}, -5, {1, -4, MENU_ITEMS, 0, 0, 0}}}) {
    SCOPED_TRACE(c.label);
    // A length of 0 makes a list unnamed. All four are blanked first because the record still
    // carries the names of the case before.
    for (int t = 0; t < 4; t++) hero[HeroRecord::listname(t)] = 0;
    for (int t : c.named) writecharstring(hero, HeroRecord::listname(t), "List", 10, 0);
    weapon[ItemRecord::WEAPONATTACK] = c.weaponattack;
    writegame();
    addhero(3, 2, game.party.partystats);
    EXPECT_EQ(menu(2), c.menu);
  }
}

TEST_F(AddHeroTest, NegativeJoinLevelTakesThePartyAverage) {
  hero[HeroRecord::JOINLEVEL] = -1;
  writegame();
  PartyStats& ps = game.party.partystats;
  int levels[3] = {4, 5, 8};
  for (int s = 0; s < 3; s++) {
    game.party.hero[s] = 1;
    ps.stat[s][ROW_CURRENT][STAT_LEVEL] = levels[s];
  }
  // The new hero must not count in the average: 4, 5 and 8 give 6, while a fourth hero at level 0
  // would pull it down to 17 / 4, rounded to 4.
  addhero(3, 3, ps);
  EXPECT_EQ(ps.stat[3][ROW_CURRENT][STAT_LEVEL], 6);
  // No weapon bonus is added because the dagger changes stats 2 and 11, not HP.
  EXPECT_EQ(ps.stat[3][ROW_CURRENT][STAT_HP], statcurve(6, 10, 999));
  EXPECT_EQ(game.party.exp[3][EXP_NEEDED], exptonext(6));
  // Joining an empty party gives level 0.
  game.party = Party{};
  addhero(3, 0, game.party.partystats);
  EXPECT_EQ(game.party.partystats.stat[0][ROW_CURRENT][STAT_LEVEL], 0);
  EXPECT_EQ(game.party.exp[0][EXP_NEEDED], 30);
}

TEST_F(AddHeroTest, NameRequestOpensTheNamingScreenForTheSlot) {
  setbit(hero, HeroRecord::BITS, HeroRecord::BIT_ASKNAME, 1);
  writegame();
  // The link must be set before addhero, which calls it during the join and passes the party slot,
  // not the hero number.
  game.links.heronaming = recordnaming;
  addhero(3, 17, game.party.partystats);
  EXPECT_EQ(namingslot, 17);
  EXPECT_EQ(game.party.names[17], "Mira");
  // Without a naming screen linked the hero keeps the record's name.
  game.links.heronaming = nullptr;
  namingslot = -1;
  addhero(3, 18, game.party.partystats);
  EXPECT_EQ(namingslot, -1);
  EXPECT_EQ(game.party.hero[18], 3);
}

// Without the files both records read as zeros, and the hero still joins: level 0, no name, 30
// experience to the next level and the smallest menu. The two failed loads are logged.
TEST_F(AddHeroTest, MissingLumpsGiveAnAllZeroHero) {
  addhero(1, 0, game.party.partystats);
  Party& party = game.party;
  EXPECT_EQ(party.hero[0], 1);
  EXPECT_EQ(party.names[0], "");
  EXPECT_EQ(party.equipment[0][0], 1);  // item 0 as the default weapon
  EXPECT_EQ(party.partystats.stat[0][ROW_CURRENT][STAT_HP], 0);
  EXPECT_EQ(party.partystats.stat[0][ROW_CURRENT][STAT_LEVEL], 0);
  EXPECT_EQ(menu(0), (std::vector<int>{1, MENU_ITEMS, 0, 0, 0, 0}));
  EXPECT_EQ(party.exp[0][EXP_NEEDED], 30);
  EXPECT_NE(logtext().find("File not found loading record 0 from " + dir.file("game.dt0")), std::string::npos);
  EXPECT_NE(logtext().find("File not found loading record 0 from " + dir.file("game.itm")), std::string::npos);
}

TEST_F(AddHeroTest, BadHeroOrSlotChangesNothing) {
  writegame();
  // The hero argument is the number plus 1, so 0 stands for hero -1, and that is the number the
  // log shows.
  addhero(0, 1, game.party.partystats);   // hero -1
  addhero(3, 41, game.party.partystats);  // no such slot
  addhero(3, -1, game.party.partystats);
  for (int s = 0; s < PARTYSLOTS; s++) EXPECT_EQ(game.party.hero[s], 0) << s;
  EXPECT_NE(logtext().find("addhero: cannot put hero -1 into party slot 1"), std::string::npos);
}

TEST_F(LevelsTest, ResetEmptiesThePartyAndKeepsThePaths) {
  game.party.hero[3] = 2;
  game.party.names[3] = "Old";
  game.party.partystats.stat[3][ROW_CURRENT][STAT_HP] = 40;
  setslotlock(game.party, 3, 1);
  game.links.heronaming = recordnaming;
  // Resetting replaces the party, with its names, stats and locks, but leaves the file paths and
  // the links as they were set.
  resetgamedata();
  EXPECT_EQ(game.party.hero[3], 0);
  EXPECT_EQ(game.party.names[3], "");
  EXPECT_EQ(game.party.partystats.stat[3][ROW_CURRENT][STAT_HP], 0);
  EXPECT_EQ(slotlocked(game.party, 3), 0);
  EXPECT_EQ(game.paths.gamebase, dir.file("game"));
  EXPECT_EQ(game.links.heronaming, recordnaming);
}

TEST_F(LevelsTest, LockBitsCoverAllPartySlots) {
  setslotlock(game.party, 40, 1);
  setslotlock(game.party, 0, 1);
  // A locked slot answers -1 and an unlocked one 0, so callers must not compare with 1.
  EXPECT_EQ(slotlocked(game.party, 40), -1);
  EXPECT_EQ(slotlocked(game.party, 0), -1);
  EXPECT_EQ(slotlocked(game.party, 39), 0);
  // Sixteen slots share a word: slot 40 is 2 * 16 + 8, bit 8 of word 2.
  EXPECT_EQ(game.party.lockbits[2], 1 << 8);
  setslotlock(game.party, 41, 1);  // outside the party: ignored
  EXPECT_EQ(game.party.lockbits[2], 1 << 8);
  setslotlock(game.party, 40, 0);
  EXPECT_EQ(slotlocked(game.party, 40), 0);
}
