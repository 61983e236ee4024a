// The settings file: written and read back, damaged files, and the write
// through a temporary file.
#include <sys/stat.h>

#include <string>

#include "engine/engine.h"
#include "engine/settings.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

// Exercises saving, loading and parsing of the settings, with the fixture pointing them at an ini
// file two folders deep in the test folder. Loading fills eng.settings.file, or falls back to
// defaults, and sets eng.settings.damaged when a file is there but cannot be used. The tests read
// both together with the log, to tell quiet defaults from reported ones. The path test does
// without the fixture and changes the environment instead.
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
  s.soundfont = "/usr/share/sounds/sf2/Some Font.sf2";
  s.midiport = "128:0";
  s.lastfolder = "/home/me/games/";
  // Must be a copy: s refers to the live settings, which are reset and reloaded below, so
  // comparing with s would prove nothing.
  Settings written = s;
  ASSERT_TRUE(savesettings());  // makes config/veltamor/ on the way
  EXPECT_FALSE(plat::isfile(path + ".tmp"));
  // The reset also wipes the path, which is why it is set again before loading.
  eng.settings = SettingsState{};
  eng.settings.path = path;
  loadsettings();
  EXPECT_EQ(eng.settings.file, written);
  EXPECT_FALSE(eng.settings.damaged);
  EXPECT_EQ(logtext(), "");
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
    std::string text;
  };
  // The binary text needs its length of 12, since it starts with a zero byte that would otherwise
  // end the string at once. The large one is a single comment line, so only its size can be the
  // reason for refusing it.
  const Case cases[] = {
      {"binary", std::string("\x00\x01\xff\xfe garbage", 12)},
      {"no equals sign", "zoom 2\n"},
      {"zoom out of range", "zoom=7\n"},
      {"not a number", "musicvolume=loud\n"},
      {"unknown scaling", "scaling=fuzzy\n"},
      {"far too large", std::string(70000, '#')},
  };
  ASSERT_TRUE(plat::makedir(dir.file("config")));
  ASSERT_TRUE(plat::makedir(dir.file("config/veltamor")));
  for (const Case& c : cases) {
    dir.write("config/veltamor/veltamor.ini", c.text);
    // Empties the log, so the one line counted below belongs to this case.
    dir.write("g_debug.txt", "");
    eng.settings.file.zoom = 1;
    loadsettings();
    EXPECT_EQ(eng.settings.file, Settings{}) << c.what;
    EXPECT_TRUE(eng.settings.damaged) << c.what;
    EXPECT_EQ(loglines().size(), 1u) << c.what << ": " << logtext();
  }
  // The next change replaces the damaged file with a good one.
  eng.settings.file.lastfolder = "/tmp/";
  savesettingsifchanged();
  eng.settings.file = Settings{};
  loadsettings();
  EXPECT_FALSE(eng.settings.damaged);
  EXPECT_EQ(eng.settings.file.lastfolder, "/tmp/");
}

TEST_F(SettingsTest, ReaderKeepsUnknownKeysAndCommentsOut) {
  Settings s;
  std::string error;
  // Covers both line endings, a blank line, spaces around key and value, an unknown key and a last
  // line without an ending.
  ASSERT_TRUE(parsesettings("# a comment\r\n; another\n\n  zoom = 1 \nfuture=thing\nscaling=stretch", s, error))
      << error;
  EXPECT_EQ(s.zoom, 1);
  EXPECT_EQ(s.integerscale, 0);
  EXPECT_FALSE(parsesettings("zoom=1\nwindowed=2\n", s, error));
  EXPECT_EQ(error, "line 2: \"2\" is not a value of windowed");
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
  // Root is not held back by the folder's mode, so the save expected to fail would succeed.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  eng.settings.file.zoom = 1;
  ASSERT_TRUE(savesettings());
  ::chmod(dir.file("config/veltamor").c_str(), 0555);
  eng.settings.file.zoom = 3;
  EXPECT_FALSE(savesettings());
  ::chmod(dir.file("config/veltamor").c_str(), 0755);
  loadsettings();
  EXPECT_EQ(eng.settings.file.zoom, 1);
}

TEST(SettingsPath, FollowsTheConfigurationFolder) {
  std::string old = plat::getenv("XDG_CONFIG_HOME");
  ::setenv("XDG_CONFIG_HOME", "/somewhere/cfg", 1);
  // The fixture puts its own path in this field; cleared, the path has to come from the
  // environment.
  eng.settings.path.clear();
  EXPECT_EQ(settingspath(), "/somewhere/cfg/veltamor/veltamor.ini");
  // An unset variable reads as empty here, so it is removed again rather than set to an empty
  // value.
  if (old.empty())
    ::unsetenv("XDG_CONFIG_HOME");
  else
    ::setenv("XDG_CONFIG_HOME", old.c_str(), 1);
}

}  // namespace
