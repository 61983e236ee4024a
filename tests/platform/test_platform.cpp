// The headless platform: virtual clock, periodic tasks, run limit, scripted
// input, key names, the random generator and the file primitives.
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "testutil.h"

namespace {

// Each test gets its own started headless backend, so the clock begins at 0 and no task or script
// carries over. A failed start is a fatal failure in SetUp, which makes googletest skip the test
// body but still call TearDown.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(plat::init(plat::BACKEND_HEADLESS)); }
  void TearDown() override { plat::shutdown(); }
};

TEST_F(PlatformTest, VirtualClockMovesOnlyBySleeps) {
  EXPECT_TRUE(plat::isheadless());
  EXPECT_EQ(plat::ticksms(), 0);
  plat::sleepms(40);
  EXPECT_EQ(plat::ticksms(), 40);
  plat::advancems(5);
  EXPECT_EQ(plat::ticksms(), 45);
  // A negative sleep counts as no time at all: the clock stays at 45 and does not go back to 42.
  plat::sleepms(-3);
  EXPECT_EQ(plat::ticksms(), 45);
  EXPECT_DOUBLE_EQ(plat::clockseconds(), 0.045);
  plat::setskipwaits(true);  // the clock still moves
  plat::sleepms(10);
  EXPECT_EQ(plat::ticksms(), 55);
}

TEST_F(PlatformTest, TasksRunAtMultiplesOfTheirPeriodInTimeOrder) {
  std::vector<std::pair<char, int64_t>> runs;
  plat::sleepms(10);
  // Due times are multiples of the period counted from clock zero, not from the start of the task.
  // Started at 10, the first task is due at 25 and not at 35, the second at 40 and not at 50.
  int a = plat::starttask("a", 25, [&] { runs.push_back({'a', plat::ticksms()}); });
  int b = plat::starttask("b", 40, [&] { runs.push_back({'b', plat::ticksms()}); });
  EXPECT_GT(a, 0);
  EXPECT_NE(a, b);
  plat::sleepms(90);  // to 100
  // Each callback reads the clock at its own due time, so one long sleep has to halt at every due
  // time on the way. The end of the sleep is included: the run at 100 belongs to this call, not to
  // the next one.
  std::vector<std::pair<char, int64_t>> want = {{'a', 25}, {'b', 40}, {'a', 50}, {'a', 75}, {'b', 80}, {'a', 100}};
  EXPECT_EQ(runs, want);
  EXPECT_EQ(plat::ticksms(), 100);
  plat::stoptask(a);
  plat::stoptask(a);   // twice is harmless
  plat::stoptask(999);  // unknown too
  runs.clear();
  plat::sleepms(100);
  // From 100 to 200 the stopped task would have been due at 125, 150, 175 and 200; none of these
  // may appear.
  EXPECT_EQ(runs, (std::vector<std::pair<char, int64_t>>{{'b', 120}, {'b', 160}, {'b', 200}}));
  plat::stoptask(b);
}

TEST_F(PlatformTest, ATaskThatSleepsDoesNotAdvanceTheClock) {
  int runs = 0;
  int id = plat::starttask("sleeper", 10, [&] {
    runs++;
    // If this inner sleep moved the clock, the first run at 10 would already carry it to 110. It
    // must return without effect, which leaves the runs at 10, 20 and 30.
    plat::sleepms(100);
  });
  plat::sleepms(30);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(plat::ticksms(), 30);
  plat::stoptask(id);
}

TEST_F(PlatformTest, RunLimitEndsTheRunAtTheLimit) {
  int runs = 0;
  plat::starttask("t", 10, [&] { runs++; });
  plat::setrunlimit(35);
  EXPECT_EQ(plat::runlimit(), 35);
  plat::sleepms(20);
  // The sleep would go from 20 to 40 but is cut at 35. The task due at 30 still runs before the
  // exception, which makes three runs with those at 10 and 20.
  EXPECT_THROW(plat::sleepms(20), plat::RunEnded);
  EXPECT_EQ(plat::ticksms(), 35);
  EXPECT_EQ(runs, 3);
  // A limit of -1 means none, so the next sleep passes 35 and does not throw.
  plat::setrunlimit(-1);
  plat::sleepms(5);
  EXPECT_EQ(plat::ticksms(), 40);
}

TEST_F(PlatformTest, ScriptedKeysFollowTheClockAndTapsAreLatched) {
  // Each event is time, scan code and down flag. They are deliberately out of time order: the one
  // at 50 comes first and must not hold back the one at 20.
  plat::setscriptedinput({{50, 30, true}, {20, 28, true}, {30, 28, false}, {60, 30, false}});
  EXPECT_FALSE(plat::keydown(28));
  plat::sleepms(25);
  EXPECT_TRUE(plat::keydown(28));
  plat::sleepms(10);  // released at 30
  EXPECT_FALSE(plat::keydown(28));
  // Pressed at 50 and released at 60 between two looks: seen once.
  plat::sleepms(30);
  // The clock went from 35 to 65, past both the press and the release, so the key is already up.
  // The press is kept until someone asks, and asking clears it; that is why the second call gives
  // false.
  EXPECT_TRUE(plat::keydown(30));
  EXPECT_FALSE(plat::keydown(30));
  // Scan codes run from 0 to 127. The values just outside must read as not pressed.
  EXPECT_FALSE(plat::keydown(-1));
  EXPECT_FALSE(plat::keydown(128));
}

TEST(InputScript, ParsesEventsAndTaps) {
  std::vector<plat::InputEvent> ev;
  std::string error;
  // Seven lines give six events: the comment line and the blank line give none, and the line
  // without down or up gives two, a press and its release. Leading spaces, a comment after the
  // event and capitals in a key name are accepted.
  ASSERT_TRUE(plat::parseinputscript("# a comment\n100 esc down\n\n  200 esc up # done\n300 a\n400 72 down\n500 Close\n",
                                     ev, error))
      << error;
  ASSERT_EQ(ev.size(), 6u);
  auto same = [](const plat::InputEvent& e, int64_t ms, int code, bool down) {
    return e.ms == ms && e.scancode == code && e.down == down;
  };
  EXPECT_TRUE(same(ev[0], 100, 1, true));
  EXPECT_TRUE(same(ev[1], 200, 1, false));
  EXPECT_TRUE(same(ev[2], 300, 30, true));
  EXPECT_TRUE(same(ev[3], 360, 30, false));  // a tap lasts 60 ms
  // A number of two or more digits is taken as the scan code itself.
  EXPECT_TRUE(same(ev[4], 400, 72, true));
  EXPECT_TRUE(same(ev[5], 500, plat::SCRIPTCLOSE, true));  // the close button: one press, no release
}

TEST(InputScript, PadButtonsAndFocusEvents) {
  std::vector<plat::InputEvent> ev;
  std::string error;
  ASSERT_TRUE(plat::parseinputscript("100 pad0 a down\n200 PAD0 Start up\n300 pad0 stickleft\n400 focus out\n"
                                     "500 focus in\n",
                                     ev, error))
      << error;
  ASSERT_EQ(ev.size(), 6u);
  auto same = [](const plat::InputEvent& e, int64_t ms, int code, bool down) {
    return e.ms == ms && e.scancode == code && e.down == down;
  };
  // Pad buttons share the scan code field with the keyboard: the button number is added to
  // SCRIPTPAD, which keeps the two apart.
  EXPECT_TRUE(same(ev[0], 100, plat::SCRIPTPAD + plat::PAD_A, true));
  EXPECT_TRUE(same(ev[1], 200, plat::SCRIPTPAD + plat::PAD_START, false));
  EXPECT_TRUE(same(ev[2], 300, plat::SCRIPTPAD + plat::PAD_STICKLEFT, true));
  EXPECT_TRUE(same(ev[3], 360, plat::SCRIPTPAD + plat::PAD_STICKLEFT, false));
  // For focus events the down flag tells whether the window has the focus afterwards: out is
  // false, in is true.
  EXPECT_TRUE(same(ev[4], 400, plat::SCRIPTFOCUS, false));
  EXPECT_TRUE(same(ev[5], 500, plat::SCRIPTFOCUS, true));
  // Every pad key's name must lead back to its own number, so two keys with the same name would
  // fail here.
  for (int k = 0; k < plat::PADKEYS; k++) EXPECT_EQ(plat::padkeyfromname(plat::padkeyname(k)), k);
}

TEST_F(PlatformTest, ScriptedPadAndFocusReachTheLayer) {
  bool down[plat::PADKEYS];
  // The return value tells whether there is a pad at all, the array which keys are down. Scripted
  // pad events are enough to make a pad present.
  EXPECT_FALSE(plat::padkeysdown(down));  // no controller, no pad events yet
  EXPECT_TRUE(plat::windowfocused());
  plat::setscriptedinput({{10, plat::SCRIPTPAD + plat::PAD_B, true},
                          {20, plat::SCRIPTPAD + plat::PAD_B, false},
                          {30, plat::SCRIPTFOCUS, false},
                          {40, plat::SCRIPTFOCUS, true}});
  plat::sleepms(25);
  ASSERT_TRUE(plat::padkeysdown(down));
  EXPECT_TRUE(down[plat::PAD_B]);  // pressed and let go since the last look: seen once
  EXPECT_FALSE(down[plat::PAD_A]);
  // The pad stays present although nothing is held any more. The look before used up the latched
  // press.
  ASSERT_TRUE(plat::padkeysdown(down));
  EXPECT_FALSE(down[plat::PAD_B]);
  EXPECT_TRUE(plat::windowfocused());
  // The clock goes to 35, between the loss of focus at 30 and its return at 40; the next sleep
  // reaches 45. Unlike a key press, a focus change is not latched.
  plat::sleepms(10);
  EXPECT_FALSE(plat::windowfocused());
  plat::sleepms(10);
  EXPECT_TRUE(plat::windowfocused());
  plat::setscriptedinput({});
}

TEST(InputScript, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"100", "line 1: a key must follow the time"},
      {"\n10 esc\nabc esc", "line 3: \"abc\" is not a time in milliseconds"},
      {"-5 esc", "line 1: \"-5\" is not a time in milliseconds"},
      {"10 nosuchkey", "line 1: unknown key \"nosuchkey\""},
      {"10 esc sideways", "line 1: \"sideways\" must be down or up"},
      {"10 esc down now", "line 1: unexpected text \"now\""},
      {"10 200", "line 1: unknown key \"200\""},
      {"10 close down", "line 1: close takes no down or up"},
      {"10 focus", "line 1: focus takes out or in"},
      {"10 pad0", "line 1: a pad button must follow pad0"},
      {"10 pad0 z down", "line 1: unknown pad button \"z\""},
      {"10 pad0 a sideways", "line 1: \"sideways\" must be down or up"},
      {"10 pad0 a down now", "line 1: unexpected text \"now\""},
  };
  for (const Case& c : cases) {
    std::vector<plat::InputEvent> ev;
    std::string error;
    EXPECT_FALSE(plat::parseinputscript(c.text, ev, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(KeyNames, SetOneScanCodes) {
  // Case does not matter in names. A single digit means the key with that digit on it, so "1" is
  // code 2 and "0" is code 11, while two or more digits are the code itself, so "00" is 0 and "57"
  // is 57. Unknown names and numbers above 127 give -1.
  struct Case {
    const char* name;
    int code;
  } cases[] = {
      {"esc", 1},    {"ESC", 1},     {"enter", 28},   {"space", 57}, {"up", 72},     {"down", 80},
      {"left", 75},  {"right", 77},  {"ctrl", 29},    {"alt", 56},   {"tab", 15},    {"pgup", 73},
      {"pgdn", 81},  {"f1", 59},     {"f10", 68},     {"f11", 87},   {"f12", 88},    {"pause", 69},
      {"shift", 42}, {"backspace", 14}, {"1", 2},     {"9", 10},     {"0", 11},      {"q", 16},
      {"p", 25},     {"a", 30},      {"l", 38},       {"z", 44},     {"m", 50},      {"Y", 21},
      {"00", 0},     {"57", 57},     {"127", 127},    {"128", -1},   {"", -1},       {"?", -1},
      {"f13", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::scancodefromname(c.name), c.code) << c.name;
}

// Runs, saved games and recorded inputs depend on the numbers a seed gives:
// they are the 64-bit Mersenne Twister's, across several refills.
TEST_F(PlatformTest, RandomNumbersAreTheMersenneTwistersForEverySeed) {
  // The seeds include values that need all 64 bits, so a generator that cut the seed to 32 would
  // fail. The state holds 312 words, so 1000 draws use it up three times.
  for (uint64_t seed : {uint64_t(0), uint64_t(1), uint64_t(12345), uint64_t(0x9E3779B97F4A7C15ull), UINT64_MAX}) {
    plat::seedrandom(seed);
    std::mt19937_64 reference(seed);
    for (int i = 0; i < 1000; i++) {
      // The shift keeps the top 53 bits, as many as a double holds exactly, and the factor is 2 to
      // the power -53. The largest result is therefore just below 1, and the comparison can be
      // exact. One draw must use up one generator output, or all later numbers would be out of
      // step.
      const double expected = double(reference() >> 11) * (1.0 / 9007199254740992.0);
      ASSERT_EQ(plat::randomreal(), expected) << "seed " << seed << ", number " << i;
    }
  }
}

TEST_F(PlatformTest, RandomGeneratorIsSeeded) {
  plat::seedrandom(7);
  std::vector<int> a;
  for (int i = 0; i < 20; i++) a.push_back(plat::randomint(100));
  // Seeding again with the same value has to restart the sequence, whatever was drawn in between.
  plat::seedrandom(7);
  for (int i = 0; i < 20; i++) EXPECT_EQ(plat::randomint(100), a[i]);
  for (int i = 0; i < 1000; i++) {
    int v = plat::randomint(6);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 6);
    double r = plat::randomreal();
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
  }
  // A bound of zero or less leaves no number to choose from; the result is then 0.
  EXPECT_EQ(plat::randomint(0), 0);
  EXPECT_EQ(plat::randomint(-4), 0);
}

TEST_F(PlatformTest, VirtualJoystick) {
  double x, y;
  int buttons;
  EXPECT_FALSE(plat::getjoystick(0, x, y, buttons));
  // The joystick is set for one number only: 1 becomes present while 2 stays absent.
  plat::setvirtualjoystick(1, true, -0.5, 1.0, 2);
  ASSERT_TRUE(plat::getjoystick(1, x, y, buttons));
  EXPECT_EQ(x, -0.5);
  EXPECT_EQ(y, 1.0);
  EXPECT_EQ(buttons, 2);
  EXPECT_FALSE(plat::getjoystick(2, x, y, buttons));
}

TEST_F(PlatformTest, FilesAndFolders) {
  ScratchDir d;
  EXPECT_TRUE(plat::makedir(d.path() + "sub"));
  // A folder that already exists gives false, so a caller can tell a new folder from an old one.
  EXPECT_FALSE(plat::makedir(d.path() + "sub"));
  d.write("b", "1");
  d.write(".hidden", "1");
  std::vector<plat::DirEntry> list = plat::listdir(d.path());
  // The entries "." and ".." are left out, hidden files are listed and flagged. The order is by
  // name and not by creation: "sub" was made first but comes last.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, ".hidden");
  EXPECT_TRUE(list[0].hidden);
  EXPECT_EQ(list[1].name, "b");
  EXPECT_FALSE(list[1].isdir);
  EXPECT_EQ(list[2].name, "sub");
  EXPECT_TRUE(list[2].isdir);
  EXPECT_TRUE(plat::isdir(d.path() + "sub"));
  EXPECT_FALSE(plat::isfile(d.path() + "sub"));
  EXPECT_TRUE(plat::isfile(d.path() + "b"));
  // A missing folder gives an empty list, the same as a folder with nothing in it.
  EXPECT_TRUE(plat::listdir(d.path() + "none").empty());
  EXPECT_TRUE(plat::removefile(d.path() + "b"));
  EXPECT_TRUE(plat::removedir(d.path() + "sub"));

  // The argument is only the beginning of the path. The rest is chosen by the call, so the same
  // beginning gives a different folder the next time.
  std::string p = plat::makeprivatedir(d.path() + "priv-");
  ASSERT_FALSE(p.empty());
  struct stat st;
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  // The mask drops the file type bits; what remains must be full access for the owner and none for
  // anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_NE(plat::makeprivatedir(d.path() + "priv-"), p);
  // The parent folder is missing and is not created; failure is an empty string.
  EXPECT_EQ(plat::makeprivatedir(d.path() + "none/priv-"), "");

  // Folder paths end in a slash, so a file name can be appended directly.
  EXPECT_EQ(plat::currentfolder().back(), '/');
  EXPECT_EQ(plat::programfolder().back(), '/');
  EXPECT_EQ(plat::configfolder().substr(plat::configfolder().size() - 9), "veltamor/");
}

}  // namespace

TEST(FitPicture, BarsKeepTheAspectAndIntegerScalingUsesWholeMultiples) {
  struct Case {
    const char* what;
    int ww, wh, outw, outh;
    bool integer;
    plat::Rect r;
  };
  // Whole multiples are of the 320 pixel wide picture, not of the output: 640x400 in 1000x700
  // becomes 960x600, three times 320x200, with bars of (1000 - 960) / 2 = 20 and (700 - 600) / 2 =
  // 50. Stretched, the width decides: 400 * 1000 / 640 = 625 rows, and the bar of 37.5 is rounded
  // down to 37. An empty window must give an empty rectangle.
  const Case cases[] = {
      {"exact size", 640, 400, 640, 400, true, {0, 0, 640, 400}},
      {"larger, whole multiples", 1000, 700, 640, 400, true, {20, 50, 960, 600}},
      {"larger, stretched", 1000, 700, 640, 400, false, {0, 37, 1000, 625}},
      {"wide window: bars left and right", 1600, 400, 640, 400, false, {480, 0, 640, 400}},
      {"smaller than one multiple: as large as fits", 300, 150, 640, 400, true, {30, 0, 240, 150}},
      {"with a border", 1280, 880, 640, 440, true, {0, 0, 1280, 880}},
      {"zoom 3 output", 1920, 1080, 960, 600, true, {160, 40, 1600, 1000}},
      {"no window", 0, 0, 640, 400, true, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    plat::Rect r = plat::fitpicture(c.ww, c.wh, c.outw, c.outh, c.integer);
    EXPECT_EQ(r.x, c.r.x) << c.what;
    EXPECT_EQ(r.y, c.r.y) << c.what;
    EXPECT_EQ(r.w, c.r.w) << c.what;
    EXPECT_EQ(r.h, c.r.h) << c.what;
  }
}
