// The demo game's opening, played headless: the new-game script greets the
// player, pans the camera to the elder, who steps aside, and walks the hero
// up to the square.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testutil.h"

namespace {

nlohmann::json playdemo(const ScratchDir& dir, const std::string& input, int runfor) {
  dir.write("input.txt", input);
  int pid = spawnbuilt("veltamor",
                       {"--headless", "--seed", "3", "--input", dir.file("input.txt"), "--run-for",
                        std::to_string(runfor), "--dump-state", dir.file("state.json"), builtpath("demo.rpg")},
                       {"TMPDIR=" + dir.path().substr(0, dir.path().size() - 1)}, dir.path(), dir.file("out.txt"));
  EXPECT_EQ(waitbuilt(pid), 0) << readtext(dir.file("out.txt"));
  return nlohmann::json::parse(readtext(dir.file("state.json")));
}

nlohmann::json npc(const nlohmann::json& state, int index) {
  for (const auto& n : state["npcs"])
    if (n["index"] == index) return n;
  return {};
}

TEST(DemoOpening, TheGreetingWaitsForThePlayer) {
  ScratchDir dir;
  auto state = playdemo(dir, "1500 enter\n", 6000);  // the title is passed, the box is not
  EXPECT_EQ(state["map"], 0);
  EXPECT_EQ(state["textbox"].get<int>() > 0, true);
  EXPECT_EQ(state["y"], 220);
  EXPECT_EQ(npc(state, 0)["x"], 200);  // the elder has not moved
}

TEST(DemoOpening, TheCutSceneMovesTheCameraTheElderAndTheHero) {
  ScratchDir dir;
  auto state = playdemo(dir, "1500 enter\n3500 space\n", 8000);
  EXPECT_EQ(state["textbox"], -1);
  EXPECT_TRUE(state["scripts"].empty());  // the opening script has ended
  EXPECT_EQ(npc(state, 0)["x"], 180);     // the elder stepped west
  EXPECT_EQ(npc(state, 0)["dir"], 3);
  EXPECT_EQ(state["x"], 200);
  EXPECT_EQ(state["y"], 180);  // two tiles north
  EXPECT_EQ(state["gen"][45], 0);  // the camera follows the hero again
}

}  // namespace
