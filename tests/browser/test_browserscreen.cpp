// The browser screen run headless with scripted keys: moving, type-ahead,
// Ctrl+H, choosing and backing out, the remembered folder, and a golden
// picture of the screen.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "browser/browselist.h"
#include "browser/browser.h"
#include "browsertest.h"
#include "engine/archive.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/text.h"
#include "engine/video.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

class BrowserScreenTest : public BrowserTest {
 protected:
  std::vector<plat::InputEvent> events;
  int64_t at = 0;

  void SetUp() override {
    BrowserTest::SetUp();
    maketree();
    initvideo();
    defaultuicolors(eng.video.uicolors);
    at = plat::ticksms() + 200;
  }
  void TearDown() override {
    closevideo();
    BrowserTest::TearDown();
  }
  // A tap of the named key, 300 ms after the previous one.
  void tap(const std::string& key) {
    int sc = plat::scancodefromname(key);
    ASSERT_GT(sc, 0) << key;
    events.push_back({at, sc, true});
    events.push_back({at + 60, sc, false});
    at += 300;
  }
  void hold(const std::string& key, bool down) {
    events.push_back({at, plat::scancodefromname(key), down});
    at += 100;
  }
  // Runs the browser from home/games/ over the keys given so far.
  std::string run(std::string& start) {
    tap("esc");  // the end, should the keys not end it before
    plat::setscriptedinput(events);
    std::string chosen = browsegame(start, false);
    // Let the last key come up before the next run's keys replace these.
    plat::sleepms(300);
    events.clear();
    at = plat::ticksms() + 200;
    return chosen;
  }
  std::string run() {
    std::string start = home + "games/";
    return run(start);
  }
};

TEST_F(BrowserScreenTest, TypeAheadFindsTheNextEntryByItsFirstLetter) {
  tap("b");  // the cursor starts on the first game, "alpha"
  tap("enter");
  EXPECT_EQ(run(), home + "games/Beta.rpg");
}

TEST_F(BrowserScreenTest, TypeAheadWrapsAndSkipsPlaces) {
  tap("t");  // "The Quest", a game folder
  tap("z");  // "zeta", a subfolder above it: the search wraps
  tap("enter");
  std::string start = home + "games/";
  EXPECT_EQ(run(start), "");
  EXPECT_EQ(start, home + "games/zeta/");  // entered, then Esc: remembered there
}

TEST_F(BrowserScreenTest, AGameFolderIsChosenWithItsSlash) {
  tap("t");
  tap("space");
  EXPECT_EQ(run(), home + "games/Quest.rpgdir/");
}

TEST_F(BrowserScreenTest, CtrlHShowsHiddenEntries) {
  tap("52");  // nothing hidden is listed yet: the cursor stays
  hold("ctrl", true);
  tap("h");
  hold("ctrl", false);
  tap("52");  // ".hidden", found by wrapping past the games
  tap("enter");
  std::string start = home + "games/";
  EXPECT_EQ(run(start), "");
  EXPECT_EQ(start, home + "games/.hidden/");
  EXPECT_TRUE(browser.showhidden);
}

TEST_F(BrowserScreenTest, MovingWrapsPagesStopAndPathEntriesLeadUp) {
  tap("home");
  tap("up");  // wraps to the last entry
  std::string start = home + "games/";
  EXPECT_EQ(run(start), "");
  EXPECT_EQ(browser.cursor, browser.count - 1);
  // The last entry opens the settings screen; before it, "bare.rpgdir",
  // which cannot be chosen, says nothing.
  EXPECT_EQ(browser.entries[browser.cursor].kind, BROWSE_SETTINGS);
  EXPECT_EQ(browser.info, "Display, sound, keys and game pad (also Ctrl+F1)");
  EXPECT_EQ(browser.entries[browser.cursor - 1].name, "bare.rpgdir");
  EXPECT_EQ(entryinfo(browser.entries[browser.cursor - 1]), "");
  tap("pgdn");  // from the first game, 16 on would pass the end: it stops there
  run(start);
  EXPECT_EQ(browser.cursor, browser.count - 1);
  tap("pgdn");
  tap("pgup");  // and at the start
  run(start);
  EXPECT_EQ(browser.cursor, 0);
  tap("home");
  tap("down");
  tap("down");  // the "~/" path entry
  tap("enter");
  run(start);
  EXPECT_EQ(start, home);
}

TEST_F(BrowserScreenTest, InfoLineFollowsTheCursor) {
  tap("a");
  std::string start = home + "games/";
  run(start);
  EXPECT_EQ(browser.info, "First of all");  // alpha's caption
  tap("home");
  run(start);
  EXPECT_EQ(browser.info, "Drive");
}

TEST_F(BrowserScreenTest, StartsInTheRememberedFolder) {
  browser.remembered = home + "games/sub/";
  std::string none;
  EXPECT_EQ(run(none), "");
  EXPECT_EQ(browser.path, home + "games/sub/");
  EXPECT_EQ(browser.remembered, home + "games/sub/");
  browser.remembered = home + "games/gone/away/";  // a folder removed since: the nearest one left
  run(none);
  EXPECT_EQ(browser.path, home + "games/");
}

// The 16 colours of the default master palette, for a picture one can look at.
Palette defaultcolours() {
  Palette p = {};
  for (int i = 1; i < 16; i++) {
    int extra = (i & 8) ? 87 : 0;
    p[i] = {uint8_t(((i & 4) ? 168 : 0) + extra), uint8_t(((i & 2) ? 168 : 0) + extra),
            uint8_t(((i & 1) ? 168 : 0) + extra)};
  }
  return p;
}

// The foot names the program's own version, as --version does.
TEST_F(BrowserScreenTest, TheFootShowsTheProgramsVersion) {
  EXPECT_STREQ(VERSIONTEXT, "veltamor " VELTAMOR_VERSION);
  std::string out;
  ASSERT_EQ(runbuilt("veltamor", {"--version"}, &out), 0);
  EXPECT_EQ(out, std::string(VERSIONTEXT) + "\n");
  tap("b");
  run();
  pageclear(3);
  boxfill(0, 190, 320, 10, 8, 3);
  drawtextedged(VERSIONTEXT, 8, 190, eng.video.uicolors[1], 3);
  EXPECT_TRUE(std::equal(pagepixels(3) + 190 * PAGEW, pagepixels(3) + PAGESIZE, pagepixels(shownpage()) + 190 * PAGEW));
}

TEST_F(BrowserScreenTest, ScreenMatchesTheStoredPicture) {
  tap("b");
  run();
  std::vector<uint8_t> actual(BMPSIZE);
  encodebmp(pagepixels(shownpage()), defaultcolours(), actual.data());
  expectgolden(actual, "tests/browser/data/browser.bmp");
}

}  // namespace
