// The modal-screen kit: the cursor rules, the frame shape and the page pair.
#include <algorithm>
#include <vector>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/screenkit.h"
#include "engine/video.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

// Checks the cursor movement, blink timing and page handling that modal screens are built on. The
// fixture points the menu sound hook at a recorder that appends to a shared vector, so a test can
// compare which sounds were played and in what order. Cursor tests write the control states by
// hand and call movecursor without opening video. The page tests open video, then go through
// beginscreen, startframe and showframe in that order and compare whole copies of pages.
std::vector<int> soundsplayed;
void recordsound(int n) { soundsplayed.push_back(n); }

class ScreenKitTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    plat::setscriptedinput({});
    soundsplayed.clear();
    eng.screens.menusoundhook = recordsound;
  }
  void TearDown() override {
    // Runs after every test here, also after those that never called initvideo.
    closevideo();
    EngineTest::TearDown();
  }
  // One press of control `control` (CTRL_UP or CTRL_DOWN), then movecursor.
  static bool press(MenuCursor& c, int control, int sound = 0) {
    // Clears all controls first, so an earlier press cannot count again. The 3 joins the two
    // states tested separately below: 1 for held and 2 for newly pressed.
    for (int i = 0; i < CONTROLCOUNT; i++) eng.input.controlstate[i] = 0;
    eng.input.controlstate[control] = 3;
    return movecursor(c, sound);
  }
  static std::vector<uint8_t> page(int p) { return std::vector<uint8_t>(pagepixels(p), pagepixels(p) + PAGESIZE); }
};

// The cursor is given as entry, top row, first entry, last entry, visible rows and wrapping; 0
// rows means that nothing scrolls. With 5 rows from top 0, entries 0 to 4 show, so moving to 5
// makes the top 1. Wrapping to entry 9 with 4 rows gives top 9 - 4 + 1 = 6.
struct CursorCase {
  const char* what;
  MenuCursor before;
  int control;
  int pt, top;
  bool moved;
};

TEST_F(ScreenKitTest, CursorMovesWrapsStopsAndScrolls) {
  const CursorCase cases[] = {
      {"down one", {2, 0, 0, 5, 0, false}, CTRL_DOWN, 3, 0, true},
      {"up one", {2, 0, 0, 5, 0, false}, CTRL_UP, 1, 0, true},
      {"stops at the last", {5, 0, 0, 5, 0, false}, CTRL_DOWN, 5, 0, false},
      {"stops at the first", {0, 0, 0, 5, 0, false}, CTRL_UP, 0, 0, false},
      {"wraps past the last", {5, 0, 0, 5, 0, true}, CTRL_DOWN, 0, 0, true},
      {"wraps past the first", {0, 0, 0, 5, 0, true}, CTRL_UP, 5, 0, true},
      {"first above 0 is the floor", {3, 3, 3, 8, 0, false}, CTRL_UP, 3, 3, false},
      {"first above 0 wraps to last", {3, 3, 3, 8, 0, true}, CTRL_UP, 8, 3, true},
      {"scrolls down with the cursor", {4, 0, 0, 9, 5, false}, CTRL_DOWN, 5, 1, true},
      {"scrolls up with the cursor", {3, 3, 0, 9, 5, false}, CTRL_UP, 2, 2, true},
      {"inside the rows: no scroll", {3, 1, 0, 9, 5, false}, CTRL_DOWN, 4, 1, true},
      {"wrap to the end shows the last page", {0, 0, 0, 9, 4, true}, CTRL_UP, 9, 6, true},
      {"wrap to the start shows the first page", {9, 6, 0, 9, 4, true}, CTRL_DOWN, 0, 0, true},
      {"one entry never moves", {2, 2, 2, 2, 0, true}, CTRL_DOWN, 2, 2, false},
  };
  for (const CursorCase& k : cases) {
    MenuCursor c = k.before;
    bool moved = press(c, k.control);
    EXPECT_EQ(moved, k.moved) << k.what;
    EXPECT_EQ(c.pt, k.pt) << k.what;
    EXPECT_EQ(c.top, k.top) << k.what;
  }
}

TEST_F(ScreenKitTest, CursorMovesOnPressesNotOnAHeldKey) {
  MenuCursor c{2, 0, 0, 5, 0, false};
  eng.input.controlstate[CTRL_DOWN] = 1;  // held since an earlier frame
  EXPECT_FALSE(movecursor(c, 0));
  EXPECT_EQ(c.pt, 2);
  eng.input.controlstate[CTRL_DOWN] = 2;  // a tap already released still counts
  EXPECT_TRUE(movecursor(c, 0));
  EXPECT_EQ(c.pt, 3);
}

TEST_F(ScreenKitTest, TheMenuSoundPlaysOnlyWhenTheCursorMoved) {
  MenuCursor c{0, 0, 0, 3, 0, false};
  press(c, CTRL_DOWN, 7);
  press(c, CTRL_UP, 7);
  press(c, CTRL_UP, 7);   // stuck at the first entry: silent
  press(c, CTRL_DOWN, 0);  // no sound word: silent
  // The moves 0 to 1 and back to 0 give the two sevens; the last press moves too, but with sound
  // 0.
  EXPECT_EQ(soundsplayed, (std::vector<int>{7, 7}));
  menusound(0);
  menusound(4);
  EXPECT_EQ(soundsplayed, (std::vector<int>{7, 7, 4}));
}

TEST_F(ScreenKitTest, BlinkFlipsEveryFrameAndSlowBlinkEveryOther) {
  ModalScreen s;
  std::vector<int> blink, slow;
  for (int f = 0; f < 6; f++) {
    advanceframe(s);
    blink.push_back(s.blink);
    slow.push_back(s.slowblink);
  }
  EXPECT_EQ(s.frame, 6);
  EXPECT_EQ(blink, (std::vector<int>{1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(slow, (std::vector<int>{1, 1, 0, 0, 1, 1}));
  eng.video.uicolors[3] = 40;
  eng.video.uicolors[4] = 41;
  // After six frames the colour comes from entry 3, and the seventh frame switches it to entry 4.
  EXPECT_EQ(blinkcolour(s), 40);
  advanceframe(s);
  EXPECT_EQ(blinkcolour(s), 41);
}

TEST_F(ScreenKitTest, AFrameShowsTheDrawnPageAndDrawsTheNextOverTheBackground) {
  initvideo();
  eng.video.workingfolder = dir.path();
  pageclear(3);
  boxfill(0, 0, 320, 100, 9, 3);  // the background
  const std::vector<uint8_t> background = page(3);
  ModalScreen s;
  beginscreen(s, true);
  EXPECT_EQ(drawpage(), 1);
  EXPECT_EQ(shownpage(), 0);
  eng.input.controlstate[CTRL_USE] = 3;
  startframe(s);
  EXPECT_EQ(s.frame, 1);
  pagecopy(3, drawpage());
  boxfill(10, 150, 30, 20, 12, drawpage());  // the screen's own drawing
  boxfill(0, 0, 320, 200, 5, 3);             // the screen may scribble on its background
  // Taken before showframe, which swaps the pages and prepares the other one.
  const std::vector<uint8_t> drawn = page(drawpage());
  showframe(s);
  EXPECT_EQ(drawpage(), 0);
  EXPECT_EQ(shownpage(), 1);
  EXPECT_EQ(eng.video.shownpage, 1);
  // The output can match the page byte for byte only when it has the page's own width.
  if (plat::outputwidth() == PAGEW) {
    EXPECT_EQ(plat::outputpixels(), drawn);
  }
  // Page 3 was repainted in colour 5 after page 1 was drawn, so this also shows that showframe
  // copies the background as it is now, not as it was at beginscreen.
  EXPECT_EQ(page(0), page(3));  // the new drawing page starts from the background
  eng.input.controlstate[CTRL_USE] = 3;
  eng.input.controlstate[CTRL_CANCEL] = 3;
  // Clearing these controls keeps the press that closed the screen from acting again in whatever
  // runs next.
  endscreen(s);
  EXPECT_EQ(page(3), background);  // page 3 is the map's again
  EXPECT_EQ(eng.input.controlstate[CTRL_USE], 0);
  EXPECT_EQ(eng.input.controlstate[CTRL_CANCEL], 0);
}

TEST_F(ScreenKitTest, AScreenWithoutBackgroundClearsTheNewDrawingPage) {
  initvideo();
  ModalScreen s;
  // With -1 there is no background page to copy, so showframe fills the new drawing page with 0.
  s.background = -1;
  beginscreen(s, false);
  boxfill(0, 0, 320, 200, 7, 0);
  boxfill(0, 0, 320, 200, 8, 1);
  startframe(s);
  showframe(s);
  EXPECT_EQ(page(0), std::vector<uint8_t>(PAGESIZE, 0));
  EXPECT_EQ(page(1), std::vector<uint8_t>(PAGESIZE, 8));
  // The second swap makes page 1 the drawing page again, and the 8s it kept while shown are
  // cleared.
  showframe(s);
  EXPECT_EQ(drawpage(), 1);
  EXPECT_EQ(page(1), std::vector<uint8_t>(PAGESIZE, 0));
}

}  // namespace
