// Controls a player changes, end to end: keys assigned in the settings file,
// a game controller through the input file's pad events.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "gamerun.h"

namespace {

using ControlsTest = GameRunTest;

// An open 6x4 room, the hero at (1, 1).
const char* ROOM =
    "title: Room\n"
    "start: {map: room, x: 1, y: 1}\n"
    "options: [skiptitle, skipload]\n"
    "heroes: [{name: Ann, stats: {hp: 30}}]\n"
    "maps: [room.yaml]\n";
const char* ROOMMAP = "legend: {'.': 0}\ntiles: |\n  ......\n  ......\n  ......\n  ......\n";

TEST_F(ControlsTest, AnAssignedKeyWalksAndTheReplacedDefaultDoesNot) {
  build({{"game.yaml", ROOM}, {"room.yaml", ROOMMAP}});
  dir.write("settings.ini", "key.right = d\nkey.down = s pgdn\n");
  const std::vector<std::string> config = {"--config", dir.file("settings.ini")};
  struct Case {
    std::string input;
    int x, y;
  } cases[] = {
      {hold("d", READY, 300), 40, 20},         // the assigned key walks east
      {hold("right", READY, 300), 20, 20},     // the arrow it replaced does not
      {hold("pgdn", READY, 300), 20, 40},      // the second key of a control
      {hold("left", READY, 300), 0, 20},       // controls not named keep their keys
  };
  for (const Case& c : cases) {
    auto state = play(c.input, READY + 1200, config);
    EXPECT_EQ(state["x"], c.x) << c.input;
    EXPECT_EQ(state["y"], c.y) << c.input;
  }
  // Without the settings file the arrow walks again.
  EXPECT_EQ(play(hold("right", READY, 300), READY + 1200)["x"], 40);
}

TEST_F(ControlsTest, AGamePadWalksAndOpensTheMenuWithoutCalibration) {
  build({{"game.yaml", ROOM}, {"room.yaml", ROOMMAP}});
  auto walked = play(std::to_string(READY) + " pad0 right down\n" + std::to_string(READY + 300) + " pad0 right up\n" +
                         std::to_string(READY + 400) + " pad0 stickdown down\n" + std::to_string(READY + 700) +
                         " pad0 stickdown up\n",
                     READY + 1500);
  EXPECT_EQ(walked["x"], 40);
  EXPECT_EQ(walked["y"], 40);
  auto menu = play(std::to_string(READY) + " pad0 start\n", READY + 600);
  ASSERT_FALSE(menu["menu"].is_null());
  EXPECT_EQ(menu["menu"]["screen"], "mainmenu");
  // Reassigned in the settings file: Start no longer opens it, Y does.
  dir.write("settings.ini", "pad.cancel = y\n");
  const std::vector<std::string> config = {"--config", dir.file("settings.ini")};
  EXPECT_TRUE(play(std::to_string(READY) + " pad0 start\n", READY + 600, config)["menu"].is_null());
  EXPECT_FALSE(play(std::to_string(READY) + " pad0 y\n", READY + 600, config)["menu"].is_null());
}

}  // namespace
