// A player's first minutes with the demo, and the program's answers when
// things go wrong: what each screen shows is read back from shots.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gamerun.h"
#include "shots.h"

namespace {

class FirstHour : public GameRunTest {
 protected:
  void SetUp() override { std::filesystem::copy_file(builtpath("demo.rpg"), dir.file("demo.rpg")); }
  // Plays the demo copy; the shot taken at `shotat` is read into shot.
  void playshot(const std::string& input, int runfor, int shotat, Shot& shot) {
    play(input, runfor, {"--shot", std::to_string(shotat) + ":" + dir.file("shot.bmp")}, dir.file("demo.rpg"));
    ASSERT_TRUE(readshot(dir.file("shot.bmp"), shot));
  }
  // Saves a game in slot 1 at the crystal, as a player would.
  void saveagame() {
    std::string in = "1500 enter\n3500 space\n" + hold("up", 6500, 500) + tap("space", 8000) + tap("down", 9000) +
                     tap("enter", 9300);
    auto saved = play(in, 10000, {}, dir.file("demo.rpg"));
    ASSERT_EQ(saved["lastslot"], 1);
    ASSERT_TRUE(dir.exists("demo.sav"));
  }
  // How many pixels of the shot are not black in the palette in effect.
  static int lit(const Shot& s) {
    int n = 0;
    for (uint8_t c : s.pixels) n += luminance(s, c) > 0.01;
    return n;
  }
};

// A key pressed before the title has faded in ends the title at once; the
// load screen that follows fades in itself (it stayed black, and a second
// key loaded a game unseen).
TEST_F(FirstHour, AKeyDuringTheTitlesFadeLeavesTheLoadScreenSeen) {
  saveagame();
  for (int at : {500, 650}) {
    Shot shot;
    playshot(tap("space", at), 5000, 4900, shot);
    EXPECT_EQ(nlohmann::json::parse(readtext(dir.file("state.json")))["menu"]["screen"], "load") << at;
    EXPECT_GT(lit(shot), 320 * 200 / 2) << at;
  }
}

// The fatal screen's way out is a failure: a run whose time ends while it
// waits exits with 1, the message on the console.
TEST_F(FirstHour, ARunEndedOnTheFatalScreenFails) {
  std::vector<uint8_t> bytes = dir.read("demo.rpg");
  bytes.resize(3000);  // no font in what is left
  dir.write("cut.rpg", bytes);
  std::string out;
  EXPECT_EQ(runbuilt("veltamor", {"--headless", "--run-for", "3000", dir.file("cut.rpg")}, &out,
                     {"TMPDIR=" + dir.path().substr(0, dir.path().size() - 1)}),
            1);
  EXPECT_NE(out.find("font missing from cut.rpg"), std::string::npos) << out;
}

}  // namespace
