// The demo game's opening, played headless: the new-game script greets the
// player, pans the camera to the elder, who steps aside, and walks the hero
// up to the square; then night falls until a timer brings the dawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "gamerun.h"

namespace {

class DemoOpening : public GameRunTest {
 protected:
  // Plays a copy of the demo in the scratch folder, so that its saves stay
  // there and a save beside the built demo changes nothing here.
  nlohmann::json playdemo(const std::string& input, int runfor) {
    if (!dir.exists("demo.rpg"))
      std::filesystem::copy_file(builtpath("demo.rpg"), dir.file("demo.rpg"));
    return play(input, runfor, {}, dir.file("demo.rpg"));
  }
};

TEST_F(DemoOpening, TheGreetingWaitsForThePlayer) {
  auto state = playdemo("1500 enter\n", 6000);  // the title is passed, the box is not
  EXPECT_EQ(state["map"], 0);
  EXPECT_EQ(state["textbox"].get<int>() > 0, true);
  EXPECT_EQ(state["y"], 220);
  EXPECT_EQ(npc(state, 0)["x"], 200);  // the elder has not moved
}

TEST_F(DemoOpening, TheCutSceneMovesTheCameraTheElderAndTheHero) {
  auto state = playdemo("1500 enter\n3500 space\n", 8000);
  EXPECT_EQ(state["textbox"], -1);
  EXPECT_TRUE(state["scripts"].empty());  // the opening script has ended
  EXPECT_EQ(npc(state, 0)["x"], 180);     // the elder stepped west
  EXPECT_EQ(npc(state, 0)["dir"], 3);
  EXPECT_EQ(state["x"], 200);
  EXPECT_EQ(state["y"], 180);  // two tiles north
  EXPECT_EQ(state["gen"][45], 0);  // the camera follows the hero again
}

TEST_F(DemoOpening, NightFallsWithACountdownToDawn) {
  auto night = playdemo("1500 enter\n3500 space\n", 12000);
  const auto& timer = night["timers"][0];
  EXPECT_EQ(timer["speed"], 18);
  EXPECT_EQ(timer["string"], 1);  // script string 0 shows the count
  EXPECT_GT(timer["count"].get<int>(), 0);
  EXPECT_EQ(night["strings"][1]["text"], "Dawn in");
  EXPECT_TRUE(night["strings"][0]["shown"]);
  EXPECT_EQ(night["strings"][0]["text"], "0:" + std::to_string(100 + timer["count"].get<int>()).substr(1));
  // The countdown stays clear of the textboxes, which fill the top of the
  // screen down to y 92 (it once sat on the first line of every box).
  for (int s : {0, 1}) EXPECT_GT(night["strings"][s]["y"].get<int>(), 92) << s;
  // At dawn the timer has run out into its script, which hid the strings.
  auto dawn = playdemo("1500 enter\n3500 space\n", 32000);
  EXPECT_EQ(dawn["timers"][0]["speed"], -19);
  EXPECT_FALSE(dawn["strings"][0]["shown"]);
  EXPECT_FALSE(dawn["strings"][1]["shown"]);
  EXPECT_TRUE(dawn["scripts"].empty());
}

// The script debugger from the keys of the input file: F10 shows the
// overlay, a second F10 halts every frame until a key comes, and F10 in the
// halted debugger turns it off. Ctrl+D puts where the scripts are on the
// status line.
TEST_F(DemoOpening, TheScriptDebuggerRunsOnTheKeysOfTheInputFile) {
  auto overlay = playdemo("1500 enter\n4000 f10\n", 5000);
  EXPECT_EQ(overlay["scriptdebug"], 1);
  auto halted = playdemo("1500 enter\n4000 f10\n4300 f10\n4600 space\n4900 space\n5200 f10\n", 6500);
  EXPECT_EQ(halted["scriptdebug"], 0);
  EXPECT_GT(halted["frames"].get<int>(), overlay["frames"].get<int>());  // the game went on
  // Ctrl is also a use key: it closes the greeting, and the opening script
  // is at the fifth of its eleven statements, the wait for the camera.
  auto summary = playdemo("1500 enter\n4000 ctrl down\n4000 d down\n4300 d up\n4300 ctrl up\n", 5000);
  EXPECT_EQ(summary["statusline"], "newgame:5/11 cmd42");
}

// The save crystal: stepping on it shows its box, then the leader steps back
// off it and the save screen opens. A game saved there continues beside the
// crystal with no screen open (saved on the crystal, the loaded game opened
// the save screen again at once).
TEST_F(DemoOpening, TheSaveCrystalOpensTheSaveScreen) {
  std::string in = "1500 enter\n3500 space\n";
  in += hold("up", 6500, 500);  // two tiles north onto the crystal
  auto boxed = playdemo(in, 8000);
  EXPECT_EQ(boxed["y"], 140);
  EXPECT_GT(boxed["textbox"].get<int>(), 0);
  in += tap("space", 8000);
  auto saving = playdemo(in, 9000);
  EXPECT_EQ(saving["menu"]["screen"], "save");
  in += tap("down", 9000) + tap("enter", 9300);
  auto saved = playdemo(in, 10000);
  EXPECT_TRUE(saved["menu"].is_null());
  EXPECT_EQ(saved["lastslot"], 1);
  EXPECT_EQ(saved["y"], 160);  // one tile south of the crystal
  EXPECT_TRUE(dir.exists("demo.sav"));
  auto continued = playdemo("1500 enter\n3500 enter\n", 5500);  // the title, then the first slot
  EXPECT_EQ(continued["lastslot"], 1);
  EXPECT_EQ(continued["y"], 160);
  EXPECT_TRUE(continued["menu"].is_null());
  EXPECT_EQ(continued["textbox"], -1);
}

// A copy of the demo built from its sources with some texts of its files
// replaced (each must be found).
class DemoCopy : public GameRunTest {
 protected:
  using Edits = std::vector<std::tuple<std::string, std::string, std::string>>;  // file, from, to
  void builddemo(const Edits& edits) {
    namespace fs = std::filesystem;
    const fs::path root = sourcepath("demo");
    Files files;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = readtext(e.path().string());
    for (const auto& [file, from, to] : edits) {
      std::string& text = files[file];
      size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << file << ": " << from;
      text.replace(at, from.size(), to);
    }
    build(files);
  }
};

// The lake of the demo's field, in a copy of the demo with the party
// starting on the shore west of the boat (field tile 16, 7), without the
// title, the load screen and the town's opening.
class DemoLake : public DemoCopy {
 protected:
  void SetUp() override {
    builddemo({{"game.yaml", "start: {map: town, x: 10, y: 11}", "start: {map: field, x: 16, y: 7}"},
               {"game.yaml", "options: [caravan, teammode]", "options: [caravan, teammode, skiptitle, skipload]"},
               {"game.yaml", "newgame: newgame\n", ""}});
  }
  // East onto the boat's tile and aboard; the boat speed is 5, a tile in
  // four frames.
  static std::string board() { return hold("right", READY, 100) + tap("space", 2000); }
};

// The dragon stands on the island's sand east of the lake (tile 21, 10), the
// only tile of it the boat can reach. Sailing into it stops the boat against
// it, the party still aboard, and the touch wakes it: the dragon script runs
// once. (The boat used to sail onto the dragon's tile, hidden under it with
// the hero drawn on top, and the touch came only from a further push.)
TEST_F(DemoLake, SteeringTheBoatIntoTheDragonStopsAgainstItAndWakesIt) {
  std::string in = board() + hold("down", 2600, 650) + hold("right", 3400, 1000);
  auto state = play(in, 6000);
  EXPECT_EQ(state["map"], 1);
  EXPECT_EQ(state["x"], 400);
  EXPECT_EQ(state["y"], 200);
  EXPECT_EQ(state["vehicle"][0], -1);  // still aboard
  EXPECT_EQ(npc(state, 0)["x"], 400);  // the boat, under the party
  EXPECT_EQ(npc(state, 0)["y"], 200);
  EXPECT_EQ(npc(state, 1)["x"], 420);  // the dragon, where it stood
  EXPECT_EQ(state["globals"]["2"], 1);  // dragonfights: its script ran once
  EXPECT_GT(state["textbox"].get<int>(), 0);  // "The dragon wakes with a roar!"
  EXPECT_FALSE(state["scripts"].empty());
}

// The boat keeps to the lake: north it stops below the rocks of the map's
// edge, and a dismount there is refused, as no landing lies ahead. Facing
// the shore it lands the party on the tile ahead and stays on the water;
// on foot the party cannot walk into the lake.
TEST_F(DemoLake, TheBoatKeepsToTheWaterAndLandsOnTheShore) {
  auto north = play(board() + hold("up", 2600, 1400) + tap("space", 4300), 5500);
  EXPECT_EQ(north["x"], 340);
  EXPECT_EQ(north["y"], 20);
  EXPECT_EQ(north["vehicle"][0], -1);
  std::string land = board() + hold("left", 2600, 100) + tap("space", 2900);
  auto ashore = play(land, 4000);
  EXPECT_EQ(ashore["vehicle"][0], 0);
  EXPECT_EQ(ashore["x"], 320);
  EXPECT_EQ(ashore["y"], 140);
  EXPECT_EQ(npc(ashore, 0)["x"], 340);  // the boat waits on the water
  auto walked = play(land + hold("up", 4100, 250) + hold("right", 4500, 500), 5500);
  EXPECT_EQ(walked["x"], 320);
  EXPECT_EQ(walked["y"], 120);
}

// The elder once the dragon is beaten, in a copy of the demo whose new game
// starts beside him (town tile 9, 6) with the dragon beaten and the elder met:
// his thanks and the reward of 100 gold come once, then a last word on every
// visit (the thanks, with the gold, used to come on every visit).
class DemoElder : public DemoCopy {
 protected:
  void SetUp() override {
    builddemo({{"game.yaml", "start: {map: town, x: 10, y: 11}", "start: {map: town, x: 9, y: 6}"},
               {"game.yaml", "options: [caravan, teammode]", "options: [caravan, teammode, skiptitle, skipload]"},
               {"scripts/plot.vsc", "script newgame {\n",
                "script newgame {\n  tagassign(tag_bossbeaten, true)\n  tagassign(tag_metelder, true)\n  exit\n"}});
  }
  // Faces the elder (east) at `at` and talks to him; the box closes a
  // second later.
  static std::string talk(int at) { return tap("right", at) + tap("space", at + 300) + tap("space", at + 1300); }
};

TEST_F(DemoElder, ThanksAndRewardsTheDragonSlayerOnce) {
  const int thanks = play(talk(READY), READY + 1000)["textbox"].get<int>();
  EXPECT_GT(thanks, 0);
  auto thanked = play(talk(READY), READY + 1800);  // the box has closed
  EXPECT_EQ(thanked["money"], 150);
  auto again = play(talk(READY) + talk(READY + 2000), READY + 3000);
  EXPECT_EQ(again["money"], 150);
  EXPECT_GT(again["textbox"].get<int>(), 0);
  EXPECT_NE(again["textbox"], thanks);  // the last word, not the thanks
  auto third = play(talk(READY) + talk(READY + 2000) + talk(READY + 4000), READY + 6000);
  EXPECT_EQ(third["money"], 150);
  EXPECT_EQ(third["textbox"], -1);
}

}  // namespace
