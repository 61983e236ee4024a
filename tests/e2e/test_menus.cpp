// The main menu and save games end to end: open the menu (over the walking
// world), save, quit to the title and load; the replace question; the load
// screen with and without saves; F2 and F3; --save-path; the order screen;
// a save that cannot be written, and one past the file-size limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "gamerun.h"
#include "platform/platform.h"

namespace {

// Two heroes (the second joins through the opening box) in a small room
// that allows saving and the minimap.
const char* ROOMMAP =
    "legend: {'.': 0, '#': 1}\n"
    "save: true\n"
    "minimap: true\n"
    "tiles: |\n  ########\n  #......#\n  #......#\n  #......#\n  ########\n"
    "walls: {'#': all, '.': []}\n";

std::string gameyaml(const std::string& options) {
  return "title: Menus\n"
         "start: {map: room, x: 2, y: 2}\n"
         "money: 77\n"
         "options: [" + options + "]\n"
         "heroes: [{name: Ann, stats: {hp: 30}}, {name: Bob, stats: {hp: 20}}]\n"
         "textboxes: [{id: join, text: Bob joins., hero: {add: 1}}]\n"
         "newgame: opening\n"
         "scripts: [plot.vsc]\n"
         "maps: [room.yaml]\n";
}

const char* PLOT = "script opening {\n  textboxrequest(textbox_join)\n  waitfortextbox()\n}\n";

class MenusTest : public GameRunTest {
 protected:
  void make(const std::string& options) {
    build({{"game.yaml", gameyaml(options)}, {"room.yaml", ROOMMAP}, {"plot.vsc", PLOT}});
  }
  // Keys tapped every 250 ms from `at`; returns the time after the last.
  static std::string taps(const std::vector<std::string>& keys, int& at) {
    std::string out;
    for (const std::string& k : keys) {
      out += tap(k, at);
      at += 250;
    }
    return out;
  }
  static std::vector<std::string> times(const std::string& key, int n) { return std::vector<std::string>(n, key); }
  // The slot's stored word k of the save file beside the game.
  int16_t saveword(int slot, int k) {
    std::vector<uint8_t> bytes = dir.read("game.sav");
    size_t at = static_cast<size_t>(slot) * 60000 + 2 * static_cast<size_t>(k);
    if (bytes.size() < at + 2) return 0;
    return static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8));
  }
  // Plays from a fresh start: no save file yet.
  nlohmann::json replay(const std::string& input, int runfor, const std::vector<std::string>& extra = {}) {
    std::filesystem::remove(dir.file("game.sav"));
    return play(input, runfor, extra);
  }
  // The palette index at (x, y) of an 8-bit 320x200 shot.
  int shotpixel(const std::string& shot, int x, int y) {
    std::vector<uint8_t> bmp = dir.read(shot);
    size_t at = 1078 + static_cast<size_t>(199 - y) * 320 + static_cast<size_t>(x);
    return at < bmp.size() ? bmp[at] : -1;
  }
  static nlohmann::json screen(const nlohmann::json& state) {
    return state["menu"].is_null() ? nlohmann::json("none") : state["menu"]["screen"];
  }
  // Skipped title, no load screen: the join box closes at READY, the leader
  // walks one tile east, and the menu's Save (entry 6) saves in slot 0.
  static std::string walkandsave(int& at) {
    std::string in = tap("space", READY);
    in += hold("right", READY + 300, 200);
    at = READY + 1000;
    std::vector<std::string> keys = {"esc"};
    for (int i = 0; i < 6; i++) keys.push_back("down");
    keys.push_back("enter");  // the save screen, on "CANCEL"
    keys.push_back("down");   // slot 0
    keys.push_back("enter");
    keys.push_back("esc");    // the menu closes
    std::string out;
    for (const std::string& k : keys) {
      out += tap(k, at);
      at += 250;
    }
    return in + out;
  }
};

// The menu key opens the menu on the map, but not while a textbox is up or
// a script has frozen the player.
TEST_F(MenusTest, TheMenuKeyOpensTheMenuOnlyWhenThePlayerIsFree) {
  struct Case {
    const char* plot;
    std::string input;
    const char* want;
  } cases[] = {
      {PLOT, tap("esc", READY + 200), "none"},                             // the join box is up
      {PLOT, tap("space", READY) + tap("esc", READY + 500), "mainmenu"},  // it has closed
      {"script opening {\n  playerfreeze()\n}\n", tap("esc", READY + 200), "none"},
  };
  for (const Case& c : cases) {
    build({{"game.yaml", gameyaml("skiptitle, skipload")}, {"room.yaml", ROOMMAP}, {"plot.vsc", c.plot}});
    auto state = replay(c.input, READY + 900);
    EXPECT_EQ(screen(state), c.want) << c.plot << c.input;
  }
}

TEST_F(MenusTest, SaveQuitToTheTitleAndLoad) {
  make("");
  // Title, then the load screen finds no save and a new game starts.
  int at = 1500;
  std::string in = tap("enter", at);
  in += tap("space", 4000);                    // the join box
  in += hold("right", 4300, 200);              // one tile east
  at = 5000;
  in += taps({"esc", "down", "down", "down", "down", "down", "down", "enter"}, at);
  auto saving = replay(in, at + 100);
  EXPECT_EQ(screen(saving), "save");
  EXPECT_EQ(saving["menu"]["cursor"], -1);  // no slot used yet: on "CANCEL"
  in += taps({"down", "enter"}, at);
  auto saved = replay(in, at + 100);
  EXPECT_EQ(screen(saved), "mainmenu");
  EXPECT_EQ(saved["lastslot"], 1);
  EXPECT_EQ(saved["x"], 60);
  EXPECT_EQ(saveword(0, 0), 3);
  EXPECT_EQ(saveword(0, 2), 60);
  // Quit: the leader walks to "Yes"; the title comes back.
  in += taps({"down", "enter"}, at);
  in += hold("left", at, 800);
  at += 2500;
  in += tap("enter", at);  // the title
  at += 1500;
  auto loading = replay(in, at);
  EXPECT_EQ(screen(loading), "load");
  EXPECT_EQ(loading["menu"]["cursor"], 0);
  EXPECT_EQ(loading["x"], 40);  // the play-through was cleared
  in += tap("enter", at + 100);
  auto loaded = replay(in, at + 2500);
  EXPECT_EQ(screen(loaded), "none");
  EXPECT_EQ(loaded["x"], 60);
  EXPECT_EQ(loaded["y"], 40);
  EXPECT_EQ(loaded["lastslot"], 1);
  EXPECT_EQ(loaded["money"], 77);
  EXPECT_EQ(loaded["party"].size(), 2u);
}

// The menu draws the walking world behind its box every frame: back from
// the minimap, which covers nearly the whole page, the world shows around
// the box again as it did when the menu opened.
TEST_F(MenusTest, TheMenuDrawsTheWorldBehindItsBox) {
  make("skiptitle, skipload");
  int at = READY + 500;
  std::string in = tap("space", READY);
  in += taps({"esc"}, at);
  const int opened = at + 100;
  in += taps({"down", "down", "down", "down", "down", "enter"}, at);
  at += 1000;  // the minimap is up a while
  const int minimap = at;
  in += taps({"esc"}, at);  // back to the menu
  const int back = at + 100;
  auto state = play(in, back + 100,
                    {"--shot", std::to_string(opened) + ":" + dir.file("opened.bmp"), "--shot",
                     std::to_string(minimap) + ":" + dir.file("minimap.bmp"), "--shot",
                     std::to_string(back) + ":" + dir.file("back.bmp")});
  EXPECT_EQ(screen(state), "mainmenu");
  std::vector<uint8_t> world = dir.read("opened.bmp"), over = dir.read("minimap.bmp"), again = dir.read("back.bmp");
  ASSERT_EQ(world.size(), 1078u + 320 * 200);
  ASSERT_EQ(over.size(), world.size());
  ASSERT_EQ(again.size(), world.size());
  // Around the menu's box (160, 100; 120 x 100 for nine entries).
  int differs = 0, covered = 0, shown = 0;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      if (x >= 96 && x < 224 && y >= 46 && y < 154) continue;
      size_t at = 1078 + static_cast<size_t>(199 - y) * 320 + x;  // rows bottom up
      differs += again[at] != world[at];
      covered += over[at] != world[at];
      shown += world[at] != world[1078];
    }
  EXPECT_GT(shown, 0) << "the world around the box is not blank";
  EXPECT_GT(covered, 0) << "the minimap draws over the world";
  EXPECT_EQ(differs, 0);
}

TEST_F(MenusTest, ReplaceOldDataAsksAndNoKeepsTheScreenOpen) {
  make("skiptitle, skipload");
  int at = 0;
  std::string in = walkandsave(at);
  in += hold("left", at, 200);  // back west, then save over slot 0
  at += 700;
  in += taps({"esc", "down", "down", "down", "down", "down", "down", "enter"}, at);
  auto reopened = replay(in, at);
  EXPECT_EQ(screen(reopened), "save");
  EXPECT_EQ(reopened["menu"]["cursor"], 0);  // the slot last used
  in += taps({"enter"}, at);
  auto asking = replay(in, at, {"--shot", std::to_string(at - 100) + ":" + dir.file("asking.bmp")});
  EXPECT_EQ(screen(asking), "replace");
  EXPECT_EQ(asking["menu"]["cursor"], 1);  // on "No"
  // The question covers the top of slot 0; below it the slot's level line
  // is still drawn over its box.
  int fill = shotpixel("asking.bmp", 306, 50);
  bool lineshown = false;
  for (int y = 30; y < 38; y++)
    for (int x = 14; x < 80; x++) lineshown = lineshown || shotpixel("asking.bmp", x, y) != fill;
  EXPECT_TRUE(lineshown);
  in += taps({"enter"}, at);                // No
  auto no = replay(in, at);
  EXPECT_EQ(screen(no), "save");
  in += taps({"enter", "esc"}, at);  // asked again; the menu key answers no
  auto esc = replay(in, at);
  EXPECT_EQ(screen(esc), "save");
  EXPECT_EQ(saveword(0, 2), 60);  // still the first save
  in += taps({"enter", "up", "enter"}, at);  // Yes
  auto yes = replay(in, at);
  EXPECT_EQ(screen(yes), "mainmenu");
  EXPECT_EQ(saveword(0, 2), 40);
}

TEST_F(MenusTest, StartUpLoadScreenOffersTheSavesAndNewGame) {
  make("skiptitle");
  int at = 0;
  std::string first = walkandsave(at);
  auto none = replay(first, at);  // no save at start: a new game at once
  EXPECT_EQ(none["lastslot"], 1);
  // With a save the start-up screen shows; up from slot 0 is "New Game".
  auto shown = play("", 1500);
  EXPECT_EQ(screen(shown), "load");
  at = 1500;
  std::string in = taps({"up"}, at);
  auto onnew = play(in, at);
  EXPECT_EQ(onnew["menu"]["cursor"], -1);
  in += taps({"right"}, at);
  EXPECT_EQ(play(in, at)["menu"]["cursor"], -2);  // "Exit"
  in += taps({"left", "enter"}, at);
  auto fresh = play(in, at + 2500);
  EXPECT_EQ(screen(fresh), "none");
  EXPECT_EQ(fresh["lastslot"], 0);
  EXPECT_EQ(fresh["x"], 40);
  // "Exit" leaves the program.
  at = 1500;
  auto left = play(taps({"up", "right", "enter"}, at), 20000);
  EXPECT_LT(left["time_ms"].get<int>(), 20000);
}

TEST_F(MenusTest, QuickSaveAndQuickLoad) {
  make("skiptitle, skipload");
  std::string in = tap("space", READY) + hold("right", READY + 300, 200);
  in += tap("f2", READY + 800);
  in += hold("right", READY + 1000, 200);
  auto moved = replay(in, READY + 1600);
  EXPECT_EQ(moved["x"], 80);
  EXPECT_EQ(saveword(32, 2), 60);
  in += tap("f3", READY + 1700);
  auto back = replay(in, READY + 3500);
  EXPECT_EQ(back["x"], 60);
  EXPECT_EQ(back["party"].size(), 2u);
}

TEST_F(MenusTest, SavePathKeepsTheSavesInThePlayersFolder) {
  make("skiptitle, skipload");
  ASSERT_TRUE(plat::makedir(dir.file("saves")));
  std::string in = tap("space", READY) + hold("right", READY + 300, 200);
  in += tap("f2", READY + 800);
  in += hold("right", READY + 1000, 200);
  in += tap("f3", READY + 1700);
  auto back = replay(in, READY + 3500, {"--save-path", dir.file("saves")});
  EXPECT_EQ(back["x"], 60);  // F3 found the quick save there
  EXPECT_FALSE(dir.exists("game.sav"));
  std::vector<uint8_t> bytes = dir.read("saves/game.sav");
  ASSERT_EQ(bytes.size(), 33u * 60000);
  EXPECT_EQ(bytes[32 * 60000 + 4], 60);  // word 2: the leader's x
}

// Under a file-size limit (ulimit -f) below the quick save's file, F2 fails
// on screen, leaves no file, and the game goes on to a clean end.
TEST_F(MenusTest, ASavePastTheFileSizeLimitFailsOnScreenAndTheGameGoesOn) {
  make("skiptitle, skipload");
  std::string in = tap("space", READY) + hold("right", READY + 300, 200);
  in += tap("f2", READY + 800);  // slot 32 makes a file of 1,980,000 bytes
  in += tap("space", READY + 1500) + hold("right", READY + 1800, 200);
  auto limited = [&](int runfor) {
    dir.write("input.txt", in);
    std::vector<std::string> args = {builtpath("veltamor"), "--headless", "--seed", "1", "--input",
                                     dir.file("input.txt"), "--run-for", std::to_string(runfor), "--dump-state",
                                     dir.file("state.json"), dir.file("game.rpg")};
    pid_t pid = fork();
    if (pid == 0) {
      struct rlimit limit = {1000000, 1000000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::signal(SIGXFSZ, SIG_DFL);  // as a shell leaves it: the default ends the process
      int out = ::open(dir.file("output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(out, 2);
      if (::chdir(dir.path().c_str()) != 0) _exit(126);
      ::setenv("TMPDIR", dir.path().c_str(), 1);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      _exit(127);
    }
    EXPECT_EQ(waitbuilt(pid), 0) << readtext(dir.file("output.txt"));
    return nlohmann::json::parse(readtext(dir.file("state.json")));
  };
  auto failed = limited(READY + 1300);
  EXPECT_EQ(screen(failed), "savefailed");
  auto after = limited(READY + 2600);
  EXPECT_EQ(screen(after), "none");
  EXPECT_EQ(after["x"], 80);  // the game went on
  EXPECT_NE(log().find("save failed"), std::string::npos) << log();
  EXPECT_NE(log().find(std::strerror(EFBIG)), std::string::npos) << log();
  for (const plat::DirEntry& e : plat::listdir(dir.path())) {
    EXPECT_NE(e.name.rfind("game.sav", 0), 0u) << e.name;
    EXPECT_NE(e.name.rfind("veltamor-", 0), 0u) << e.name;  // the working folder went
  }
}

TEST_F(MenusTest, OrderScreenSwapsTheHeroes) {
  make("skiptitle, skipload");
  int at = READY + 500;
  std::string in = tap("space", READY);
  in += taps({"esc", "down", "down", "down", "down", "enter"}, at);
  auto order = play(in, at);
  EXPECT_EQ(screen(order), "order");
  in += taps({"enter", "right", "enter", "esc", "esc"}, at);
  auto swapped = play(in, at);
  EXPECT_EQ(screen(swapped), "none");
  ASSERT_EQ(swapped["party"].size(), 2u);
  EXPECT_EQ(swapped["party"][0]["name"], "Bob");
  EXPECT_EQ(swapped["party"][1]["name"], "Ann");
}

TEST_F(MenusTest, ASaveThatCannotBeWrittenSaysSoAndTheGameGoesOn) {
  make("skiptitle, skipload");
  std::filesystem::create_directory(dir.file("game.sav"));  // a folder where the save file goes
  int at = 0;
  std::string in = walkandsave(at);  // its last key closes the notice
  auto failed = play(in, at - 300);
  EXPECT_EQ(screen(failed), "savefailed");
  auto back = play(in, at);
  EXPECT_EQ(screen(back), "mainmenu");
  in += taps({"esc"}, at);
  in += hold("right", at, 200);
  auto after = play(in, at + 800);
  EXPECT_EQ(screen(after), "none");
  EXPECT_EQ(after["x"], 80);  // the game goes on
  EXPECT_NE(log().find("save failed"), std::string::npos);
}

// The naming screen opened by a script: Space types a blank, the menu key
// puts the old name back, Enter accepts.
TEST_F(MenusTest, HeroNamingTypesCancelsAndAccepts) {
  build({{"game.yaml",
          "title: Naming\nstart: {map: room, x: 2, y: 2}\noptions: [skiptitle, skipload]\n"
          "heroes: [{name: Ann, stats: {hp: 30}}]\nnewgame: naming\nscripts: [plot.vsc]\nmaps: [room.yaml]\n"},
         {"room.yaml", ROOMMAP},
         {"plot.vsc", "script naming {\n  heronamingrun(0)\n}\n"}});
  int at = READY;
  std::string in = taps({"backspace", "backspace", "backspace", "b", "o", "space", "b"}, at);
  auto typing = play(in, at);
  EXPECT_EQ(screen(typing), "naming");
  EXPECT_EQ(typing["party"][0]["name"], "bo b");
  in += taps({"esc"}, at);
  auto cancelled = play(in, at);
  EXPECT_EQ(screen(cancelled), "naming");  // still open, the old name back
  EXPECT_EQ(cancelled["party"][0]["name"], "Ann");
  in += taps({"x", "enter"}, at);
  auto named = play(in, at + 300);
  EXPECT_EQ(screen(named), "none");
  EXPECT_EQ(named["party"][0]["name"], "Annx");
}

// Volume (the menu's last entry) keeps to 0..15, however often it is pushed.
TEST_F(MenusTest, VolumeStaysWithinItsRange) {
  make("skiptitle, skipload");
  int at = READY + 500;
  std::string in = tap("space", READY);
  in += taps({"esc", "up"}, at);
  in += taps(times("right", 18), at);
  auto loud = play(in, at);
  EXPECT_EQ(screen(loud), "mainmenu");
  EXPECT_EQ(loud["volume"], 15);
  in += taps(times("left", 18), at);
  EXPECT_EQ(play(in, at)["volume"], 0);
}

// With one active hero Status opens for that hero without asking, while a
// script's picker still asks.
TEST_F(MenusTest, OneActiveHeroIsPickedWithoutAskingButTheScriptPickerAsks) {
  build({{"game.yaml",
          "title: Picker\nstart: {map: room, x: 2, y: 2}\noptions: [skiptitle, skipload]\n"
          "heroes: [{name: Ann, stats: {hp: 30}}]\nnewgame: picking\nscripts: [plot.vsc]\nmaps: [room.yaml]\n"},
         {"room.yaml", ROOMMAP},
         {"plot.vsc", "script picking {\n  heropickerrun()\n}\n"}});
  int at = READY;
  auto asked = play("", at);
  EXPECT_EQ(screen(asked), "heropicker");
  std::string in = tap("enter", at);
  at += 800;  // the map fades in once the script is done
  in += taps({"esc", "down", "down", "enter"}, at);
  auto status = play(in, at);
  EXPECT_EQ(screen(status), "mainmenu");
  ASSERT_FALSE(status["charscreen"].is_null());
  EXPECT_EQ(status["charscreen"]["name"], "status");
  EXPECT_EQ(status["charscreen"]["hero"], 0);
}

}  // namespace
