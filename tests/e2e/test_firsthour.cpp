// A player's first minutes with the demo, and the program's answers when
// things go wrong: what each screen shows is read back from shots.
#include <gtest/gtest.h>

#include <algorithm>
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
    for (uint8_t c : s.pixels) n += luminance(s, c) > 0;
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
  // The same with a key pressed while the menu's Quit fades the game out:
  // the title it brings back sees the key in its first frame.
  Shot shot;
  playshot("1500 enter\n3000 enter\n5000 esc\n5200 up\n5400 up\n5700 enter\n" + hold("left", 6000, 1000) +
               tap("space", 7080),
           10000, 9900, shot);
  EXPECT_EQ(nlohmann::json::parse(readtext(dir.file("state.json")))["menu"]["screen"], "load");
  EXPECT_GT(lit(shot), 320 * 200 / 2);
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

// ---- Text that can be read ---------------------------------------------------

// The palette indices the demo's text is drawn in (interface colours 1, 2,
// 3, 4, 5, 13 and 16) and those of the boxes, bars and outlines it is drawn
// on (the fills and edges of box styles 1..4 and 15, the cursor bar, the
// outline, black).
const std::vector<int> TEXT = {6, 7, 8, 14, 15};
const std::vector<int> BOXES = {0, 2, 18, 28, 34, 44, 50, 60, 66, 76, 240, 242, 252};

struct TextArea {
  int x0, y0, x1, y1;
  bool onboxes;  // measured against the boxes it is drawn on; else against whatever it touches
};

// The lowest WCAG contrast of a text pixel in the area against a pixel
// next to it (text pixels next to each other do not count); 0 when there
// is no text.
double lowestcontrast(const Shot& s, const TextArea& a, std::string& where) {
  auto in = [](const std::vector<int>& v, int c) { return std::find(v.begin(), v.end(), c) != v.end(); };
  double worst = 0;
  for (int y = a.y0; y <= a.y1; y++)
    for (int x = a.x0; x <= a.x1; x++) {
      int t = s.at(x, y);
      if (!in(TEXT, t)) continue;
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
          int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx > 319 || ny > 199) continue;
          int b = s.at(nx, ny);
          if (in(TEXT, b) || (a.onboxes && !in(BOXES, b))) continue;
          double c = contrast(s, t, b);
          if (worst == 0 || c < worst) {
            worst = c;
            where = "colour " + std::to_string(t) + " on " + std::to_string(b) + " at (" + std::to_string(x) + ", " +
                    std::to_string(y) + ")";
          }
        }
    }
  return worst;
}

// Every screen of a first play, by night (the world's colours darkened)
// and by day: each text at least 3:1 against what it is drawn on. Over the
// main menu's checkered box the map shows at every other pixel; there the
// text is measured against the box.
TEST_F(FirstHour, EveryTextReadsAtLeastThreeToOne) {
  const std::string opened = "1500 enter\n3500 space\n";
  const std::string menu = opened + "7000 esc\n", daymenu = opened + "33000 esc\n";
  const std::string shop = opened + hold("left", 33000, 1800) + tap("up", 35000) + tap("space", 35300) +
                           tap("space", 35800);
  const TextArea screen{0, 0, 319, 199, true}, mainmenu{100, 50, 220, 150, true};
  const struct {
    const char* what;
    std::string input;
    int at;
    std::vector<TextArea> areas;
  } scenes[] = {
      {"greeting", "1500 enter\n", 4000, {{8, 8, 311, 88, true}, {0, 170, 319, 199, false}}},
      {"countdown", opened, 6500, {{220, 178, 319, 190, false}}},
      {"main menu", menu, 8000, {mainmenu}},
      {"main menu by day", daymenu, 33600, {mainmenu}},
      {"items", menu + "7300 enter\n", 8000, {screen}},
      {"spells", menu + "7200 down\n7400 enter\n7700 enter\n", 8500, {screen}},
      {"status", menu + "7200 down\n7300 down\n7500 enter\n7800 enter\n", 8500, {screen}},
      {"equipment", menu + "7200 down\n7300 down\n7400 down\n7600 enter\n7900 enter\n", 8500, {screen}},
      {"team", menu + "7200 down\n7300 down\n7400 down\n7500 down\n7700 enter\n", 8500, {screen}},
      {"quit prompt", daymenu + "33200 up\n33400 up\n33700 enter\n", 34500, {{60, 74, 260, 116, true}}},
      // Between the slots' boxes the main menu under them shows through.
      {"save", daymenu + "33200 up\n33400 up\n33500 up\n33800 enter\n", 34500, {{0, 0, 319, 18, true}}},
      {"shop", shop, 36500, {screen}},
      {"buying", shop + "36300 enter\n", 37500, {screen}},
      {"selling", shop + "36300 down\n36500 enter\n", 37500, {screen, {0, 0, 319, 12, false}}},
  };
  auto check = [](const char* what, const Shot& shot, const std::vector<TextArea>& areas) {
    for (const TextArea& a : areas) {
      std::string where;
      double c = lowestcontrast(shot, a, where);
      EXPECT_GT(c, 0) << what << ": no text";
      EXPECT_GE(c, 3.0) << what << ": " << where;
    }
  };
  for (const auto& scene : scenes) {
    Shot shot;
    playshot(scene.input, scene.at + 100, scene.at, shot);
    check(scene.what, shot, scene.areas);
  }
  // A saved game's slot on the load screen (its heroes' pictures from x 140).
  saveagame();
  Shot load;
  playshot("1500 enter\n", 3100, 3000, load);
  check("load", load, {{0, 0, 319, 18, true}, {6, 20, 130, 60, true}});
}

// The countdown to dawn stays wholly under the save screen's fourth slot
// (it stuck out half below it) and shows on the map; the sell screen's
// money is drawn on a band of the box's fill, the box's top edge kept off
// it.
TEST_F(FirstHour, TheCountdownAndTheSellScreensMoney) {
  auto texts = [](const Shot& s, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) n += s.at(x, y) == 14 || s.at(x, y) == 15;
    return n;
  };
  const std::string opened = "1500 enter\n3500 space\n";
  Shot map, saving, selling;
  playshot(opened, 6600, 6500, map);
  EXPECT_GT(texts(map, 220, 178, 319, 190), 100);
  playshot(opened + hold("up", 6500, 500) + tap("space", 8000), 9000, 8900, saving);
  EXPECT_EQ(texts(saving, 200, 176, 319, 193), 0);
  playshot(opened + hold("left", 33000, 1800) + tap("up", 35000) + tap("space", 35300) + tap("space", 35800) +
               "36300 down\n36500 enter\n",
           37600, 37500, selling);
  for (int x = 246; x <= 310; x++) EXPECT_NE(selling.at(x, 4), 28) << x;  // no edge under the money
}

// The merchant and the innkeeper stand behind their counters; a player in
// front of a counter talks to them across it, as from beside them.
TEST_F(FirstHour, TheShopkeepersAreTalkedToAcrossTheirCounters) {
  const std::string opened = "1500 enter\n3500 space\n";
  // From the north of the merchant, then from the east of the west counter.
  auto beside = play(opened + hold("left", 33000, 1800) + tap("up", 35000) + tap("space", 35300), 36000, {},
                     dir.file("demo.rpg"));
  ASSERT_GT(beside["textbox"].get<int>(), 0);
  auto across = play(opened + tap("up", 33000) + hold("left", 33600, 1300) + tap("space", 35300), 36000, {},
                     dir.file("demo.rpg"));
  EXPECT_EQ(across["x"], 100);
  EXPECT_EQ(across["y"], 160);
  EXPECT_EQ(across["textbox"], beside["textbox"]);
}

}  // namespace
