// Battles end to end: a new-game script (or a textbox's battle word) asks
// for a battle, the real program fights it headless with scripted keys, and
// the state dump and a shot of the battle screen tell how it went. Set
// VELTAMOR_UPDATE_GOLDEN=1 to write the stored picture anew (and look at it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/video.h"
#include "gamerun.h"

namespace {

using BattleRunTest = GameRunTest;

// One hero with a sure-hitting weapon against the formation `enemies`; the
// new-game script fights formation "one" and sets tag 5 on a win, tag 6
// otherwise. With `art`, the demo's pictures.
std::map<std::string, std::string> fight(const std::string& enemies, const std::string& hero, bool art = false) {
  std::string game =
      "title: Fight\nstart: {map: a, x: 1, y: 1}\noptions: [skiptitle, skipload]\n"
      "newgame: start\ndeath: fallen\nscripts: [plot.vsc]\n"
      "items: [{name: Stick, slot: weapon, weaponattack: whack" +
      std::string(art ? ", weaponpicture: sword" : "") +
      "}]\n"
      "attacks:\n"
      "  - {id: whack, name: Whack, target: enemy, novariation: true, aim: sure" +
      std::string(art ? ", picture: slash" : "") +
      "}\n"
      "  - {id: crush, name: Crush, target: enemy, aim: sure, base: hundred, novariation: true}\n"
      "heroes: [{name: Ann, weapon: Stick" +
      std::string(art ? ", battlepicture: knight" : "") + ", stats: " + hero + "}]\n" + enemies +
      "maps: [a.yaml]\n";
  if (art) {
    game +=
        "backdrops: [{id: field, picture: art/battle.png}]\n"
        "sprites:\n"
        "  pt0: [{picture: art/heroes_battle.png, names: [knight, mage]}]\n"
        "  pt1: [{picture: art/enemies_small.png, names: [slime, bat]}]\n"
        "  pt5: [{picture: art/weapons.png, names: [sword, staff]}]\n"
        "  pt6: [{picture: art/attacks.png, names: [slash, fire]}]\n";
  }
  std::map<std::string, std::string> files = {
      {"game.yaml", game},
      {"a.yaml", "legend: {'.': 0}\ntiles: |\n  ....\n  ....\n"},
      {"plot.vsc",
       "script start {\n  if (battlerequest(formation_one) == 1) {\n    tagassign(5, true)\n  } else {\n"
       "    tagassign(6, true)\n  }\n}\nscript fallen {\n  tagassign(7, true)\n}\n"},
  };
  if (art) {
    for (const char* pic : {"battle", "heroes_battle", "enemies_small", "weapons", "attacks"})
      files[std::string("art/") + pic + ".png"] = readtext(sourcepath(std::string("demo/art/") + pic + ".png"));
  }
  return files;
}

// A rat of 10 HP (with the demo's slime picture when `art`).
std::string rat(bool art) {
  return std::string("enemies: [{id: rat, name: Rat, ") + (art ? "picture: slime, " : "") +
         "stats: {hp: 10, attack: 2, speed: 5}, gold: 7, exp: 3, attacks: [whack]}]\n"
         "formations: [{id: one, " + (art ? "backdrop: field, " : "") +
         "enemies: [{enemy: rat, x: 40, y: 80}]}]\n";
}

// Taps of the use key every half second from `from` to `to`.
std::string taps(int from, int to) {
  std::string s;
  for (int t = from; t < to; t += 500) s += std::to_string(t) + " space\n";
  return s;
}

TEST_F(BattleRunTest, OneHeroWinsByAttacking) {
  auto files = fight(rat(false), "{hp: 30, attack: 20, speed: 40, accuracy: 10}");
  build(files);
  // Mid-battle the dump shows the fight.
  auto during = play(taps(READY, 4000), 2600);
  ASSERT_TRUE(during["battle"].is_object()) << during.dump();
  EXPECT_EQ(during["battle"]["formation"], 0);
  EXPECT_EQ(during["battle"]["fighters"][4]["hpmax"], 10);
  EXPECT_EQ(during["battle"]["fighters"][0]["visible"], true);
  EXPECT_EQ(during["battle"]["outcome"], 0);
  // Attacking wins; the battle is gone from the dump and the script saw a win.
  auto after = play(taps(READY, 9000), 9000);
  EXPECT_TRUE(after["battle"].is_null());
  EXPECT_TRUE(hastag(after, 5));
  EXPECT_FALSE(hastag(after, 6));
  EXPECT_EQ(after["gameover"], 0);
  EXPECT_EQ(after["party"][0]["name"], "Ann");
  EXPECT_EQ(after["party"][0]["stats"][0][0], 30);  // the rat never got a turn at speed 5
  EXPECT_EQ(after["money"], 7);
  EXPECT_EQ(after["party"][0]["exp"], 3);
}

// A textbox's battle word fights the battle as the box closes, before the
// script that showed the box goes on; the rewards are the battle's.
TEST_F(BattleRunTest, ATextboxsBattleWordFightsThereAndThen) {
  auto files = fight(rat(false), "{hp: 30, attack: 20, speed: 40, accuracy: 10}");
  files["game.yaml"] += "textboxes: [{id: ambush, text: A rat!, battle: {formation: one}}]\n";
  files["plot.vsc"] =
      "script start {\n  textboxrequest(textbox_ambush)\n  waitfortextbox()\n  tagassign(5, true)\n}\n"
      "script fallen {\n  tagassign(7, true)\n}\n";
  build(files);
  auto during = play(taps(READY, 4000), 2600);
  ASSERT_TRUE(during["battle"].is_object()) << during.dump();
  EXPECT_EQ(during["battle"]["formation"], 0);
  EXPECT_FALSE(hastag(during, 5));
  auto after = play(taps(READY, 9000), 9000);
  EXPECT_TRUE(after["battle"].is_null());
  EXPECT_TRUE(hastag(after, 5));
  EXPECT_EQ(after["money"], 7);
  EXPECT_EQ(after["party"][0]["exp"], 3);
}

TEST_F(BattleRunTest, HoldingCancelAndRunFlees) {
  auto files = fight("enemies: [{id: rat, name: Rat, stats: {hp: 900, speed: 1}, attacks: [whack]}]\n"
                     "formations: [{id: one, enemies: [{enemy: rat, x: 40, y: 80}]}]\n",
                     "{hp: 30, attack: 1, speed: 1}");
  build(files);
  auto after = play(hold("esc", READY, 12000), READY + 13000);
  EXPECT_TRUE(after["battle"].is_null());
  EXPECT_TRUE(hastag(after, 6));
  EXPECT_FALSE(hastag(after, 5));
  EXPECT_EQ(after["gameover"], 0);
}

TEST_F(BattleRunTest, ADefeatRunsTheDeathScript) {
  auto files = fight("enemies: [{id: ogre, name: Ogre, stats: {hp: 900, attack: 50, speed: 200}, attacks: [crush]}]\n"
                     "formations: [{id: one, enemies: [{enemy: ogre, x: 40, y: 80}]}]\n",
                     "{hp: 5, speed: 1}");
  build(files);
  auto after = play("", READY + 6000);
  EXPECT_TRUE(after["battle"].is_null());
  EXPECT_EQ(after["hp"][0], 0);
  EXPECT_TRUE(hastag(after, 7));
  EXPECT_FALSE(hastag(after, 5));
}

// The map's after-battle script runs before the script that asked for the
// battle goes on; that script still gets the battle's result (a win here),
// not what the after-battle script last left.
TEST_F(BattleRunTest, TheBattleResultOutlivesTheAfterBattleScript) {
  auto files = fight("enemies: [{id: ghost, name: Ghost, stats: {hp: 0}}]\n"
                     "formations: [{id: one, enemies: [{enemy: ghost, x: 40, y: 80}]}]\n",
                     "{hp: 30, speed: 1}");
  files["a.yaml"] += "afterbattle: after\n";
  files["plot.vsc"] += "script after {\n  tagassign(9, true)\n}\n";
  build(files);
  auto after = play("", READY + 1500);
  EXPECT_TRUE(after["battle"].is_null());
  EXPECT_TRUE(hastag(after, 9));
  EXPECT_TRUE(hastag(after, 5));
  EXPECT_FALSE(hastag(after, 6));
}

// A timer that may interrupt battles runs out during a fight against a
// rock that never acts: the battle ends as a win. After a random encounter
// the timer fires on the map; after a battle a script asked for it stays
// run out and its script never runs.
TEST_F(BattleRunTest, ATimerEndsTheBattleAndFiresOnlyAfterARandomOne) {
  auto game = [&](const std::string& start) {
    build({{"game.yaml",
            "title: Timer\nstart: {map: f, x: 0, y: 0}\noptions: [skiptitle, skipload]\n"
            "newgame: start\nscripts: [plot.vsc]\nheroes: [{name: Ann, stats: {hp: 30, speed: 1}}]\n"
            "maps: [f.yaml]\nenemies: [{name: Rock, stats: {hp: 900}}]\n"
            "formations: [{id: one, enemies: [{enemy: Rock, x: 40, y: 80}]}]\n"
            "formationsets: [{id: grass, rate: 200, formations: [one]}]\n"},
           {"f.yaml", "legend: {'.': 0}\ntiles: |\n  ........\nfoes: {'.': none, g: grass}\nfoemap: |\n  .ggggggg\n"},
           {"plot.vsc", "script start {\n  timerset(0, 3, 18, 7, -1, 1)\n" + start +
                            "}\nscript 7 fired(t) {\n  tagassign(9, true)\n}\n"}});
  };
  game("");
  auto random = play(hold("right", READY, 100), READY + 5000);
  EXPECT_EQ(random["x"], 20);
  EXPECT_TRUE(random["battle"].is_null());
  EXPECT_TRUE(hastag(random, 9));
  EXPECT_EQ(random["gameover"], 0);
  game("  if (battlerequest(formation_one) == 1) {\n    tagassign(5, true)\n  }\n");
  auto asked = play("", READY + 5000);
  EXPECT_TRUE(asked["battle"].is_null());
  EXPECT_TRUE(hastag(asked, 5));
  EXPECT_FALSE(hastag(asked, 9));
  EXPECT_LT(asked["timers"][0]["speed"].get<int>(), 0);
}

TEST_F(BattleRunTest, TheBattleScreenMatchesTheStoredPicture) {
  build(fight(rat(true), "{hp: 30, attack: 20, speed: 40, accuracy: 10}", true));
  // The hero's menu is open when the shot is taken.
  const std::string shot = dir.file("battle.bmp");
  play("", 3700, {"--shot", "3600:" + shot});
  std::string actual = readtext(shot);
  ASSERT_EQ(actual.size(), static_cast<size_t>(BMPSIZE));
  const std::string golden = sourcepath("tests/e2e/data/battle.bmp");
  const char* update = std::getenv("VELTAMOR_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::ofstream(golden, std::ios::binary) << actual;
    GTEST_SKIP() << "wrote " << golden;
  }
  std::string expected = readtext(golden);
  ASSERT_FALSE(expected.empty()) << golden << " is missing: run with VELTAMOR_UPDATE_GOLDEN=1";
  int differ = 0;
  for (size_t i = 1078; i < actual.size() && i < expected.size(); i++) differ += actual[i] != expected[i];
  EXPECT_EQ(differ, 0) << "the shot is kept at " << shot;
}

// ---- The rules of a fight, one game each ------------------------------------------

// A game in which Ann fights formation "one" (tag 5 on a win, 6 otherwise)
// with a weapon whose attack is attack 0, the first of `attacks`; `hero`
// adds to her record, `enemies` and `places` are the enemy list and the
// formation's entries. Item 1 is a Herb.
GameRunTest::Files arena(const std::string& attacks, const std::string& hero, const std::string& enemies,
                         const std::string& places) {
  return {{"game.yaml",
           "title: Fight\nstart: {map: a, x: 1, y: 1}\noptions: [skiptitle, skipload]\n"
           "newgame: start\nscripts: [plot.vsc]\nelements: [fire]\n"
           "attacks:\n" +
               attacks +
               "items: [{name: Stick, slot: weapon, weaponattack: 0}, {id: herb, name: Herb}]\n"
               "heroes: [{name: Ann, weapon: Stick, " +
               hero +
               "}]\n"
               "enemies:\n" +
               enemies + "formations: [{id: one, enemies: [" + places + "]}]\nmaps: [a.yaml]\n"},
          {"a.yaml", "legend: {'.': 0}\ntiles: |\n  ....\n  ....\n"},
          {"plot.vsc",
           "script start {\n  if (battlerequest(formation_one) == 1) {\n    tagassign(5, true)\n  } else {\n"
           "    tagassign(6, true)\n  }\n}\n"}};
}

// The state dump at one moment of the run, checked against the dump of the
// look before it (null for the first).
struct Look {
  int runfor;
  std::function<void(const nlohmann::json& now, const nlohmann::json& before)> check;
};

struct FightCase {
  const char* name;
  GameRunTest::Files files;
  std::string input;
  std::vector<Look> looks;
};

void PrintTo(const FightCase& c, std::ostream* os) { *os << c.name; }

class FightRulesTest : public GameRunTest, public ::testing::WithParamInterface<FightCase> {};

const nlohmann::json& fighter(const nlohmann::json& state, int slot) { return state["battle"]["fighters"][slot]; }

// Ann's one blow: the taps open her menu and confirm the target, and end
// before her meter fills again.
const std::string ONEBLOW = taps(READY, 4000);

const std::string SURE = "target: enemy, aim: sure, novariation: true";
const std::string ANN = "stats: {hp: 30, attack: 20, speed: 40}";
const std::string RAT = "{enemy: rat, x: 40, y: 80}";

// Jab takes 20 HP and chains, at `chance` percent, into Drain, which takes
// 10 MP after `delay` ticks.
std::string chained(int chance, int delay) {
  return "  - {id: jab, name: Jab, " + SURE +
         ", damage: nodefence, chain: drain, chainchance: " + std::to_string(chance) +
         "}\n  - {id: drain, name: Drain, " + SURE +
         ", damage: nodefence, base: hundred, extra: -90, targetstat: mp, delay: " + std::to_string(delay) + "}\n";
}

// An egg of `egg` taken by a 20-HP blow (with element fire when `fire`);
// chicks of 900 HP appear in the free places, entries 1 and 2.
FightCase hatch(const char* name, const std::string& egg, bool fire) {
  return {name,
          arena("  - {id: whack, name: Whack, " + SURE + (fire ? ", elements: [fire]" : "") + "}\n", ANN,
                "  - {id: egg, name: Egg, " + egg + "}\n  - {id: chick, name: Chick, stats: {hp: 900}}\n",
                "{enemy: egg, x: 40, y: 80}, {x: 90, y: 60}, {x: 90, y: 110}"),
          ONEBLOW,
          {}};
}

std::vector<FightCase> fightcases() {
  std::vector<FightCase> cases;

  // Thirty experience take Ann from level 0 to 1: she learns Fire (level 1),
  // not Bolt (level 2); the messages wait for a press each.
  cases.push_back(
      {"ALevelUpTeachesASpell",
       arena("  - {id: whack, name: Whack, " + SURE + "}\n  - {id: fire, name: Fire, " + SURE +
                 "}\n  - {id: bolt, name: Bolt, " + SURE + "}\n",
             "stats: {hp: [30, 3000], attack: 20, speed: 40}, "
             "spells: [{name: Magic, list: [{attack: fire, level: 1}, {attack: bolt, level: 2}]}]",
             "  - {id: rat, name: Rat, stats: {hp: 10}, exp: 30}\n", RAT),
       ONEBLOW + GameRunTest::tap("space", 6500) + GameRunTest::tap("space", 7000) + GameRunTest::tap("space", 7500),
       {{6000,
         [](const nlohmann::json& now, const nlohmann::json&) {
           ASSERT_TRUE(now["battle"].is_object());
           EXPECT_EQ(now["battle"]["postbattle"], 1);
           EXPECT_EQ(now["battle"]["messages"][1], "Gained 30 Exp!");
           // The award is made before the first message: the new level's HP
           // (level 1 of a 30..3000 curve) fills the battle's HP too.
           EXPECT_EQ(now["party"][0]["level"], 1);
           EXPECT_EQ(fighter(now, 0)["hp"], 39);
         }},
        {7200,
         [](const nlohmann::json& now, const nlohmann::json&) {
           ASSERT_TRUE(now["battle"].is_object());
           EXPECT_EQ(now["battle"]["postbattle"], 3);
           EXPECT_EQ(now["battle"]["messages"][0], "Ann learned Fire");
         }},
        {8000, [](const nlohmann::json& now, const nlohmann::json&) {
           EXPECT_TRUE(now["battle"].is_null());
           EXPECT_TRUE(GameRunTest::hastag(now, 5));
           const nlohmann::json& ann = now["party"][0];
           EXPECT_EQ(ann["level"], 1);
           EXPECT_EQ(ann["exp"], 0);
           EXPECT_EQ(ann["expneeded"], 41);
           EXPECT_EQ(ann["stats"][0], nlohmann::json({39, 39}));
           EXPECT_EQ(ann["spells"][0][0], 2);  // Fire, attack 1
           EXPECT_EQ(ann["spells"][0][1], 0);  // Bolt waits for level 2
         }}}});

  // Pinch steals the rat's Herb; a rat that can be stolen from once has
  // nothing for the second Pinch, one that always carries gives another.
  for (bool always : {false, true}) {
    cases.push_back({always ? "StealingEveryTime" : "StealingOnce",
                     arena("  - {id: pinch, name: Pinch, target: enemy, aim: sure, damage: none, steal: true}\n",
                           "stats: {hp: 30, speed: 40}",
                           std::string("  - {id: rat, name: Rat, stats: {hp: 10}, steal: {item: herb, chance: 100") +
                               (always ? ", always: true" : "") + "}}\n",
                           RAT),
                     taps(READY, 9000),
                     {{5000,
                       [](const nlohmann::json& now, const nlohmann::json&) {
                         ASSERT_TRUE(now["battle"].is_object());
                         EXPECT_EQ(now["inventory"], nlohmann::json::parse("[[1, 1]]"));
                         EXPECT_EQ(now["battle"]["caption"], "Stole Herb");
                         EXPECT_EQ(fighter(now, 4)["hp"], 10);
                       }},
                      {9000, [always](const nlohmann::json& now, const nlohmann::json&) {
                         ASSERT_TRUE(now["battle"].is_object());
                         EXPECT_EQ(now["inventory"], nlohmann::json::parse(always ? "[[1, 2]]" : "[[1, 1]]"));
                         EXPECT_EQ(now["battle"]["caption"], always ? "Stole Herb" : "Has Nothing");
                       }}}});
  }

  // Jab (20 HP) chains into Drain (10 MP): at once, after a delay in which
  // Drain waits as Ann's queued attack, or never at a chance of 0.
  auto rat500 = "  - {id: rat, name: Rat, stats: {hp: 500, mp: 50}}\n";
  auto mpafter = [](int mp) {
    return [mp](const nlohmann::json& now, const nlohmann::json&) {
      ASSERT_TRUE(now["battle"].is_object());
      EXPECT_EQ(fighter(now, 4)["hp"], 480);
      EXPECT_EQ(fighter(now, 4)["mp"], mp);
      EXPECT_EQ(fighter(now, 0)["hp"], 30);
    };
  };
  cases.push_back({"AChainedAttackFollows", arena(chained(100, 0), ANN, rat500, RAT), ONEBLOW, {{7000, mpafter(40)}}});
  cases.push_back({"AChainedAttackWaitsOutItsDelay",
                   arena(chained(100, 5), ANN, rat500, RAT),
                   ONEBLOW,
                   {{5000,
                     [](const nlohmann::json& now, const nlohmann::json&) {
                       ASSERT_TRUE(now["battle"].is_object());
                       EXPECT_EQ(fighter(now, 4)["hp"], 480);
                       EXPECT_EQ(fighter(now, 4)["mp"], 50);
                       EXPECT_EQ(fighter(now, 0)["queued"], 2);  // Drain, attack 1
                     }},
                    {7000, mpafter(40)}}});
  cases.push_back(
      {"AChainOfChanceZeroNeverFollows", arena(chained(0, 0), ANN, rat500, RAT), ONEBLOW, {{7000, mpafter(50)}}});
  // A chained attack of another target class takes its own targets: Recoil
  // hits Ann, not the rat.
  cases.push_back({"AChainedAttackOnTheAttackerRetargets",
                   arena("  - {id: jab, name: Jab, " + SURE +
                             ", damage: nodefence, chain: recoil, chainchance: 100}\n"
                             "  - {id: recoil, name: Recoil, target: self, aim: sure, novariation: true, "
                             "damage: nodefence, base: hundred, extra: -95}\n",
                         ANN, rat500, RAT),
                   ONEBLOW,
                   {{7000, [](const nlohmann::json& now, const nlohmann::json&) {
                      ASSERT_TRUE(now["battle"].is_object());
                      EXPECT_EQ(fighter(now, 4)["hp"], 480);
                      EXPECT_EQ(fighter(now, 0)["hp"], 25);
                    }}}});

  // Venom sets the rat's poison to 10 and takes no HP; from then on the
  // rat's meter steps take 8..11 HP a time while nobody attacks.
  const std::string VENOM =
      "  - {id: venom, name: Venom, " + SURE + ", damage: nodefence, base: hundred, extra: -90, targetstat: poison}\n";
  auto poisoned = [](const nlohmann::json& now, const nlohmann::json& before) {
    ASSERT_TRUE(now["battle"].is_object());
    EXPECT_EQ(fighter(now, 4)["poison"], 10);
    EXPECT_EQ(fighter(now, 4)["hpmax"], 300);
    EXPECT_EQ(fighter(now, 0)["hp"], 30);
    EXPECT_EQ(fighter(now, 0)["poison"], 0);
    if (before.is_null()) return;
    EXPECT_LE(fighter(now, 4)["hp"].get<int>(), fighter(before, 4)["hp"].get<int>() - 8);
  };
  cases.push_back({"PoisonWearsAFighterDown",
                   arena(VENOM, ANN, "  - {id: rat, name: Rat, stats: {hp: 300, speed: 100}}\n", RAT),
                   ONEBLOW,
                   {{4500, poisoned}, {6500, poisoned}, {8500, poisoned}}});
  // Poison alone beats a rat of 20 HP, and the win pays as one by a blow.
  cases.push_back({"PoisonWinsTheBattle",
                   arena(VENOM, ANN, "  - {id: rat, name: Rat, stats: {hp: 20, speed: 100}, exp: 3}\n", RAT),
                   taps(READY, 9000),
                   {{9000, [](const nlohmann::json& now, const nlohmann::json&) {
                       EXPECT_TRUE(now["battle"].is_null());
                       EXPECT_TRUE(GameRunTest::hastag(now, 5));
                       EXPECT_EQ(now["party"][0]["exp"], 3);
                     }}}});

  // Enemies added mid-battle take the lowest free entries.
  auto egggone = [](const nlohmann::json& now) {
    EXPECT_EQ(fighter(now, 4)["visible"], false);
    EXPECT_EQ(fighter(now, 4)["enemy"], -1);
  };
  auto chicks = [](const nlohmann::json& now, int n) {
    for (int slot = 5; slot < 12; slot++) {
      const nlohmann::json& f = fighter(now, slot);
      EXPECT_EQ(f["enemy"], slot < 5 + n ? 1 : -1) << "slot " << slot;
      EXPECT_EQ(f["visible"], slot < 5 + n) << "slot " << slot;
      if (slot < 5 + n) {
        EXPECT_EQ(f["hp"], 900) << "slot " << slot;
      }
    }
  };
  FightCase death = hatch("ADeathAddsAnEnemy", "stats: {hp: 10}, ondeath: chick, onspawncount: 1", false);
  death.looks = {{6000, [=](const nlohmann::json& now, const nlohmann::json&) {
                    ASSERT_TRUE(now["battle"].is_object());
                    EXPECT_EQ(now["battle"]["outcome"], 0);
                    egggone(now);
                    chicks(now, 1);
                  }}};
  cases.push_back(death);
  FightCase kill = hatch("AKillWithoutElementAddsAnEnemy", "stats: {hp: 10}, onkill: chick, onspawncount: 1", false);
  kill.looks = death.looks;
  cases.push_back(kill);
  FightCase fire = hatch("AKillByFireAddsNone", "stats: {hp: 10}, onkill: chick, onspawncount: 1", true);
  fire.looks = {{6000, [](const nlohmann::json& now, const nlohmann::json&) {
                   EXPECT_TRUE(now["battle"].is_null());
                   EXPECT_TRUE(GameRunTest::hastag(now, 5));
                 }}};
  cases.push_back(fire);
  // An egg left alone adds a chick when it chooses, and then is alone no
  // more: one chick, without a blow.
  FightCase alone = hatch("BeingAloneAddsAnEnemy", "stats: {hp: 100, speed: 100}, whenalone: chick, onspawncount: 1",
                          false);
  alone.input = "";
  alone.looks = {{4000, [=](const nlohmann::json& now, const nlohmann::json&) {
                    ASSERT_TRUE(now["battle"].is_object());
                    EXPECT_EQ(fighter(now, 4)["enemy"], 0);
                    EXPECT_EQ(fighter(now, 4)["hp"], 100);
                    chicks(now, 1);
                  }}};
  cases.push_back(alone);
  FightCase hit = hatch("AHitAddsTwoEnemies", "stats: {hp: 900}, onhit: chick, onspawncount: 2", false);
  hit.looks = {{6000, [=](const nlohmann::json& now, const nlohmann::json&) {
                  ASSERT_TRUE(now["battle"].is_object());
                  EXPECT_EQ(fighter(now, 4)["enemy"], 0);
                  EXPECT_EQ(fighter(now, 4)["hp"], 880);
                  chicks(now, 2);
                }}};
  cases.push_back(hit);
  return cases;
}

TEST_P(FightRulesTest, PlaysOut) {
  const FightCase& c = GetParam();
  build(c.files);
  nlohmann::json before;
  for (const Look& look : c.looks) {
    SCOPED_TRACE("--run-for " + std::to_string(look.runfor));
    nlohmann::json now = play(c.input, look.runfor);
    look.check(now, before);
    before = now;
  }
}

INSTANTIATE_TEST_SUITE_P(Battle, FightRulesTest, ::testing::ValuesIn(fightcases()),
                         [](const ::testing::TestParamInfo<FightCase>& info) { return std::string(info.param.name); });

}  // namespace
