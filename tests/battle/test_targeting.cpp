// Targeting: the automatic rules of every target class, the enemy's choice
// among its attack lists, and the hero target cursor.
#include <gtest/gtest.h>

#include <vector>

#include "battle/attacks.h"
#include "battle/targeting.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "fighttest.h"
#include "platform/platform.h"

namespace {

using A = AttackRecord;
using E = EnemyRecord;

class Targeting : public FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    // Heroes 0..2 in their column, hero 3 absent; enemies in entries 0, 1, 3.
    for (int h = 0; h < 3; h++) fighter(h, 50, 240 + 8 * h, 82 + 20 * h);
    fighter(4, 30, 20, 40, 34, 34);
    fighter(5, 30, 80, 100, 34, 34);
    fighter(7, 30, 40, 150, 34, 34);
  }
  std::vector<int> targets(int a) {
    std::vector<int> out;
    for (int t : b().f[a].targets)
      if (t >= 0) out.push_back(t);
    return out;
  }
  static IntArray ofclass(int cls, int setting = 0) {
    IntArray a(A::WORDS + 1, 0);
    a[A::TARGETCLASS] = cls;
    a[A::TARGETSETTING] = setting;
    return a;
  }
  void press(int control) {
    for (int k = 0; k < CONTROLCOUNT; k++) eng.input.controlstate[k] = 0;
    if (control >= 0) eng.input.controlstate[control] = 3;
  }
};

}  // namespace

TEST_F(Targeting, AllTargetsOfEveryClass) {
  hp(2) = 0;  // a dead hero, off the field
  b().slot[2].vis = false;
  b().slot[5].nothero = true;
  b().slot[7].notenemy = true;
  b().f[0].hurtby = (1 << 4) | (1 << 5);
  b().f[0].attacked = 1 << 7;
  b().f[0].stored = (1 << 7) | (1 << 2);
  b().f[0].lasthurtby = 5;
  b().f[4].lasthurtby = 1;
  struct Case {
    int attacker, cls;
    std::vector<int> expect;
  };
  const Case cases[] = {
      {0, 0, {4, 7}},           // enemies heroes may target
      {4, 0, {0, 1}},           // living heroes
      {0, 1, {0, 1}},
      {0, 4, {0, 1, 2}},        // the dead too
      {0, 5, {1}},              // allies but itself
      {0, 10, {2}},             // only the dead
      {4, 1, {4, 5}},           // enemies enemies may target
      {4, 5, {5}},
      {4, 10, {}},
      {0, 2, {0}},
      {7, 2, {}},               // enemies cannot target it, nor can it itself
      {0, 3, {0, 1, 4, 7}},
      {4, 3, {0, 1, 4, 5}},
      {0, 6, {}},               // the last one who hurt it is off limits
      {4, 6, {1}},
      {0, 7, {4}},
      {0, 8, {7}},
      {0, 9, {7}},              // stored targets that are alive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "attacker " << c.attacker << " class " << c.cls);
    pickalltargets(c.attacker, ofclass(c.cls));
    EXPECT_EQ(targets(c.attacker), c.expect);
  }
  // No hero left standing: nothing is picked.
  hp(0) = hp(1) = 0;
  pickalltargets(4, ofclass(0));
  EXPECT_TRUE(targets(4).empty());
}

TEST_F(Targeting, OneTargetOfEveryClass) {
  plat::seedrandom(11);
  hp(0) = hp(1) = 0;
  b().slot[0].vis = b().slot[1].vis = false;
  for (int round = 0; round < 20; round++) {
    pickonetarget(4, ofclass(0));
    EXPECT_EQ(targets(4), std::vector<int>{2});  // the only living hero
    pickonetarget(2, ofclass(0));
    ASSERT_EQ(targets(2).size(), 1u);
    EXPECT_NE(targets(2)[0], 6);  // an empty entry is never chosen
    pickonetarget(4, ofclass(5));
    ASSERT_EQ(targets(4).size(), 1u);
    EXPECT_NE(targets(4)[0], 4);
  }
  // Only hidden heroes left: the hundredth draw stays in the list.
  hp(0) = 50;
  b().slot[2].vis = false;
  pickonetarget(4, ofclass(0));
  ASSERT_EQ(targets(4).size(), 1u);
  EXPECT_LT(targets(4)[0], 4);
  // Rows: only slots whose bit is set; none set picks nothing.
  b().slot[2].vis = true;
  b().f[2].hurtby = 1 << 7;
  pickonetarget(2, ofclass(7));
  EXPECT_EQ(targets(2), std::vector<int>{7});
  b().f[2].hurtby = 0;
  pickonetarget(2, ofclass(7));
  EXPECT_TRUE(targets(2).empty());
  pickonetarget(2, ofclass(10));
  EXPECT_TRUE(targets(2).empty());
  // Setting 1 takes them all.
  choosetargets(2, ofclass(0, 1));
  EXPECT_EQ(targets(2), (std::vector<int>{4, 5, 7}));
}

TEST_F(Targeting, EnemyChoosesAmongItsLists) {
  IntArray plain(A::WORDS, 0), desperate(A::WORDS, 0), lonely(A::WORDS, 0), dear(A::WORDS, 0);
  plain[A::DELAY] = 3;
  desperate[A::DELAY] = 5;
  lonely[A::DELAY] = 7;
  dear[A::MPCOST] = 11;
  writeattacks({plain, desperate, lonely, dear});
  auto choose = [&](int hpnow) {
    hp(4) = hpnow;
    b().f[4].queued = 0;
    b().f[4].isready = true;
    b().f[4].ready = 1000;
    b().enemychoosing = 4;
    enemychoose(4);
    EXPECT_EQ(b().enemychoosing, -1);
    return b().f[4].queued;
  };
  // No attack at all: stays ready and tries again later.
  EXPECT_EQ(choose(30), 0);
  EXPECT_TRUE(b().f[4].isready);
  fighterbitset(4, E::BIT_LOSETURNUNPAID);
  EXPECT_EQ(choose(30), 0);
  EXPECT_FALSE(b().f[4].isready);
  EXPECT_EQ(b().f[4].ready, 0);

  // Only a desperation attack: nothing at full HP, chosen below a fifth.
  enemyword(4, E::DESPERATIONATTACKS + 3) = 2;
  EXPECT_EQ(choose(30), 0);
  EXPECT_EQ(choose(5), 2);
  EXPECT_EQ(b().f[4].delay, 5);
  EXPECT_FALSE(targets(4).empty());
  enemyword(4, E::ATTACKS + 1) = 1;
  EXPECT_EQ(choose(30), 1);
  EXPECT_EQ(b().f[4].delay, 3);

  // Alone: the alone list, and the enemy it calls each time.
  static int spawns;
  spawns = 0;
  battle.links.spawnenemy = [](int, int) { spawns++; };
  enemyword(4, E::SPAWNWHENALONE) = 3;
  hp(5) = hp(7) = 0;
  EXPECT_EQ(choose(30), 1);  // the alone list is empty: the ordinary one
  enemyword(4, E::ALONEATTACKS) = 3;
  EXPECT_EQ(choose(30), 3);
  EXPECT_EQ(spawns, 2);

  // An attack it cannot pay for is dropped (focus does not help enemies).
  enemyword(4, E::ALONEATTACKS) = 4;
  b().stat[4].cur[STAT_MP] = 10;
  b().stat[4].cur[STAT_FOCUS] = 50;
  EXPECT_EQ(choose(30), 0);
}

TEST_F(Targeting, CursorSelectableSlotsByClass) {
  IntArray foes = ofclass(0), all = ofclass(3), dead = ofclass(10), barred = ofclass(0);
  setbitof(barred, A::BITS, A::BIT_NOTENEMY + 0);
  setbitof(barred, A::BITS, A::BIT_NOTENEMY + 1);
  setbitof(barred, A::BITS, A::BIT_NOTENEMY + 3);
  writeattacks({foes, all, dead, barred});
  hp(2) = 0;
  b().slot[2].vis = false;
  struct Case {
    int attack;
    std::vector<int> selectable;
    int cursor;
    int stage;
  };
  const Case cases[] = {
      {0, {4, 5, 7}, 4, TARGET_CURSOR},
      {1, {0, 1, 4, 5, 7}, 4, TARGET_CURSOR},  // the cursor starts on the enemies
      {2, {2}, 2, TARGET_CURSOR},
      {3, {}, 0, TARGET_NONE},                  // every enemy barred
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attack);
    b().heromenu = 0;
    b().f[0].queued = c.attack + 1;
    b().targetstage = TARGET_START;
    herotargeting();
    std::vector<int> sel;
    for (int s = 0; s < FIGHTERS; s++)
      if (b().tcursor.selectable[s]) sel.push_back(s);
    EXPECT_EQ(sel, c.selectable);
    EXPECT_EQ(b().tcursor.pt, c.cursor);
    EXPECT_EQ(b().targetstage, c.stage);
    EXPECT_EQ(b().f[0].queued, c.stage == TARGET_NONE ? 0 : c.attack + 1);
  }
  EXPECT_TRUE(b().tcursor.maytargetdead == false);
}

TEST_F(Targeting, CursorMovesSpreadsConfirmsAndCancels) {
  IntArray spreadable = ofclass(0, 2), automatic = ofclass(1, 0);
  setbitof(automatic, A::BITS, A::BIT_AUTOTARGET);
  writeattacks({spreadable, automatic});
  auto start = [&](int attack) {
    b().heromenu = 1;
    b().f[1].queued = attack + 1;
    b().f[1].ready = 1000;
    b().f[1].isready = true;
    b().targetstage = TARGET_START;
    press(-1);
    herotargeting();
  };
  auto step = [&](int control) {
    press(control);
    herotargeting();
  };
  start(0);
  EXPECT_EQ(b().tcursor.pt, 4);  // enemies at (20, 40), (80, 100), (40, 150)
  step(CTRL_DOWN);
  EXPECT_EQ(b().tcursor.pt, 5);  // nearest below in y
  step(CTRL_DOWN);
  EXPECT_EQ(b().tcursor.pt, 7);
  step(CTRL_DOWN);
  EXPECT_EQ(b().tcursor.pt, 7);  // nothing further down
  step(CTRL_UP);
  EXPECT_EQ(b().tcursor.pt, 5);
  step(CTRL_LEFT);
  EXPECT_EQ(b().tcursor.pt, 7);  // nearest to the left in x
  step(CTRL_RIGHT);
  EXPECT_EQ(b().tcursor.pt, 5);
  // Right on the rightmost spreads over all; left or right again ends it.
  step(CTRL_RIGHT);
  EXPECT_EQ(b().tcursor.spread, 2);
  for (int s : {4, 5, 7}) EXPECT_TRUE(b().tcursor.selected[s]);
  step(CTRL_LEFT);
  EXPECT_EQ(b().tcursor.spread, 1);
  EXPECT_FALSE(b().tcursor.selected[4]);
  EXPECT_EQ(b().tcursor.pt, 5);
  // Left or right ends the spread and clears the controls: a use pressed
  // on the same tick is not read.
  step(CTRL_RIGHT);
  EXPECT_EQ(b().tcursor.spread, 2);
  press(CTRL_LEFT);
  eng.input.controlstate[CTRL_USE] = 3;
  herotargeting();
  EXPECT_EQ(b().tcursor.spread, 1);
  EXPECT_EQ(b().targetstage, TARGET_CURSOR);
  EXPECT_EQ(controlstate(CTRL_USE), 0);
  step(CTRL_RIGHT);
  step(CTRL_USE);
  EXPECT_EQ(targets(1), (std::vector<int>{4, 5, 7}));
  EXPECT_EQ(b().heromenu, -1);
  EXPECT_EQ(b().targetstage, TARGET_NONE);
  EXPECT_EQ(b().f[1].ready, 0);
  EXPECT_FALSE(b().f[1].isready);
  EXPECT_EQ(b().f[1].queued, 1);

  // Cancel drops the attack and goes back to the command menu.
  start(0);
  step(CTRL_CANCEL);
  EXPECT_EQ(b().f[1].queued, 0);
  EXPECT_EQ(b().targetstage, TARGET_NONE);
  EXPECT_EQ(b().heromenu, 1);
  EXPECT_EQ(controlstate(CTRL_CANCEL), 0);

  // An attack that chooses for itself.
  start(1);
  EXPECT_EQ(b().targetstage, TARGET_AUTO);
  step(-1);
  EXPECT_EQ(targets(1).size(), 1u);
  EXPECT_LT(targets(1)[0], 3);
  EXPECT_EQ(b().heromenu, -1);
}

TEST_F(Targeting, CursorDirectionsPressedTogetherMoveInTurn) {
  // Up, down, left, right, each from where the one before left the cursor.
  // Enemies at (20, 40), (80, 100), (40, 150).
  writeattacks({ofclass(0, 0), ofclass(0, 2)});
  struct Case {
    int attack, from;
    std::vector<int> controls;
    int expect, spread;
  };
  const Case cases[] = {
      {0, 5, {CTRL_DOWN, CTRL_LEFT}, 4, 0},   // down to 7, then left to 4
      {0, 7, {CTRL_UP, CTRL_RIGHT}, 5, 0},    // up to 5, right: nothing there
      {0, 4, {CTRL_UP, CTRL_RIGHT}, 7, 0},    // up: nothing there, right to 7
      {1, 7, {CTRL_UP, CTRL_RIGHT}, 5, 2},    // up to 5, right spreads
      {1, 5, {CTRL_LEFT, CTRL_RIGHT}, 5, 0},  // left to 7, right back to 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "attack " << c.attack << " from " << c.from);
    b().heromenu = 0;
    b().f[0].queued = c.attack + 1;
    b().targetstage = TARGET_START;
    press(-1);
    herotargeting();
    b().tcursor.pt = c.from;
    for (int k : c.controls) eng.input.controlstate[k] = 3;
    herotargeting();
    EXPECT_EQ(b().tcursor.pt, c.expect);
    EXPECT_EQ(b().tcursor.spread == 2 ? 2 : 0, c.spread);
  }
}

TEST_F(Targeting, CursorOnTheDeadAndBarredHeroes) {
  IntArray revive = ofclass(10, 0), allies = ofclass(1, 1), wander = ofclass(0, 3);
  setbitof(allies, A::BITS, A::BIT_NOTHERO + 0);
  writeattacks({revive, allies, wander});
  hp(2) = 0;
  b().slot[2].vis = false;
  auto start = [&](int attack) {
    b().heromenu = 0;
    b().f[0].queued = attack + 1;
    b().targetstage = TARGET_START;
    press(-1);
    herotargeting();
  };
  // Only the dead hero may be chosen, and the choice remembers it.
  start(0);
  EXPECT_EQ(b().tcursor.pt, 2);
  EXPECT_TRUE(b().tcursor.maytargetdead);
  press(CTRL_USE);
  herotargeting();
  EXPECT_EQ(targets(0), std::vector<int>{2});
  EXPECT_EQ(b().hero[0].maytargetdead, 1 << 2);
  // All allies but the barred hero 0, already selected.
  start(1);
  EXPECT_FALSE(b().tcursor.selectable[0]);
  press(CTRL_USE);
  herotargeting();
  EXPECT_EQ(targets(0), std::vector<int>{1});
  // A wandering cursor stays on the enemies until confirmed.
  plat::seedrandom(3);
  start(2);
  for (int k = 0; k < 10; k++) {
    press(-1);
    herotargeting();
    EXPECT_TRUE(b().tcursor.pt == 4 || b().tcursor.pt == 5 || b().tcursor.pt == 7);
  }
  EXPECT_EQ(b().targetstage, TARGET_CURSOR);
  press(CTRL_USE);
  herotargeting();
  EXPECT_EQ(targets(0).size(), 1u);
  EXPECT_EQ(b().targetstage, TARGET_NONE);
}
