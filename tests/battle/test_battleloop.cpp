// The battle loop on small fixtures: a formation, enemies and heroes on
// disk, the battle built by startbattle and driven tick step by tick step;
// the animation queue on the value stack; the screen's death effects and
// bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

#include "battle/attacks.h"
#include "battle/battleanim.h"
#include "battle/battleloop.h"
#include "battle/battlescreen.h"
#include "game/game.h"
#include "game/records.h"
#include "engine/engine.h"
#include "engine/video.h"
#include "fighttest.h"
#include "platform/platform.h"
#include "script/script.h"
#include "world/world.h"

namespace {

using A = AttackRecord;
using E = EnemyRecord;
using F = FormationRecord;

// An enemy record: HP, then what a test sets.
struct Foe {
  int hp = 10;
  int speed = 0;
  // Bit numbers counted across the record's flag words, 16 to a word; writeenemies turns them into
  // masks.
  std::vector<int> bits;
  // A size class, not pixels: the tests below see slot widths of 34, 50 and 80 for sizes 0, 1 and
  // 2.
  int size = 0;
  // Raw words by record index. writeenemies applies them last, so they win over the name, size,
  // stats and bits.
  std::map<int, int> words;
  explicit Foe(int h) : hp(h) {}
  // The setters return the object itself so that a record can be built in one expression inside
  // writeenemies's list.
  Foe& fast(int v) { speed = v; return *this; }
  Foe& bit(int b) { bits.push_back(b); return *this; }
  Foe& sized(int v) { size = v; return *this; }
  Foe& word(int k, int v) { words[k] = v; return *this; }
};

// Builds a battle from files. A test calls hero, writeenemies and writeformation in any order, and
// writeattacks where it needs one, then start, which needs the files in place. Party slot p fights
// in battle slot p, and formation entry e in slot 4 + e, so entry 5 is slot 9.
class LoopTest : public FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    readyscreen();
    // Animation steps are queued on the value stack, so it has to exist before a battle plays an
    // attack.
    stackcreate();
  }
  void TearDown() override {
    stackdestroy();
    FightTest::TearDown();
  }

  // Enemy records 0.. in "dt1.tmp".
  void writeenemies(const std::vector<Foe>& foes) {
    IntArray all;
    for (const Foe& f : foes) {
      IntArray rec(E::WORDS, 0);
      // The name is a length word followed by one character a word. The literal indices 1 to 3
      // rely on E::NAME being 0.
      rec[E::NAME] = 3;
      rec[1] = 'F', rec[2] = 'o', rec[3] = 'e';
      rec[E::SIZE] = f.size;
      rec[E::stat(STAT_HP)] = f.hp;
      rec[E::stat(STAT_SPEED)] = f.speed;
      // Bit 17, for example, lands in the second flag word as 1 << 1.
      for (int bit : f.bits) rec[E::BITS + bit / 16] |= 1 << (bit % 16);
      for (auto [k, v] : f.words) rec[k] = v;
      // Records are laid end to end, so a foe's position in the vector is its enemy number.
      all.insert(all.end(), rec.begin(), rec.end());
    }
    dir.write("dt1.tmp", wordbytes(all));
  }
  // Formation 0 in "for.tmp": entries of (enemy number, x, y).
  void writeformation(const std::vector<std::array<int, 3>>& entries, int music = -1) {
    IntArray rec(F::WORDS, 0);
    for (size_t e = 0; e < entries.size(); e++) {
      // A negative number leaves the entry zero, which means free. Tests use it to keep later
      // entries at a chosen index.
      if (entries[e][0] < 0) continue;
      // Enemy numbers are stored plus one because 0 marks a free entry: enemy 1 is written as 2.
      rec[F::enemy(int(e))] = entries[e][0] + 1;
      rec[F::x(int(e))] = entries[e][1];
      rec[F::y(int(e))] = entries[e][2];
    }
    rec[F::MUSIC] = music;
    dir.write("for.tmp", wordbytes(rec));
  }
  // Hero party slot p with the given HP and speed.
  void hero(int p, int hpvalue, int speed) {
    // Stored plus one like the enemy numbers, so 1 is hero record 0.
    game.party.hero[p] = 1;
    auto& cur = game.party.partystats.stat[p][ROW_CURRENT];
    auto& max = game.party.partystats.stat[p][ROW_MAXIMUM];
    // Current and maximum start equal; a test that wants a wounded hero lowers the current value
    // afterwards.
    cur[STAT_HP] = max[STAT_HP] = hpvalue;
    cur[STAT_SPEED] = max[STAT_SPEED] = speed;
    game.party.names[p] = "Ann";
    game.party.exp[p][EXP_NEEDED] = 30;
    // The first command is attack 0, again stored plus one.
    game.party.battlemenu[p][0] = 1;
  }
  void start() { startbattle(0, game.party.partystats); }
};

TEST_F(LoopTest, StartPlacesHeroesAndTheFormationsEnemies) {
  hero(0, 30, 5);
  hero(1, 20, 5);
  writeenemies({Foe(12), Foe(7).sized(2)});
  writeformation({{0, 40, 80}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {1, 100, 60}});
  start();
  EXPECT_TRUE(b().running);
  EXPECT_EQ(b().slot[1].homex, 248);
  EXPECT_EQ(b().slot[1].homey, 102);
  EXPECT_EQ(b().slot[1].w, 32);
  // Both palettes checked here are 40 plus the slot number: 41 for slot 1 and 49 for slot 9.
  EXPECT_EQ(b().slot[1].pal, 41);
  EXPECT_TRUE(b().slot[4].vis);
  EXPECT_EQ(b().slot[4].x, 40);
  EXPECT_EQ(b().slot[4].w, 34);
  EXPECT_EQ(b().slot[9].x, 100);
  EXPECT_EQ(b().slot[9].w, 80);
  EXPECT_EQ(b().slot[9].pal, 49);
  EXPECT_EQ(b().stat[9].max[STAT_HP], 7);
  EXPECT_FALSE(b().slot[5].vis);
  EXPECT_EQ(b().stat[0].cur[STAT_HP], 30);
  for (int s = 0; s < FIGHTERS; s++) {
    // Meters and accumulators are checked by range only, so tests that need an exact count set
    // them after start.
    EXPECT_GE(b().f[s].ready, 0);
    EXPECT_LT(b().f[s].ready, 500);
    // 1000 is the value of a slot that is not stunned; at 999 the meter still stands still.
    EXPECT_EQ(b().stat[s].cur[STAT_STUN], 1000);
    EXPECT_LT(b().f[s].accum[0], 2000);
  }
  EXPECT_EQ(b().outcome, 0);
  EXPECT_EQ(b().hero[0].menulabel[0].size(), 10u);
  EXPECT_EQ(genword(61), 161);
}

// An enemy with this bit does not hold up the victory, so start itself already sets outcome 1
// although the enemy has 12 HP.
TEST_F(LoopTest, AFormationOfOneIgnoredEnemyIsWonAtOnce) {
  hero(0, 30, 5);
  writeenemies({Foe(12).bit(E::BIT_NOTENEMYTARGET)});
  writeformation({{0, 40, 80}});
  start();
  EXPECT_EQ(b().outcome, 1);
  // Nothing to reward: the messages pass without a key and the battle ends.
  int ticks = 1;
  while (!battletick() && ticks < 10) ticks++;
  // The loop gives up at 10, so a battle that never ends fails here and does not hang the run.
  EXPECT_LT(ticks, 10);
  EXPECT_EQ(b().result, 1);
}

// The enemy file holds one record, so number 5 cannot be loaded. The slot stays hidden and is not
// counted as a living enemy, which leaves nobody to beat.
TEST_F(LoopTest, AMissingEnemyCountsAsBeaten) {
  hero(0, 30, 5);
  writeenemies({Foe(12)});
  writeformation({{5, 40, 80}});  // no record 5
  start();
  EXPECT_FALSE(b().slot[4].vis);
  EXPECT_EQ(b().outcome, 1);
}

TEST_F(LoopTest, MetersStopWhileMenusAreOpenAsTheGeneralBitsSay) {
  struct Case {
    const char* name;
    int genbits;
    int menu;      // open hero menu, -1 none
    int menumode;
    int escape;
    bool moves;
  };
  // Bit 13 stops the meters under the command menu, while bit 0 leaves them running there and
  // stops them under the spell and item menus. An escape counter of 1 stops them without any menu,
  // and 2 lets them run again.
  const Case cases[] = {
      {"no menu", 1 << 13, -1, 0, 0, true},
      {"bit 13, command menu", 1 << 13, 0, 0, 0, false},
      {"bit 0, command menu", 1 << 0, 0, 0, 0, true},
      {"bit 0, spell menu", 1 << 0, 0, 1, 0, false},
      {"bit 0, item menu", 1 << 0, 0, 2, 0, false},
      {"no bits, spell menu", 0, 0, 1, 0, true},
      {"escape counter 1", 0, -1, 0, 1, false},
      {"escape counter 2", 0, -1, 0, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hero(0, 30, 5);
    writeenemies({Foe(12).fast(10)});
    writeformation({{0, 40, 80}});
    // A fresh battle for each case, so the meter and menu values of the last one do not carry
    // over.
    start();
    game.gen[101] = c.genbits;
    b().heromenu = c.menu;
    b().menumode = c.menumode;
    b().escapecount = c.escape;
    b().f[4].ready = 100;
    b().f[4].delay = 3;
    meterstep();
    // One step adds the speed, 100 + 10 = 110, and counts the delay down by one. Both depend on
    // the same condition, so a stopped meter also freezes the delay.
    EXPECT_EQ(b().f[4].ready, c.moves ? 110 : 100);
    EXPECT_EQ(b().f[4].delay, c.moves ? 2 : 3);
  }
}

TEST_F(LoopTest, MeterFillsByCurrentSpeedAndMakesTheSlotReady) {
  hero(0, 30, 0);
  writeenemies({Foe(12).fast(300)});
  writeformation({{0, 40, 80}});
  start();
  b().f[4].ready = 800;
  b().f[0].ready = 0;
  meterstep();
  // 800 + 300 would be 1100; the meter is capped at 1000, and reaching it makes the slot ready.
  EXPECT_EQ(b().f[4].ready, 1000);
  EXPECT_TRUE(b().f[4].isready);
  for (int k = 0; k < 50; k++) meterstep();
  EXPECT_EQ(b().f[0].ready, 0);  // speed 0 never gets ready
  EXPECT_FALSE(b().f[0].isready);
  // A queued, a dying or a stunned slot does not fill.
  b().f[4] = Fighter{};
  b().f[4].queued = 1;
  meterstep();
  // At speed 300 an unqueued slot would show 300 after this step.
  EXPECT_EQ(b().f[4].ready, 0);
}

TEST_F(LoopTest, TheSecondsStunRecoveryComesAfterTheFirstSlotsMeter) {
  // The once-a-second step runs within the pass over the slots, after slot
  // 0's meter: an enemy whose stun wears off on it fills its meter the same
  // tick, a hero in slot 0 the tick after.
  hero(0, 30, 10);
  writeenemies({Foe(12).fast(10)});
  writeformation({{0, 40, 80}});
  start();
  for (int s : {0, 4}) {
    // One short of recovered, so a single once-a-second step ends the stun.
    b().stat[s].cur[STAT_STUN] = 999;
    b().f[s].ready = 100;
  }
  // Moves the test clock a full second on, so the next meterstep includes the once-a-second step.
  // Slot 0 is passed while still stunned and stays at 100; slot 4 is reached after the recovery
  // and goes to 110.
  plat::advancems(1000);
  meterstep();
  EXPECT_EQ(b().stat[4].cur[STAT_STUN], 1000);
  EXPECT_EQ(b().f[4].ready, 110);
  EXPECT_EQ(b().f[0].ready, 100);
  meterstep();
  EXPECT_EQ(b().f[0].ready, 110);
}

TEST_F(LoopTest, PoisonAtSpeedZeroTicksEvery215Steps) {
  hero(0, 300, 0);
  writeenemies({Foe(12)});
  writeformation({{0, 40, 80}});
  start();
  b().stat[0].cur[STAT_POISON] = 990;  // strength 10
  // start may leave anything below 2000 here, which would shift the step of the first hit.
  b().f[0].accum[0] = 0;
  int ticks = 0;
  std::vector<int> hits;
  for (int k = 1; k <= 430; k++) {
    int before = b().stat[0].cur[STAT_HP];
    meterstep();
    // A hit is recognised by the change in HP, and its step number is kept to check the interval.
    if (b().stat[0].cur[STAT_HP] != before) hits.push_back(k);
    ticks++;
  }
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0], 215);
  EXPECT_EQ(hits[1], 430);
  // Strength 10 costs 8 to 12 HP a hit, so two hits leave between 276 and 284.
  EXPECT_GE(b().stat[0].cur[STAT_HP], 300 - 2 * 12);
  EXPECT_LE(b().stat[0].cur[STAT_HP], 300 - 2 * 8);
  EXPECT_EQ(b().f[0].harm.ticks, 7);
}

TEST_F(LoopTest, PoisonCanKillAndTheDeadHeroLosesTheBattle) {
  hero(0, 5, 0);
  writeenemies({Foe(12)});
  writeformation({{0, 40, 80}});
  start();
  b().stat[0].cur[STAT_POISON] = 900;  // strength 100
  // Close enough to the threshold that the very next step deals the poison damage.
  b().f[0].accum[0] = 1499;
  meterstep();
  EXPECT_EQ(b().stat[0].cur[STAT_HP], 0);
  EXPECT_GT(b().f[0].dying, 0);
  // meterstep settles the loss itself, so the battletick that follows can end the battle at once.
  EXPECT_EQ(b().outcome, 2);
  EXPECT_TRUE(battletick());
  EXPECT_EQ(b().died, 1);
  EXPECT_EQ(b().result, 0);
}

TEST_F(LoopTest, RunCounterRulesAndTheUnrunnableEnemy) {
  hero(0, 30, 10);
  writeenemies({Foe(12).bit(E::BIT_NORUN)});
  writeformation({{0, 40, 80}});
  start();
  // 1..3 without the run control fall back to 0.
  b().runcount = 3;
  runcheck();
  EXPECT_EQ(b().runcount, 0);
  // Exactly 4 with an enemy that forbids running.
  b().runcount = 4;
  runcheck();
  EXPECT_EQ(b().runcount, 0);
  EXPECT_EQ(b().message.text, "CANNOT RUN!");
  EXPECT_EQ(b().message.ticks, 10);
  // Above 4 the heroes turn away and lose their turn; without the run
  // control held the counter returns to 0 and they face forward again.
  b().runcount = 6;
  b().f[0].ready = 700;
  b().f[0].isready = true;
  b().f[0].queued = 1;
  runcheck();
  // Turning away costs 20 of the meter, 700 to 680, besides the ready flag and the queued attack.
  EXPECT_EQ(b().f[0].ready, 680);
  EXPECT_FALSE(b().f[0].isready);
  EXPECT_EQ(b().f[0].queued, 0);
  EXPECT_EQ(b().runcount, 0);
  // Direction 0 faces the enemies; 1, seen in the next test, is turned away.
  EXPECT_EQ(b().slot[0].d, 0);
  EXPECT_EQ(b().escapecount, 0);
}

TEST_F(LoopTest, HoldingRunEscapesWithinTheChanceOfTheEnemiesSpeeds) {
  hero(0, 30, 10);
  writeenemies({Foe(12).fast(0)});
  writeformation({{0, 40, 80}});
  start();
  eng.input.controlstate[CTRL_RUN] = 1;
  int tries = 0;
  while (b().escapecount == 0 && tries < 10000) {
    // Set again on each pass because runcheck changes the counter; after a success it stands at 2.
    b().runcount = 400;  // T = 400: a sure escape
    runcheck();
    tries++;
  }
  EXPECT_EQ(tries, 1);
  // This is the escape counter value at which the meters stand still.
  EXPECT_EQ(b().escapecount, 1);
  EXPECT_EQ(b().runcount, 2);
  EXPECT_EQ(b().slot[0].d, 1);
}

TEST_F(LoopTest, TheEscapeKeyEndsTheBattleUnlessGeneralBit8) {
  for (bool nodebug : {false, true}) {
    SCOPED_TRACE(nodebug);
    hero(0, 30, 10);
    writeenemies({Foe(12)});
    writeformation({{0, 40, 80}});
    start();
    game.gen[101] = nodebug ? 1 << 8 : 0;
    b().escapecount = 0;
    eng.input.rawkeys[SC_ESCAPEKEY] = 3;  // held, newly pressed
    // battletick returns true when the battle is over, so with bit 8 set the key must leave it
    // running.
    EXPECT_EQ(battletick(), !nodebug);
    EXPECT_EQ(b().result, 0);
    // Released so that the held key does not reach the next pass or a later test.
    eng.input.rawkeys[SC_ESCAPEKEY] = 0;
  }
}

TEST_F(LoopTest, DeathProcessingSpawnsCollectsAndFreesTheEntry) {
  hero(0, 30, 10);
  // SPAWNONDEATH is also stored plus one: 3 means enemy 2, the one with 5 HP and size 1.
  writeenemies({Foe(12).word(E::SPAWNONDEATH, 3).word(E::SPAWNCOUNT, 2).word(E::GOLD, 9),
                Foe(3),
                Foe(5).sized(1)});
  writeformation({{0, 40, 80}, {1, 60, 60}});
  start();
  b().stat[4].cur[STAT_HP] = 0;
  // endcheck finds the enemy by its HP of 0, starts its death, collects its reward, spawns the
  // copies and frees the entry, in one call.
  endcheck();
  EXPECT_FALSE(b().slot[4].vis);
  EXPECT_EQ(b().f[4].dying, 1);
  EXPECT_EQ(b().rewards.gold, 9);
  // Two copies of enemy 2 in the lowest free entries 2 and 3 (entry 0 was
  // still held while they were added), then entry 0 freed.
  EXPECT_EQ(b().formation[F::enemy(2)], 3);
  EXPECT_EQ(b().formation[F::enemy(3)], 3);
  EXPECT_EQ(b().formation[F::enemy(0)], 0);
  EXPECT_TRUE(b().slot[6].vis);
  EXPECT_EQ(b().slot[6].w, 50);
  EXPECT_EQ(b().stat[7].cur[STAT_HP], 5);
  // The two copies are alive, so the battle goes on although an enemy has just been beaten.
  EXPECT_EQ(b().outcome, 0);
  // Processed once: the freed entry is not collected again.
  endcheck();
  EXPECT_EQ(b().rewards.gold, 9);
}

TEST_F(LoopTest, AnEnemySpawnedIntoAnEarlierFreedEntryKeepsTheBattleGoing) {
  // Entry 0's enemy is beaten first; entry 1's splits on death into the
  // lowest free entry, 0, whose slot the count has already passed.
  hero(0, 30, 10);
  writeenemies({Foe(3), Foe(12).word(E::SPAWNONDEATH, 3).word(E::SPAWNCOUNT, 1), Foe(5)});
  writeformation({{0, 40, 80}, {1, 60, 60}});
  start();
  b().stat[4].cur[STAT_HP] = 0;
  endcheck();
  ASSERT_EQ(b().formation[F::enemy(0)], 0);
  b().stat[5].cur[STAT_HP] = 0;
  endcheck();
  EXPECT_EQ(b().formation[F::enemy(0)], 3);
  EXPECT_EQ(b().stat[4].cur[STAT_HP], 5);
  // A count taken only while passing the slots would have seen slot 4 empty and slot 5 dead, and
  // declared the battle won with a live enemy in slot 4.
  EXPECT_EQ(b().outcome, 0);
}

TEST_F(LoopTest, SpawnedCopiesWithoutAFreeEntryAreDropped) {
  hero(0, 30, 10);
  writeenemies({Foe(12), Foe(4)});
  std::vector<std::array<int, 3>> full(7, {0, 10, 10});
  writeformation(full);
  start();
  // The first argument is the stored number, so 2 is enemy 1 with 4 HP. Seven of the eight entries
  // are taken: one copy goes into entry 7, slot 11, and the other two are dropped.
  spawnenemy(2, 3);
  EXPECT_EQ(b().formation[F::enemy(7)], 2);
  EXPECT_EQ(b().stat[11].cur[STAT_HP], 4);
  EXPECT_EQ(b().slot[11].x, 0);  // the entry's own x, y
  for (int e = 0; e < 7; e++) EXPECT_EQ(b().formation[F::enemy(e)], 1);
}

TEST_F(LoopTest, WithoutAnAnchorTheBoundEnemiesDie) {
  hero(0, 30, 10);
  writeenemies({Foe(12).bit(E::BIT_ANCHOR), Foe(9).bit(E::BIT_DIESWITHANCHOR), Foe(9)});
  writeformation({{0, 40, 80}, {1, 60, 60}, {2, 20, 20}});
  start();
  anchorcheck();
  // While an anchor lives, the bound enemy is left alone.
  EXPECT_EQ(b().stat[5].cur[STAT_HP], 9);
  b().stat[4].cur[STAT_HP] = 0;
  anchorcheck();
  EXPECT_EQ(b().stat[5].cur[STAT_HP], 0);
  // anchorcheck starts the death as well as clearing the HP. It lasts 17 ticks for this enemy of
  // size 0, against 40 for the size 2 one further down.
  EXPECT_EQ(b().f[5].dying, 17);
  EXPECT_EQ(b().stat[6].cur[STAT_HP], 9);
}

TEST_F(LoopTest, TwoReadyHeroesGetTheMenuInScanOrder) {
  hero(0, 30, 10);
  hero(1, 30, 10);
  writeenemies({Foe(12)});
  writeformation({{0, 40, 80}});
  start();
  b().f[0].isready = b().f[1].isready = true;
  // The scan for a ready hero begins at slot 1, so hero 1 gets the menu before hero 0 although
  // both are ready.
  b().heroscan = 1;
  battletick();
  EXPECT_EQ(b().heromenu, 1);
  battletick();
  EXPECT_EQ(b().heromenu, 1);  // hero 0 waits while the menu is open
}

TEST_F(LoopTest, HeroMenuQueuesItsAttackAndStartsTargeting) {
  hero(0, 30, 10);
  writeenemies({Foe(12)});
  writeformation({{0, 40, 80}});
  IntArray slow = attack();
  slow[A::DELAY] = 4;
  writeattacks({slow});
  start();
  b().heromenu = 0;
  // State 3 is a fresh press; a control that is merely held is 1.
  eng.input.controlstate[CTRL_USE] = 3;
  herocommandmenu();
  EXPECT_EQ(b().f[0].queued, 1);
  EXPECT_EQ(b().f[0].delay, 4);
  EXPECT_EQ(b().targetstage, 1);
  // The press is used up. Otherwise the target choice that has just begun could take the same
  // press as its confirmation.
  EXPECT_EQ(controlstate(CTRL_USE), 0);
}

// ---- The animation queue ---------------------------------------------------------

class AnimTest : public LoopTest {
 protected:
  // A hero with one living enemy target and the attack being played.
  void setupplay(const IntArray& atk) {
    hero(0, 30, 10);
    // Enough HP for the target to outlive an ordinary attack, so the damage can be read from what
    // is left.
    writeenemies({Foe(500)});
    writeformation({{0, 40, 80}});
    writeattacks({atk});
    start();
    // The attack is set up directly as the one being played, passing over the menu, the meter and
    // the targeting.
    b().play.attacker = 0;
    b().play.attack = 0;
    b().f[0].targets[0] = 4;
  }
  std::vector<int32_t> queue() {
    std::vector<int32_t> q;
    // Reads from the top of the stack downwards without popping, which gives the steps and their
    // operands in the order they will run. Values that lay below the animation are not included.
    for (int k = 1; k <= animationqueuelength(); k++) q.push_back(stackpeek32(-k));
    return q;
  }
  int count(int code) {
    std::vector<int32_t> q = queue();
    return static_cast<int>(std::count(q.begin(), q.end(), code));
  }
  // Runs the animation to its end; the ticks it took.
  int runtoend() {
    int ticks = 0;
    // The limit keeps a stuck animation from looping forever; a result of 2000 should be read as
    // not finished.
    while (ticks < 2000) {
      ticks++;
      if (runattackanimation()) return ticks;
      // Sprites move between two runs of the queue, because a step that waits for a motion would
      // otherwise never be passed.
      movebattlesprites();
    }
    return ticks;
  }
};

TEST_F(AnimTest, ThreeHitsRunTheHitBlockThreeTimesAndLeaveTheStackAsFound) {
  stackpush32(77);  // something of a script's below the battle
  IntArray atk = attack();
  atk[A::HITS] = 3;
  setupplay(atk);
  // Measured with the 77 already on the stack, so returning to this depth means that the animation
  // removed its own steps and nothing more.
  const int32_t base = stackdepth();
  buildattackanimation();
  ASSERT_TRUE(b().play.built);
  EXPECT_EQ(b().play.hits, 3);
  std::vector<int32_t> q = queue();
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(q.front(), ANIM_PLACE);  // the first step pops first
  EXPECT_EQ(q.back(), ANIM_FINISH);
  int hitsteps = 0;
  for (size_t i = 0; i + 1 < q.size(); i++)
    if (q[i] == ANIM_HIT && q[i + 1] == 4) hitsteps++;
  EXPECT_EQ(hitsteps, 3);
  runtoend();
  EXPECT_EQ(stackdepth(), base);
  EXPECT_EQ(stackpop32(), 77);
  EXPECT_LT(b().stat[4].cur[STAT_HP], 500);
  EXPECT_EQ(b().slot[0].x, b().slot[0].homex);
}

TEST_F(AnimTest, AnAttackWhoseTargetsAreGoneIsDroppedUnpaid) {
  IntArray atk = attack();
  atk[A::MPCOST] = 5;
  setupplay(atk);
  b().stat[0].cur[STAT_MP] = b().stat[0].max[STAT_MP] = 10;
  // Hidden only after start, as if the target had been beaten between the choice and the attack.
  b().slot[4].vis = false;
  const int32_t base = stackdepth();
  buildattackanimation();
  // The attack is given up before anything is queued or paid: no attacker remains, the stack is
  // untouched and the 5 MP stay.
  EXPECT_EQ(b().play.attacker, -1);
  EXPECT_FALSE(b().play.built);
  EXPECT_EQ(stackdepth(), base);
  EXPECT_EQ(b().stat[0].cur[STAT_MP], 10);
}

TEST_F(AnimTest, EveryAttackerAndSpriteMotionEndsWithTheStackRestored) {
  setupplay(attack());
  std::vector<IntArray> attacks;
  // 10 attacker motions times 12 sprite motions make 120 attacks, numbered motion * 12 + sprite. A
  // failure traced as 17 is therefore attacker motion 1 with sprite motion 5.
  for (int motion = 0; motion <= 9; motion++) {
    for (int sprite = 0; sprite <= 11; sprite++) {
      IntArray atk = attack();
      atk[A::ATTACKERMOTION] = motion;
      atk[A::SPRITEMOTION] = sprite;
      atk[A::HITS] = 2;
      attacks.push_back(atk);
    }
  }
  writeattacks(attacks);
  const int32_t base = stackdepth();
  for (size_t k = 0; k < attacks.size(); k++) {
    SCOPED_TRACE(k);
    // Clears what the previous attack left in the play state, including its built flag.
    b().play = PlayedAttack{};
    b().play.attacker = 0;
    b().play.attack = static_cast<int>(k);
    b().f[0].targets[0] = 4;
    // An earlier attack may have left either slot hidden, and an attack whose target is hidden is
    // dropped and not built.
    b().slot[0].vis = b().slot[4].vis = true;
    buildattackanimation();
    ASSERT_TRUE(b().play.built);
    EXPECT_LT(runtoend(), 2000);
    EXPECT_EQ(stackdepth(), base);
  }
}

TEST_F(AnimTest, OneTargetCirclingPlacesEightSprites) {
  IntArray atk = attack();
  atk[A::SPRITEMOTION] = 4;
  atk[A::HITS] = 1;
  setupplay(atk);
  buildattackanimation();
  // Walk the queue step by step: the sprites that a place step names.
  static const std::map<int, int> operands = {{0, 0},  {2, 5},  {3, 4},  {5, 1},  {6, 1},  {7, 2},  {8, 5},
                                              {9, 0},  {10, 1}, {11, 2}, {13, 1}, {14, 1}, {15, 3}, {16, 1},
                                              {17, 4}, {18, 4}, {19, 6}, {20, 5}, {21, 2}};
  std::vector<int32_t> q = queue();
  std::set<int> placed;
  for (size_t i = 0; i < q.size();) {
    // An unknown step has to stop the walk: without its operand count, operands would be read as
    // steps from there on.
    ASSERT_TRUE(operands.count(q[i])) << "step " << q[i] << " at " << i;
    if (q[i] == ANIM_PLACE) placed.insert(q[i + 1]);
    // Skips the step and its operands; step 3, with 4 operands, moves on by 5.
    i += 1 + size_t(operands.at(q[i]));
  }
  // Slots 0 to 11 belong to the fighters, so attack sprites start at 12 and eight of them end at
  // 19.
  EXPECT_EQ(placed, (std::set<int>{12, 13, 14, 15, 16, 17, 18, 19}));
}

TEST_F(AnimTest, ScatteringSpritesDrawTheirXBeforeTheirY) {
  IntArray atk = attack(0, {A::BIT_EXACTHITS});
  atk[A::SPRITEMOTION] = 6;
  atk[A::HITS] = 1;
  setupplay(atk);
  plat::seedrandom(21);
  // Learns the two numbers the seed gives; seeding again below lets the build draw the same ones.
  const double first = plat::randomreal(), second = plat::randomreal();
  // If both gave the same value, a swapped order could go unnoticed.
  ASSERT_NE(int(first * 270), int(second * 270));
  plat::seedrandom(21);
  buildattackanimation();
  std::vector<int32_t> q = queue();
  const std::array<int32_t, 2> movesprite12 = {ANIM_MOVETO, 12};
  auto at = std::search(q.begin(), q.end(), movesprite12.begin(), movesprite12.end());
  ASSERT_NE(at, q.end());
  // The match starts at the step code, so at[1] is the sprite, at[2] its x scaled to 270 and at[3]
  // its y scaled to 150.
  EXPECT_EQ(at[2], int(first * 270));
  EXPECT_EQ(at[3], int(second * 150));
}

TEST_F(AnimTest, TheTickThatBuildsTheAnimationRunsItsFirstSteps) {
  setupplay(attack());
  battletick();
  ASSERT_TRUE(b().play.built);
  // The first steps have run: the attack sprite is placed at the target's
  // anchor and the hero steps forward (5 steps of 4 pixels; one taken).
  EXPECT_EQ(b().slot[12].x, 40);
  // Measured from the target's lower edge, so the sprite's position does not depend on how tall
  // the enemy is.
  EXPECT_EQ(b().slot[12].y, b().slot[4].y + b().slot[4].h - 48);
  EXPECT_EQ(b().slot[0].x, b().slot[0].homex - 4);
  // The queue now waits for the hero's motion, which keeps the remaining steps for later ticks.
  EXPECT_TRUE(b().play.waitmotion);
}

TEST_F(AnimTest, CaptionWaitsItsDelayThenShows) {
  IntArray atk = attack();
  atk[A::CAPTIONTIME] = 0;
  writewordstring(atk, A::CAPTION, "Boom", A::CAPTIONMAX);
  atk[A::CAPTIONDELAY] = 5;
  setupplay(atk);
  buildattackanimation();
  EXPECT_EQ(b().caption.text, "Boom");
  EXPECT_EQ(b().caption.delay, 5);
  // A caption time of 0 gives 16383 ticks. The delay is added on top because the same counter runs
  // through both.
  EXPECT_EQ(b().caption.ticks, 5 + 16383);
}

// ---- The screen ----------------------------------------------------------------

TEST_F(LoopTest, ALargeEnemyDissolvesIn40TicksAndASlidingOneLeaves) {
  hero(0, 30, 10);
  writeenemies({Foe(12).sized(2), Foe(12).bit(E::BIT_SLIDEOFF).sized(1)});
  writeformation({{0, 40, 40}, {1, 100, 60}});
  start();
  // Make the pictures solid so that the dissolve shows.
  std::fill(b().picture[4].begin() + 2, b().picture[4].end(), 0x1111);
  b().stat[4].cur[STAT_HP] = 0;
  b().stat[5].cur[STAT_HP] = 0;
  deathstart(4);
  deathstart(5);
  EXPECT_EQ(b().f[4].dying, 40);
  EXPECT_EQ(b().f[5].dying, 15);
  EXPECT_TRUE(b().f[5].fleedeath);
  animatebattlesprites();
  int cleared = 0;
  for (size_t e = 2; e < b().picture[4].size(); e++) {
    // A word holds two pixels, one a byte, and they are counted separately because they can vanish
    // separately.
    if ((b().picture[4][e] & 0xFF00) == 0) cleared++;
    if ((b().picture[4][e] & 0x00FF) == 0) cleared++;
  }
  EXPECT_GE(cleared, 30);
  EXPECT_LE(cleared, 41);
  // Ten pixels to the left in a tick. At that pace 15 ticks lead from 100 to -50, exactly its
  // width of 50 beyond the edge.
  EXPECT_EQ(b().slot[5].x, 90);
  EXPECT_EQ(b().slot[5].d, 1);
  // Starts at 1 because one tick has already run, which makes 15 in all here and 40 after the
  // second loop.
  for (int k = 1; k < 15; k++) animatebattlesprites();
  EXPECT_FALSE(b().slot[5].vis);
  EXPECT_TRUE(b().slot[4].vis);
  for (int k = 15; k < 40; k++) animatebattlesprites();
  EXPECT_FALSE(b().slot[4].vis);
}

TEST_F(LoopTest, HpBarsFollowHpOnePixelATick) {
  hero(0, 100, 10);
  hero(1, 100, 10);
  // Lowered before start, since the bar's first width is taken from the HP at that moment.
  game.party.partystats.stat[1][ROW_CURRENT][STAT_HP] = 1;
  writeenemies({Foe(12)});
  writeformation({{0, 40, 80}});
  start();
  EXPECT_EQ(b().hero[0].hpbar, 88);
  // 88 * 1 / 100 is 0.88 and rounds to 1; the first frame then moves it towards floor(0.87), which
  // is 0.
  EXPECT_EQ(b().hero[1].hpbar, 1);
  drawbattleframe(drawpage());
  EXPECT_EQ(b().hero[0].hpbar, 87);
  EXPECT_EQ(b().hero[1].hpbar, 0);
  b().stat[1].cur[STAT_HP] = 50;
  drawbattleframe(drawpage());
  drawbattleframe(drawpage());
  // 50 of 100 HP would settle at 43, but two frames move the bar by two pixels only.
  EXPECT_EQ(b().hero[1].hpbar, 2);
}

TEST_F(LoopTest, FinishingCopiesHpBackAndDropsWhatTheBattleLeftOnTheStack) {
  hero(0, 100, 10);
  writeenemies({Foe(12)});
  writeformation({{0, 40, 80}});
  start();
  b().stat[0].cur[STAT_HP] = 42;
  b().stat[0].cur[STAT_MP] = 3;
  // Stands for animation steps still queued when the battle ends.
  stackpush32(1);
  stackpush32(2);
  finishbattle(game.party.partystats);
  EXPECT_EQ(game.party.partystats.stat[0][ROW_CURRENT][STAT_HP], 42);
  EXPECT_EQ(game.party.partystats.stat[0][ROW_CURRENT][STAT_MP], 3);
  // The stack was empty when the battle started, so dropping its leftovers brings the depth back
  // to 0.
  EXPECT_EQ(stackdepth(), 0);
  EXPECT_FALSE(b().running);
}

}  // namespace
