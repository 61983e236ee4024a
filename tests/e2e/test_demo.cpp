// The demo game's opening, played headless: the new-game script greets the
// player, pans the camera to the elder, who steps aside, and walks the hero
// up to the square; then night falls until a timer brings the dawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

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

// The save crystal: stepping on it shows its box, then the save screen.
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
  EXPECT_TRUE(dir.exists("demo.sav"));
}

}  // namespace
