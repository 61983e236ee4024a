// End to end: a game chosen in the file browser returns to the browser when
// it ends (the main menu's quit and the title's Esc, a script's quit), with
// its working folder removed and nothing of it left for the next game; Esc
// in the browser, a signal and the window's close button end the program
// from the browser and from the game; a game named on the command line still
// ends the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "gamesource.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

const char* ROOM =
    "legend: {'.': 0, '#': 1}\n"
    "tiles: |\n  ######\n  #....#\n  #....#\n  ######\n"
    "walls: {'#': all, '.': []}\n";

// A game whose new-game script runs body.
std::string gamesource(const std::string& title, const std::string& options) {
  return "title: " + title + "\nstart: {map: room, x: 1, y: 1}\noptions: [" + options +
         "]\nheroes: [{name: Ann, stats: {hp: 30}}]\nmaps: [room.yaml]\nscripts: [plot.vsc]\nnewgame: begin\n";
}

struct BrowserLoop : ::testing::Test {
  ScratchDir dir;
  std::string cwd, tmp;
  std::string output;
  nlohmann::json state;
  std::vector<int> started;  // runs not yet ended by the test; killed when it ends
  void SetUp() override {
    cwd = dir.file("cwd/");
    tmp = dir.file("tmp/");
    ASSERT_TRUE(plat::makedir(cwd));
    ASSERT_TRUE(plat::makedir(tmp));
  }
  void TearDown() override {
    for (int pid : started)
      if (::kill(pid, SIGKILL) == 0) waitbuilt(pid);
  }
  // Builds cwd/NAME.rpg: its title, options and the new-game script's body.
  void make(const std::string& name, const std::string& title, const std::string& options,
            const std::string& body) {
    std::string src = dir.file("src-" + name + "/");
    std::filesystem::remove_all(src);
    ASSERT_TRUE(plat::makedir(src));
    dir.write("src-" + name + "/game.yaml", gamesource(title, options));
    dir.write("src-" + name + "/room.yaml", ROOM);
    dir.write("src-" + name + "/plot.vsc", "global 1 first\nglobal 2 second\nscript begin {\n" + body + "}\n");
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(buildgame(src, cwd + name + ".rpg", warnings, error)) << error;
  }
  std::vector<std::string> args(const std::string& input, const std::vector<std::string>& extra) {
    dir.write("input.txt", input);
    std::vector<std::string> all = {"--headless", "--seed", "1", "--input", dir.file("input.txt"),
                                    "--dump-state", dir.file("state.json")};
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  }
  // Runs the program in cwd (no game named unless extra names one); returns
  // its exit code and leaves the dump in state.
  int run(const std::string& input, int runfor, std::vector<std::string> extra = {}) {
    extra.insert(extra.begin(), {"--run-for", std::to_string(runfor)});
    int pid = spawnbuilt("veltamor", args(input, extra), {"TMPDIR=" + tmp, "HOME=" + dir.file("home")}, cwd,
                         dir.file("output.txt"));
    int code = waitbuilt(pid);
    output = readtext(dir.file("output.txt"));
    state = nlohmann::json::parse(readtext(dir.file("state.json")), nullptr, false);
    return code;
  }
  std::vector<std::string> ownfolders() const { return runfolders(tmp); }
  // Waits (real time, a safety net only) until the test holds.
  static bool waitfor(const std::function<bool()>& test) {
    for (int i = 0; i < 3000; i++) {
      if (test()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Sends sig; returns the exit code (-1 when the run did not end within
  // ten seconds; it is killed then).
  int stop(int pid, int sig) {
    std::erase(started, pid);
    return stopbuilt(pid, sig);
  }
};

// Keys tapped every 250 ms from at.
std::string taps(const std::vector<std::string>& keys, int at) {
  std::string out;
  for (const std::string& k : keys) {
    out += std::to_string(at) + " " + k + "\n";
    at += 250;
  }
  return out;
}

TEST_F(BrowserLoop, EveryWayOutOfAChosenGameLeadsBackToTheBrowserAsItFirstWas) {
  struct Case {
    const char* name;
    const char* options;
    const char* body;
    std::string keys;  // from the browser's Enter at 700 to the game's end
  } cases[] = {
      // The title's Esc.
      {"title", "skipload", "", taps({"esc"}, 2500)},
      // The main menu's Quit (entry 5 here), walked to "Yes"; then the title's Esc.
      {"menu", "skipload", "",
       taps({"enter"}, 2500) + taps({"esc", "down", "down", "down", "down", "down", "enter"}, 5000) +
           "6800 left down\n7600 left up\n" + taps({"esc"}, 10000)},
      // A script's quit with neither title nor load screen.
      {"script", "skiptitle, skipload", "  gamequit()\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(cwd);
    ASSERT_TRUE(plat::makedir(cwd));
    make("loop", "Loop", c.options, c.body);
    std::string input = "700 enter\n" + c.keys;
    ASSERT_EQ(run(input, 14000, {"--shot", "600:" + dir.file("first.bmp"), "--shot", "13900:" + dir.file("again.bmp")}),
              0)
        << output;
    // The browser is open again, drawn as the first time: the default
    // interface palette and the built-in font, on the same folder and entry.
    EXPECT_EQ(state["browser"]["open"], true);
    EXPECT_EQ(state["browser"]["visits"], 2);
    EXPECT_EQ(state["browser"]["path"], cwd);
    EXPECT_EQ(state["browser"]["selected"], "Loop");
    EXPECT_TRUE(dir.read("first.bmp") == dir.read("again.bmp"));
    EXPECT_EQ(state["game"], "");
    EXPECT_EQ(state["display"]["caption"], "V.E.L.TAM.O.R");
    EXPECT_TRUE(ownfolders().empty());
  }
}

TEST_F(BrowserLoop, TheNextGameKeepsNothingOfTheFirst) {
  // Alpha sets a global and quits; Beta, listed after it, sets another and
  // waits. Each game's script is script 1 of its own game.
  make("alpha", "Alpha", "skiptitle, skipload", "  second = 5\n  gamequit()\n");
  make("beta", "Beta", "skiptitle, skipload", "  first = 7\n");
  // Alpha, then back in the browser Beta, a quick save there (F2).
  std::string input = "700 enter\n6000 down\n6300 enter\n12000 f2\n";
  ASSERT_EQ(run(input, 13000), 0) << output;
  EXPECT_EQ(state["browser"]["open"], false);
  EXPECT_EQ(state["browser"]["visits"], 2);
  EXPECT_EQ(state["game"], cwd + "beta.rpg");
  EXPECT_EQ(state["display"]["caption"], "Beta");
  EXPECT_EQ(state["globals"], nlohmann::json({{"1", 7}}));  // Beta's script ran, not Alpha's
  // The quick save went beside Beta, nothing beside Alpha.
  EXPECT_TRUE(plat::isfile(cwd + "beta.sav"));
  EXPECT_FALSE(plat::isfile(cwd + "alpha.sav"));
  EXPECT_TRUE(ownfolders().empty());
  // Choosing the same game again plays it again.
  ASSERT_EQ(run("700 enter\n6000 enter\n", 13000), 0) << output;
  EXPECT_EQ(state["browser"]["visits"], 3);  // Alpha twice, then the browser
  EXPECT_EQ(state["browser"]["open"], true);
}

TEST_F(BrowserLoop, EscInTheBrowserAfterAGameEndsTheProgram) {
  make("alpha", "Alpha", "skiptitle, skipload", "  gamequit()\n");
  ASSERT_EQ(run("700 enter\n6000 esc\n", 60000), 0) << output;
  EXPECT_LT(state["time_ms"].get<int>(), 10000);  // it ended at the Esc, not at the time limit
  EXPECT_EQ(state["browser"]["visits"], 2);
  EXPECT_TRUE(ownfolders().empty());
}

TEST_F(BrowserLoop, AGameNamedOnTheCommandLineStillEndsTheProgram) {
  make("alpha", "Alpha", "skiptitle, skipload", "  gamequit()\n");
  ASSERT_EQ(run("", 60000, {cwd + "alpha.rpg"}), 0) << output;
  EXPECT_LT(state["time_ms"].get<int>(), 10000);
  EXPECT_EQ(state["browser"]["visits"], 0);
  EXPECT_TRUE(ownfolders().empty());
}

TEST_F(BrowserLoop, TheCloseButtonEndsTheProgramFromTheGameAndFromTheBrowserAgain) {
  make("alpha", "Alpha", "skipload", "");
  // In the game chosen, on its title; and in the browser once the title's Esc
  // has led back there.
  for (auto [input, visits] : {std::pair{"700 enter\n3000 close\n", 1}, std::pair{"700 enter\n2500 esc\n6000 close\n", 2}}) {
    ASSERT_EQ(run(input, 60000), 0) << output;
    EXPECT_LT(state["time_ms"].get<int>(), 10000) << input;
    EXPECT_EQ(state["browser"]["visits"], visits) << input;
    EXPECT_TRUE(ownfolders().empty()) << input;
  }
}

TEST_F(BrowserLoop, ASignalEndsTheProgramInTheBrowserAfterAGame) {
  make("alpha", "Alpha", "skiptitle, skipload", "  gamequit()\n");
  // No time limit: the run waits in the browser until the signal; the shot
  // tells when it is there again (the virtual clock runs on in the browser).
  int pid = spawnbuilt("veltamor", args("700 enter\n", {"--shot", "8000:" + dir.file("again.bmp")}),
                       {"TMPDIR=" + tmp}, cwd, dir.file("output.txt"));
  started.push_back(pid);
  ASSERT_TRUE(waitfor([&] { return plat::isfile(dir.file("again.bmp")); })) << readtext(dir.file("output.txt"));
  // The game's working folder is gone while the program runs on.
  EXPECT_TRUE(ownfolders().empty());
  EXPECT_EQ(stop(pid, SIGTERM), 143) << readtext(dir.file("output.txt"));
  state = nlohmann::json::parse(readtext(dir.file("state.json")), nullptr, false);
  EXPECT_EQ(state["browser"]["open"], true);
  EXPECT_EQ(state["browser"]["visits"], 2);
  EXPECT_TRUE(ownfolders().empty());
}

}  // namespace
