// Display options from the command line, output sizes and the hand-over of
// pages to the display facility.
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/engine.h"
#include "engine/palette.h"
#include "engine/video.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

using Args = std::vector<std::string>;

// Checks the path from command-line words to shown pixels: parsecommandline fills eng.display,
// opendisplay makes the output from it, and presentpage copies a page there for plat::outputpixels
// to hand back. The state is the global engine, so the tables of options and layouts call
// resetengine before each case. Options have to be set before opendisplay, since an open display
// ignores them.
class DisplayTest : public EngineTest {};

TEST_F(DisplayTest, OptionCases) {
  struct Case {
    Args args;
    // These are the values expected in eng.display after parsing. Width is 320 times zoom. A
    // border at zoom 2 and 8 bits adds 20 rows above and below: 400 + 2 * 20 = 440, offset 20. At
    // zoom 1 with 24 or 32 bits the height is 240 with the picture at row 10, so the rows below it
    // outnumber those above.
    int windowed, zoom, depth, border, w, h, offset;
    Args plain;
  } cases[] = {
      {{}, 1, 2, 8, 0, 640, 400, 0, {}},
      {{"-z", "3", "-b", "1"}, 1, 3, 8, 0, 960, 600, 0, {}},
      {{"-b", "1"}, 1, 2, 8, 1, 640, 440, 20, {}},
      {{"-d", "16"}, 1, 2, 8, 0, 640, 400, 0, {}},
      {{"-d", "32", "-z", "1"}, 1, 1, 32, 1, 320, 240, 10, {}},
      {{"-d", "24", "-z", "1"}, 1, 1, 24, 1, 320, 240, 10, {}},
      {{"-z", "1"}, 1, 1, 8, 0, 320, 200, 0, {}},
      {{"-z", "1", "-b", "1"}, 1, 1, 8, 1, 320, 220, 10, {}},
      {{"-z", "foo.rpg"}, 1, 2, 8, 0, 640, 400, 0, {"foo.rpg"}},
      {{"-zoom", "3"}, 1, 3, 8, 0, 960, 600, 0, {}},
      {{"/zoom", "1", "/depth", "32"}, 1, 1, 32, 1, 320, 240, 10, {}},
      {{"-z", "7"}, 1, 2, 8, 0, 640, 400, 0, {}},
      {{"-z", "1x"}, 1, 1, 8, 0, 320, 200, 0, {}},  // the leading digits count
      {{"-b", "2"}, 1, 2, 8, 0, 640, 400, 0, {}},
      {{"-f"}, 0, 2, 8, 0, 640, 400, 0, {}},
      {{"/fullscreen", "-w"}, 1, 2, 8, 0, 640, 400, 0, {}},
      {{"-f", "/windowed"}, 1, 2, 8, 0, 640, 400, 0, {}},
      {{"-f", "-W"}, 0, 2, 8, 0, 640, 400, 0, {}},  // names are case-sensitive
      {{"-Z", "3"}, 1, 2, 8, 0, 640, 400, 0, {}},   // unknown: the value is consumed
      {{"-q", "5", "game.rpg"}, 1, 2, 8, 0, 640, 400, 0, {"game.rpg"}},
      {{"-z"}, 1, 2, 8, 0, 640, 400, 0, {}},
      {{"a", "-z", "", "b"}, 1, 2, 8, 0, 640, 400, 0, {"a"}},  // an empty argument ends the list
      {{"a", "", "-f"}, 1, 2, 8, 0, 640, 400, 0, {"a"}},
      {{"1", "2", "3", "4", "5", "6", "7", "8", "9"}, 1, 2, 8, 0, 640, 400, 0, {"1", "2", "3", "4", "5", "6", "7", "8"}},
      // Absolute paths are plain arguments, not "/" options.
      {{"-z", "3", "/games/quest.rpg", "-z", "1"}, 1, 1, 8, 0, 320, 200, 0, {"/games/quest.rpg"}},
      {{"/tmp"}, 1, 2, 8, 0, 640, 400, 0, {"/tmp"}},
      {{"/z", "3", "/nosuchfile"}, 1, 3, 8, 0, 960, 600, 0, {}},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    // Each row expects defaults for whatever it doesn't name, so zoom 3 from one row must not
    // reach the next.
    resetengine();
    parsecommandline(c.args);
    const DisplayState& d = eng.display;
    EXPECT_EQ(d.windowed, c.windowed);
    EXPECT_EQ(d.zoom, c.zoom);
    EXPECT_EQ(d.depth, c.depth);
    EXPECT_EQ(d.border, c.border);
    EXPECT_EQ(d.outw, c.w);
    EXPECT_EQ(d.outh, c.h);
    EXPECT_EQ(d.borderoffset, c.offset);
    Args plain;
    // Plain arguments count from 1 and an empty string marks the end. In the row with nine of them
    // the loop stops after "8", because only eight are kept.
    for (int n = 1; !commandargument(n).empty(); n++) plain.push_back(commandargument(n));
    EXPECT_EQ(plain, c.plain);
    EXPECT_EQ(commandargument(0), "");
    EXPECT_EQ(commandargument(99), "");
  }
}

TEST_F(DisplayTest, OptionsAreFixedOnceTheDisplayIsOpen) {
  parsecommandline({"-z", "1"});
  opendisplay();
  EXPECT_EQ(plat::outputwidth(), 320);
  EXPECT_EQ(plat::outputheight(), 200);
  // The option is ignored while the display is open: zoom stays 1 and the width stays 320.
  setdisplayoption("zoom", 3);
  EXPECT_EQ(eng.display.zoom, 1);
  EXPECT_EQ(eng.display.outw, 320);
  closedisplay();
  EXPECT_EQ(eng.display.opened, 0);
}

TEST_F(DisplayTest, WindowedToggles) {
  struct Case {
    int start, set, want;
  } cases[] = {{1, 0, 0}, {0, 5, 1}, {1, -1, 1}, {0, 0, 0}};
  // Any nonzero value is stored as 1, so 5 and -1 both mean windowed.
  for (const Case& c : cases) {
    eng.display.windowed = c.start;
    setwindowed(c.set);
    EXPECT_EQ(eng.display.windowed, c.want);
  }
  allocpages();
  opendisplay();
  // The last table row left 0 here; starting from 1 makes the first toggle go to 0 and the second
  // back to 1.
  eng.display.windowed = 1;
  togglewindowed();
  EXPECT_EQ(eng.display.windowed, 0);
  togglewindowed();
  EXPECT_EQ(eng.display.windowed, 1);
  // The reopened display still takes pages.
  boxfill(0, 0, 1, 1, 3, 0);
  presentpage(0);
  EXPECT_EQ(plat::outputpixels().at(0), 3);
  closedisplay();
}

// The picture lands below the border rows, each pixel repeated zoom times;
// at 24/32 bits it is made of the colour table's packed colours.
TEST_F(DisplayTest, PresentPageLayouts) {
  struct Case {
    Args args;
    int bytesperpixel;
  } cases[] = {{{"-z", "1"}, 1}, {{"-z", "3"}, 1}, {{"-b", "1"}, 1}, {{"-d", "32", "-z", "1"}, 4}, {{"-d", "24", "-z", "2", "-b", "1"}, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + c.args[1]);
    resetengine();
    allocpages();
    parsecommandline(c.args);
    opendisplay();
    Palette pal{};
    // At 8 bits the output holds the index 9 itself. At 24 and 32 bits it holds four bytes a
    // pixel, blue first: 3, 2, 1, which the lambda below joins to 0x010203.
    pal[9] = RGB{1, 2, 3};
    applypalette(pal);
    pixelput(1, 0, 9, 0);
    pixelput(319, 199, 9, 0);
    presentpage(0);
    const DisplayState& d = eng.display;
    const std::vector<uint8_t>& out = plat::outputpixels();
    size_t pitch = static_cast<size_t>(d.outw) * c.bytesperpixel;
    // An assertion, not an expectation, because the reads below index straight into out. For 32
    // bits at zoom 1 the size is 1280 * 240 bytes.
    ASSERT_EQ(out.size(), pitch * d.outh);
    auto pixel = [&](int x, int y) -> uint32_t {
      size_t o = static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * c.bytesperpixel;
      if (c.bytesperpixel == 1) return out[o];
      return uint32_t(out[o]) | uint32_t(out[o + 1]) << 8 | uint32_t(out[o + 2]) << 16;
    };
    uint32_t want = c.bytesperpixel == 1 ? 9u : 0x010203u;
    int z = d.zoom, top = d.borderoffset;
    for (int dy = 0; dy < z; dy++)
      for (int dx = 0; dx < z; dx++) {
        // At zoom 3 page pixel (1, 0) covers columns 3 to 5, and (319, 199) covers columns 957 to
        // 959, the last of the output.
        EXPECT_EQ(pixel(z + dx, top + dy), want);
        EXPECT_EQ(pixel(319 * z + dx, top + 199 * z + dy), want);
      }
    EXPECT_EQ(pixel(0, top), 0u);
    EXPECT_EQ(pixel(2 * z, top), 0u);
    // Without a border top is 0, and row -1 would index outside the output.
    if (top > 0) {
      EXPECT_EQ(pixel(z, top - 1), 0u);
    }
    closedisplay();
  }
}

// 4:3: 200 page rows fill 240 output rows per zoom step, each row repeated
// a whole number of times and the repeats spread evenly; across, each pixel
// stays zoom wide.
TEST_F(DisplayTest, AspectScalingRepeatsRowsEvenly) {
  struct Case {
    int zoom, depth;
  } cases[] = {{1, 8}, {2, 8}, {3, 8}, {2, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom * 100 + c.depth);
    resetengine();
    allocpages();
    setscaling(SCALING_ASPECT, false);
    parsecommandline({"-z", std::to_string(c.zoom), "-d", std::to_string(c.depth), "-b", "1"});
    opendisplay();
    const DisplayState& d = eng.display;
    ASSERT_EQ(d.outw, 320 * c.zoom);
    ASSERT_EQ(d.outh, 240 * c.zoom);  // no border rows either
    Palette pal{};
    for (int i = 0; i < 256; i++) pal[i] = RGB{uint8_t(i), 0, 0};
    applypalette(pal);
    for (int y = 0; y < 200; y++) boxfill(0, y, 320, 1, y % 250 + 1, 0);
    pixelput(5, 7, 255, 0);
    presentpage(0);
    const std::vector<uint8_t>& out = plat::outputpixels();
    int bpp = c.depth == 8 ? 1 : 4;
    ASSERT_EQ(out.size(), size_t(d.outw) * d.outh * bpp);
    auto row = [&](int y) { return int(out[size_t(y) * d.outw * bpp + size_t(bpp == 4 ? 2 : 0)]); };
    // Each output row shows one page row; page rows come in order, none lost.
    std::vector<int> repeats(200, 0);
    int previous = 0;
    for (int y = 0; y < d.outh; y++) {
      int page = row(y) - 1;
      ASSERT_GE(page, previous);
      ASSERT_LE(page, previous + 1);
      repeats[page]++;
      previous = page;
    }
    int lo = 240 * c.zoom / 200, hi = lo + 1;
    for (int r = 0; r < 200; r++) {
      ASSERT_TRUE(repeats[r] == lo || repeats[r] == hi) << r << ": " << repeats[r];
      if (r >= 5) {  // any five rows together take exactly 6 zoom steps
        int five = 0;
        for (int k = r - 4; k <= r; k++) five += repeats[k];
        ASSERT_EQ(five, 6 * c.zoom) << r;
      }
    }
    // Across, the lone pixel is zoom wide.
    int y7 = 7 * d.outh / 200;
    for (int dx = 0; dx < c.zoom; dx++)
      EXPECT_EQ(out[(size_t(y7) * d.outw + 5 * c.zoom + dx) * bpp + (bpp == 4 ? 2 : 0)], 255);
    EXPECT_NE(out[(size_t(y7) * d.outw + 6 * c.zoom) * bpp + (bpp == 4 ? 2 : 0)], 255);
    closedisplay();
  }
  // Switched while open: the mode is opened again at the new size.
  setscaling(SCALING_INTEGER, false);
  opendisplay();
  setscaling(SCALING_ASPECT, true);
  EXPECT_EQ(plat::outputheight(), eng.display.outh);
  EXPECT_EQ(eng.display.outh, 240 * eng.display.zoom);
  EXPECT_FALSE(plat::integerscale());  // smoothed aspect fills as much as fits
  EXPECT_TRUE(plat::smoothscale());
  setscaling(SCALING_INTEGER, false);
  EXPECT_EQ(eng.display.outh, 200 * eng.display.zoom);
  EXPECT_EQ(plat::outputheight(), eng.display.outh);
  setzoom(3);
  EXPECT_EQ(plat::outputwidth(), 960);
  closedisplay();
}

// While fast-forward is on the picture shows a mark in its top right
// corner; the page itself is left as drawn.
TEST_F(DisplayTest, FastForwardMarkShowsOnlyWhileOn) {
  allocpages();
  parsecommandline({"-z", "1"});
  opendisplay();
  eng.video.uicolors[13] = 15;
  eng.video.uicolors[0] = 0;
  boxfill(0, 0, 320, 200, 9, 0);
  presentpage(0);
  auto marked = [] {
    int ink = 0;
    const std::vector<uint8_t>& out = plat::outputpixels();
    for (int y = 0; y < 9; y++)
      for (int x = 306; x < 320; x++) ink += out[size_t(y) * 320 + x] == 15;
    return ink;
  };
  EXPECT_EQ(marked(), 0);
  eng.input.fastforward = true;
  eng.input.fastforwardmode = FASTFORWARD_TOGGLE;
  eng.input.fastforwardon = true;
  presentpage(0);
  EXPECT_GT(marked(), 10);
  EXPECT_EQ(pixelget(315, 4, 0), 9);  // the page is as drawn
  EXPECT_EQ(plat::outputpixels()[size_t(100) * 320 + 100], 9);
  eng.input.fastforwardon = false;
  presentpage(0);
  EXPECT_EQ(marked(), 0);
  closedisplay();
}

}  // namespace
