// Rewards and levelling: collecting from dead enemies, sharing experience,
// levels gained, stat growth, spells learnt by level.
#include <algorithm>
#include <vector>

#include "game/game.h"
#include "game/levels.h"
#include "game/records.h"
#include "battle/rewards.h"
#include "battletest.h"
#include "platform/platform.h"
#include "world/world.h"

TEST(Rewards, DropListStacksAndLosesTheEighteenthItem) {
  Rewards r;
  for (int i = 0; i < 30; i++) adddrop(r, 9);
  // Thirty equal drops share one entry, and the next entry stays free. A count of 0 marks a free
  // entry; the item number cannot, since item 0 is a real drop.
  EXPECT_EQ(r.drops[0].item, 9);
  EXPECT_EQ(r.drops[0].count, 30);
  EXPECT_EQ(r.drops[1].count, 0);

  Rewards many;
  // Eighteen different items are offered, one more than the list has room for, so item 17 is lost
  // and the earlier ones stay in order of arrival.
  for (int item = 0; item < 18; item++) adddrop(many, item);
  for (int e = 0; e < DROPENTRIES; e++) {
    EXPECT_EQ(many.drops[e].item, e);
    EXPECT_EQ(many.drops[e].count, 1);
  }
  adddrop(many, 16);  // an item already on the full list still stacks
  EXPECT_EQ(many.drops[16].count, 2);

  Rewards none;
  // Values just outside the item range and at the 16-bit limits; none may take up an entry.
  for (int item : {-1, 255, 32767, -32768}) adddrop(none, item);
  EXPECT_EQ(none.drops[0].count, 0);
}

// The reward cap only stops a reward from raising money past it; money that
// scripts, textboxes or sales put above it is never lowered by a battle, and
// a cost is taken from what is held.
TEST(Rewards, TheGoldCapNeverLowersMoney) {
  struct Case {
    int32_t money, amount, afterreward, aftercost;
  };
  const Case cases[] = {
      {1500000000, 25, 1500000000, 1499999975},
      {2000000000, 1000000000, 2000000000, 1000000000},
      {GOLDREWARDCAP, 1, GOLDREWARDCAP, GOLDREWARDCAP - 1},
      {999999990, 25, GOLDREWARDCAP, 999999965},
      {100, 25, 125, 75},
      {30, 50, 80, 0},
      {0, 10, 10, 0},
      {-40, 25, -15, -40},  // money below 0 (a script's moneyadd): nothing to take
      {500, 0, 500, 500},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(moneyafterreward(c.money, c.amount), c.afterreward) << c.money << " + " << c.amount;
    EXPECT_EQ(moneyaftercost(c.money, c.amount), c.aftercost) << c.money << " - " << c.amount;
  }
}

TEST(Rewards, CollectingHoldsTotalsToTheirCapsAndRollsForItems) {
  IntArray enemy(EnemyRecord::WORDS, 0);
  enemy[EnemyRecord::GOLD] = 10;
  enemy[EnemyRecord::EXPERIENCE] = 30000;
  Rewards r;
  // Both totals start just under their caps: 999999999 + 10 is held to 1000000000, and 990000 +
  // 30000 to 1000000.
  r.gold = 999999999;
  r.exp = 990000;
  collectrewards(r, enemy);
  EXPECT_EQ(r.gold, 1000000000);
  EXPECT_EQ(r.exp, 1000000);
  // A negative reward on a total of 0 must not put the party in debt.
  enemy[EnemyRecord::GOLD] = -32768;
  Rewards low;
  collectrewards(low, enemy);
  EXPECT_EQ(low.gold, 0);

  struct Case {
    int chance, rarechance;
    int expectitem;  // -1 none
  };
  // Chances of 100, 0 and below 0 make the rolls certain, so no random seed is needed. When both
  // chances are 100 only the common item drops; the rare one gets its turn when the common roll
  // fails.
  for (Case c : {Case{100, 0, 4}, Case{100, 100, 4}, Case{0, 100, 6}, Case{0, 0, -1}, Case{-5, -5, -1}}) {
    enemy[EnemyRecord::ITEM] = 4;
    enemy[EnemyRecord::ITEMCHANCE] = c.chance;
    enemy[EnemyRecord::RAREITEM] = 6;
    enemy[EnemyRecord::RAREITEMCHANCE] = c.rarechance;
    Rewards d;
    collectrewards(d, enemy);
    if (c.expectitem < 0) {
      EXPECT_EQ(d.drops[0].count, 0) << c.chance << " " << c.rarechance;
    } else {
      EXPECT_EQ(d.drops[0].item, c.expectitem) << c.chance << " " << c.rarechance;
      EXPECT_EQ(d.drops[0].count, 1);
      EXPECT_EQ(d.drops[1].count, 0);
    }
  }
  // A short record reads as zeros.
  Rewards s;
  collectrewards(s, IntArray(3, 5));
  EXPECT_EQ(s.gold, 0);
}

// Shares round to the nearest whole number, with halves going to the even one: 10 / 4 = 2.5 gives
// 2, while 14 / 4 = 3.5 gives 4. With nobody living the reward comes back undivided, which also
// avoids a division by zero.
TEST(Rewards, ExperienceIsSharedAmongTheLiving) {
  struct Case {
    int32_t reward;
    int living;
    int32_t each;
  };
  for (Case c : {Case{100, 3, 33}, Case{100, 1, 100}, Case{10, 4, 2}, Case{14, 4, 4}, Case{100, 0, 100},
                 Case{1000000, 3, 333333}})
    EXPECT_EQ(shareexperience(c.reward, c.living), c.each) << c.reward << " among " << c.living;
}

class LevellingTest : public BattleTest {
 protected:
  IntArray hero = IntArray(HeroRecord::WORDS, 0);
  IntArray armour = IntArray(ItemRecord::WORDS, 0);

  void SetUp() override {
    BattleTest::SetUp();
    game.gen.assign(GENWORDS, 0);
    writecharstring(hero, HeroRecord::NAME, "Oren", 16, 0);
    hero[HeroRecord::JOINLEVEL] = 1;
    hero[HeroRecord::DEFAULTWEAPON] = 0;
    for (int s = 0; s < 12; s++) {
      hero[HeroRecord::statlo(s)] = 10;
      hero[HeroRecord::stathi(s)] = 999;
    }
    // Learnt at level 0 (value 1), level 3, level 4, by item only.
    hero[HeroRecord::spellattack(0, 0)] = 21;
    hero[HeroRecord::spelllevel(0, 0)] = 1;
    hero[HeroRecord::spellattack(0, 1)] = 22;
    hero[HeroRecord::spelllevel(0, 1)] = 4;
    hero[HeroRecord::spellattack(1, 7)] = 23;
    hero[HeroRecord::spelllevel(1, 7)] = 5;
    hero[HeroRecord::spellattack(2, 2)] = 24;
    hero[HeroRecord::spelllevel(2, 2)] = 0;
    armour[ItemRecord::bonus(STAT_HP)] = 7;
    armour[ItemRecord::bonus(STAT_DEFENCE)] = 3;
    writerecords("game.dt0", HeroRecord::WORDS, 1, 0, hero);
    // Item 0 (the default weapon) gives nothing; item 2 is the armour.
    IntArray items(3 * ItemRecord::WORDS, 0);
    std::copy(armour.begin(), armour.end(), items.begin() + 2 * ItemRecord::WORDS);
    dir.write("game.itm", wordbytes(items));
  }
  void TearDown() override {
    game.gen.assign(GENWORDS, 0);
    BattleTest::TearDown();
  }

  int32_t& cur(int slot, int s) { return game.party.partystats.stat[slot][ROW_CURRENT][s]; }
  int32_t& max(int slot, int s) { return game.party.partystats.stat[slot][ROW_MAXIMUM][s]; }
};

TEST_F(LevellingTest, ExperienceRaisesSeveralLevelsAtOnce) {
  addhero(1, 0, game.party.partystats);
  game.party.exp[0][EXP_HELD] = 40;
  ASSERT_EQ(game.party.exp[0][EXP_NEEDED], 41);
  giveexp(0, 200);
  EXPECT_EQ(cur(0, STAT_LEVEL), 4);
  EXPECT_EQ(max(0, STAT_LEVEL), 3);
  EXPECT_EQ(game.party.exp[0][EXP_HELD], 75);
  EXPECT_EQ(game.party.exp[0][EXP_NEEDED], 89);
  // Short of the next level: only the experience grows, and the count of
  // levels gained restarts.
  giveexp(0, 10);
  EXPECT_EQ(cur(0, STAT_LEVEL), 4);
  EXPECT_EQ(max(0, STAT_LEVEL), 0);
  EXPECT_EQ(game.party.exp[0][EXP_HELD], 85);
}

TEST_F(LevellingTest, NoExperienceForAnEmptySlotOrLevel99) {
  giveexp(2, 500);
  EXPECT_EQ(game.party.exp[2][EXP_HELD], 0);
  addhero(1, 1, game.party.partystats);
  cur(1, STAT_LEVEL) = 99;
  max(1, STAT_LEVEL) = 5;
  giveexp(1, 500);
  EXPECT_EQ(game.party.exp[1][EXP_HELD], 0);
  EXPECT_EQ(max(1, STAT_LEVEL), 5);
  // Level 98 stops at 99 however much is given.
  cur(1, STAT_LEVEL) = 98;
  game.party.exp[1][EXP_NEEDED] = exptonext(98);
  giveexp(1, 2000000000);
  EXPECT_EQ(cur(1, STAT_LEVEL), 99);
  EXPECT_EQ(max(1, STAT_LEVEL), 1);
  // A corrupt need of 0 gives one level, then the curve takes over again.
  addhero(1, 3, game.party.partystats);
  game.party.exp[3][EXP_NEEDED] = 0;
  giveexp(3, 0);
  EXPECT_EQ(cur(3, STAT_LEVEL), 2);
  EXPECT_EQ(game.party.exp[3][EXP_NEEDED], 54);
}

TEST_F(LevellingTest, LevelGainsGrowStatsRestoreAndTeach) {
  addhero(1, 0, game.party.partystats);  // level 1
  cur(0, STAT_HP) = 2;
  cur(0, STAT_MP) = 1;
  cur(0, STAT_SPEED) = 0;
  max(0, STAT_ATTACK) += 5;  // an earlier bonus that growth keeps
  game.party.levelmp[0][0] = 0;
  game.party.exp[0][EXP_HELD] = 40;
  giveexp(0, 200);  // to level 4
  applylevelgains(0, 0);
  for (int j = 0; j < 12; j++) {
    int32_t expect = statcurve(4, 10, 999) + (j == STAT_ATTACK ? 5 : 0);
    EXPECT_EQ(max(0, j), expect) << "stat " << j;
    EXPECT_EQ(cur(0, j), expect) << "stat " << j;
  }
  EXPECT_EQ(game.party.levelmp[0][0], 3);  // level 4: 3, 2
  EXPECT_EQ(game.party.spells[0][0][1], 22);
  EXPECT_EQ(game.party.spells[0][1][7], 23);
  EXPECT_EQ(game.party.spells[0][2][2], 0);  // only by item
  EXPECT_TRUE(justlearnt(0, 0, 1));
  EXPECT_TRUE(justlearnt(0, 1, 7));
  EXPECT_FALSE(justlearnt(0, 0, 0));  // known since joining
  // The next call clears the flags, whatever it gains.
  applylevelgains(0, 0);
  EXPECT_FALSE(justlearnt(0, 0, 1));
}

TEST_F(LevellingTest, GeneralBitsKeepHPAndMPAndAddEquipmentWithCaps) {
  addhero(1, 0, game.party.partystats);
  game.party.equipment[0][1] = 3;  // item 2
  cur(0, STAT_HP) = 2;
  cur(0, STAT_MP) = 1;
  game.party.levelmp[0][0] = 0;
  game.gen[101] = (1 << 2) | (1 << 3) | (1 << 9);
  game.gen[65 + STAT_HP] = 1;  // the HP cap lowers the current HP
  cur(0, STAT_LEVEL) = 3;
  max(0, STAT_LEVEL) = 2;
  applylevelgains(0, 0);
  EXPECT_EQ(max(0, STAT_HP), statcurve(3, 10, 999) + 2 * 7);
  EXPECT_EQ(cur(0, STAT_HP), 1);
  EXPECT_EQ(cur(0, STAT_MP), 1);
  EXPECT_EQ(game.party.levelmp[0][0], 0);
  EXPECT_EQ(max(0, STAT_DEFENCE), statcurve(3, 10, 999) + 2 * 3);
  EXPECT_EQ(cur(0, STAT_DEFENCE), max(0, STAT_DEFENCE));
}

TEST_F(LevellingTest, LosingLevelsShrinksStatsAndMayForgetSpells) {
  addhero(1, 0, game.party.partystats);
  cur(0, STAT_LEVEL) = 4;
  max(0, STAT_LEVEL) = 3;
  applylevelgains(0, 0);
  ASSERT_EQ(game.party.spells[0][1][7], 23);
  cur(0, STAT_LEVEL) = 2;
  max(0, STAT_LEVEL) = -2;
  applylevelgains(0, 1);
  EXPECT_EQ(max(0, STAT_HP), statcurve(2, 10, 999));
  EXPECT_EQ(game.party.spells[0][1][7], 0);  // needs level 4
  EXPECT_EQ(game.party.spells[0][0][1], 0);  // needs level 3
  EXPECT_EQ(game.party.spells[0][0][0], 21);
  // Without forget the spells stay.
  cur(0, STAT_LEVEL) = 4;
  max(0, STAT_LEVEL) = 2;
  applylevelgains(0, 0);
  cur(0, STAT_LEVEL) = 1;
  max(0, STAT_LEVEL) = -3;
  applylevelgains(0, 0);
  EXPECT_EQ(game.party.spells[0][1][7], 23);
}
