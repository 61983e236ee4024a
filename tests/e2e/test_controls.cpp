// Controls a player changes, end to end: keys assigned in the settings file,
// a game controller through the input file's pad events.
#include <filesystem>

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
      {hold("d", READY, 300), 40, 20},      // the assigned key walks east
      {hold("right", READY, 300), 20, 20},  // the arrow it replaced does not
      {hold("pgdn", READY, 300), 20, 40},   // the second key of a control
      {hold("left", READY, 300), 0, 20},    // controls not named keep their keys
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
  EXPECT_TRUE(walked["pad_present"].get<bool>());
  EXPECT_FALSE(play("", READY)["pad_present"].get<bool>());
  auto menu = play(std::to_string(READY) + " pad0 start\n", READY + 600);
  ASSERT_FALSE(menu["menu"].is_null());
  EXPECT_EQ(menu["menu"]["screen"], "mainmenu");
  // Reassigned in the settings file: Start no longer opens it, Y does.
  dir.write("settings.ini", "pad.cancel = y\n");
  const std::vector<std::string> config = {"--config", dir.file("settings.ini")};
  EXPECT_TRUE(play(std::to_string(READY) + " pad0 start\n", READY + 600, config)["menu"].is_null());
  EXPECT_FALSE(play(std::to_string(READY) + " pad0 y\n", READY + 600, config)["menu"].is_null());
}

// The window losing the focus stops the game until it comes back: no frame
// is shown meanwhile, and a key pressed elsewhere does nothing.
TEST_F(ControlsTest, LosingTheFocusStopsTheGameUntilItComesBack) {
  build({{"game.yaml", ROOM}, {"room.yaml", ROOMMAP}});
  const std::string away = std::to_string(READY) + " focus out\n";
  auto still = play(away + hold("right", READY + 100, 300), READY + 3000);
  EXPECT_TRUE(still["focus_paused"].get<bool>());
  EXPECT_TRUE(still["audio_suspended"].get<bool>());
  EXPECT_EQ(still["x"], 20);
  auto playing = play("", READY + 3000);
  EXPECT_FALSE(playing["focus_paused"].get<bool>());
  EXPECT_GT(playing["frames"].get<int>(), still["frames"].get<int>() + 40);  // 55 ms frames for 3 s
  // Back at READY + 1000: the game goes on (and walks on a new press).
  auto back =
      play(away + std::to_string(READY + 1000) + " focus in\n" + hold("right", READY + 1200, 300), READY + 3000);
  EXPECT_FALSE(back["focus_paused"].get<bool>());
  EXPECT_FALSE(back["audio_suspended"].get<bool>());
  EXPECT_GE(back["x"].get<int>(), 40);
  // Focus pause off in the settings: the game plays on without the focus.
  dir.write("settings.ini", "focuspause = 0\n");
  auto on = play(away + hold("right", READY + 100, 300), READY + 3000, {"--config", dir.file("settings.ini")});
  EXPECT_FALSE(on["focus_paused"].get<bool>());
  EXPECT_EQ(on["x"], 40);
}

TEST_F(ControlsTest, AspectScalingShowsThePictureAtFourToThree) {
  build({{"game.yaml", ROOM}, {"room.yaml", ROOMMAP}});
  auto state = play("", READY, {"--scaling", "aspect"});
  EXPECT_EQ(state["display"]["width"], 640);
  EXPECT_EQ(state["display"]["height"], 480);
  dir.write("settings.ini", "scaling = aspect\nzoom = 3\n");
  state = play("", READY, {"--config", dir.file("settings.ini")});
  EXPECT_EQ(state["display"]["width"], 960);
  EXPECT_EQ(state["display"]["height"], 720);
}

// Fast-forward toggled by a Tab tap in the settings' toggle mode: the
// mark's state shows in the dump, and frames come faster.
TEST_F(ControlsTest, FastForwardTogglesWithTab) {
  build({{"game.yaml", ROOM}, {"room.yaml", ROOMMAP}});
  dir.write("settings.ini", "fastforward = toggle\nfastforwardspeed = 4\n");
  const std::vector<std::string> config = {"--config", dir.file("settings.ini")};
  auto normal = play("", READY + 2000, config);
  auto fast = play(tap("tab", READY), READY + 2000, config);
  EXPECT_FALSE(normal["fastforward"].get<bool>());
  EXPECT_TRUE(fast["fastforward"].get<bool>());
  EXPECT_GT(fast["frames"].get<int>(), normal["frames"].get<int>() + 60);
  auto twice = play(tap("tab", READY) + tap("tab", READY + 500), READY + 2000, config);
  EXPECT_FALSE(twice["fastforward"].get<bool>());
}

// The settings screen, opened in play by Ctrl+F1: keys taken while it is
// open never reach the game; a change goes into the settings file; Esc at
// once leaves it as it was.
class SettingsScreenTest : public GameRunTest {
 protected:
  // Ctrl+F1 at `at`, then the keys tapped 200 ms apart; `at` ends after them.
  static std::string open(int& at, const std::vector<std::string>& keys) {
    std::string in = std::to_string(at) + " ctrl down\n" + tap("f1", at + 50) + std::to_string(at + 200) + " ctrl up\n";
    at += 400;
    for (const std::string& k : keys) {
      in += tap(k, at);
      at += 200;
    }
    return in;
  }
  std::vector<std::string> config() { return {"--config", dir.file("settings.ini")}; }
};

TEST_F(SettingsScreenTest, AChangeReachesTheFileAndNoKeyReachesTheGame) {
  build({{"game.yaml", ROOM}, {"room.yaml", ROOMMAP}});
  int at = READY;
  // Down to "Music volume", two steps right, Esc.
  std::string in = open(at, {"down", "down", "down", "down", "right", "right", "esc"});
  auto state = play(in, at + 500, config());
  EXPECT_EQ(state["y"], 20);  // four Downs: not one reached the map
  EXPECT_EQ(state["x"], 20);
  EXPECT_TRUE(state["charscreen"].is_null());  // closed again
  std::string file = readtext(dir.file("settings.ini"));
  EXPECT_NE(file.find("musicvolume=10\n"), std::string::npos) << file;
  // Open, then Esc at once: no file is written.
  std::filesystem::remove(dir.file("settings.ini"));
  at = READY;
  play(open(at, {"esc"}), at + 500, config());
  EXPECT_FALSE(dir.exists("settings.ini"));
  // Still open at the end: the dump says so, and the game has not moved on.
  at = READY;
  auto open1 = play(open(at, {"down"}), at + 2000, config());
  ASSERT_FALSE(open1["charscreen"].is_null());
  EXPECT_EQ(open1["charscreen"]["name"], "settings");
  EXPECT_EQ(open1["charscreen"]["cursor"], 1);
}

TEST_F(SettingsScreenTest, AKeyAssignedOnTheScreenWalksAtOnce) {
  build({{"game.yaml", ROOM}, {"room.yaml", ROOMMAP}});
  int at = READY;
  std::vector<std::string> keys(9, "down");  // to "Keys..."
  for (const char* k : {"enter", "down", "down", "down", "enter", "d", "esc", "esc"}) keys.push_back(k);
  std::string in = open(at, keys);
  in += hold("d", at + 200, 300);
  auto state = play(in, at + 1500, config());
  EXPECT_GE(state["x"].get<int>(), 40);
  std::string file = readtext(dir.file("settings.ini"));
  EXPECT_NE(file.find("key.right=d\n"), std::string::npos) << file;
  // Esc while it waits for a key keeps the old one.
  std::filesystem::remove(dir.file("settings.ini"));
  at = READY;
  keys = std::vector<std::string>(9, "down");
  for (const char* k : {"enter", "enter", "esc", "esc", "esc"}) keys.push_back(k);
  in = open(at, keys);
  in += hold("up", at + 200, 300);
  state = play(in, at + 1500, config());
  EXPECT_EQ(state["y"], 0);
  EXPECT_FALSE(dir.exists("settings.ini"));
}

}  // namespace
