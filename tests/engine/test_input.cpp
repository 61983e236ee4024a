// Key snapshots and repeat, waitanykey, the frame timer, controls with the
// global keys, joystick reading and its state machines, the mouse.
#include <string>
#include <vector>

#include "engine/archive.h"
#include "engine/display.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/input.h"
#include "engine/settings.h"
#include "engine/video.h"
#include "platform/platform.h"
#include "pictures.h"
#include "testutil.h"

namespace {

// Drives the input code without a window: scripted events and virtual joysticks feed the platform,
// its clock moves as the engine waits, and results are read back through keystate, controlstate
// and mousestate. Tests of timing go through setwait, dowait and pollkeys. Tests of controls skip
// that and write eng.input.snapshot directly before readcontrols, which turns keys and joysticks
// into controls and also handles the global keys. Platform state outlives a test, so the fixture
// resets scripts, joysticks and the run limit.
int quitcalls = 0;
void countquit() { quitcalls++; }

// A headless run with the video (and so the keyboard sampler) started. A run
// limit keeps a broken wait from hanging the test.
class InputTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    plat::setrunlimit(60000);
    plat::setscriptedinput({});  // the platform keeps it across runs
    // Both joysticks start unplugged; a test that needs one plugs it in itself.
    plat::setvirtualjoystick(0, false, 0, 0, 0);
    plat::setvirtualjoystick(1, false, 0, 0, 0);
    initvideo();
    quitcalls = 0;
  }
  void TearDown() override {
    plat::setrunlimit(-1);
    closevideo();
    EngineTest::TearDown();
  }
  // One game frame at the default speed: wait out the frame, then take the
  // snapshot.
  void frame() {
    // 80 is rounded down to one step of 55 ms, so successive frames take their snapshots about 55
    // ms apart.
    setwait(80);
    dowait();
    pollkeys();
  }
  // Sets the snapshot as pollkeys would have left it.
  void snap(std::initializer_list<std::pair<int, int>> keys) {
    // Keys not listed become 0, up. Of the other values, 3 is a new press or a repeat, 1 is held,
    // and 2 is a tap that was already released when the snapshot was taken.
    for (int k = 0; k < 128; k++) eng.input.snapshot[k] = 0;
    for (auto [code, v] : keys) eng.input.snapshot[code] = v;
  }
};

TEST_F(InputTest, HeldKeyRepeatsAfterSevenSnapshots) {
  plat::setscriptedinput({{5, SC_SPACE, true}});
  std::vector<int> seen;
  for (int i = 0; i < 10; i++) {
    frame();
    seen.push_back(keystate(SC_SPACE));
  }
  // The press at 5 ms gives 3 at the first snapshot, then six times 1. From the eighth snapshot
  // on, each one reports 3 again.
  EXPECT_EQ(seen, (std::vector<int>{3, 1, 1, 1, 1, 1, 1, 3, 3, 3}));
}

TEST_F(InputTest, ReleasedKeyGoesUpAndPressesAgainFresh) {
  // The release at 200 shows at snapshot 220 and the press at 300 shows at 330, which starts again
  // with 3 rather than going on with the old count.
  plat::setscriptedinput({{5, SC_SPACE, true}, {200, SC_SPACE, false}, {300, SC_SPACE, true}});
  std::vector<int> seen;
  for (int i = 0; i < 8; i++) {
    frame();
    seen.push_back(keystate(SC_SPACE));
  }
  // Snapshots at 55..440: held, released at 200, pressed again at 300.
  EXPECT_EQ(seen, (std::vector<int>{3, 1, 1, 0, 0, 3, 1, 1}));
}

TEST_F(InputTest, TapShorterThanAFrameIsSeenOnceAsTwo) {
  struct Case {
    int down, up;
  } cases[] = {
      {60, 70},  // between two samples: kept by the platform's latch
      {70, 90},  // one sample sees it held
      {56, 104},  // two samples see it held
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.down) + ".." + std::to_string(c.up));
    // Moves the clock up to the next multiple of 55: 100 gives 110, and 110 gives 165. The offsets
    // in the table then count from a frame start, and all of them fall between base + 55 and base
    // + 110, inside one frame.
    int64_t base = plat::ticksms() / 55 * 55 + 55;  // the next frame start
    plat::setscriptedinput({{base + c.down, SC_ENTER, true}, {base + c.up, SC_ENTER, false}});
    setwait(80);
    dowait();
    pollkeys();
    // The earliest press is 56 ms after base, so the key must still be up here.
    ASSERT_EQ(keystate(SC_ENTER), 0);
    frame();  // the tap comes during the next frame...
    frame();  // ...and is seen at the snapshot that ends it
    EXPECT_EQ(keystate(SC_ENTER), 2);
    frame();
    EXPECT_EQ(keystate(SC_ENTER), 0);
  }
}

TEST_F(InputTest, WaitAnyKeyIgnoresEarlierPresses) {
  plat::setscriptedinput({{10, 30, true}, {20, 30, false}, {300, 31, true}, {340, 31, false}});
  plat::sleepms(100);  // the sampler has seen the tap of A
  // Key 30 was pressed and released before the call, so returning it would mean an old press was
  // taken. The clock check shows that the wait lasted until the press at 300.
  EXPECT_EQ(waitanykey(), 31);
  EXPECT_GE(plat::ticksms(), 300);
}

TEST_F(InputTest, WaitAnyKeyWaitsOnTheVirtualClockUntilTheRunEnds) {
  // The limit is relative to the current clock. No key is scripted, so the exception is the only
  // way out of the wait.
  plat::setrunlimit(plat::ticksms() + 400);
  EXPECT_THROW(waitanykey(), plat::RunEnded);
}

TEST_F(InputTest, FrameTimerRoundsDownToFiftyFiveMilliseconds) {
  struct Case {
    int speed, waited;
  } cases[] = {{10, 0}, {54, 0}, {55, 55}, {80, 55}, {109, 55}, {110, 110}, {160, 110}, {164, 110}, {165, 165}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    int64_t start = plat::ticksms();
    setwait(c.speed);
    dowait();
    int64_t waited = plat::ticksms() - start;
    // The expected wait is the speed rounded down to a multiple of 55: 109 gives 55 and 164 gives
    // 110. Up to 4 ms more is accepted.
    EXPECT_GE(waited, c.waited);
    EXPECT_LT(waited, c.waited + 5);
  }
  // Even speeds below 55, which wait 0 ms, count as a proper setwait, so dowait has nothing to
  // complain about.
  EXPECT_EQ(logtext(), "");
}

TEST_F(InputTest, DowaitWithoutSetwaitLogs) {
  setwait(80);
  dowait();
  int64_t start = plat::ticksms();
  // The first dowait used up the setwait. This one returns without moving the clock and logs one
  // line.
  dowait();
  EXPECT_EQ(plat::ticksms(), start);
  EXPECT_EQ(loglines(), (std::vector<std::string>{"dowait called without setwait"}));
}

TEST_F(InputTest, ControlsFollowTheKeyAssignments) {
  struct Case {
    int key, control;
  } cases[] = {{SC_UP, CTRL_UP},    {SC_DOWN, CTRL_DOWN},    {SC_LEFT, CTRL_LEFT},     {SC_RIGHT, CTRL_RIGHT},
               {SC_SPACE, CTRL_USE}, {SC_ENTER, CTRL_USE},   {SC_CTRL, CTRL_USE},      {SC_ESC, CTRL_CANCEL},
               {SC_ALT, CTRL_CANCEL}, {SC_ESC, CTRL_RUN},    {SC_TAB, CTRL_RUN},       {SC_COMMA, CTRL_EXTRA}};
  // Esc appears twice in the table because it feeds both cancel and run. A single key passes its
  // value on unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    for (int v : {1, 2, 3}) {
      snap({{c.key, v}});
      readcontrols();
      EXPECT_EQ(controlstate(c.control), v);
    }
  }
  // Several keys of one control: the largest value wins; others stay 0.
  snap({{SC_SPACE, 1}, {SC_ENTER, 3}, {SC_CTRL, 2}});
  readcontrols();
  EXPECT_EQ(controlstate(CTRL_USE), 3);
  for (int c : {0, 1, 2, 3, 5, 6, 7, 8}) EXPECT_EQ(controlstate(c), 0) << c;
}

TEST_F(InputTest, AssignedKeysReplaceAControlsDefaultsOnly) {
  assignkeys(controlbyname("up"), {SC_W, 72 + 0});  // W and the Up arrow
  assignkeys(controlbyname("use"), {SC_F});
  struct Case {
    int key, control, seen;
  } cases[] = {
      {SC_W, CTRL_UP, 3},       {SC_UP, CTRL_UP, 3},  {SC_F, CTRL_USE, 3},
      {SC_SPACE, CTRL_USE, 0},  // the replaced default no longer uses
      {SC_ENTER, CTRL_USE, 0},  {SC_ESC, CTRL_CANCEL, 3},  // controls not named keep theirs
      {SC_DOWN, CTRL_DOWN, 3},  {SC_COMMA, CTRL_EXTRA, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    snap({{c.key, 3}});
    readcontrols();
    EXPECT_EQ(controlstate(c.control), c.seen);
  }
  EXPECT_EQ(controlkey(controlbyname("use")), SC_F);  // what a game is told was pressed
  assignkeys(controlbyname("use"), {});  // an empty list: the defaults again
  snap({{SC_SPACE, 3}});
  readcontrols();
  EXPECT_EQ(controlstate(CTRL_USE), 3);
  EXPECT_EQ(controlbyname("jump"), -1);
  EXPECT_FALSE(iskeyassignable(SC_F1));
  EXPECT_FALSE(iskeyassignable(SC_F12));
  EXPECT_FALSE(iskeyassignable(SC_PAUSE));
  EXPECT_TRUE(iskeyassignable(SC_W));
}

// A pad that SDL knows as a game controller: its buttons act at once, with
// no calibration, by the pad assignment.
TEST_F(InputTest, GameControllerButtonsNeedNoCalibration) {
  ASSERT_EQ(eng.input.joystickcalibrated, 0);
  struct Case {
    int padkey, control;
  } cases[] = {{plat::PAD_A, CTRL_USE},      {plat::PAD_B, CTRL_CANCEL},     {plat::PAD_START, CTRL_CANCEL},
               {plat::PAD_X, CTRL_RUN},      {plat::PAD_Y, CTRL_EXTRA},      {plat::PAD_UP, CTRL_UP},
               {plat::PAD_RIGHT, CTRL_RIGHT}, {plat::PAD_STICKLEFT, CTRL_LEFT}, {plat::PAD_STICKDOWN, CTRL_DOWN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.padkey);
    double x = c.padkey == plat::PAD_STICKLEFT ? -0.8 : 0, y = c.padkey == plat::PAD_STICKDOWN ? 0.8 : 0;
    int buttons = c.padkey >= plat::PAD_STICKUP ? 0 : 1 << c.padkey;
    plat::setvirtualjoystick(0, true, x, y, buttons, true);
    std::vector<int> seen;
    for (int i = 0; i < 9; i++) {
      frame();
      readcontrols();
      seen.push_back(controlstate(c.control));
    }
    // Held: a press, six holds, then a repeat every frame, as a key does.
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 1, 1, 1, 1, 1, 3, 3}));
    plat::setvirtualjoystick(0, true, 0, 0, 0, true);
    frame();
    readcontrols();
    EXPECT_EQ(controlstate(c.control), 0);
  }
  // Reassigned: A runs, nothing uses.
  assignpadkeys(controlbyname("run"), {plat::PAD_A});
  assignpadkeys(controlbyname("use"), {plat::PAD_RIGHTSHOULDER});
  plat::setvirtualjoystick(0, true, 0, 0, 1 << plat::PAD_A, true);
  frame();
  readcontrols();
  EXPECT_EQ(controlstate(CTRL_RUN), 3);
  EXPECT_EQ(controlstate(CTRL_USE), 0);
  // Calibrated thresholds never apply to a game controller: its stick is
  // read once, through the pad keys.
  eng.input.joystickcalibrated = 1;
  plat::setvirtualjoystick(0, true, 0, -1, 0, true);
  frame();
  readcontrols();
  frame();
  readcontrols();
  EXPECT_EQ(controlstate(CTRL_UP), 1);  // the pad key's hold, not the raw stick's alternation
}

std::vector<bool> suspendcalls;
void notesuspend(bool on) { suspendcalls.push_back(on); }

// Focus lost: pollkeys waits (the game does not advance) with music and
// effects held, and forgets keys pressed meanwhile.
TEST_F(InputTest, LosingTheFocusWaitsForItWithTheSoundHeld) {
  suspendcalls.clear();
  eng.input.suspendhook = notesuspend;
  plat::setscriptedinput({{1000, plat::SCRIPTFOCUS, false}, {1500, SC_SPACE, true}, {1600, SC_SPACE, false},
                          {3000, plat::SCRIPTFOCUS, true}});
  plat::sleepms(1010);
  int64_t before = plat::ticksms();
  pollkeys();
  EXPECT_GE(plat::ticksms(), 3000);  // back only with the focus
  EXPECT_LT(plat::ticksms(), 3100);
  EXPECT_EQ(suspendcalls, (std::vector<bool>{true, false}));
  EXPECT_FALSE(eng.input.focuspaused);
  EXPECT_EQ(keystate(SC_SPACE), 0);  // pressed while away: not seen
  EXPECT_GT(plat::ticksms(), before);
  // Focus pause off: the game plays on without the focus.
  eng.input.focuspause = false;
  plat::setscriptedinput({{plat::ticksms() + 10, plat::SCRIPTFOCUS, false}});
  plat::sleepms(20);
  int64_t now = plat::ticksms();
  pollkeys();
  EXPECT_EQ(plat::ticksms(), now);
  EXPECT_EQ(suspendcalls.size(), 2u);
}

TEST_F(InputTest, FastForwardHoldsOrTogglesAtItsSpeed) {
  eng.input.fastforward = true;
  auto wait = [] {
    int64_t t = plat::ticksms();
    setwait(440);
    dowait();
    return plat::ticksms() - t;
  };
  // Held (the default): only while Tab is down, eight times.
  snap({{SC_TAB, 1}});
  EXPECT_EQ(wait(), 55);
  snap({});
  EXPECT_EQ(wait(), 440);
  // Toggled at speed 4: a tap turns it on until the next tap.
  eng.input.fastforwardmode = FASTFORWARD_TOGGLE;
  eng.input.fastforwardspeed = 4;
  plat::setscriptedinput({{plat::ticksms() + 10, SC_TAB, true}, {plat::ticksms() + 20, SC_TAB, false}});
  frame();
  EXPECT_TRUE(fastforwarding());
  EXPECT_EQ(wait(), 110);
  frame();  // Tab up: stays on
  frame();
  EXPECT_TRUE(fastforwarding());
  // Held over many frames it toggles once.
  plat::setscriptedinput({{plat::ticksms() + 10, SC_TAB, true}, {plat::ticksms() + 800, SC_TAB, false}});
  for (int i = 0; i < 12; i++) frame();
  EXPECT_FALSE(fastforwarding());
  EXPECT_EQ(wait(), 440);
}

TEST_F(InputTest, PauseSuspendsTheControls) {
  snap({{SC_UP, 3}, {SC_SPACE, 3}, {SC_COMMA, 3}});
  readcontrols();
  // The controls have to be nonzero first; otherwise the zeros after the pause would not show that
  // the old values were cleared.
  ASSERT_EQ(controlstate(CTRL_UP), 3);
  ASSERT_EQ(controlstate(CTRL_EXTRA), 3);
  snap({{SC_UP, 3}, {SC_SPACE, 3}, {SC_COMMA, 3}, {SC_PAUSE, 1}});
  readcontrols();
  for (int c = 0; c <= 8; c++) EXPECT_EQ(controlstate(c), 0) << c;
}

TEST_F(InputTest, QuickExitKeysCallTheQuitHook) {
  eng.input.quithook = countquit;
  struct Case {
    std::vector<std::pair<int, int>> keys;
    int quits;
  } cases[] = {
      {{{SC_PAGEUP, 1}, {SC_PAGEDOWN, 1}, {SC_ESC, 3}}, 1},
      {{{SC_PAGEUP, 3}, {SC_PAGEDOWN, 2}, {SC_ESC, 2}}, 1},
      {{{SC_PAGEUP, 1}, {SC_PAGEDOWN, 1}, {SC_ESC, 1}}, 0},  // Esc only held
      {{{SC_PAGEUP, 1}, {SC_ESC, 3}}, 0},
      {{{SC_ESC, 3}}, 0},
  };
  // Page Up and Page Down only need to be down, with any nonzero value, while Esc must be newly
  // pressed or tapped, 3 or 2. The snapshot is filled by hand because snap takes an initializer
  // list and the rows hold vectors.
  for (const Case& c : cases) {
    quitcalls = 0;
    for (int k = 0; k < 128; k++) eng.input.snapshot[k] = 0;
    for (auto [code, v] : c.keys) eng.input.snapshot[code] = v;
    readcontrols();
    EXPECT_EQ(quitcalls, c.quits);
  }
  quitcalls = 0;
  snap({});
  // A close request alone, with no key down, takes the same way out through the hook.
  eng.input.closerequest = 1;
  readcontrols();
  EXPECT_EQ(quitcalls, 1);
}

TEST_F(InputTest, QuickExitWithoutAHookEndsTheProgram) {
  snap({{SC_PAGEUP, 1}, {SC_PAGEDOWN, 1}, {SC_ESC, 3}});
  try {
    readcontrols();
    // Reached only when readcontrols returns; with no hook set it must throw ProgramExit with code
    // 0.
    FAIL() << "no exit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
}

TEST_F(InputTest, AltEnterSwitchesWindowAndFullScreenOncePerPress) {
  ASSERT_EQ(eng.display.windowed, 1);
  snap({{SC_ALT, 1}, {SC_ENTER, 3}});
  readcontrols();
  EXPECT_EQ(eng.display.windowed, 0);
  // Enter at 1 is a key still down from before. Only a 3 together with Alt switches, so two more
  // reads change nothing.
  snap({{SC_ALT, 1}, {SC_ENTER, 1}});  // still held: no more switching
  readcontrols();
  readcontrols();
  EXPECT_EQ(eng.display.windowed, 0);
  snap({{SC_ENTER, 3}});  // Enter alone
  readcontrols();
  EXPECT_EQ(eng.display.windowed, 0);
  snap({{SC_ALT, 1}, {SC_ENTER, 3}});  // together again
  readcontrols();
  EXPECT_EQ(eng.display.windowed, 1);
}

TEST_F(InputTest, F12WritesNumberedScreenshotsOfTheShownPage) {
  eng.input.gamefile = dir.file("mygame.rpg");
  eng.palette.master[7] = RGB{10, 20, 30};
  pixelput(3, 0, 7, 0);
  pageshow(0);
  snap({{SC_F12, 3}});
  readcontrols();
  EXPECT_EQ(keystate(SC_F12), 0);  // the key is the player's, not the game's
  // The first readcontrols cleared the key, so it must be set again to ask for a second picture.
  snap({{SC_F12, 3}});
  readcontrols();
  snap({{SC_F12, 1}});  // held, not newly pressed
  readcontrols();
  ASSERT_TRUE(dir.exists("mygame0.bmp"));
  ASSERT_TRUE(dir.exists("mygame1.bmp"));
  EXPECT_FALSE(dir.exists("mygame2.bmp"));
  std::vector<uint8_t> bmp = dir.read("mygame0.bmp");
  ASSERT_EQ(bmp.size(), static_cast<size_t>(BMPSIZE));
  for (int i = 46; i < 54; i++) EXPECT_EQ(bmp[i], 0) << i;  // colours used and important
  // The colour table starts at byte 54 with four bytes a colour, blue first, so colour 7 begins at
  // byte 82.
  EXPECT_EQ(bmp[54 + 4 * 7], 30);                              // blue of colour 7
  // Pixels start at 54 + 256 * 4 = 1078 and rows are stored bottom up, so the top row is the
  // 200th; 3 is the column drawn above.
  EXPECT_EQ(bmp[1078 + 199 * 320 + 3], 7);                     // top row comes last
}

TEST_F(InputTest, ScreenshotNamesOfAGameFolderAndWhenAllAreTaken) {
  // For a game folder the name comes from the folder and the picture goes beside it, not inside.
  eng.input.gamefile = dir.path() + "quest/";
  EXPECT_EQ(screenshotname(), dir.path() + "quest0.bmp");
  eng.input.gamefile = dir.file("big.rpg");
  for (int n = 0; n < 1000; n++) dir.write("big" + std::to_string(n) + ".bmp", std::string("x"));
  // With numbers 0 to 999 all taken the search ends, and the last name is returned although that
  // file exists.
  EXPECT_EQ(screenshotname(), dir.file("big999.bmp"));
}

TEST_F(InputTest, CalibrationKeyRunsTheScreenOnlyWhenUncalibrated) {
  plat::setscriptedinput({{400, SC_ESC, true}, {450, SC_ESC, false}});
  eng.input.joystickcalibrated = 1;
  snap({{SC_CTRL, 1}, {SC_J, 3}});
  readcontrols();
  // The screen would have held the clock until Esc at 400, so an earlier time shows that it never
  // opened.
  EXPECT_LT(plat::ticksms(), 400);  // no screen
  eng.input.joystickcalibrated = 0;
  snap({{SC_CTRL, 1}, {SC_J, 3}});
  readcontrols();  // the calibration screen, left with Esc
  EXPECT_GE(plat::ticksms(), 400);
  // Leaving with Esc does not count as calibrating.
  EXPECT_EQ(eng.input.joystickcalibrated, 0);
  snap({{SC_J, 3}});  // without Ctrl nothing happens
  int64_t now = plat::ticksms();
  readcontrols();
  EXPECT_EQ(plat::ticksms(), now);
}

TEST_F(InputTest, NumberEntryStepsWrapsAndTypes) {
  struct Case {
    int value, lo, hi, key, expect;
  } cases[] = {
      {5, 0, 9, SC_RIGHT, 6},    {9, 0, 9, SC_RIGHT, 0},     {0, 0, 9, SC_LEFT, 9},
      {12, 0, 500, 4, 123},      {-12, -500, 500, 4, -123},  {60, 0, 500, 4, 3},  // 603 is too big: starts again
      {123, 0, 500, 14, 12},     {42, -100, 100, 12, -42},   {42, 0, 100, 74, 42},
      {0, -32768, 32767, 11, 0}, {77, 0, 50, 0, 50},  // out of range at the start: clamped
  };
  // Key 4 appends the digit 3: 12 becomes 123 and -12 becomes -123. Key 14 drops the last digit,
  // and key 12 changes the sign where the range allows it. Key 74 leaves 42 alone when the low end
  // is 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " key " + std::to_string(c.key));
    snap({{c.key, 3}});
    int v = c.value;
    // The result says whether the value changed. Clamping counts: 77 with a high end of 50 gives
    // 50 and true, even without a key.
    EXPECT_EQ(editnumber(v, c.lo, c.hi), c.expect != c.value);
    EXPECT_EQ(v, c.expect);
  }
}

// ---- Joystick --------------------------------------------------------------

TEST_F(InputTest, JoystickStateReadsAxesAndButtons) {
  int rec[JOYFIELDS];
  // 77 is a marker: a failed read must leave the whole record alone, and a good one must not touch
  // field 4.
  for (int& v : rec) v = 77;
  EXPECT_FALSE(joystickstate(rec, 0));
  for (int v : rec) EXPECT_EQ(v, 77);
  plat::setvirtualjoystick(1, true, 0.505, -0.505, 2);
  EXPECT_FALSE(joystickstate(rec, 0));
  ASSERT_TRUE(joystickstate(rec, 1));
  // Axes are scaled by 100 and rounded down, so 50.5 gives 50 and -50.5 gives -51. Buttons read 0
  // when pressed and -1 when up: mask 2 presses only the second one.
  EXPECT_EQ(rec[JOY_X], 50);
  EXPECT_EQ(rec[JOY_Y], -51);  // rounded down
  EXPECT_EQ(rec[JOY_BUTTON1], -1);
  EXPECT_EQ(rec[JOY_BUTTON2], 0);
  EXPECT_EQ(rec[4], 77);
  plat::setvirtualjoystick(1, true, 1.0, -1.0, 1);
  ASSERT_TRUE(joystickstate(rec, 1));
  EXPECT_EQ(rec[JOY_X], 100);
  EXPECT_EQ(rec[JOY_Y], -100);
  EXPECT_EQ(rec[JOY_BUTTON1], 0);
  EXPECT_EQ(rec[JOY_BUTTON2], -1);
  EXPECT_FALSE(joystickstate(rec, 2));
  probejoysticks();
  EXPECT_EQ(eng.input.joypresent[0], 0);
  EXPECT_EQ(eng.input.joypresent[1], 1);
}

class JoystickControlTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    int* j = eng.input.joystick;
    // Thresholds use the same scale of -100 to 100: a stick at 0.9 reads 90 and passes 40, while
    // -0.3 reads -30 and does not pass -40.
    j[JOY_UPTHRESH] = -40;
    j[JOY_DOWNTHRESH] = 40;
    j[JOY_LEFTTHRESH] = -40;
    j[JOY_RIGHTTHRESH] = 40;
    eng.input.joystickcalibrated = 1;
  }
  // Controls over frames with the stick and buttons as given; no keys.
  std::vector<int> run(int control, double x, double y, int buttons, int frames) {
    plat::setvirtualjoystick(0, true, x, y, buttons);
    std::vector<int> out;
    for (int i = 0; i < frames; i++) {
      // The empty snapshot keeps the keyboard out. Each readcontrols call moves the joystick
      // states on by one step, with no waiting on the clock.
      snap({});
      readcontrols();
      out.push_back(controlstate(control));
    }
    return out;
  }
};

TEST_F(JoystickControlTest, HeldDirectionsAlternatePressAndHold) {
  struct Case {
    int control;
    double x, y;
    std::vector<int> seen;
  } cases[] = {
      {CTRL_UP, 0, -0.9, {3, 2, 1, 2, 1, 2}},
      {CTRL_DOWN, 0, 0.9, {3, 1, 2, 1, 2, 1}},
      {CTRL_LEFT, -0.9, 0, {3, 1, 2, 1, 2, 1}},
      {CTRL_RIGHT, 0.9, 0, {3, 1, 2, 1, 2, 1}},
      {CTRL_UP, 0, -0.3, {0, 0, 0, 0, 0, 0}},  // inside the thresholds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // A centred frame ends any direction held in the case before, so that each sequence begins
    // with a fresh 3.
    run(c.control, 0, 0, 0, 1);  // centred first
    EXPECT_EQ(run(c.control, c.x, c.y, 0, 6), c.seen);
  }
  // The stick left alone gives the keyboard's value.
  plat::setvirtualjoystick(0, true, 0, 0, 0);
  snap({{SC_UP, 3}});
  readcontrols();
  EXPECT_EQ(controlstate(CTRL_UP), 3);
}

TEST_F(JoystickControlTest, SecondJoystickServesWhenTheFirstIsMissing) {
  plat::setvirtualjoystick(1, true, 0.9, 0, 0);
  snap({});
  readcontrols();
  EXPECT_EQ(controlstate(CTRL_RIGHT), 3);
  EXPECT_EQ(eng.input.joypresent[0], 0);
  EXPECT_EQ(eng.input.joypresent[1], 1);
}

TEST_F(JoystickControlTest, HeldUseButtonPressesEveryThirdFrame) {
  // A held button cycles through 0, 2, 1, so the press comes on the second frame and again every
  // third one.
  EXPECT_EQ(run(CTRL_USE, 0, 0, 1, 7), (std::vector<int>{0, 2, 1, 0, 2, 1, 0}));
  // The seven frames above stop partway through the cycle, so the state is set back before the
  // next button is tried.
  eng.input.usebuttonstate = 0;
  EXPECT_EQ(run(CTRL_USE, 0, 0, 2, 3), (std::vector<int>{0, 0, 0}));  // button 2 is the menu button
  // This field names the button that serves as use; pointing it at the second button moves the
  // whole cycle there.
  eng.input.joystick[JOY_USEFIELD] = JOY_BUTTON2;
  EXPECT_EQ(run(CTRL_USE, 0, 0, 2, 3), (std::vector<int>{0, 2, 1}));
}

TEST_F(JoystickControlTest, MenuButtonRunsWhileHeldAndCancelsAfterRelease) {
  plat::setvirtualjoystick(0, true, 0, 0, 2);
  std::vector<int> run6, cancel;
  for (int i = 0; i < 7; i++) {
    // The button is down for frames 0 to 2. Run starts one frame late and is still 2 on frame 3,
    // when the release is read; cancel follows with 2 on frame 4 and 1 on frame 5.
    if (i == 3) plat::setvirtualjoystick(0, true, 0, 0, 0);
    snap({});
    readcontrols();
    run6.push_back(controlstate(CTRL_RUN));
    cancel.push_back(controlstate(CTRL_CANCEL));
  }
  EXPECT_EQ(run6, (std::vector<int>{0, 2, 2, 2, 0, 0, 0}));
  EXPECT_EQ(cancel, (std::vector<int>{0, 0, 0, 0, 2, 1, 0}));
}

TEST_F(JoystickControlTest, UncalibratedJoystickDoesNothing) {
  eng.input.joystickcalibrated = 0;
  for (int control : {CTRL_UP, CTRL_LEFT, CTRL_USE, CTRL_RUN, CTRL_CANCEL})
    EXPECT_EQ(run(control, -1, -1, 3, 5), (std::vector<int>(5, 0))) << control;
  eng.input.joystickcalibrated = 1;
  plat::setvirtualjoystick(0, false, 0, 0, 0);
  // run plugs joystick 0 in again, so once calibrated the same stick position gives a press at
  // once.
  EXPECT_EQ(run(CTRL_UP, -1, -1, 3, 1), (std::vector<int>{3}));
  plat::setvirtualjoystick(0, false, 0, 0, 0);
  snap({});
  readcontrols();
  EXPECT_EQ(controlstate(CTRL_UP), 0);  // unplugged: keyboard only
}

// ---- Mouse -----------------------------------------------------------------

TEST_F(InputTest, MouseKeepsItsLastPositionInsideTheRegion) {
  mousemove(100, 50);
  MouseInfo m = mousestate();
  EXPECT_FALSE(m.live);  // the headless display has no pointer
  EXPECT_EQ(m.x, 100);
  EXPECT_EQ(m.y, 50);
  // The region is columns 0 to 80 and rows 60 to 199, so the position (100, 50) is pulled to (80,
  // 60).
  mouseregion(0, 80, 60, 199);
  m = mousestate();
  EXPECT_EQ(m.x, 80);
  EXPECT_EQ(m.y, 60);
  eng.input.mouseclicks = 1;  // what the sampler saw go down
  m = mousestate();
  EXPECT_EQ(m.clicks, 1);
  EXPECT_EQ(m.buttons, 1);
  // The call before this one already took the click, so each click is reported once.
  EXPECT_EQ(mousestate().clicks, 0);
}

}  // namespace

TEST_F(InputTest, F12WithAShotFolderWritesAPngNamedByGameAndTimeAndSaysSo) {
  eng.input.gamefile = dir.file("mygame.rpg");
  eng.input.shotfolder = dir.file("Pictures/veltamor/");  // neither folder exists yet
  eng.palette.shown[7] = RGB{10, 20, 30};
  pixelput(3, 0, 7, 0);
  pageshow(0);
  snap({{SC_F12, 3}});
  readcontrols();
  std::vector<plat::DirEntry> files = plat::listdir(dir.file("Pictures/veltamor/"));
  ASSERT_EQ(files.size(), 1u);
  const std::string& name = files[0].name;
  EXPECT_EQ(name.rfind("mygame-", 0), 0u) << name;
  // Only the length is compared, because the date and time in the name change from run to run.
  EXPECT_EQ(name.size(), std::string("mygame-20261222-093000.png").size()) << name;
  EXPECT_EQ(eng.display.notice, name);  // shown for a moment
  Picture p;
  std::string error;
  ASSERT_TRUE(readpng(dir.file("Pictures/veltamor/" + name), p, error)) << error;
  ASSERT_EQ(p.width, 320);
  ASSERT_EQ(p.height, 200);
  // Four bytes a pixel, so column 3 of the top row starts at byte 12: red there, blue at byte 14.
  EXPECT_EQ(p.rgba[4 * 3], 10);
  EXPECT_EQ(p.rgba[4 * 3 + 2], 30);
}

TEST_F(InputTest, PngNamesNeverReplaceAPicture) {
  eng.input.gamefile = dir.file("quest.rpgdir/");
  std::string first = pngshotname(dir.path(), 1766395800);
  EXPECT_EQ(first.substr(0, dir.path().size() + 6), dir.path() + "quest-");
  dir.write(namewithoutfolder(first), "x");
  // The time is the same as for the first name and that file now exists, so "-2" goes in before
  // ".png".
  std::string second = pngshotname(dir.path(), 1766395800);
  EXPECT_EQ(second, first.substr(0, first.size() - 4) + "-2.png");
}

TEST_F(InputTest, TheNoticeCoversTheFootOfThePictureButNotThePage) {
  boxfill(0, 0, 320, 200, 9, 1);
  shownotice("hello.png");
  pageshow(1);
  EXPECT_EQ(pixelget(0, 199, 1), 9);  // the page is as drawn
  // The offsets below double rows and columns, so they hold only for output 640 wide: page row 199
  // is output row 398.
  if (plat::outputwidth() == 640) {
    const std::vector<uint8_t>& out = plat::outputpixels();
    EXPECT_EQ(out[size_t(199 * 2) * 640], 0);  // the notice's black strip on screen
    EXPECT_EQ(out[size_t(100 * 2) * 640], 9);
  }
}
