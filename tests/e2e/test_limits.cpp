// End to end: files larger than their format can hold are refused with a
// clear message before they are read, also under a memory limit (a 200 MB
// file of zeros is not a game, a 2 GB settings or save file is not read); a
// run that runs out of memory all the same still removes its working folder
// and says why; and every text of the state dump is valid UTF-8, whatever
// bytes the hero names and the browser's entries hold.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "gamerun.h"
#include "platform/platform.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;  // the sanitizers need more address space than any limit here
#else
constexpr bool SANITIZED = false;
#endif

const char* ROOM =
    "legend: {'.': 0, '#': 1}\n"
    "tiles: |\n  ######\n  #....#\n  #....#\n  ######\n"
    "walls: {'#': all, '.': []}\n";

struct LimitsTest : GameRunTest {
  std::string tmp;
  void SetUp() override {
    tmp = dir.file("tmp/");
    ASSERT_TRUE(plat::makedir(tmp));
  }
  // A file of size bytes of zeros, made sparse.
  void zeros(const std::string& path, off_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
  }
  // Runs the program headless in cwd (dir when empty) with TMPDIR=tmp, its
  // address space limited to limitkb (0: no limit); returns the exit code,
  // the output in output.
  int run(const std::vector<std::string>& args, long limitkb, const std::string& cwd = "") {
    std::string path = builtpath("veltamor");
    pid_t pid = ::fork();
    if (pid == 0) {
      int fd = ::open(dir.file("output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
      }
      if (::chdir((cwd.empty() ? dir.path() : cwd).c_str()) != 0) std::_Exit(126);
      ::setenv("TMPDIR", tmp.c_str(), 1);
      if (limitkb > 0) {
        struct rlimit r = {rlim_t(limitkb) * 1024, rlim_t(limitkb) * 1024};
        ::setrlimit(RLIMIT_AS, &r);
      }
      std::vector<char*> argv = {path.data()};
      std::vector<std::string> all = {"--headless", "--seed", "1"};
      all.insert(all.end(), args.begin(), args.end());
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(path.c_str(), argv.data());
      std::_Exit(127);
    }
    int code = waitbuilt(pid);
    output = readtext(dir.file("output.txt"));
    return code;
  }
  std::vector<std::string> ownfolders() const { return runfolders(tmp); }
  std::string output;
};

std::string game(const std::string& extra) {
  return "title: Limits\nstart: {map: room, x: 1, y: 1}\noptions: [skiptitle, skipload]\n" + extra +
         "heroes: [{name: Ann, stats: {hp: 30}}]\nmaps: [room.yaml]\n";
}

TEST_F(LimitsTest, AFileOfZerosIsNotAGame) {
  zeros(dir.file("zeros.rpg"), off_t(200) << 20);
  for (long limit : {0L, 200000L}) {
    if (limit > 0 && SANITIZED) continue;
    EXPECT_EQ(run({"zeros.rpg"}, limit), 2) << limit;
    EXPECT_EQ(output, "veltamor: zeros.rpg: not a game (no archinym.lmp)\n") << limit;
  }
}

// A 2 GB settings file and a 2 GB save file beside the game, under a
// 200 MB limit: the settings give way to the defaults, the quick save fails
// and says why, the save file stays as it was, and the run ends cleanly.
TEST_F(LimitsTest, HugeSettingsAndSaveFilesAreNotRead) {
  build({{"game.yaml", game("")}, {"room.yaml", ROOM}});
  zeros(dir.file("settings.ini"), off_t(2) << 30);
  zeros(dir.file("game.sav"), off_t(2) << 30);
  dir.write("input.txt", tap("f2", READY + 200));
  long limit = SANITIZED ? 0 : 200000;
  EXPECT_EQ(run({"--config", dir.file("settings.ini"), "--input", dir.file("input.txt"), "--run-for",
                 std::to_string(READY + 1000), dir.file("game.rpg")},
                limit),
            0)
      << output;
  std::string text = log();
  EXPECT_NE(text.find(dir.file("settings.ini") + " is too large (2147483648 bytes, at most 65536) (defaults used)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("save failed: " + dir.file("game.sav") + " is larger than a save file can be"), std::string::npos)
      << text;
  struct stat st;
  ASSERT_EQ(::stat(dir.file("game.sav").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, off_t(2) << 30);
  EXPECT_TRUE(ownfolders().empty());
}

// The game's title song is a MIDI file of 48 MB: within what a song file
// may be, but more than a 64 MB address space holds. The run ends with exit
// code 70 and the reason, its working folder removed; the same game with
// its own small song plays under the same limit.
TEST_F(LimitsTest, RunningOutOfMemoryStillCleansUp) {
  if (SANITIZED) GTEST_SKIP() << "the sanitizers need more address space than the limit";
  build({{"game.yaml", "title: Limits\nstart: {map: room, x: 1, y: 1}\ntitlemusic: tune\n"
                       "songs: [{id: tune, name: Tune, file: tune.mid}]\n"
                       "heroes: [{name: Ann, stats: {hp: 30}}]\nmaps: [room.yaml]\n"},
         {"room.yaml", ROOM},
         {"tune.mid", readtext(sourcepath("demo/music/field.mid"))}});
  const long limit = 64000;
  if (run({"--run-for", "1000", dir.file("game.rpg")}, limit) != 0)
    GTEST_SKIP() << "the program needs more than " << limit << " KB here: " << output;
  // A later lump of the same name replaces the song; its bytes are a hole.
  uint8_t size[4];
  encodelumpsize(48u << 20, size);
  std::vector<uint8_t> bytes = dir.read("game.rpg");
  const std::string name = "song0.mid";
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.push_back(0);
  bytes.insert(bytes.end(), size, size + 4);
  dir.write("big.rpg", bytes);
  ASSERT_EQ(::truncate(dir.file("big.rpg").c_str(), off_t(bytes.size()) + (off_t(48) << 20)), 0);
  EXPECT_EQ(run({"--run-for", "1000", dir.file("big.rpg")}, limit), 70) << output;
  EXPECT_NE(output.find("veltamor: internal error: "), std::string::npos) << output;
  EXPECT_TRUE(ownfolders().empty());
}

// Hero names are 8-bit codes: bytes that are not UTF-8 are written as the
// characters they are in Latin-1; a name that is UTF-8 stays as it is.
TEST_F(LimitsTest, TheDumpIsUtf8WhateverTheNamesHold) {
  build({{"game.yaml", "title: Names\nstart: {map: room, x: 1, y: 1}\noptions: [skiptitle, skipload]\n"
                       "heroes: [{name: Ann}, {name: Bob}]\nmaps: [room.yaml]\nscripts: [plot.vsc]\nnewgame: begin\n"},
         {"room.yaml", ROOM},
         {"plot.vsc",
          "script begin {\n  partyadd(1)\n  stringaddchar(0, 255)\n  stringaddchar(0, 255)\n  stringaddchar(0, 65)\n"
          "  stringtohero(0, 0)\n  stringaddchar(1, 195)\n  stringaddchar(1, 169)\n  stringtohero(1, 1)\n}\n"}});
  auto state = play("", READY + 500);
  ASSERT_TRUE(state["party"].is_array());
  EXPECT_EQ(state["party"][0]["name"], "\xc3\xbf\xc3\xbf" "A");
  EXPECT_EQ(state["party"][1]["name"], "\xc3\xa9");
}

// The browser's folder and the entry under its cursor named with byte 0xFF.
TEST_F(LimitsTest, TheDumpIsUtf8WhateverTheFilesAreNamed) {
  const std::string folder = dir.file("\xff/");
  ASSERT_TRUE(plat::makedir(folder));
  dir.write("\xff/\xfe" ".rpg", "not a game");  // the browser shows it by its name
  ASSERT_EQ(run({"--run-for", "1500", "--dump-state", dir.file("state.json")}, 0, folder), 0) << output;
  auto state = nlohmann::json::parse(readtext(dir.file("state.json")));
  EXPECT_TRUE(state["browser"]["open"]);
  EXPECT_EQ(state["browser"]["path"], dir.path() + "\xc3\xbf/");
  EXPECT_NE(state["browser"]["selected"].get<std::string>().find("\xc3\xbe"), std::string::npos)
      << state["browser"];
  EXPECT_TRUE(ownfolders().empty());
}

}  // namespace
