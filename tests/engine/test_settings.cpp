// The settings file: written and read back, damaged files, and the write
// through a temporary file.
#include <sys/stat.h>

#include <string>

#include "engine/engine.h"
#include "engine/settings.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

// Each test gets a settings path inside its own dir, and SetUp only names that path: the folders
// config/veltamor do not exist yet. A test that writes the file by hand must make them first,
// while savesettings makes them itself.
class SettingsTest : public EngineTest {
 protected:
  std::string path;
  void SetUp() override {
    EngineTest::SetUp();
    path = dir.file("config/veltamor/veltamor.ini");
    eng.settings.path = path;
  }
};

TEST_F(SettingsTest, RoundTripKeepsEveryValue) {
  Settings& s = eng.settings.file;
  s.windowed = 0;
  s.zoom = 3;
  s.integerscale = 0;
  s.musicvolume = 11;
  s.effectsvolume = 40;
  // The space in this file name and the colon in the port below must come back unchanged.
  s.soundfont = "/usr/share/sounds/sf2/Some Font.sf2";
  s.midiport = "128:0";
  s.lastfolder = "/home/me/games/";
  s.savepath = "/home/me/saves/";
  s.smooth = 1;
  s.fastforward = FASTFORWARD_TOGGLE;
  s.fastforwardspeed = 3;
  s.focuspause = 0;
  s.keys[controlbyname("up")] = {17, 72};
  s.keys[controlbyname("extra")] = {52};
  s.pad[controlbyname("use")] = {plat::PAD_X, plat::PAD_RIGHTSHOULDER};
  // s refers to eng.settings.file, which is replaced below, so the comparison needs a copy taken
  // now.
  Settings written = s;
  ASSERT_TRUE(savesettings());  // makes config/veltamor/ on the way
  EXPECT_FALSE(plat::isfile(path + ".tmp"));
  // Clearing the whole state forces the values to come from disk. It clears the path too, which is
  // why that is set again before loading.
  eng.settings = SettingsState{};
  eng.settings.path = path;
  loadsettings();
  EXPECT_EQ(eng.settings.file, written);
  EXPECT_FALSE(eng.settings.damaged);
  EXPECT_EQ(logtext(), "");
}

TEST_F(SettingsTest, AFileThatWasNotReadIsNeverWrittenBack) {
  ASSERT_TRUE(plat::makefolders(dir.file("config/veltamor")));
  const std::string text = "zoom=3\nlastfolder=/somewhere/\n";
  dir.write("config/veltamor/veltamor.ini", text);
  // No loadsettings (a headless run without --config): the run's changes stay its own.
  eng.settings.file.lastfolder = "/elsewhere/";
  eng.settings.file.musicvolume = 2;
  // This run never took zoom=3 from the file, so a write here would put the value in memory in its
  // place.
  savesettingsifchanged();
  EXPECT_EQ(readtext(path), text);
  // Once read, a change is written.
  loadsettings();
  // loadsettings has just put /somewhere/ back in memory, so the folder must be assigned again to
  // count as a change.
  eng.settings.file.lastfolder = "/elsewhere/";
  savesettingsifchanged();
  EXPECT_NE(readtext(path).find("lastfolder=/elsewhere/\n"), std::string::npos) << readtext(path);
}

TEST_F(SettingsTest, MissingFileGivesDefaultsQuietly) {
  loadsettings();
  EXPECT_EQ(eng.settings.file, Settings{});
  EXPECT_FALSE(eng.settings.damaged);
  EXPECT_EQ(logtext(), "");
  savesettingsifchanged();  // nothing changed: nothing written
  EXPECT_FALSE(plat::isfile(path));
}

TEST_F(SettingsTest, DamagedFilesGiveDefaultsLogOnceAndAreReplaced) {
  struct Case {
    const char* what;
    // A std::string with a given length, because the binary case starts with a zero byte that
    // would end a C string: four bytes and the eight of " garbage" make 12.
    std::string text;
  };
  const Case cases[] = {
      {"binary", std::string("\x00\x01\xff\xfe garbage", 12)},
      {"no equals sign", "zoom 2\n"},
      {"zoom out of range", "zoom=7\n"},
      {"not a number", "musicvolume=loud\n"},
      {"unknown scaling", "scaling=fuzzy\n"},
      {"unknown key name", "key.up=w nosuchkey\n"},
      {"a debug key assigned", "key.use=f1\n"},
      {"too many keys", "key.use=a b c d e\n"},
      {"no keys", "key.use=\n"},
      {"unknown pad button", "pad.use=z\n"},
      {"fast-forward too fast", "fastforwardspeed=9\n"},
      {"unknown fast-forward mode", "fastforward=sometimes\n"},
      {"far too large", std::string(70000, '#')},
  };
  ASSERT_TRUE(plat::makedir(dir.file("config")));
  ASSERT_TRUE(plat::makedir(dir.file("config/veltamor")));
  for (const Case& c : cases) {
    dir.write("config/veltamor/veltamor.ini", c.text);
    // Emptying the log lets the count of one below stand for this case alone.
    dir.write("g_debug.txt", "");
    eng.settings.file.zoom = 1;
    loadsettings();
    EXPECT_EQ(eng.settings.file, Settings{}) << c.what;
    EXPECT_TRUE(eng.settings.damaged) << c.what;
    EXPECT_EQ(loglines().size(), 1u) << c.what << ": " << logtext();
  }
  // The next change replaces the damaged file with a good one.
  eng.settings.file.lastfolder = "/tmp/";
  // Unlike a file that was not read, a damaged one does not block later writes.
  savesettingsifchanged();
  eng.settings.file = Settings{};
  loadsettings();
  EXPECT_FALSE(eng.settings.damaged);
  EXPECT_EQ(eng.settings.file.lastfolder, "/tmp/");
}

// Also covers CRLF, blank lines, spaces around name and value, and a last line without a newline.
TEST_F(SettingsTest, ReaderKeepsUnknownKeysAndCommentsOut) {
  Settings s;
  std::string error;
  ASSERT_TRUE(parsesettings("# a comment\r\n; another\n\n  zoom = 1 \nfuture=thing\nscaling=stretch", s, error))
      << error;
  EXPECT_EQ(s.zoom, 1);
  EXPECT_EQ(s.integerscale, 0);
  EXPECT_FALSE(parsesettings("zoom=1\nwindowed=2\n", s, error));
  EXPECT_EQ(error, "line 2: \"2\" is not a value of windowed");
}

// An unknown control such as key.jump is skipped, whereas an unknown key name for a known control
// makes the file damaged. Keys keep their order: "w  up" gives 17, then 72.
TEST_F(SettingsTest, KeyAndPadAssignmentsReadByName) {
  Settings s;
  std::string error;
  ASSERT_TRUE(parsesettings("key.up = w  up\nkey.use=f\npad.cancel = b start\nscaling=aspect\nkey.jump=j\n", s, error))
      << error;
  EXPECT_EQ(s.keys[controlbyname("up")], (std::vector<int>{17, 72}));
  EXPECT_EQ(s.keys[controlbyname("use")], (std::vector<int>{33}));
  EXPECT_TRUE(s.keys[controlbyname("down")].empty());  // not named: the defaults
  EXPECT_EQ(s.pad[controlbyname("cancel")], (std::vector<int>{plat::PAD_B, plat::PAD_START}));
  EXPECT_EQ(s.aspect, 1);
  EXPECT_EQ(s.integerscale, 1);
  // Written back: only the controls that were given keys get a line.
  std::string text = settingstext(s);
  // The spaces around the equals sign and the double space between the keys are not kept.
  EXPECT_NE(text.find("key.up=w up\n"), std::string::npos) << text;
  EXPECT_NE(text.find("pad.cancel=b start\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("key.down"), std::string::npos) << text;
  EXPECT_NE(text.find("scaling=aspect\n"), std::string::npos) << text;
}

TEST_F(SettingsTest, AFolderInThePlaceOfTheFileIsReportedNotRead) {
  ASSERT_TRUE(plat::makedir(dir.file("config")));
  ASSERT_TRUE(plat::makedir(dir.file("config/veltamor")));
  ASSERT_TRUE(plat::makedir(path));
  loadsettings();
  EXPECT_TRUE(eng.settings.damaged);
  // Counted before savesettings, which logs a failure of its own.
  EXPECT_EQ(loglines().size(), 1u);
  EXPECT_FALSE(savesettings());  // cannot replace a folder; logged, no crash
}

TEST_F(SettingsTest, UnwritableFolderLeavesTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  eng.settings.file.zoom = 1;
  ASSERT_TRUE(savesettings());
  ::chmod(dir.file("config/veltamor").c_str(), 0555);
  eng.settings.file.zoom = 3;
  // Mode 0555 stops new files in the folder, so the temporary file cannot be made and the old one
  // stays untouched. The mode is restored afterwards, since files in a read-only folder cannot be
  // deleted either.
  EXPECT_FALSE(savesettings());
  ::chmod(dir.file("config/veltamor").c_str(), 0755);
  loadsettings();
  EXPECT_EQ(eng.settings.file.zoom, 1);
}

TEST(SettingsPath, FollowsTheConfigurationFolder) {
  std::string old = plat::getenv("XDG_CONFIG_HOME");
  ::setenv("XDG_CONFIG_HOME", "/somewhere/cfg", 1);
  // With no path set, settingspath works it out from the environment.
  eng.settings.path.clear();
  EXPECT_EQ(settingspath(), "/somewhere/cfg/veltamor/veltamor.ini");
  if (old.empty())
    ::unsetenv("XDG_CONFIG_HOME");
  else
    ::setenv("XDG_CONFIG_HOME", old.c_str(), 1);
}

}  // namespace
