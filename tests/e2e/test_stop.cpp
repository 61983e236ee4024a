// End to end: the player can always stop the program. SIGTERM, SIGINT and
// SIGHUP (the terminal closed) end a headless run that has no time limit, on
// the walking game, on a fatal screen waiting for a key and inside a script
// that never waits, with the working folder removed and exit codes 143, 130
// and 129; --run-for ends such a script too. Keys the player's program takes
// for itself (Alt+Enter, F12) do not also act in the game, and a quick load
// with no quick save leaves the game as it was.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gamerun.h"
#include "platform/platform.h"

namespace {

struct StopTest : GameRunTest {
  std::string tmp;
  void SetUp() override {
    tmp = dir.path() + "tmp/";
    ASSERT_TRUE(plat::makedir(tmp));
  }
  std::vector<std::string> ownfolders() const { return runfolders(tmp); }
  // Starts the program headless on the game in dir with TMPDIR=tmp.
  int start(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--headless", "--seed", "1"};
    all.insert(all.end(), args.begin(), args.end());
    int pid = spawnbuilt("veltamor", all, {"TMPDIR=" + tmp}, dir.path(), dir.file("out.txt"));
    started.push_back(pid);
    return pid;
  }
  // Runs not yet ended by the test; killed when it ends.
  std::vector<int> started;
  void TearDown() override {
    for (int pid : started)
      if (::kill(pid, SIGKILL) == 0) waitbuilt(pid);
  }
  // Waits (real time, a safety net only) for the run's game lumps to be
  // unpacked, then for wait more milliseconds.
  bool running(int pid, int wait) {
    for (int i = 0; i < 3000; i++) {
      for (const std::string& f : ownfolders())
        if (plat::listdir(f + "/playing.tmp").size() >= 2) {
          std::this_thread::sleep_for(std::chrono::milliseconds(wait));
          return ::kill(pid, 0) == 0;
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Sends sig to the run; returns its exit code (-1 when it did not end
  // within ten seconds, and it is then killed).
  int stop(int pid, int sig) {
    std::erase(started, pid);
    return stopbuilt(pid, sig);
  }
};

const char* ROOM =
    "legend: {'.': 0, '#': 1}\n"
    "tiles: |\n  ######\n  #....#\n  #....#\n  ######\n"
    "walls: {'#': all, '.': []}\n";

std::string game(const std::string& extra) {
  return "title: Stop\nstart: {map: room, x: 1, y: 1}\n" + extra +
         "heroes: [{name: Ann, stats: {hp: 30}}]\nmaps: [room.yaml]\n";
}

TEST_F(StopTest, SignalsEndAHeadlessRunWithoutATimeLimit) {
  build({{"game.yaml", game("options: [skiptitle, skipload]\n")}, {"room.yaml", ROOM}});
  for (auto [sig, code] : {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}, std::pair{SIGHUP, 129}}) {
    int pid = start({dir.file("game.rpg")});
    ASSERT_TRUE(running(pid, 100)) << readtext(dir.file("out.txt"));
    EXPECT_EQ(stop(pid, sig), code) << readtext(dir.file("out.txt"));
    EXPECT_TRUE(ownfolders().empty());
  }
}

TEST_F(StopTest, SignalEndsTheFatalScreen) {
  // The archive is cut short: its font is missing, and the fatal screen
  // waits for a key that never comes.
  build({{"game.yaml", game("options: [skiptitle, skipload]\n")}, {"room.yaml", ROOM}});
  std::vector<uint8_t> bytes = dir.read("game.rpg");
  ASSERT_GT(bytes.size(), 1000u);
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 1000);
  dir.write("cut.rpg", cut);
  int pid = start({dir.file("cut.rpg")});
  ASSERT_TRUE(running(pid, 200)) << readtext(dir.file("out.txt"));
  EXPECT_EQ(stop(pid, SIGTERM), 143);
  EXPECT_TRUE(ownfolders().empty());
  std::string log = readtext(dir.file("g_debug.txt"));
  // What the log and the screen say names the game file, not the folder.
  EXPECT_EQ(log.find(tmp), std::string::npos) << log;
}

const char* FOREVER = "script forever {\n  while (1) {}\n}\n";

TEST_F(StopTest, ScriptThatNeverWaitsStillEnds) {
  build({{"game.yaml", game("options: [skiptitle, skipload]\nscripts: [plot.vsc]\nnewgame: forever\n")},
         {"room.yaml", ROOM},
         {"plot.vsc", FOREVER}});
  // The run limit, on the virtual clock that the busy script moves on.
  int pid = start({"--run-for", "3000", "--dump-state", dir.file("dump.json"), dir.file("game.rpg")});
  EXPECT_EQ(stop(pid, 0), 0) << readtext(dir.file("out.txt"));
  EXPECT_TRUE(ownfolders().empty());
  // And a signal.
  pid = start({dir.file("game.rpg")});
  ASSERT_TRUE(running(pid, 300));
  EXPECT_EQ(stop(pid, SIGTERM), 143);
  EXPECT_TRUE(ownfolders().empty());
}

TEST_F(StopTest, ScriptThatRunsTenSecondsIsNamedOnce) {
  build({{"game.yaml", game("options: [skiptitle, skipload]\nscripts: [plot.vsc]\nnewgame: forever\n")},
         {"room.yaml", ROOM},
         {"plot.vsc", FOREVER}});
  play("", 13000);
  std::string log = this->log();
  const std::string note = "script forever has run ten seconds without waiting";
  ASSERT_NE(log.find(note), std::string::npos) << log;
  EXPECT_EQ(log.find(note), log.rfind(note));
}

TEST_F(StopTest, AltEnterOnTheTitleDoesNotQuit) {
  build({{"game.yaml", game("options: [skipload]\nscripts: [plot.vsc]\nnewgame: begin\n")},
         {"room.yaml", ROOM},
         {"plot.vsc", "global 1 started\nscript begin {\n  started = 1\n}\n"}});
  // Alt first, then Enter, as a player does; then F12 for a screenshot.
  std::string keys = "1000 alt down\n1100 enter down\n1300 enter up\n1350 alt up\n1500 f12\n";
  auto state = play(keys, 2500, {"--shot", "2400:" + dir.file("late.bmp")});
  EXPECT_TRUE(dir.exists("late.bmp")) << "the run ended early";
  // Still on the title: no new game has begun.
  EXPECT_TRUE(state["globals"].empty()) << state["globals"];
  // Enter alone starts the game.
  state = play("1000 enter\n", 2500);
  EXPECT_EQ(state["globals"]["1"], 1);
  // Alt alone is still the cancel key: it leaves the title.
  play("1000 alt\n", 2500, {"--shot", "2400:" + dir.file("quit.bmp")});
  EXPECT_FALSE(dir.exists("quit.bmp"));
}

TEST_F(StopTest, QuickLoadWithoutAQuickSaveLeavesTheGame) {
  build({{"game.yaml", game("options: [skiptitle, skipload]\n")}, {"room.yaml", ROOM}});
  auto before = play(hold("right", READY, 200), READY + 1000);
  auto after = play(hold("right", READY, 200) + tap("f3", READY + 400), READY + 1000);
  ASSERT_GT(before["x"].get<int>(), 20);
  before.erase("frames");
  after.erase("frames");
  EXPECT_EQ(after, before);
}

}  // namespace
