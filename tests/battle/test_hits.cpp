// Hits on the running battle: damage applied with its texts and memories,
// the hit step's side effects, costs, stealing, chained attacks and the
// can-use test.
#include <gtest/gtest.h>

#include "battle/attacks.h"
#include "game/game.h"
#include "game/party.h"
#include "battle/targeting.h"
#include "fighttest.h"
#include "platform/platform.h"
#include "game/tags.h"

namespace {

using A = AttackRecord;
using E = EnemyRecord;

// Every test starts from the hero in slot 0 with 100 HP and one enemy in slot 4 with 80 HP. A
// plain attack(0) therefore takes 5 and leaves the enemy at 75, and most expected numbers below
// rest on that.
class Hits : public FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    fighter(0, 100, 240, 82);        // the hero, attack 10
    fighter(4, 80, 20, 40, 34, 34);  // the enemy, defence 10
    b().play.attacker = 0;
    b().play.ntargets = 1;
  }
};

}  // namespace

TEST_F(Hits, InflictAppliesDamageWithTextsAndMemories) {
  // attack 10 - defence 10 x 0.5 = 5
  IntArray a = attack(0, {A::BIT_STORETARGET});
  EXPECT_EQ(inflict(0, 4, a), 1);
  EXPECT_EQ(hp(4), 75);
  const Fighter& t = b().f[4];
  EXPECT_EQ(t.harm.text, "5");
  EXPECT_EQ(t.harm.ticks, HARMTICKS);
  EXPECT_EQ(t.harm.x, 37);  // 20 + 34 / 2
  EXPECT_EQ(t.harm.y, 57);
  // lasthurtby holds a slot number while hurtby is a mask with one bit per slot, so attacker 0
  // reads as 0 here and as 1 << 0 in the next check.
  EXPECT_EQ(t.lasthurtby, 0);
  EXPECT_EQ(t.hurtby, 1);
  EXPECT_EQ(t.lasttaken, 5);
  EXPECT_EQ(b().f[0].lastdealt, 5);
  EXPECT_EQ(b().f[0].attacked, 1 << 4);
  EXPECT_EQ(b().f[0].stored, 1 << 4);
  inflict(0, 4, attack(0, {A::BIT_FORGETTARGETS}));
  EXPECT_EQ(b().f[0].stored, 0);

  // A cure heals, is shown with "+", and leaves the hurt memories alone.
  b().f[4] = Fighter{};
  inflict(0, 4, attack(0, {A::BIT_CURE}));
  // The two hits above took the enemy from 80 to 70, so a cure of 5 brings it back to 75.
  EXPECT_EQ(hp(4), 75);
  EXPECT_EQ(b().f[4].harm.text, "+5");
  EXPECT_EQ(b().f[4].lasthurtby, -1);
}

// Runs inflict once per table row and checks its result, the HP left and the text. The result
// tells whether the attack landed, not whether it hurt: "show only" returns 1 with HP unchanged,
// while a miss or a failure returns 0.
TEST_F(Hits, InflictOptionsCapsAndFailures) {
  struct Case {
    const char* what;
    IntArray attack;
    int cap;
    int targetbit;  // -1 none
    int starthp, dodge, poison;
    int expecthit;
    int expecthp;
    const char* expecttext;
  };
  // With the cap of 999, a target at 1000 HP is left with 1. Without a cap, a target at 80 HP
  // stops at 0, yet the text still shows the full 5000.
  IntArray huge = attack(3);
  huge[A::BASEVALUE] = 5;       // 100
  huge[A::EXTRADAMAGE] = 4900;  // x 50 = 5000
  IntArray aimed = attack(0);
  aimed[A::AIMFORMULA] = 0;
  IntArray fire = attack(0, {A::BIT_ELEMENT + 0});
  IntArray failstrong = attack(0, {A::BIT_FAILSTRONG + 1});
  IntArray named = attack(0, {A::BIT_SHOWNAME});
  // A name is stored as its length followed by one character per word, so "Bite" fills five words.
  named[A::NAME] = 4;
  for (int k = 0; k < 4; k++) named[A::NAME + 1 + k] = "Bite"[k];
  IntArray quietname = named;
  setbitof(quietname, A::BITS, A::BIT_NODAMAGENUMBER);
  IntArray nodamage = attack(4, {A::BIT_SHOWNAME});
  nodamage[A::NAME] = 1;
  nodamage[A::NAME + 1] = 'Z';
  IntArray poisonfail = attack(0);
  setbitof(poisonfail, A::BITS2, A::BIT2_FAILPOISONED);
  const Case cases[] = {
      {"cap of general word 63", huge, 999, -1, 1000, 10, 1000, 1, 1, "999"},
      {"no cap", huge, 0, -1, 80, 10, 1000, 1, 0, "5000"},
      {"show only", attack(3, {A::BIT_SHOWONLY}), 0, -1, 80, 10, 1000, 1, 80, "10"},
      {"no number", attack(0, {A::BIT_NODAMAGENUMBER}), 0, -1, 80, 10, 1000, 1, 75, ""},
      {"name after the number", named, 0, -1, 80, 10, 1000, 1, 75, "5 Bite"},
      {"name alone", quietname, 0, -1, 80, 10, 1000, 1, 75, "Bite"},
      {"no damage formula", nodamage, 0, -1, 80, 10, 1000, 1, 80, "Z"},
      {"miss", aimed, 0, -1, 80, 30000, 1000, 0, 80, "miss"},
      {"element weak doubles", fire, 0, E::BIT_WEAK + 0, 80, 10, 1000, 1, 70, "10"},
      {"element absorbed heals", fire, 0, E::BIT_ABSORB + 0, 70, 10, 1000, 1, 75, "+5"},
      {"fails against the strong", failstrong, 0, E::BIT_STRONG + 1, 80, 10, 1000, 0, 80, "fail"},
      {"status failure", poisonfail, 0, -1, 80, 10, 900, 0, 80, "fail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The HP given here is also the maximum. Keeping it at 80 or more leaves room for the absorbed
    // element to heal from 70 to 75.
    fighter(4, std::max(c.starthp, 80), 20, 40, 34, 34);
    hp(4) = c.starthp;
    // Clears the text and target bits left by the row before. It has to come before fighterbitset,
    // because those bits live in the Fighter and would be wiped with it.
    b().f[4] = Fighter{};
    if (c.targetbit >= 0) fighterbitset(4, c.targetbit);
    b().stat[4].cur[STAT_DODGE] = c.dodge;
    b().stat[4].cur[STAT_POISON] = c.poison;
    game.gen[63] = c.cap;
    EXPECT_EQ(inflict(0, 4, c.attack), c.expecthit);
    EXPECT_EQ(hp(4), c.expecthp);
    EXPECT_EQ(b().f[4].harm.text, c.expecttext);
  }
}

TEST_F(Hits, AbsorbMovesTheDamageToTheAttacker) {
  // Starting at half the maximum leaves room for the 5 drained HP to show up in full.
  hp(0) = 50;
  IntArray a = attack(0, {A::BIT_ABSORB});
  inflict(0, 4, a);
  EXPECT_EQ(hp(4), 75);
  EXPECT_EQ(hp(0), 55);
  EXPECT_EQ(b().f[0].harm.text, "+5");
  EXPECT_EQ(b().f[0].harm.col, HARM_DRAINCOLOUR);
  // The attacker is held at its maximum; with bit 58 neither is.
  hp(0) = 100;
  inflict(0, 4, a);
  EXPECT_EQ(hp(0), 100);
  inflict(0, 4, attack(0, {A::BIT_ABSORB, A::BIT_ABOVEMAXIMUM}));
  EXPECT_EQ(hp(0), 105);
}

// hitstep takes only the target slot. It reads the attack from b().atk and the attacker from
// b().play, so each part below sets those up before calling it.
TEST_F(Hits, HitStepSideEffects) {
  b().atk = attack(0, {A::BIT_TAKEREWARDS});
  // A tag action is three words: the tag, the event that triggers it and a condition tag. A
  // negative tag switches that tag off, and condition 0 means no condition. The lambda writes into
  // b().atk, so call it after the attack has been assigned.
  auto tagaction = [&](int k, int tag, int when, int cond) {
    b().atk[A::tagaction(k)] = tag;
    b().atk[A::tagaction(k) + 1] = when;
    b().atk[A::tagaction(k) + 2] = cond;
  };
  tagaction(0, 20, TAGWHEN_HIT, 0);
  tagaction(1, 21, TAGWHEN_USE, 22);  // held back while tag 22 is off
  enemyword(4, E::GOLD) = 50;
  enemyword(4, E::EXPERIENCE) = 60;
  enemyword(4, E::ITEMCHANCE) = 100;
  EXPECT_EQ(hitstep(4), HITSTEP_GOON);
  EXPECT_EQ(istag(20), 1);
  EXPECT_EQ(istag(21), 0);
  EXPECT_EQ(enemyword(4, E::GOLD), 0);
  EXPECT_EQ(enemyword(4, E::EXPERIENCE), 0);
  EXPECT_EQ(enemyword(4, E::ITEMCHANCE), 0);

  // A miss runs the miss actions; a kill the death actions and the death
  // start; every hero down ends the animation.
  settag(22, 1);
  tagaction(0, -21, TAGWHEN_MISS, 22);
  IntArray miss = attack(0);
  miss[A::AIMFORMULA] = 0;
  b().atk = miss;
  // Assigning b().atk replaces the whole array, so the actions go in afterwards. The miss action
  // sits in entry 0, ahead of the use action in entry 1. Tag 21 ending up off shows that the order
  // of events decides, not the order of entries.
  tagaction(0, -21, TAGWHEN_MISS, 22);
  tagaction(1, 21, TAGWHEN_USE, 22);
  b().stat[0].cur[STAT_ACCURACY] = 0;
  b().stat[4].cur[STAT_DODGE] = 30000;
  hitstep(4);
  EXPECT_EQ(istag(21), 0);  // set on use, cleared by the miss

  // 100 damage against the 75 HP left after the first hit, so the enemy dies.
  b().atk = attack(3);
  b().atk[A::BASEVALUE] = 5;
  tagaction(0, 30, TAGWHEN_DIES, 0);
  EXPECT_EQ(hitstep(4), HITSTEP_GOON);
  EXPECT_EQ(hp(4), 0);
  EXPECT_EQ(istag(30), 1);
  EXPECT_EQ(b().f[4].dying, 17);

  // Now the enemy strikes with the same attack. Its 100 damage takes all of the hero's 100 HP, and
  // with no other hero standing the step asks for the animation to end.
  b().play.attacker = 4;
  b().play.costspaid = true;
  EXPECT_EQ(hitstep(0), HITSTEP_ENDANIMATION);
  EXPECT_EQ(hp(0), 0);
}

TEST_F(Hits, EscapeAttackUnlessAnEnemyForbidsRunning) {
  b().atk = attack(4, {A::BIT_ESCAPE});
  fighterbitset(4, E::BIT_NORUN);
  hitstep(4);
  EXPECT_EQ(b().escapecount, 0);
  EXPECT_EQ(b().message.text, "CANNOT RUN!");
  EXPECT_EQ(b().message.ticks, 10);
  // Bits are packed 16 to a word, so this clears the whole word that holds the bit. That is enough
  // here because no other bit was set.
  b().f[4].bits[E::BIT_NORUN / 16] = 0;
  hitstep(4);
  EXPECT_EQ(b().escapecount, 1);
}

TEST_F(Hits, DeathStartAndRevival) {
  fighter(5, 0, 100, 0, 50, 50);
  fighterbitset(5, E::BIT_SLIDEOFF);
  deathstart(5);
  EXPECT_TRUE(b().f[5].fleedeath);
  EXPECT_EQ(b().f[5].dying, 15);  // (100 + 50) / 10
  // A cure on a dead hero stands it up.
  fighter(1, 30);
  hp(1) = 0;
  b().slot[1].vis = false;
  b().f[1].dying = 16;
  b().atk = attack(0, {A::BIT_CURE});
  // Class 4 takes in dead allies as well as living ones. The cure raises HP from 0 to 5, shows the
  // slot again and stops the death count.
  b().atk[A::TARGETCLASS] = 4;
  hitstep(1);
  EXPECT_EQ(hp(1), 5);
  EXPECT_TRUE(b().slot[1].vis);
  EXPECT_EQ(b().f[1].dying, 0);
}

TEST_F(Hits, ElementHitSpawnsEnemies) {
  // Static, because a lambda without captures can still reach them. They keep their values between
  // runs, hence the reset on the next line.
  static int spawned, count;
  spawned = count = 0;
  battle.links.spawnenemy = [](int e, int n) {
    spawned = e;
    count = n;
  };
  enemyword(4, E::SPAWNONNONELEMENTALHIT) = 7;
  enemyword(4, E::spawnonelementhit(2)) = 9;
  enemyword(4, E::SPAWNCOUNT) = 2;
  // An attack without damage keeps the enemy alive through both hits. The spawn depends on the
  // elements set in b().play, which the test fills in by hand.
  b().atk = attack(4);
  b().play.noelement = false;
  b().play.element[2] = true;
  hitstep(4);
  EXPECT_EQ(spawned, 9);
  EXPECT_EQ(count, 2);
  b().play.noelement = true;
  b().play.element[2] = false;
  hitstep(4);
  EXPECT_EQ(spawned, 7);
  EXPECT_EQ(enemyword(4, E::SPAWNONNONELEMENTALHIT), 7);  // the field stays set
}

TEST_F(Hits, CostsArePaidOncePerAttack) {
  writeitems({{"Potion", 1}, {"Ether", 0}, {"Gem", 0}});
  getitem(1, 3);  // slot 0: potions
  getitem(2, 1);  // slot 1: an ether
  builditemusable(b());
  EXPECT_TRUE(b().itemusable[0]);
  EXPECT_FALSE(b().itemusable[1]);
  world.loop.money = 30;
  b().stat[0].cur[STAT_MP] = 20;
  b().stat[0].cur[STAT_FOCUS] = 50;
  // levelmplevel counts from 1 and 0 means none, so level 3 draws on entry 2 of levelmp.
  game.party.levelmp[0][2] = 3;
  b().hero[0].levelmplevel = 3;
  b().hero[0].itemslot = 0;
  IntArray a = attack(4);
  a[A::MPCOST] = 10;      // 5 after focus 50
  a[A::HPCOST] = 7;
  a[A::MONEYCOST] = 50;   // more than the party has
  a[A::itemcost(0)] = 2;  // one ether taken
  a[A::itemcostcount(0)] = 1;
  a[A::itemcost(1)] = 3;  // two gems given
  a[A::itemcostcount(1)] = -2;
  b().atk = a;
  // The second call must charge nothing: paying twice would leave 10 MP instead of 15.
  hitstep(4);
  hitstep(4);
  EXPECT_EQ(b().stat[0].cur[STAT_MP], 15);
  EXPECT_EQ(hp(0), 93);
  // Money stops at 0 when the cost is higher than what is held, but the text still shows the full
  // 50.
  EXPECT_EQ(world.loop.money, 0);
  EXPECT_EQ(b().f[0].harm.text, "50$");
  EXPECT_EQ(countitem(1), 2);
  EXPECT_EQ(countitem(2), 0);
  EXPECT_EQ(countitem(3), 2);
  EXPECT_EQ(game.party.levelmp[0][2], 2);
  EXPECT_EQ(b().hero[0].levelmplevel, 0);
  EXPECT_EQ(b().hero[0].itemslot, -1);
  EXPECT_FALSE(b().itemusable[1]);  // the emptied slot is offered no more
}

// An attack's money cost is taken from what the party holds, also above
// the reward cap.
TEST_F(Hits, AMoneyCostIsTakenFromMoneyAboveTheCap) {
  world.loop.money = 1500000000;
  IntArray a = attack(4);
  a[A::MONEYCOST] = 10;
  b().atk = a;
  hitstep(4);
  EXPECT_EQ(world.loop.money, 1499999990);
  EXPECT_EQ(b().f[0].harm.text, "10$");
}

// The steal word is -1 when nothing is left to take, 0 for a single steal and above 0 for an enemy
// that can be robbed repeatedly. A failed try leaves it alone. Chances of 0 and 100 keep the rolls
// certain.
TEST_F(Hits, Stealing) {
  writeitems({{"Herb", 0}, {"Ruby", 0}});
  struct Case {
    int steal, chance, rarechance;
    const char* caption;
    int herbs, rubies, stealafter;
  };
  const Case cases[] = {
      {-1, 100, 100, "Has Nothing", 0, 0, -1},
      {0, 100, 0, "Stole Herb", 1, 0, -1},
      {0, 0, 100, "Stole Ruby", 0, 1, -1},
      {5, 100, 0, "Stole Herb", 1, 0, 5},
      {0, 0, 0, "Cannot Steal ", 0, 0, 0},
  };
  for (const Case& c : cases) {
    clearinventory();
    enemyword(4, E::STEAL) = c.steal;
    // Enemy records number items from 0 while countitem numbers them from 1, so item 0 is the Herb
    // counted as 1.
    enemyword(4, E::STEALITEM) = 0;
    enemyword(4, E::STEALCHANCE) = c.chance;
    enemyword(4, E::RARESTEALITEM) = 1;
    enemyword(4, E::RARESTEALCHANCE) = c.rarechance;
    b().atk = attack(4, {A::BIT_STEAL});
    hitstep(4);
    EXPECT_EQ(b().caption.text, c.caption);
    EXPECT_EQ(b().caption.ticks, 40);
    EXPECT_EQ(countitem(1), c.herbs);
    EXPECT_EQ(countitem(2), c.rubies);
    EXPECT_EQ(enemyword(4, E::STEAL), c.stealafter);
  }
  // An item number outside the item table: the steal happens (the caption,
  // nothing more to steal) but nothing reaches the inventory.
  for (int item : {-1, 300}) {
    SCOPED_TRACE(item);
    clearinventory();
    enemyword(4, E::STEAL) = 0;
    enemyword(4, E::STEALITEM) = item;
    enemyword(4, E::STEALCHANCE) = 100;
    // The rare item is still the Ruby from the loop above, so a count of 0 also shows that an
    // ordinary success leaves no rare roll.
    enemyword(4, E::RARESTEALCHANCE) = 100;
    b().atk = attack(4, {A::BIT_STEAL});
    hitstep(4);
    EXPECT_EQ(b().caption.text, "Stole ");
    EXPECT_EQ(enemyword(4, E::STEAL), -1);
    EXPECT_EQ(countitem(1) + countitem(2), 0);
  }
  // Enemies do not steal from heroes.
  clearinventory();
  b().caption = CaptionLine{};
  b().play.attacker = 4;
  enemyword(4, E::STEAL) = 0;
  hitstep(0);
  EXPECT_EQ(b().caption.text, "");
}

// canuseattack answers -1 for yes and 0 for no, and numbers attacks from 0, with -1 standing for
// no attack.
TEST_F(Hits, CanUseAttack) {
  IntArray plain(A::WORDS, 0), hushed(A::WORDS, 0), costly(A::WORDS, 0), items(A::WORDS, 0);
  setbitof(hushed, A::BITS2, A::BIT2_MUTEBLOCKS);
  costly[A::MPCOST] = 10;
  // The cost sits in the third entry with the first two empty, so the check has to look past empty
  // entries. Item 5 is "E", counted from 1.
  items[A::itemcost(2)] = 5;
  items[A::itemcostcount(2)] = 2;
  writeattacks({plain, hushed, costly, items});
  writeitems({{"A", 0}, {"B", 0}, {"C", 0}, {"D", 0}, {"E", 0}});
  b().stat[0].cur[STAT_MP] = 9;
  b().stat[0].cur[STAT_FOCUS] = 0;
  game.party.levelmp[0][1] = 1;
  EXPECT_EQ(canuseattack(-1, 0, 0, 0), 0);
  EXPECT_EQ(canuseattack(0, 0, 0, 0), -1);
  EXPECT_EQ(canuseattack(1, 0, 0, 0), -1);
  b().stat[0].cur[STAT_MUTE] = 999;
  EXPECT_EQ(canuseattack(1, 0, 0, 0), 0);
  EXPECT_EQ(canuseattack(2, 0, 0, 0), 0);    // 10 MP, 9 held
  b().stat[0].cur[STAT_FOCUS] = 10;          // 10 - floor(10 / 10) = 9
  EXPECT_EQ(canuseattack(2, 0, 0, 0), -1);
  // The hero is still muted, which does not stop an attack without the mute bit. The last argument
  // indexes levelmp from 0: entry 1 holds a point, entry 2 holds none.
  EXPECT_EQ(canuseattack(0, 0, 1, 1), -1);
  EXPECT_EQ(canuseattack(0, 0, 1, 2), 0);
  EXPECT_EQ(canuseattack(0, 0, 1, 8), 0);
  EXPECT_EQ(canuseattack(3, 0, 0, 0), 0);
  getitem(5, 2);
  EXPECT_EQ(canuseattack(3, 0, 0, 0), -1);
}

TEST_F(Hits, ChainedAttacks) {
  IntArray first(A::WORDS, 0), now(A::WORDS, 0), later(A::WORDS, 0);
  // Chain numbers count from 1, so 2 means the second record, which b().play.attack then reports
  // as 1.
  first[A::CHAIN] = 2;
  first[A::CHAINCHANCE] = 100;
  later[A::DELAY] = 4;
  later[A::TARGETCLASS] = 2;  // the attacker itself: new targets
  writeattacks({first, now, later});
  fighter(5, 10, 60, 40, 34, 34);
  b().f[0].targets[0] = 4;

  b().atk = first;
  b().play.attack = 0;
  b().play.built = true;
  b().play.costspaid = true;
  // A result of 1 means the chained attack follows at once within the same play. Its built and
  // costspaid flags are cleared so that it is built and paid for on its own.
  EXPECT_EQ(chainattack(), 1);
  EXPECT_EQ(b().play.attack, 1);
  EXPECT_FALSE(b().play.built);
  EXPECT_FALSE(b().play.costspaid);
  EXPECT_EQ(b().f[0].targets[0], 4);  // same class and setting: targets kept

  // b().atk still holds the first attack with its chance of 100. The third record has a delay, so
  // it is queued on the fighter instead and the result is 0.
  b().atk[A::CHAIN] = 3;
  EXPECT_EQ(chainattack(), 0);
  EXPECT_EQ(b().f[0].queued, 3);
  EXPECT_EQ(b().f[0].delay, 4);
  EXPECT_EQ(b().f[0].targets[0], 0);

  // Emptied so that the last check can prove that neither a chance of 0 nor a dead attacker queues
  // anything.
  b().f[0].queued = 0;
  b().atk[A::CHAINCHANCE] = 0;
  EXPECT_EQ(chainattack(), 0);
  b().atk[A::CHAINCHANCE] = 100;
  hp(0) = 0;
  EXPECT_EQ(chainattack(), 0);
  EXPECT_EQ(b().f[0].queued, 0);
}
