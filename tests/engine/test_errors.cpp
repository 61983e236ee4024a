// The debug log, the two-stage fatal screen and the debug word editor, run
// headless with scripted keys.
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/display.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/input.h"
#include "engine/records.h"
#include "engine/text.h"
#include "engine/video.h"
#include "engine/workfolder.h"
#include "game/game.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

int musicstops = 0;
void countmusicstop() { musicstops++; }

// Taps of the given keys, 200 ms apart from 200 ms on.
std::vector<plat::InputEvent> taps(std::initializer_list<int> keys) {
  std::vector<plat::InputEvent> out;
  int64_t t = 200;
  for (int k : keys) {
    out.push_back({t, k, true});
    out.push_back({t + 60, k, false});
    t += 200;
  }
  return out;
}

class ErrorScreenTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    plat::setrunlimit(60000);
    plat::setscriptedinput({});  // the platform keeps it across runs
    setdisplayoption("zoom", 1);  // output pixels are page pixels
    musicstops = 0;
    eng.input.stopmusichook = countmusicstop;
  }
  void TearDown() override {
    plat::setrunlimit(-1);
    closevideo();
    EngineTest::TearDown();
  }
  // Runs fatalscreen; true when it ended the program, which it does as a
  // failure (code 1).
  bool fatalexits(const std::string& message) {
    try {
      fatalscreen(message);
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, 1);
      return true;
    }
    return false;
  }
  // How many pixels of colour c the rows y0..y1 of the last shown picture hold.
  static int shown(int c, int y0, int y1) {
    const std::vector<uint8_t>& out = plat::outputpixels();
    int n = 0;
    for (int y = y0; y <= y1; y++)
      for (int x = 0; x < PAGEW; x++) n += out[static_cast<size_t>(y) * PAGEW + x] == c;
    return n;
  }
  // The picture the second screen should be: its lines in colour 15.
  static std::vector<uint8_t> secondscreen(const std::string& message) {
    pageclear(3);
    settextcolors(15, 0);
    std::string program = plat::programname().empty() ? "veltamor" : plat::programname();
    const std::string lines[] = {message,
                                 "",
                                 "an error has occured. Press ESC to",
                                 "close " + program + " or press any other",
                                 "key to try to continue. If the",
                                 "error keeps happening, send e-mail to",
                                 "the maintainers (see README)"};
    for (int i = 0; i < 7; i++) drawtext(lines[i], 0, 8 * i, 3);
    return std::vector<uint8_t>(pagepixels(3), pagepixels(3) + PAGESIZE);
  }
};

TEST_F(ErrorScreenTest, LogAppendsOneLineAnEntryAcrossRuns) {
  logdebug("first");
  logdebug("second");
  EXPECT_EQ(logtext(), "first\r\nsecond\r\n");
  resetengine();  // as a new run would start
  setdebuglogpath(dir.file("g_debug.txt"));
  logdebug("third");
  EXPECT_EQ(loglines(), (std::vector<std::string>{"first", "second", "third"}));
  setdebuglogpath(dir.file("nofolder/g_debug.txt"));
  logdebug("lost");  // an unopenable log is ignored
}

TEST_F(ErrorScreenTest, EscOnTheFirstScreenEndsTheProgram) {
  initvideo();
  boxfill(0, 0, PAGEW, PAGEH, 7, shownpage());  // what the screen was showing
  plat::setscriptedinput(taps({SC_ESC}));
  EXPECT_TRUE(fatalexits("font missing from /games/x"));
  EXPECT_EQ(musicstops, 1);
  EXPECT_EQ(eng.video.pages, nullptr);  // the video is closed
  EXPECT_EQ(logtext(), "");
  const int* ui = eng.video.uicolors;
  // The box of style 3 over the whole screen, the message in colour 13 and
  // the three lines in colour 1.
  EXPECT_EQ(plat::outputpixels()[15 * PAGEW + 160], ui[22]);
  EXPECT_EQ(plat::outputpixels()[10 * PAGEW + 160], ui[23]);
  EXPECT_GT(shown(ui[13], 21, 28), 40);
  EXPECT_GT(shown(ui[1], 41, 68), 200);
  EXPECT_EQ(shown(ui[1], 70, 180), 0);
  // Nothing of the page it was drawn over peeks out above the box.
  for (int c = 1; c < 256; c++) EXPECT_EQ(shown(c, 0, 9), 0) << c;
  // The entry's own clean-up after the exit is still safe.
  closevideo();
  closevideo();
}

TEST_F(ErrorScreenTest, AnyOtherKeyTwiceContinues) {
  initvideo();
  plat::setscriptedinput(taps({30, 57}));
  EXPECT_FALSE(fatalexits("palette missing"));
  EXPECT_EQ(loglines(), (std::vector<std::string>{"fatal error:palette missing"}));
  EXPECT_EQ(musicstops, 0);
  std::vector<uint8_t> expect = secondscreen("palette missing");
  EXPECT_EQ(std::vector<uint8_t>(pagepixels(0), pagepixels(0) + PAGESIZE), expect);
  EXPECT_EQ(std::vector<uint8_t>(pagepixels(1), pagepixels(1) + PAGESIZE), expect);
  EXPECT_EQ(plat::outputpixels(), expect);
  EXPECT_GE(plat::ticksms(), 400);
}

TEST_F(ErrorScreenTest, BeforeAnyPaletteTheScreenIsReadable) {
  // Nothing loaded and the screen faded to black: the texts would be black
  // on black.
  initvideo();
  for (RGB& c : eng.palette.shown) c = RGB{0, 0, 0};
  for (RGB& c : eng.palette.master) c = RGB{0, 0, 0};
  plat::setscriptedinput(taps({SC_ESC}));
  EXPECT_TRUE(fatalexits("general data missing"));
  const Palette& p = eng.palette.shown;
  const int* ui = eng.video.uicolors;
  auto grey = [&](int i) { return p[i].r + p[i].g + p[i].b; };
  EXPECT_GT(std::abs(grey(ui[13]) - grey(ui[22])), 300);
  EXPECT_GT(std::abs(grey(ui[1]) - grey(ui[22])), 200);
  // A game palette in effect is kept.
  plat::sleepms(200);  // Esc is let go
  resetengine();
  setdebuglogpath(dir.file("g_debug.txt"));
  initvideo();
  Palette game;
  defaultinterfacepalette(game);
  game[0] = RGB{0, 0, 90};
  eng.palette.shown = game;
  plat::setscriptedinput({});
  plat::setrunlimit(plat::ticksms() + 500);
  EXPECT_THROW(fatalscreen("x"), plat::RunEnded);
  EXPECT_EQ(eng.palette.shown[0].b, 90);
}

TEST_F(ErrorScreenTest, AMessageGoneOnAfterIsShownOnceThenOnlyLogged) {
  initvideo();
  plat::setscriptedinput(taps({30, 57}));
  EXPECT_FALSE(fatalexits("walkabout missing"));
  int64_t after = plat::ticksms();
  EXPECT_FALSE(fatalexits("walkabout missing"));  // no key needed now
  EXPECT_FALSE(fatalexits("walkabout missing"));
  EXPECT_EQ(plat::ticksms(), after);
  EXPECT_EQ(loglines(), (std::vector<std::string>(3, "fatal error:walkabout missing")));
}

TEST_F(ErrorScreenTest, PathsInTheWorkingFolderAreNamedAfterTheGameFile) {
  eng.video.workingfolder = "/tmp/veltamor-Ab12Cd/playing.tmp/";
  eng.palette.gamebase = "/tmp/veltamor-Ab12Cd/playing.tmp/quest";
  eng.input.gamefile = "/home/ann/games/Quest.rpg";
  EXPECT_EQ(publicpaths("font missing from /tmp/veltamor-Ab12Cd/playing.tmp/quest"), "font missing from Quest.rpg");
  EXPECT_EQ(publicpaths("/tmp/veltamor-Ab12Cd/playing.tmp/quest.pt4 unreadable (ignored)"),
            "Quest.rpg: quest.pt4 unreadable (ignored)");
  EXPECT_EQ(publicpaths("no path here"), "no path here");
  eng.input.gamefile = "/home/ann/games/quest.rpgdir/";
  EXPECT_EQ(publicpaths("a /tmp/veltamor-Ab12Cd/playing.tmp/x.dt0 b"), "a quest.rpgdir: x.dt0 b");
}

TEST_F(ErrorScreenTest, EscOnTheSecondScreenRemovesTheOwnWorkingFolder) {
  std::string work = makeworkingfolder(dir.path());
  ASSERT_FALSE(work.empty());
  eng.video.workingfolder = work;
  eng.input.gamefile = dir.file("game.rpg");
  dir.write("game.rpg", std::string("lumps"));
  writewholefile(work + "archinym.lmp", bytesof("game"));
  writewholefile(work + "game.gen", bytesof("gen"));
  initvideo();
  plat::setscriptedinput(taps({30, SC_ESC}));
  EXPECT_TRUE(fatalexits("door links missing"));
  EXPECT_EQ(musicstops, 1);
  EXPECT_FALSE(plat::isdir(work));
  std::string own = work.substr(0, work.size() - std::string("/playing.tmp/").size());
  EXPECT_FALSE(plat::isdir(own));
  EXPECT_TRUE(dir.exists("game.rpg"));
  EXPECT_EQ(loglines(), (std::vector<std::string>{"fatal error:door links missing"}));
  removeworkingfolder(work);  // what the entry does next: harmless now
}

TEST_F(ErrorScreenTest, EscOnTheSecondScreenKeepsTheFilesOfAGameFolder) {
  std::string game = dir.path() + "quest/";
  ASSERT_TRUE(plat::makedir(game));
  const std::vector<std::string> gamefiles = {"archinym.lmp", "quest.gen", "quest.mas", "quest.fnt", "notes.txt"};
  const std::vector<std::string> tempfiles = {"temppage.tmp", "dt1.tmp", "scripts.txt"};
  for (const std::string& f : gamefiles) writewholefile(game + f, bytesof(f));
  for (const std::string& f : tempfiles) writewholefile(game + f, bytesof(f));
  eng.input.gamefile = game;
  eng.video.workingfolder = game;
  initvideo();
  plat::setscriptedinput(taps({57, SC_ESC}));
  EXPECT_TRUE(fatalexits("foemap missing"));
  ASSERT_TRUE(plat::isdir(game));
  for (const std::string& f : gamefiles) EXPECT_TRUE(fileexists(game + f)) << f;
  for (const std::string& f : tempfiles) EXPECT_FALSE(fileexists(game + f)) << f;
  EXPECT_FALSE(fileexists(game + "__danger.tmp"));
}

TEST_F(ErrorScreenTest, WithoutKeysTheScreenWaitsUntilTheRunEnds) {
  initvideo();
  plat::setrunlimit(1000);
  EXPECT_THROW(fatalscreen("general data missing"), plat::RunEnded);
  EXPECT_EQ(logtext(), "");
}

// A run that ends while the error is on screen, by the time limit or the
// window's close button on either screen, ends as a failure; a signal keeps
// its own code.
TEST_F(ErrorScreenTest, TheRunEndingOnTheScreenIsAFailure) {
  initvideo();
  plat::setrunlimit(1000);
  try {
    fatalscreen("general data missing");
    ADD_FAILURE() << "the screen returned";
  } catch (const plat::RunEnded& e) {
    EXPECT_EQ(e.code, 1);
  }
  for (bool second : {false, true}) {
    plat::setrunlimit(plat::ticksms() + 5000);
    std::vector<plat::InputEvent> in;
    int64_t t = plat::ticksms() + 200;
    if (second) in = {{t, 30, true}, {t + 60, 30, false}};
    in.push_back({t + 200, plat::SCRIPTCLOSE, true});
    plat::setscriptedinput(in);
    EXPECT_TRUE(fatalexits(second ? "door links missing" : "font missing")) << second;
  }
}

TEST_F(ErrorScreenTest, BeforeTheVideoStartsItOnlyLogs) {
  fatalscreen("early");
  EXPECT_EQ(loglines(), (std::vector<std::string>{"fatal error:early"}));
}

// ---- Debug word editor -----------------------------------------------------

class WordEditorTest : public ErrorScreenTest {
 protected:
  void SetUp() override {
    ErrorScreenTest::SetUp();
    initvideo();
  }
  // The editor's value row as it would be drawn for text.
  static std::vector<uint8_t> valuerow(const std::string& text) {
    pageclear(3);
    drawcenteredbox(160, 100, 140, 60, 1, 3);
    drawtextedged(text, centertextx(text, 160), 90, eng.video.uicolors[1], 3);
    return std::vector<uint8_t>(pagepixels(3) + 90 * PAGEW, pagepixels(3) + 100 * PAGEW);
  }
  static std::vector<uint8_t> shownrow() {
    const std::vector<uint8_t>& out = plat::outputpixels();
    return std::vector<uint8_t>(out.begin() + 90 * PAGEW, out.begin() + 100 * PAGEW);
  }
};

TEST_F(WordEditorTest, KeyATogglesBitTenAndTheValueRowShowsIt) {
  IntArray words = {5, 0, 0};
  plat::setscriptedinput(taps({SC_DOWN, SC_DOWN, 30, SC_ESC}));
  debugwordeditor(words, "gen", 2);
  EXPECT_EQ(words, (IntArray{5 + 1024, 0, 0}));
  EXPECT_EQ(shownrow(), valuerow("value = 1029"));
}

TEST_F(WordEditorTest, BitKeysIndexAndValueEntry) {
  IntArray words = {0, 0, 0, 0};
  // Row 0: Right twice (index 2), Left three times wraps to 3; row 1: type
  // 4 2; row 2: F (bit 15) and 0 (bit 0).
  plat::setscriptedinput(taps({SC_RIGHT, SC_RIGHT, SC_LEFT, SC_LEFT, SC_LEFT, SC_DOWN, 5, 3, SC_DOWN, 33, 11, SC_ESC}));
  debugwordeditor(words, "tag", 3);
  EXPECT_EQ(words, (IntArray{0, 0, 0, -32768 + 43}));  // bit 15 is the sign of a stored word
  EXPECT_EQ(shownrow(), valuerow("value =-32725"));
}

TEST_F(WordEditorTest, UpAndDownStopAtTheEndRows) {
  IntArray words = {0, 0};
  // Up on row 0 stays on row 0 (Right then edits the index); three Downs
  // end on row 2, where B toggles bit 11 of element 1.
  plat::setscriptedinput(taps({SC_UP, SC_RIGHT, SC_DOWN, SC_DOWN, SC_DOWN, 48, SC_ESC}));
  debugwordeditor(words, "w", 1);
  EXPECT_EQ(words, (IntArray{0, 2048}));
}

}  // namespace
