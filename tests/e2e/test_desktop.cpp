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
    int pid = spawnbuilt("veltamor", args,
                         {"TMPDIR=" + dir.file("tmp"), "HOME=" + dir.file("home"), "XDG_CONFIG_HOME="}, cwd,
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

TEST_F(DesktopRun, TheSettingsFilesEffectsVolumeReachesTheSoundEffects) {
  dir.write("config.ini", "effectsvolume=40\n");
  copydemo(cwd + "demo.rpg");
  // Past the title: the first textbox line plays the demo's text sound.
  EXPECT_EQ(run("1500 enter\n", 3000, {"--config", config, "--sound-log", dir.file("sound.log"), cwd + "demo.rpg"}),
            0)
      << output;
  std::string log = readtext(dir.file("sound.log"));
  size_t load = log.find(" AudLoadSound 0 ");
  ASSERT_NE(load, std::string::npos) << log;
  size_t set = log.find(" AudSetVolume 0 ", load);
  ASSERT_NE(set, std::string::npos) << log;
  EXPECT_EQ(log.substr(set, log.find('\n', set) - set), " AudSetVolume 0 1 40") << log;
  EXPECT_LT(set, log.find(" AudPlay 0 ", load));  // before it is first heard
  EXPECT_EQ(readtext(config), "effectsvolume=40\n");  // nothing changed: the file is left as it was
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
  // Nor do they replace the file that is there: the browser closing writes
  // nothing the run did not read.
  ASSERT_TRUE(plat::makefolders(dir.file("home/.config/veltamor")));
  const std::string text = "zoom=3\nmusicvolume=4\nlastfolder=/somewhere/else/\n";
  dir.write("home/.config/veltamor/veltamor.ini", text);
  EXPECT_EQ(run("700 down\n1000 esc\n", 3000, {}), 0) << output;
  EXPECT_EQ(state["game"], "");
  EXPECT_EQ(readtext(dir.file("home/.config/veltamor/veltamor.ini")), text);
}

// A run in a window keeps its debug log in the user's state folder, not in
// whatever folder it was started from; --log names another file. (Headless
// runs log into the current folder: the tests above read it there.)
TEST_F(DesktopRun, TheDebugLogGoesToTheStateFolderOrWhereLogSays) {
  dir.write("config.ini", "zoom=9\n");  // damaged: logged
  copydemo(cwd + "demo.rpg");
  struct Case {
    std::vector<std::string> args;
    std::string log;
  } cases[] = {
      {{}, dir.file("state/veltamor/g_debug.txt")},
      {{"--log", dir.file("mine.txt")}, dir.file("mine.txt")},
      {{"--headless", "--log", dir.file("mine2.txt")}, dir.file("mine2.txt")},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--run-for", "300", "--config", config, cwd + "demo.rpg"});
    int pid = spawnbuilt("veltamor", args,
                         {"TMPDIR=" + dir.file("tmp"), "HOME=" + dir.file("home"), "XDG_STATE_HOME=" + dir.file("state"),
                          "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"},
                         cwd, dir.file("output.txt"));
    int code = waitbuilt(pid);
    output = readtext(dir.file("output.txt"));
    if (code == 1 && output.find("no display could be opened") != std::string::npos)
      GTEST_SKIP() << "SDL cannot open even its dummy display";
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(readtext(c.log).find("damaged"), std::string::npos) << c.log;
    EXPECT_FALSE(plat::isfile(cwd + "g_debug.txt"));
  }
}

}  // namespace

TEST_F(DesktopRun, ARecordedRunReplaysToTheSameStateByteForByte) {
  copydemo(cwd + "demo.rpg");
  // Past the title, through the greeting, a walk with taps shorter than a
  // keyboard sample among the held keys.
  std::string keys = "1500 enter\n3500 space\n4200 left down\n4700 left up\n4800 up\n4810 down\n5000 esc\n";
  ASSERT_EQ(run(keys, 7000, {"--record", dir.file("rec.txt"), cwd + "demo.rpg"}), 0) << output;
  std::string first = readtext(dir.file("state.json"));
  std::string recorded = readtext(dir.file("rec.txt"));
  EXPECT_EQ(recorded.rfind("# veltamor --record; replay with: veltamor --headless --seed 1", 0), 0u) << recorded;
  EXPECT_NE(recorded.find(" enter down\n"), std::string::npos) << recorded;
  dir.write("input.txt", "");
  ASSERT_EQ(run(recorded, 7000, {cwd + "demo.rpg"}), 0) << output;
  EXPECT_EQ(readtext(dir.file("state.json")), first);
}

TEST_F(DesktopRun, HeldTabRunsTheGameFaster) {
  copydemo(cwd + "demo.rpg");
  ASSERT_EQ(run("", 4000, {cwd + "demo.rpg"}), 0) << output;
  int normal = state["frames"].get<int>();
  ASSERT_EQ(run("1000 tab down\n", 4000, {cwd + "demo.rpg"}), 0) << output;
  int fast = state["frames"].get<int>();
  EXPECT_GT(fast, normal * 2) << normal << " " << fast;
}

TEST_F(DesktopRun, ShotsEndingInPngArePngs) {
  copydemo(cwd + "demo.rpg");
  ASSERT_EQ(run("", 1500, {"--shot", "1000:" + dir.file("a.png"), "--shot", "1000:" + dir.file("a.bmp"),
                           cwd + "demo.rpg"}),
            0)
      << output;
  std::vector<uint8_t> png, bmp;
  ASSERT_TRUE(readwholefile(dir.file("a.png"), png));
  ASSERT_TRUE(readwholefile(dir.file("a.bmp"), bmp));
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  EXPECT_EQ(bmp.size(), 65078u);
}

TEST_F(DesktopRun, HelpListsEveryOptionOnALineOfItsOwnAndVersionPrintsIt) {
  std::string out;
  ASSERT_EQ(runbuilt("veltamor", {"--help"}, &out), 0);
  for (const char* option : {"--help", "--version", "--headless", "--seed", "--input", "--run-for", "--shot",
                             "--dump-state", "--record", "--scaling", "--config", "--soundfont", "--midi-port",
                             "--midi-log", "--sound-log", "--audio-out", "-w, -windowed", "-f, -fullscreen",
                             "-z, -zoom", "-b, -border", "-d, -depth"}) {
    int lines = 0;
    size_t pos = 0;
    // Lines that start with the option (after the indent; "-h," before --help).
    std::string o = option;
    while ((pos = out.find('\n', pos)) != std::string::npos) {
      pos++;
      size_t text = out.find_first_not_of(' ', pos);
      if (text == std::string::npos) break;
      if (out.compare(text, o.size(), o) == 0 || out.compare(text, o.size() + 3, "-h," + o) == 0) lines++;
    }
    EXPECT_EQ(lines, 1) << option << "\n" << out;
  }
  // One usage block, naming the display options and the game.
  EXPECT_EQ(out.find("Usage:"), out.rfind("Usage:")) << out;
  EXPECT_NE(out.find("Usage: veltamor [display options]"), std::string::npos) << out;
  EXPECT_NE(out.find("[GAME]\n"), std::string::npos) << out;
  ASSERT_EQ(runbuilt("veltamor", {"--version"}, &out), 0);
  EXPECT_EQ(out.rfind("veltamor ", 0), 0u) << out;
}
