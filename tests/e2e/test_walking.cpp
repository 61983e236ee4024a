// The walking game end to end: small games made with the builder, played
// headless with scripted keys; the state dump and the log tell the outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "gamerun.h"

namespace {

using WalkingTest = GameRunTest;

// A 6x4 room: walls round the edge, the hero at (1, 1).
const char* ROOMGAME =
    "title: Room\n"
    "start: {map: room, x: 1, y: 1}\n"
    "options: [skiptitle, skipload]\n"
    "heroes: [{name: Ann, stats: {hp: 30}}]\n"
    "maps: [room.yaml]\n";

TEST_F(WalkingTest, WallsStopTheLeader) {
  build({{"game.yaml", ROOMGAME},
         {"room.yaml",
          "legend: {'.': 0, '#': 1}\n"
          "tiles: |\n  ######\n  #....#\n  #....#\n  ######\n"
          "walls: {'#': all, '.': []}\n"
          "passability: |\n  ######\n  #....#\n  #....#\n  ######\n"}});
  // Up into the wall: the leader stays; then right for two tiles.
  auto state = play(hold("up", READY, 600) + hold("right", READY + 700, 500), READY + 2000);
  EXPECT_EQ(state["map"], 0);
  EXPECT_EQ(state["y"], 20);
  EXPECT_EQ(state["x"].get<int>() % 20, 0);
  EXPECT_GE(state["x"].get<int>(), 40);
  EXPECT_EQ(state["dir"], 1);
}

TEST_F(WalkingTest, WrappedEdgeLeadsToTheLastColumn) {
  build({{"game.yaml", "title: Ring\nstart: {map: ring, x: 0, y: 1}\noptions: [skiptitle, skipload]\n"
                       "heroes: [{name: Ann, stats: {hp: 30}}]\nmaps: [ring.yaml]\n"},
         {"ring.yaml", "legend: {'.': 0}\nedge: wrap\ntiles: |\n  ......\n  ......\n  ......\n"}});
  // One step west from column 0: a 55 ms frame at speed 4 makes a step of
  // five frames; the key is let go before a second step starts.
  auto state = play(hold("left", READY, 100), READY + 1000);
  EXPECT_EQ(state["x"], 100);  // column 5 of 6
  EXPECT_EQ(state["y"], 20);
}

TEST_F(WalkingTest, HarmTilesTakeHitPoints) {
  build({{"game.yaml", ROOMGAME},
         {"room.yaml",
          "legend: {'.': 0, '#': 1, h: 2}\nharmdamage: 7\nharmflash: 4\n"
          "tiles: |\n  ######\n  #.hh.#\n  #....#\n  ######\n"
          "walls: {'#': all, '.': [], h: harm}\n"
          "passability: |\n  ######\n  #.hh.#\n  #....#\n  ######\n"}});
  auto start = play("", READY);
  int hp = start["hp"][0];
  ASSERT_GT(hp, 14);
  // Two steps east, over two harm tiles.
  auto state = play(hold("right", READY, 350), READY + 1500);
  EXPECT_EQ(state["x"], 60);
  EXPECT_EQ(state["hp"][0], hp - 14);
}

TEST_F(WalkingTest, DoorToAnotherMapAndBackKeepsAHiddenNpcHidden) {
  build({{"game.yaml",
          "title: Doors\nstart: {map: a, x: 1, y: 1}\noptions: [skiptitle, skipload]\n"
          "heroes: [{name: Ann, stats: {hp: 30}}]\nmaps: [a.yaml, b.yaml]\n"},
         {"a.yaml",
          "legend: {'.': 0}\nnpcstate: remember\n"
          "tiles: |\n  .....\n  .....\n  .....\n"
          "doors: [{id: out, x: 3, y: 1}]\n"
          "links: [{door: out, map: b, dest: in}]\n"
          "npcdefs: [{id: coin, onetime: 1, facing: none}]\n"
          "npcs: [{def: coin, x: 1, y: 2}]\n"},
         {"b.yaml",
          "legend: {'.': 0}\ntiles: |\n  .....\n  .....\n"
          "doors: [{id: in, x: 1, y: 0}, {id: back, x: 3, y: 0}]\n"
          "links: [{door: in, map: a, dest: out}, {door: back, map: a, dest: out}]\n"}});
  // Face south and use the NPC below: its one-time flag hides it. Then walk
  // east two tiles onto the door, arrive on map b, step east twice onto the
  // door back.
  std::string input = hold("down", READY, 40) + "2000 space\n" + hold("right", 2300, 350);
  auto onb = play(input, 4500);
  EXPECT_EQ(onb["map"], 1);
  auto tags = onb["tags"].get<std::vector<int>>();
  EXPECT_NE(std::find(tags.begin(), tags.end(), 1001), tags.end());
  auto back = play(input + hold("right", 5000, 350), 8000);
  EXPECT_EQ(back["map"], 0);
  ASSERT_FALSE(back["npcs"].empty());
  EXPECT_LT(back["npcs"][0]["id"].get<int>(), 0);  // still hidden
}

TEST_F(WalkingTest, EncounterCountdownReachesZeroOnAFoemapTile) {
  auto game = [&](int slimehp) {
    build({{"game.yaml",
            "title: Foes\nstart: {map: f, x: 0, y: 0}\noptions: [skiptitle, skipload]\n"
            "heroes: [{name: Ann, stats: {hp: 30}}]\nmaps: [f.yaml]\n"
            "enemies: [{name: Slime, stats: {hp: " + std::to_string(slimehp) + "}}]\n"
            "formations: [{id: one, enemies: [{enemy: Slime}]}]\n"
            "formationsets: [{id: grass, rate: 200, formations: [one]}]\n"},
           {"f.yaml",
            "legend: {'.': 0}\ntiles: |\n  ........\n"
            "foes: {'.': none, g: grass}\nfoemap: |\n  .ggggggg\n"}});
  };
  // One step onto the grass is enough with a rate of 200: the count-down
  // hits 0 and the roll starts a battle on the next frame.
  game(10);
  auto fighting = play(hold("right", READY, 100), READY + 1200);
  EXPECT_EQ(fighting["x"], 20);
  ASSERT_TRUE(fighting["battle"].is_object()) << fighting.dump();
  EXPECT_EQ(fighting["battle"]["formation"], 0);
  // A slime of 0 HP is beaten at once, and the walk goes on re-rolled.
  game(0);
  auto state = play(hold("right", READY, 100), READY + 1200);
  EXPECT_TRUE(state["battle"].is_null());
  EXPECT_GE(state["stepcount"].get<int>(), 40);
}

TEST_F(WalkingTest, BothSkipBitsStartTheGameAtOnce) {
  build({{"game.yaml", ROOMGAME},
         {"room.yaml", "legend: {'.': 0}\ntiles: |\n  ....\n  ....\n"}});
  auto state = play("", READY);
  EXPECT_EQ(state["map"], 0);
  EXPECT_EQ(state["x"], 20);
  EXPECT_EQ(state["quitstate"], 0);
  EXPECT_EQ(state["hp"][0].get<int>() > 0, true);
}

TEST_F(WalkingTest, TitleScreenWaitsForAKey) {
  build({{"game.yaml", "title: T\nstart: {map: m, x: 2, y: 1}\nheroes: [{name: Ann, stats: {hp: 30}}]\nmaps: [m.yaml]\n"},
         {"m.yaml", "legend: {'.': 0}\ntiles: |\n  ....\n  ....\n"}});
  auto waiting = play("", 2000);
  EXPECT_EQ(waiting["hp"][0], 0);  // no hero yet: the title is up
  auto started = play("1500 enter\n", 4000);
  EXPECT_GT(started["hp"][0].get<int>(), 0);
  EXPECT_EQ(started["x"], 40);
}

TEST_F(WalkingTest, MissingFoemapShowsTheFatalScreen) {
  build({{"game.yaml", ROOMGAME}, {"room.yaml", "legend: {'.': 0}\ntiles: |\n  ....\n  ....\n"}});
  // Take the foemap lump out of the archive and play the rest.
  ASSERT_EQ(runbuilt("veltamor-lump", {"extract", dir.file("game.rpg"), "-o", dir.file("lumps")}), 0);
  std::vector<std::string> lumps;
  for (auto& e : std::filesystem::directory_iterator(dir.file("lumps")))
    if (e.path().extension() == ".e00")
      std::filesystem::remove(e.path());
    else
      lumps.push_back(e.path().string());
  std::sort(lumps.begin(), lumps.end());
  std::vector<std::string> args = {"pack", dir.file("game.rpg")};
  args.insert(args.end(), lumps.begin(), lumps.end());
  ASSERT_EQ(runbuilt("veltamor-lump", args), 0);
  // Any key but Esc leads to the second screen (which logs the message), a
  // second key goes on playing.
  auto state = play("1500 space\n1800 space\n", 3000);
  EXPECT_NE(log().find("fatal error:Oh no! Map0 foemap is missing"), std::string::npos) << log();
  EXPECT_EQ(state["map"], 0);
}

}  // namespace
