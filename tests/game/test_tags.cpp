// The tag set: the condition and setting rules, and the hero and item tags
// derived from the party and the inventory.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "game/game.h"
#include "game/records.h"
#include "engine/engine.h"
#include "engine/records.h"
#include "game/inventory.h"
#include "testutil.h"
#include "game/tags.h"
#include "world/textbox.h"
#include "world/world.h"

namespace {

std::vector<uint8_t> wordbytes(const std::vector<int>& words) {
  return storedwordbytes(IntArray(words.begin(), words.end()));
}

class TagsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The world tables these routines use, back to their start values.
    game.gen.assign(GENWORDS, 0);
    game.tags.assign(TAGWORDS, 0);
    world.loop = LoopState{};
    world.map = MapState{};
    world.textbox = TextboxState{};
    battle = Battle{};
    clearinventory();
    world.session.gamebase = dir.file("game");
    game.paths.gamebase = dir.file("game");
    game.paths.workingfolder = dir.path();
  }

  // Writes a lump of `count` records of `words` words, giving record r the
  // four words at `at` from tags[r] (records without an entry hold zeros).
  void writetagrecords(const std::string& ext, int words, int at, const std::vector<std::vector<int>>& tags) {
    std::vector<int> all(tags.size() * words, 0);
    for (size_t r = 0; r < tags.size(); r++)
      for (size_t k = 0; k < tags[r].size(); k++) all[r * words + at + k] = tags[r][k];
    dir.write("game" + ext, wordbytes(all));
  }

  void puthero(int slot, int hero, int hp) {
    game.party.hero[slot] = hero + 1;
    game.party.partystats.stat[slot][ROW_CURRENT][STAT_HP] = hp;
  }
};

TEST_F(TagsTest, ConditionRuleByTable) {
  settag(5, 1);  // 5 on, 6 off
  struct Case {
    int cond;
    bool deflt;
    bool expect;
  } cases[] = {
      {0, false, false}, {0, true, true},     // 0: the caller's default
      {1, true, false},  {1, false, false},   // 1: always false
      {-1, false, true}, {-1, true, true},    // -1: always true
      {5, false, true},  {6, true, false},    // n > 1: tag n on
      {-5, true, false}, {-6, false, true},   // n < -1: tag -n off
      {2031, true, false}, {5000, true, false},  // off the set: reads off
      {-5000, false, true},
  };
  for (const Case& c : cases) EXPECT_EQ(tagcondition(c.cond, c.deflt), c.expect) << "condition " << c.cond;
}

TEST_F(TagsTest, SettingFromSignedValues) {
  settag(7, 1);
  settagvalue(9);    // on
  settagvalue(-7);   // off
  settagvalue(1);    // nothing
  settagvalue(-1);   // nothing
  settagvalue(0);    // nothing
  EXPECT_EQ(istag(9), 1);
  EXPECT_EQ(istag(7), 0);
  EXPECT_EQ(istag(1), 0);
  EXPECT_EQ(istag(0), 0);
  settagvalue(2031);
  EXPECT_EQ(istag(2031), 1);
  EXPECT_EQ(game.tags[126], 1 << 15);
}

TEST_F(TagsTest, OutOfRangeTagChangesNothingAndIsLogged) {
  IntArray before = game.tags;
  settagvalue(2032);
  settagvalue(-3000);
  EXPECT_EQ(game.tags, before);
  EXPECT_NE(logtext().find("setbit overflow"), std::string::npos);
}

TEST_F(TagsTest, ReservedTagsNeverChange) {
  settag(0, 1);
  settag(1, 1);
  EXPECT_EQ(game.tags[0], 0);
}

TEST_F(TagsTest, HeroTagsFollowTheParty) {
  // hero 0: has 10, alive 11, leader 12, active 13; hero 2: 20..23;
  // hero 3 shares hero 0's has-tag (10) and has tags -1 and 1 (ignored).
  writetagrecords(".dt0", HeroRecord::WORDS, HeroRecord::TAGS,
                  {{10, 11, 12, 13}, {}, {20, 21, 22, 23}, {10, -1, 1, 0}});
  loadtagtables();
  for (int t : {10, 11, 12, 13, 20, 21, 22, 23}) settag(t, 1);
  settag(30, 1);     // not a hero tag: stays
  puthero(1, 0, 0);  // hero 0 in the active party, dead, not the leader
  puthero(7, 2, 5);  // hero 2 in the reserve, alive
  puthero(0, 3, 9);  // hero 3 leads
  refreshherotags();
  // hero 3 comes after hero 0, so tag 10 ends with hero 3's state (in party)
  EXPECT_EQ(istag(10), 1);
  EXPECT_EQ(istag(11), 0);  // hero 0 has 0 HP
  EXPECT_EQ(istag(12), 0);  // not the leader
  EXPECT_EQ(istag(13), 1);
  EXPECT_EQ(istag(20), 1);
  EXPECT_EQ(istag(21), 1);
  EXPECT_EQ(istag(22), 0);
  EXPECT_EQ(istag(23), 0);  // slot 7 is the reserve
  EXPECT_EQ(istag(30), 1);

  game.party.hero[0] = 0;  // hero 0 (slot 1) now leads; hero 3 is gone
  game.party.hero[7] = 0;
  refreshherotags();
  EXPECT_EQ(istag(12), 1);
  EXPECT_EQ(istag(20), 0);
  EXPECT_EQ(istag(10), 0);  // hero 3 is not in the party: the later hero wins
}

TEST_F(TagsTest, HeroTagsCoverAtLeastSixtyHeroes) {
  std::vector<std::vector<int>> tags(60);
  tags[59] = {40, 41, 42, 43};
  writetagrecords(".dt0", HeroRecord::WORDS, HeroRecord::TAGS, tags);
  game.gen[35] = 3;
  loadtagtables();
  puthero(0, 59, 1);
  refreshherotags();
  EXPECT_EQ(istag(40), 1);
  EXPECT_EQ(istag(42), 1);
  EXPECT_EQ(istag(43), 1);
}

TEST_F(TagsTest, ItemTagsFollowInventoryAndEquipment) {
  // item 0: 50..53; item 4: 60..63; item 9: 70..73
  std::vector<std::vector<int>> tags(10);
  tags[0] = {50, 51, 52, 53};
  tags[4] = {60, 61, 62, 63};
  tags[9] = {70, 71, 72, 73};
  writetagrecords(".itm", ItemRecord::WORDS, ItemRecord::TAGS, tags);
  loadtagtables();
  for (int t : {50, 51, 52, 53, 60, 61, 62, 63, 70, 71, 72, 73}) settag(t, 1);
  int item = 1;  // item 0
  additem(item, 3);
  game.party.equipment[2][0] = 5;   // item 4 worn by an active hero
  game.party.equipment[12][3] = 10;  // item 9 worn in the reserve
  refreshitemtags();
  EXPECT_EQ(istag(50), 1);
  EXPECT_EQ(istag(51), 1);
  EXPECT_EQ(istag(52), 0);
  EXPECT_EQ(istag(53), 0);
  EXPECT_EQ(istag(60), 1);
  EXPECT_EQ(istag(61), 0);
  EXPECT_EQ(istag(62), 1);
  EXPECT_EQ(istag(63), 1);
  EXPECT_EQ(istag(70), 1);
  EXPECT_EQ(istag(71), 0);
  EXPECT_EQ(istag(72), 1);
  EXPECT_EQ(istag(73), 0);

  int count = 3;
  removeitem(1, count);
  refreshitemtags();
  EXPECT_EQ(istag(50), 0);
  EXPECT_EQ(istag(51), 0);
}

TEST_F(TagsTest, MissingRecordLumpsGiveNoTags) {
  loadtagtables();
  settag(5, 1);
  puthero(0, 0, 1);
  refreshherotags();
  refreshitemtags();
  EXPECT_EQ(istag(5), 1);
  EXPECT_NE(logtext().find("unreadable (ignored)"), std::string::npos);
}

}  // namespace
