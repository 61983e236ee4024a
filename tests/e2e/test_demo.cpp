// The demo game's opening, played headless: the new-game script greets the
// player, pans the camera to the elder, who steps aside, and walks the hero
// up to the square.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "gamerun.h"

namespace {

class DemoOpening : public GameRunTest {
 protected:
  nlohmann::json playdemo(const std::string& input, int runfor) {
    return play(input, runfor, {}, builtpath("demo.rpg"));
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

}  // namespace
