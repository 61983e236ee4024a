// The program as a desktop program, run headless: with no game it opens the
// file browser, which remembers its folder in the settings file; the settings
// file and the command line over it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

struct DesktopRun : ::testing::Test {
  ScratchDir dir;
  std::string cwd, config;
  void SetUp() override {
    cwd = dir.file("cwd/");
    config = dir.file("config.ini");
    ASSERT_TRUE(plat::makedir(cwd));
    ASSERT_TRUE(plat::makedir(dir.file("tmp")));
  }
  // Runs the program headless in cwd with the input and arguments; returns
  // the exit code and leaves the dump in state.
  int run(const std::string& input, int runfor, const std::vector<std::string>& extra) {
    dir.write("input.txt", input);
    std::vector<std::string> args = {"--headless", "--seed", "1", "--input", dir.file("input.txt"),
                                     "--run-for", std::to_string(runfor), "--dump-state", dir.file("state.json")};
    args.insert(args.end(), extra.begin(), extra.end());
    int pid = spawnbuilt("veltamor", args, {"TMPDIR=" + dir.file("tmp"), "HOME=" + dir.file("home")}, cwd,
                         dir.file("output.txt"));
    int code = waitbuilt(pid);
    output = readtext(dir.file("output.txt"));
    state = nlohmann::json::parse(readtext(dir.file("state.json")), nullptr, false);
    return code;
  }
  void copydemo(const std::string& to) {
    std::vector<uint8_t> demo;
    ASSERT_TRUE(readwholefile(builtpath("demo.rpg"), demo));
    ASSERT_TRUE(writewholefile(to, demo));
  }
  std::string output;
  nlohmann::json state;
};

TEST_F(DesktopRun, WithoutAGameTheBrowserOpensAndEscQuits) {
  EXPECT_EQ(run("700 esc\n", 60000, {}), 0) << output;
  EXPECT_LT(state["frames"].get<int>(), 40);  // it ended at the Esc, not at the time limit
  EXPECT_EQ(state["game"], "");
}

TEST_F(DesktopRun, TheBrowserPlaysTheChosenGame) {
  copydemo(cwd + "demo.rpg");
  EXPECT_EQ(run("700 enter\n", 5000, {}), 0) << output;  // the cursor starts on the first game
  EXPECT_EQ(state["game"], cwd + "demo.rpg");
  EXPECT_GT(state["gen"].size(), 100u);
}

TEST_F(DesktopRun, TheBrowsersFolderIsKeptInTheSettingsFile) {
  ASSERT_TRUE(plat::makedir(cwd + "sub"));
  copydemo(cwd + "sub/quest.rpg");
  copydemo(cwd + "other.rpg");
  // Up from the first game to the subfolder, into it, and out with Esc.
  EXPECT_EQ(run("700 up\n1000 enter\n1300 esc\n", 60000, {"--config", config}), 0) << output;
  EXPECT_NE(readtext(config).find("lastfolder=" + cwd + "sub/\n"), std::string::npos) << readtext(config);
  // The next run opens there: its first game is the one in sub/.
  EXPECT_EQ(run("700 enter\n", 3000, {"--config", config}), 0) << output;
  EXPECT_EQ(state["game"], cwd + "sub/quest.rpg");
}

TEST_F(DesktopRun, TheCommandLineOverridesTheSettingsFile) {
  dir.write("config.ini", "zoom=1\nwindowed=1\n");
  copydemo(cwd + "demo.rpg");
  EXPECT_EQ(run("", 200, {"--config", config, cwd + "demo.rpg"}), 0) << output;
  EXPECT_EQ(state["display"]["zoom"], 1);
  EXPECT_EQ(state["display"]["width"], 320);
  EXPECT_EQ(run("", 200, {"--config", config, "-z", "3", cwd + "demo.rpg"}), 0) << output;
  EXPECT_EQ(state["display"]["zoom"], 3);
  EXPECT_EQ(readtext(config), "zoom=1\nwindowed=1\n");  // a one-run choice is not written back
}

TEST_F(DesktopRun, ACorruptSettingsFileIsLoggedOnceAndDefaultsUsed) {
  dir.write("config.ini", std::string("\x7f" "ELF\x02\x01\x01\x00 not settings", 20));
  copydemo(cwd + "demo.rpg");
  EXPECT_EQ(run("", 200, {"--config", config, cwd + "demo.rpg"}), 0) << output;
  EXPECT_EQ(state["display"]["zoom"], 2);
  std::string log = readtext(cwd + "g_debug.txt");
  size_t first = log.find(config);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(config, first + 1), std::string::npos) << log;
}

TEST_F(DesktopRun, HeadlessRunsLeaveTheUsersSettingsAlone) {
  copydemo(cwd + "demo.rpg");
  EXPECT_EQ(run("700 esc\n", 3000, {}), 0) << output;
  EXPECT_FALSE(plat::isdir(dir.file("home/.config/veltamor")));
}

}  // namespace
