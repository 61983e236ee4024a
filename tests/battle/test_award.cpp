// The award of a won battle and its messages, state by state.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/game.h"
#include "game/levels.h"
#include "battle/rewards.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "fighttest.h"

namespace {

using H = HeroRecord;

class Award : public FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    // Hero record 0 learns attack 0 ("Fire") at level 2.
    IntArray hero(H::WORDS, 0);
    hero[H::spellattack(0, 0)] = 1;
    hero[H::spelllevel(0, 0)] = 3;
    hero[H::statlo(0)] = 10;
    hero[H::stathi(0)] = 999;
    writerecords("game.dt0", H::WORDS, 1, 0, hero);
    IntArray fire(AttackRecord::WORDS, 0);
    fire[AttackRecord::NAME] = 4;
    for (int k = 0; k < 4; k++) fire[AttackRecord::NAME + 1 + k] = "Fire"[k];
    writeattacks({fire});
    writeitems({{"Herb", 0}, {"Ruby", 0}});
    // Slot 0 alive at level 1 with 40 of 41; slot 1 dead; slot 2 alive.
    for (int s : {0, 1, 2}) {
      fighter(s, 30);
      game.party.names[s] = std::string("Hero") + char('A' + s);
      game.party.partystats.stat[s][ROW_CURRENT][STAT_LEVEL] = 1;
      game.party.exp[s][EXP_HELD] = 40;
      game.party.exp[s][EXP_NEEDED] = 41;
    }
    hp(1) = 0;
    b().slot[1].vis = false;
    game.party.exp[2][EXP_HELD] = 0;
  }
  void tick(int control) {
    for (int k = 0; k < CONTROLCOUNT; k++) eng.input.controlstate[k] = 0;
    if (control >= 0) eng.input.controlstate[control] = 3;
    rewardmessages();
  }
  std::string line(int k) { return b().rewardlines[k]; }
};

}  // namespace

TEST_F(Award, SharesAmongTheLivingAndShowsEveryMessage) {
  world.loop.money = 999999990;
  b().rewards.gold = 25;
  b().rewards.exp = 400;
  adddrop(b().rewards, 0);
  for (int k = 0; k < 30; k++) adddrop(b().rewards, 1);
  awardrewards();

  EXPECT_EQ(world.loop.money, 1000000000);
  EXPECT_EQ(b().rewards.exp, 200);  // two living heroes
  // 40 + 200 = 240: levels 2, 3, 4 (75 left toward 89).
  EXPECT_EQ(game.party.partystats.stat[0][ROW_CURRENT][STAT_LEVEL], 4);
  EXPECT_EQ(game.party.exp[0][EXP_HELD], 75);
  EXPECT_EQ(game.party.partystats.stat[1][ROW_CURRENT][STAT_LEVEL], 1);  // the dead get nothing
  EXPECT_EQ(game.party.partystats.stat[2][ROW_CURRENT][STAT_LEVEL], 4);
  // The heroes' battle HP follows the new maximum.
  EXPECT_EQ(b().stat[0].max[STAT_HP], game.party.partystats.stat[0][ROW_MAXIMUM][STAT_HP]);
  EXPECT_EQ(b().stat[0].cur[STAT_HP], b().stat[0].max[STAT_HP]);

  EXPECT_EQ(b().postbattle, 1);
  EXPECT_EQ(line(0), "Found 25 Gold!");
  EXPECT_EQ(line(1), "Gained 200 Exp!");
  EXPECT_EQ(b().rewardy[1], 28);
  tick(-1);
  EXPECT_EQ(b().postbattle, 1);
  tick(CTRL_USE);
  EXPECT_EQ(b().postbattle, 2);
  EXPECT_EQ(line(0), "3 levels for HeroA");
  EXPECT_EQ(line(1), "");
  EXPECT_EQ(line(2), "3 levels for HeroC");
  EXPECT_EQ(b().rewardy[2], 32);
  tick(CTRL_CANCEL);
  EXPECT_EQ(b().postbattle, 3);
  EXPECT_EQ(line(0), "HeroA learned Fire");
  tick(CTRL_USE);
  EXPECT_EQ(line(0), "HeroC learned Fire");
  tick(CTRL_USE);
  EXPECT_EQ(b().postbattle, 4);
  EXPECT_EQ(line(0), "Found a Herb");
  EXPECT_EQ(countitem(1), 1);  // given when shown
  tick(-1);
  EXPECT_EQ(countitem(1), 1);  // only once
  tick(CTRL_USE);
  EXPECT_EQ(line(0), "Found 30 Ruby");
  EXPECT_EQ(countitem(2), 30);
  tick(CTRL_USE);
  EXPECT_EQ(b().postbattle, -1);
  tick(-1);
  EXPECT_EQ(b().postbattle, -2);
}

// Money above the reward cap (scripts and sales go up to 2,000,000,000) is
// kept by a won battle; the message still tells the gold found.
TEST_F(Award, MoneyAboveTheCapIsKept) {
  world.loop.money = 1500000000;
  b().rewards.gold = 25;
  awardrewards();
  EXPECT_EQ(world.loop.money, 1500000000);
  EXPECT_EQ(line(0), "Found 25 Gold!");
}

TEST_F(Award, NothingToSayPassesEveryState) {
  awardrewards();
  EXPECT_EQ(b().postbattle, -1);
  drawrewardmessages(0);  // nothing to draw, nothing drawn
  tick(-1);
  EXPECT_EQ(b().postbattle, -2);
  // A hero at level 99 gains nothing and shows no message.
  b().postbattle = 0;
  game.party.partystats.stat[0][ROW_CURRENT][STAT_LEVEL] = 99;
  hp(2) = 0;
  b().rewards.exp = 5000;
  awardrewards();
  EXPECT_EQ(b().postbattle, 1);
  tick(CTRL_USE);
  EXPECT_EQ(b().postbattle, -1);
}

TEST(PartyDump, OneEntryPerOccupiedSlot) {
  Party party;
  // A party slot stores its hero number plus one, with 0 for an empty slot, so 3 is dumped as hero
  // 2.
  party.hero[5] = 3;
  party.names[5] = "Mira";
  party.partystats.stat[5][ROW_CURRENT][STAT_LEVEL] = 7;
  party.partystats.stat[5][ROW_CURRENT][STAT_HP] = 20;
  party.partystats.stat[5][ROW_MAXIMUM][STAT_HP] = 44;
  party.exp[5][EXP_HELD] = 12;
  party.exp[5][EXP_NEEDED] = 172;
  party.spells[5][1][23] = 9;
  party.equipment[5][4] = 6;
  nlohmann::json j;
  dumpparty(party, j);
  ASSERT_EQ(j["party"].size(), 1u);
  const nlohmann::json& e = j["party"][0];
  EXPECT_EQ(e["slot"], 5);
  EXPECT_EQ(e["hero"], 2);
  EXPECT_EQ(e["name"], "Mira");
  EXPECT_EQ(e["level"], 7);
  EXPECT_EQ(e["exp"], 12);
  EXPECT_EQ(e["expneeded"], 172);
  EXPECT_EQ(e["stats"].size(), 17u);
  // Each stat is dumped as a pair, current value first and then maximum.
  EXPECT_EQ(e["stats"][0], nlohmann::json({20, 44}));
  EXPECT_EQ(e["spells"][1][23], 9);
  EXPECT_EQ(e["equipment"][4], 6);
}
