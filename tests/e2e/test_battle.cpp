// Battles end to end: a new-game script asks for a battle, the real program
// fights it headless with scripted keys, and the state dump and a shot of
// the battle screen tell how it went. Set VELTAMOR_UPDATE_GOLDEN=1 to write
// the stored picture anew (and look at it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/video.h"
#include "gamerun.h"

namespace {

using BattleRunTest = GameRunTest;

std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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
      files[std::string("art/") + pic + ".png"] = readfile(sourcepath(std::string("demo/art/") + pic + ".png"));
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

TEST_F(BattleRunTest, TheBattleScreenMatchesTheStoredPicture) {
  build(fight(rat(true), "{hp: 30, attack: 20, speed: 40, accuracy: 10}", true));
  // The hero's menu is open when the shot is taken.
  const std::string shot = dir.file("battle.bmp");
  play("", 3700, {"--shot", "3600:" + shot});
  std::string actual = readfile(shot);
  ASSERT_EQ(actual.size(), static_cast<size_t>(BMPSIZE));
  const std::string golden = sourcepath("tests/e2e/data/battle.bmp");
  const char* update = std::getenv("VELTAMOR_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::ofstream(golden, std::ios::binary) << actual;
    GTEST_SKIP() << "wrote " << golden;
  }
  std::string expected = readfile(golden);
  ASSERT_FALSE(expected.empty()) << golden << " is missing: run with VELTAMOR_UPDATE_GOLDEN=1";
  int differ = 0;
  for (size_t i = 1078; i < actual.size() && i < expected.size(); i++) differ += actual[i] != expected[i];
  EXPECT_EQ(differ, 0) << "the shot is kept at " << shot;
}

}  // namespace
