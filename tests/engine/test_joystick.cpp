// "joyset.ini": field parsing, lenient numbers, writing and reading; the
// calibration screen driven by a virtual joystick.
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/joystick.h"
#include "engine/video.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

// Gives each test the same platform state. Scripted input and virtual joysticks outlive a run, so
// both are reset before the test, and the settings folder points into the test's own directory.
class JoysetTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Bounds the calibration loop, which would otherwise run on if neither the stick nor Esc ended
    // it. TearDown lifts the limit again with -1.
    plat::setrunlimit(120000);
    plat::setscriptedinput({});  // the platform keeps it across runs
    plat::setvirtualjoystick(0, false, 0, 0, 0);
    plat::setvirtualjoystick(1, false, 0, 0, 0);
    eng.input.joysetfolder = dir.path();
  }
  void TearDown() override {
    plat::setrunlimit(-1);
    closevideo();
    EngineTest::TearDown();
  }
  const int* joy() const { return eng.input.joystick; }
};

// The key matches in either case but has to start the line and touch the equals sign. The value
// comes back in upper case, without outer spaces or the carriage return, and cut to 32 characters.
TEST_F(JoysetTest, ParseIniFieldNeedsTheKeyDirectlyBeforeTheEquals) {
  struct Case {
    const char* line;
    bool found;
    const char* value;
  } cases[] = {
      {"USEBUTTON=1", true, "1"},
      {"usebutton=1", true, "1"},
      {"UseButton=  abc  ", true, "ABC"},
      {"usebutton = 1", false, ""},
      {"USEBUTTONS=1", false, ""},
      {" USEBUTTON=1", false, ""},
      {"USEBUTTON", false, ""},
      {"USEBUTTON=", true, ""},
      {"USEBUTTON=1\r", true, "1"},
      {"USEBUTTON=0123456789012345678901234567890123456789", true, "01234567890123456789012345678901"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string value = "unset";
    EXPECT_EQ(parseinifield(c.line, "USEBUTTON", value), c.found);
    // For a row that is not found only the return value is checked; its value column is a filler.
    if (c.found) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// Digits are joined across whatever stands between them, so "-3x5" gives -35. A minus counts only
// ahead of the first digit, which is why "3-5" is 35. Too many digits saturate at 2147483647 with
// the sign kept.
TEST_F(JoysetTest, ParseIntLenientSkipsEverythingButDigits) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"-3x5", -35}, {"  -12 ", -12}, {"3-5", 35}, {"abc", 0}, {"", 0}, {"-", 0},
               {"1 000", 1000}, {"+7", 7}, {"99999999999999", 2147483647}, {"-99999999999999", -2147483647}};
  for (const Case& c : cases) EXPECT_EQ(parseintlenient(c.text), c.value) << c.text;
}

TEST_F(JoysetTest, ReadingStoresThresholdsAndClampsButtons) {
  // The misspelt "lefthresh" line must be skipped without disturbing the correct LEFTTHRESH line
  // after it.
  readjoysettings(
      "#Joystick/gamepad configuration\r\nUPTHRESH=-3x5\r\nDOWNTHRESH=44\r\nlefthresh=1\r\nLEFTTHRESH=-9\r\n"
      "RIGHTTHRESH=12\r\nUSEBUTTON=7\r\nMENUBUTTON=-4\r\n");
  EXPECT_EQ(joy()[JOY_UPTHRESH], -35);
  EXPECT_EQ(joy()[JOY_DOWNTHRESH], 44);
  EXPECT_EQ(joy()[JOY_LEFTTHRESH], -9);
  EXPECT_EQ(joy()[JOY_RIGHTTHRESH], 12);
  EXPECT_EQ(joy()[JOY_USEFIELD], JOY_BUTTON2);   // 7 clamped to button 2
  EXPECT_EQ(joy()[JOY_MENUFIELD], JOY_BUTTON1);  // -4 clamped to button 1

  struct Case {
    const char* text;
    int usefield;
  } cases[] = {{"usebutton = 1\n", JOY_BUTTON1},  // not recognised: stays
               {"usebutton=1\n", JOY_BUTTON2},
               {"USEBUTTON=1", JOY_BUTTON2},
               {"USEBUTTON=0\n", JOY_BUTTON1}};
  for (const Case& c : cases) {
    // Starting from button 1 makes a line that is not recognised visible as an unchanged field.
    // The third case also shows that the last line needs no line end.
    eng.input.joystick[JOY_USEFIELD] = JOY_BUTTON1;
    readjoysettings(c.text);
    EXPECT_EQ(joy()[JOY_USEFIELD], c.usefield) << c.text;
  }
}

TEST_F(JoysetTest, ReadingStopsAfterAHundredLines) {
  std::string text;
  for (int i = 0; i < 99; i++) text += "#\n";
  text += "UPTHRESH=5\nDOWNTHRESH=6\n";
  readjoysettings(text);
  EXPECT_EQ(joy()[JOY_UPTHRESH], 5);
  EXPECT_EQ(joy()[JOY_DOWNTHRESH], 650);
}

TEST_F(JoysetTest, WriteAndReadRestoreAllSixValues) {
  int* j = eng.input.joystick;
  j[JOY_UPTHRESH] = -61;
  j[JOY_DOWNTHRESH] = 58;
  j[JOY_LEFTTHRESH] = -70;
  j[JOY_RIGHTTHRESH] = 66;
  j[JOY_USEFIELD] = JOY_BUTTON2;
  j[JOY_MENUFIELD] = JOY_BUTTON1;
  savejoysettings();
  // Buttons are written counting from zero, so JOY_BUTTON2 becomes USEBUTTON=1 and JOY_BUTTON1
  // becomes MENUBUTTON=0.
  EXPECT_EQ(readtext(dir.file("joyset.ini")),
            "#Joystick/gamepad configuration\r\nUPTHRESH=-61\r\nDOWNTHRESH=58\r\nLEFTTHRESH=-70\r\n"
            "RIGHTTHRESH=66\r\nUSEBUTTON=1\r\nMENUBUTTON=0\r\n");
  // With the defaults back in place, the values checked below can only have come from the file.
  // Saving alone must not have set the calibrated flag.
  std::copy(std::begin(DEFAULTJOYSTICK), std::end(DEFAULTJOYSTICK), j);
  ASSERT_EQ(eng.input.joystickcalibrated, 0);
  int64_t start = plat::ticksms();
  loadjoysettings();
  EXPECT_EQ(plat::ticksms() - start, 55);  // one frame at the game speed
  EXPECT_EQ(eng.input.joystickcalibrated, 1);
  EXPECT_EQ(j[JOY_UPTHRESH], -61);
  EXPECT_EQ(j[JOY_DOWNTHRESH], 58);
  EXPECT_EQ(j[JOY_LEFTTHRESH], -70);
  EXPECT_EQ(j[JOY_RIGHTTHRESH], 66);
  EXPECT_EQ(j[JOY_USEFIELD], JOY_BUTTON2);
  EXPECT_EQ(j[JOY_MENUFIELD], JOY_BUTTON1);
}

TEST_F(JoysetTest, MissingFileChangesNothing) {
  loadjoysettings();
  EXPECT_EQ(eng.input.joystickcalibrated, 0);
  for (int i = 0; i < JOYFIELDS; i++) EXPECT_EQ(joy()[i], DEFAULTJOYSTICK[i]) << i;
  // The clock has not moved, so the one-frame pause of a successful load is not spent when there
  // is no file.
  EXPECT_EQ(plat::ticksms(), 0);
}

TEST_F(JoysetTest, SavingCreatesAMissingConfigFolder) {
  // Neither of the two nested folders exists yet, so saving has to create both levels.
  eng.input.joysetfolder = dir.path() + "config/veltamor/";
  savejoysettings();
  EXPECT_TRUE(dir.exists("config/veltamor/joyset.ini"));
  eng.input.joysetfolder.clear();
  EXPECT_EQ(joysetpath(), plat::programfolder() + "joyset.ini");  // the build folder is writable
}

// ---- Calibration screen ----------------------------------------------------

// Plays a timeline onto virtual joystick 0: each step holds from its time on.
struct StickStep {
  // Time on the platform clock, not relative to the previous step.
  int64_t ms;
  // Stick position from -1 to 1 with 0 as the centre; negative y is up and negative x is left.
  double x, y;
  int buttons;
};

// Runs the real calibration loop against a stick moved by a background task. The task reads the
// fixture's timeline, so it has to be stopped before the fixture goes away.
class CalibrationTest : public JoysetTest {
 protected:
  void SetUp() override {
    JoysetTest::SetUp();
    initvideo();
  }
  // Every 5 ms the task walks the timeline from the front and applies each step already due, so
  // the last one due wins. The steps must therefore be in ascending order of time.
  void play(std::vector<StickStep> steps) {
    // Kept in a member because the task goes on reading the steps after this method has returned.
    timeline = std::move(steps);
    task = plat::starttask("stick", 5, [this] {
      for (const StickStep& s : timeline)
        if (s.ms <= plat::ticksms()) plat::setvirtualjoystick(0, true, s.x, s.y, s.buttons);
    });
  }
  void TearDown() override {
    // The task goes first, so that it no longer moves the stick while the base class closes the
    // video.
    if (task) plat::stoptask(task);
    JoysetTest::TearDown();
  }
  std::vector<StickStep> timeline;
  // Zero means that play was not called and there is nothing to stop.
  int task = 0;
};

TEST_F(CalibrationTest, MeasuresThresholdsAndTheUseButton) {
  play({
      {0, 0.5, 0.5, 0},
      {100, 0.5, 0.5, 1},  // within the first ten frames: not the centre
      {250, 0.5, 0.5, 0},
      {700, 0, 0, 0},
      {800, 0, 0, 1},  // centre
      {1000, 0, 0, 0},
      {1200, 0, -1, 0},
      {1300, 0, -1, 1},  // up
      {1500, 0, -1, 0},
      {1700, 0, 1, 0},
      {1800, 0, 1, 1},  // down
      {2000, 0, 1, 0},
      {2200, -1, 0, 0},
      {2300, -1, 0, 1},  // left
      {2500, -1, 0, 0},
      {2700, 1, 0, 0},
      {2800, 1, 0, 1},  // right
      {3000, 1, 0, 0},
      {3200, 0, 0, 0},
      {3300, 0, 0, 2},  // the use button: button 2
      {3500, 0, 0, 0},
  });
  joystickcalibration();
  // The screen returns only after the use button is let go at 3500, and soon after that.
  EXPECT_GT(plat::ticksms(), 3500);
  EXPECT_LT(plat::ticksms(), 4000);
  EXPECT_EQ(eng.input.joystickcalibrated, 1);
  EXPECT_EQ(joy()[JOY_UPTHRESH], -67);  // -100 + 0.33 * 100
  // Full travel of 1 measures as 100, and a third of the way back towards the centre is taken off:
  // 100 - 33 = 67.
  EXPECT_EQ(joy()[JOY_DOWNTHRESH], 67);
  EXPECT_EQ(joy()[JOY_LEFTTHRESH], -67);
  EXPECT_EQ(joy()[JOY_RIGHTTHRESH], 67);
  EXPECT_EQ(joy()[JOY_USEFIELD], JOY_BUTTON2);
  // The button not chosen as use button becomes the menu button.
  EXPECT_EQ(joy()[JOY_MENUFIELD], JOY_BUTTON1);
  EXPECT_EQ(readtext(dir.file("joyset.ini")),
            "#Joystick/gamepad configuration\r\nUPTHRESH=-67\r\nDOWNTHRESH=67\r\nLEFTTHRESH=-67\r\n"
            "RIGHTTHRESH=67\r\nUSEBUTTON=1\r\nMENUBUTTON=0\r\n");
}

TEST_F(CalibrationTest, EscLeavesWithoutSaving) {
  play({{0, 0, 0, 0}, {800, 0, 0, 1}, {1000, 0, 0, 0}, {1200, 0, -1, 0}});
  // Esc arrives when the centre is confirmed and the stick is already up but not yet confirmed, so
  // the measurement is half done.
  plat::setscriptedinput({{1500, SC_ESC, true}, {1550, SC_ESC, false}});
  joystickcalibration();
  EXPECT_GE(plat::ticksms(), 1500);
  EXPECT_EQ(eng.input.joystickcalibrated, 0);
  EXPECT_FALSE(dir.exists("joyset.ini"));
  // Still the starting value: a calibration that was broken off leaves the thresholds alone.
  EXPECT_EQ(joy()[JOY_UPTHRESH], 150);
}

TEST_F(CalibrationTest, WithoutAJoystickTheScreenWaitsForEsc) {
  // SetUp disconnected both joysticks and play is not called, so Esc is the only way out.
  plat::setscriptedinput({{2000, SC_ESC, true}, {2050, SC_ESC, false}});
  joystickcalibration();
  EXPECT_GE(plat::ticksms(), 2000);
  EXPECT_EQ(eng.input.joystickcalibrated, 0);
  EXPECT_FALSE(dir.exists("joyset.ini"));
  // Its frames were shown: the title is on the screen.
  const std::vector<uint8_t>& out = plat::outputpixels();
  ASSERT_FALSE(out.empty());
  bool title = false;
  int w = plat::outputwidth();
  int z = eng.display.zoom;
  // Looks through rows 9 to 16 and columns 88 to 239 of the unzoomed page, scaled by the zoom, for
  // one pixel in the title's colour. Each output byte is taken as one palette index, which fits
  // 8-bit output only.
  for (int y = 9 * z; y < 17 * z && !title; y++)
    for (int x = 88 * z; x < 240 * z; x++)
      if (out[static_cast<size_t>(y) * w + x] == eng.video.uicolors[13]) title = true;
  EXPECT_TRUE(title);
}

}  // namespace
