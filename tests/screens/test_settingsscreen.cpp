// The settings screen's rows: each step shows its new value, takes effect at
// once and lands in the settings file's record; the ends of a range stay and
// the cycles wrap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/engine.h"
#include "engine/settings.h"
#include "platform/platform.h"
#include "screens/settingsscreen.h"
#include "testutil.h"

namespace {

using SettingsScreenRows = EngineTest;

TEST_F(SettingsScreenRows, EachRowStepsShowsAndIsRecorded) {
  struct Case {
    int row, dir;
    std::vector<std::string> seen;  // the value after each step
  } cases[] = {
      {SETROW_DISPLAY, 1, {"Full screen", "Window"}},
      {SETROW_ZOOM, 1, {"3x", "1x", "2x"}},
      {SETROW_ZOOM, -1, {"1x", "3x"}},
      {SETROW_SCALING, 1, {"Stretch", "4:3 aspect", "Whole multiples"}},
      {SETROW_SMOOTH, 1, {"On", "Off"}},
      {SETROW_EFFECTS, -1, {"90%", "80%"}},
      {SETROW_EFFECTS, 1, {"90%", "100%", "100%"}},  // stays at the top
      {SETROW_FFMODE, 1, {"Tab switches", "Hold Tab"}},
      {SETROW_FFSPEED, -1, {"7x", "6x", "5x", "4x", "3x", "2x", "2x"}},
      {SETROW_FOCUS, 1, {"Off", "On"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    std::vector<std::string> seen;
    for (size_t i = 0; i < c.seen.size(); i++) {
      stepsetting(c.row, c.dir);
      seen.push_back(settingsvalue(c.row));
    }
    EXPECT_EQ(seen, c.seen);
  }
  // Each change took effect and is in the file's record, and nothing else.
  const Settings& s = eng.settings.file;
  EXPECT_EQ(s.windowed, 1);
  EXPECT_EQ(eng.display.zoom, 3);
  EXPECT_EQ(s.zoom, 3);
  EXPECT_EQ(s.integerscale, 1);
  EXPECT_EQ(s.aspect, 0);
  EXPECT_EQ(s.effectsvolume, 100);
  EXPECT_EQ(eng.input.fastforwardspeed, 2);
  EXPECT_EQ(s.fastforwardspeed, 2);
  EXPECT_EQ(s.focuspause, 1);
  EXPECT_TRUE(eng.input.focuspause);
  EXPECT_EQ(s.musicvolume, Settings{}.musicvolume);
  // 4:3 with smoothing: the window fills as far as it goes, filtered.
  stepsetting(SETROW_SCALING, -1);
  stepsetting(SETROW_SMOOTH, 1);
  EXPECT_EQ(settingsvalue(SETROW_SCALING), "4:3 aspect");
  EXPECT_EQ(eng.display.aspect, 1);
  EXPECT_EQ(s.aspect, 1);
  EXPECT_EQ(s.smooth, 1);
  EXPECT_FALSE(plat::integerscale());
  EXPECT_TRUE(plat::smoothscale());
  EXPECT_EQ(settingsvalue(SETROW_KEYS), "");
}

}  // namespace
