// Pages, the clip rectangle, boxes, page files, the stash and screenshots.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "engine/display.h"
#include "engine/engine.h"
#include "engine/palette.h"
#include "engine/video.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Most tests here draw on a page and compare counts or single pixels, so a stray pixel anywhere on
// the page breaks a count even where no single pixel is checked.
class VideoTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    allocpages();
  }
  // The pixels of one page row between x0 and x1 as a text of '#' (colour c)
  // and '.' (anything else).
  std::string row(int y, int x0, int x1, int c, int page = 0) {
    // Both ends are included, so the text has x1 - x0 + 1 characters; the expected patterns
    // usually start one column early and end one late to show that the neighbours stay unset.
    std::string s;
    for (int x = x0; x <= x1; x++) s += pixelget(x, y, page) == c ? '#' : '.';
    return s;
  }
  // Reads the page bytes directly over all PAGESIZE pixels, so it depends neither on the clip
  // rectangle nor on pixelget's bounds handling.
  int count(int c, int page = 0) {
    int n = 0;
    for (int i = 0; i < PAGESIZE; i++) n += pagepixels(page)[i] == c;
    return n;
  }
};

TEST_F(VideoTest, PixelsReachIntoTheNextRowAndIgnoreOffPage) {
  // Only the offset y * 320 + x has to lie on the page: 325 is row 1, column 5.
  pixelput(325, 0, 9, 1);
  EXPECT_EQ(pixelget(5, 1, 1), 9);
  EXPECT_EQ(eng.video.currentpage, 1);
  // Offsets -1 and 64000 lie just outside the page on either side. The count of 1 below proves
  // that neither these two nor the call for page 4 changed page 1.
  pixelput(-1, 0, 9, 1);
  pixelput(0, 200, 9, 1);
  pixelput(5, 5, 9, 4);  // no such page
  EXPECT_EQ(count(9, 1), 1);
  EXPECT_EQ(pixelget(-1, 0, 1), 0);
  EXPECT_EQ(pixelget(0, 200, 1), 0);
  EXPECT_EQ(pixelget(0, 0, -1), 0);
}

TEST_F(VideoTest, PageClearAndCopy) {
  std::memset(pagepixels(2), 5, PAGESIZE);
  pagecopy(2, 3);
  EXPECT_EQ(count(5, 3), PAGESIZE);
  pageclear(3);
  EXPECT_EQ(count(0, 3), PAGESIZE);
  EXPECT_EQ(eng.video.currentpage, 3);
  pagecopy(2, 7);  // ignored
  // Page 9 does not exist as a source, so page 2 must keep its 5s instead of being overwritten.
  pagecopy(9, 2);
  EXPECT_EQ(count(5, 2), PAGESIZE);
}

TEST_F(VideoTest, BoxFillClipping) {
  // Worked cases: x -5 with width 10 covers columns -5..4, of which 5 are visible; height 100 from
  // row 195 leaves 5 rows of 3 pixels, 15 in all. The huge box ends at column 99999999 and is cut
  // to the 320 columns of the page.
  struct Case {
    int x, y, w, h;
    int pixels;        // how many pixels get set
    int firstx, lastx;  // the columns set in row y (or the clipped top)
  } cases[] = {
      {-5, 0, 10, 1, 5, 0, 4},      {315, 0, 10, 1, 5, 315, 319}, {10, 10, 0, 5, 0, -1, -1},
      {10, 10, 5, 0, 0, -1, -1},    {10, 10, -3, 5, 0, -1, -1},   {0, 0, 320, 200, PAGESIZE, 0, 319},
      {-100, -100, 50, 50, 0, -1, -1}, {400, 0, 10, 10, 0, -1, -1}, {-2000000000, 0, 2100000000, 1, 320, 0, 319},
      {2, 195, 3, 100, 15, 2, 4},
  };
  for (const Case& c : cases) {
    pageclear(0);
    boxfill(c.x, c.y, c.w, c.h, 7, 0);
    EXPECT_EQ(count(7), c.pixels) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    if (c.pixels) {
      // A box that starts above the page shows its first row at 0.
      int y = std::max(c.y, 0);
      EXPECT_EQ(pixelget(c.firstx, y, 0), 7);
      EXPECT_EQ(pixelget(c.lastx, y, 0), 7);
      // The neighbour is checked only inside the row, because column -1 or 320 would address a
      // pixel of the row before or after.
      if (c.firstx > 0) {
        EXPECT_EQ(pixelget(c.firstx - 1, y, 0), 0);
      }
      if (c.lastx < 319) {
        EXPECT_EQ(pixelget(c.lastx + 1, y, 0), 0);
      }
    }
  }
}

TEST_F(VideoTest, ClipRectangleLimitsBoxes) {
  // The clip's right and bottom are inclusive: columns 10..19 and rows 20..29 make 10 x 10 = 100
  // pixels.
  setcliprect(10, 20, 19, 29);
  boxfill(0, 0, 320, 200, 3, 0);
  EXPECT_EQ(count(3), 100);
  EXPECT_EQ(pixelget(10, 20, 0), 3);
  EXPECT_EQ(pixelget(19, 29, 0), 3);
  EXPECT_EQ(pixelget(20, 29, 0), 0);
  pixelput(0, 0, 4, 0);  // pixels ignore the clip
  EXPECT_EQ(pixelget(0, 0, 0), 4);
  setcliprect(-50, -50, 1000, 1000);  // kept within the page
  boxfill(-10, -10, 1000, 1000, 6, 0);
  EXPECT_EQ(count(6), PAGESIZE);
}

TEST_F(VideoTest, CheckerPattern) {
  // With r the rows left to the bottom, this one included, a pixel is set when its column offset
  // plus r is even. The pattern therefore hangs on the bottom row: changing the height by one
  // swaps the set and unset pixels of the top row.
  boxfillchecker(0, 0, 4, 2, 8, 0);
  EXPECT_EQ(row(0, 0, 4, 8), "#.#..");  // r = 2
  EXPECT_EQ(row(1, 0, 4, 8), ".#.#.");  // r = 1
  pageclear(0);
  boxfillchecker(10, 10, 5, 3, 8, 0);
  EXPECT_EQ(row(10, 10, 14, 8), ".#.#.");  // r = 3
  EXPECT_EQ(row(11, 10, 14, 8), "#.#.#");
  EXPECT_EQ(row(12, 10, 14, 8), ".#.#.");
  EXPECT_EQ(count(8), 7);
}

TEST_F(VideoTest, CheckerPatternOfWideAndClippedBoxes) {
  // Against the rule (a pixel is set when its column offset in the clipped
  // box plus the rows left to its bottom is even) for boxes as wide as the
  // page, cut by the page edges or by the clip rectangle.
  struct Box {
    int x, y, w, h;
    bool clipped;
  };
  for (const Box& b : {Box{0, 0, 320, 200, false}, Box{3, 7, 17, 4, false}, Box{1, 9, 131, 10, false},
                       Box{-5, -3, 30, 9, false}, Box{300, 195, 40, 10, false}, Box{40, 50, 90, 30, true}}) {
    setcliprect(b.clipped ? 55 : 0, b.clipped ? 60 : 0, b.clipped ? 100 : 319, b.clipped ? 70 : 199);
    // Filled with 1, not 0, so that a checker box which wrote 0 into its gaps would fail.
    std::memset(pagepixels(0), 1, PAGESIZE);
    boxfillchecker(b.x, b.y, b.w, b.h, 8, 0);
    // The pattern starts from the clipped box, not the requested one. The box at -5, -3 of size 30
    // x 9 becomes columns 0..24 and rows 0..5, so on row 5 column 0 stays unset (0 + 1 is odd) and
    // column 1 is set.
    const int l = std::max(b.x, eng.video.clipl), t = std::max(b.y, eng.video.clipt);
    const int r = std::min(b.x + b.w - 1, eng.video.clipr), bottom = std::min(b.y + b.h - 1, eng.video.clipb);
    for (int y = 0; y < PAGEH; y++)
      for (int x = 0; x < PAGEW; x++) {
        const bool inside = x >= l && x <= r && y >= t && y <= bottom;
        const int expected = inside && (x - l + bottom + 1 - y) % 2 == 0 ? 8 : 1;
        ASSERT_EQ(pixelget(x, y, 0), expected) << b.x << "," << b.y << " " << b.w << "x" << b.h << ": " << x << "," << y;
      }
  }
}

TEST_F(VideoTest, OutlineWithNegativeSizes) {
  // A negative width runs leftwards and includes the start column: x 50 with width -10 covers
  // columns 41..50.
  boxoutline(50, 10, -10, 3, 2, 0);
  EXPECT_EQ(row(10, 40, 51, 2), ".##########.");
  EXPECT_EQ(row(11, 40, 51, 2), ".#........#.");
  EXPECT_EQ(row(12, 40, 51, 2), ".##########.");
  EXPECT_EQ(count(2), 10 + 10 + 2);
  pageclear(0);
  boxoutline(5, 5, 3, -3, 2, 0);  // rows 3..5
  EXPECT_EQ(row(3, 5, 7, 2), "###");
  EXPECT_EQ(row(4, 5, 7, 2), "#.#");
  EXPECT_EQ(row(5, 5, 7, 2), "###");
  pageclear(0);
  // A zero size draws nothing, not even a line one pixel wide.
  boxoutline(5, 5, 0, 4, 2, 0);
  EXPECT_EQ(count(2), 0);
}

TEST_F(VideoTest, CenteredBoxUsesTheStyleColours) {
  // Style 1: fill uicolors[18] = 18, edge uicolors[19] = 28.
  EXPECT_EQ(eng.video.uicolors[13], 15);
  EXPECT_EQ(eng.video.uicolors[16], 14);
  EXPECT_EQ(eng.video.uicolors[47], 252);
  // The corner is the centre less half the size: 20 - 5 = 15 and 20 - 3 = 17.
  drawcenteredbox(20, 20, 10, 6, 1, 0);  // x 15, y 17; edge covers x 15..25, y 17..23
  EXPECT_EQ(row(17, 14, 26, 28), ".###########.");
  EXPECT_EQ(row(23, 14, 26, 28), ".###########.");
  EXPECT_EQ(pixelget(25, 23, 0), 28);  // the right edge is one longer
  EXPECT_EQ(pixelget(25, 17, 0), 28);
  EXPECT_EQ(row(18, 14, 26, 18), "..#########..");
  EXPECT_EQ(pixelget(15, 18, 0), 28);
  EXPECT_EQ(pixelget(25, 18, 0), 28);
  pageclear(0);
  drawcenteredboxchecker(20, 20, 4, 2, 15, 0);  // fill 242, edge 252
  // The box starts at x 18, y 19: 4 pixels each for the top and bottom rows, 1 for the left side
  // between them, and 3 for the right edge at x 22, which includes its two corners.
  EXPECT_EQ(count(252), 4 + 4 + 1 + 3);
  EXPECT_GT(count(242), 0);
}

TEST_F(VideoTest, PageFilesAreInFourPlaneOrder) {
  // Neighbouring pixels get different values, so a byte stored in the wrong plane shows up.
  for (int i = 0; i < PAGESIZE; i++) pagepixels(1)[i] = static_cast<uint8_t>(i * 31 + i / 320);
  std::string f = dir.file("pages.til");
  pagesave(f, 1, 1);
  Bytes file = dir.read("pages.til");
  // Saving record 1 to a file that lacked it still leaves room for record 0, as record n starts at
  // n * PAGESIZE.
  ASSERT_EQ(file.size(), 2u * PAGESIZE);
  const uint8_t* px = pagepixels(1);
  // Each plane holds 16000 bytes, one for every fourth pixel: byte 16001 is the second of plane 1,
  // so it holds pixel 4 * 1 + 1 = 5.
  for (int k : {0, 1, 15999, 16000, 16001, 32000, 48000, 63999})
    EXPECT_EQ(file[PAGESIZE + k], px[4 * (k % 16000) + k / 16000]) << k;
  pagesave(f, 0, 2);  // another record; record 1 stays
  pageload(f, 1, 3);
  EXPECT_EQ(std::memcmp(pagepixels(3), pagepixels(1), PAGESIZE), 0);
  EXPECT_EQ(eng.video.currentpage, 3);

  // A file in plain row order loads scrambled.
  Bytes plain(pagepixels(1), pagepixels(1) + PAGESIZE);
  dir.write("plain.mxs", plain);
  pageload(dir.file("plain.mxs"), 0, 3);
  EXPECT_NE(std::memcmp(pagepixels(3), pagepixels(1), PAGESIZE), 0);
  // Byte 1 is taken as the second pixel of plane 0, which is column 4.
  EXPECT_EQ(pixelget(4, 0, 3), plain[1]);

  std::memset(pagepixels(3), 9, PAGESIZE);
  pageload(dir.file("none.til"), 0, 3);  // missing: nothing changes
  EXPECT_EQ(count(9, 3), PAGESIZE);
  EXPECT_EQ(logtext(), dir.file("none.til") + " unreadable (ignored)\r\n");
}

TEST_F(VideoTest, PageRecordsFromBytes) {
  // A record the file holds in part: what it lacks reads as 0.
  Bytes file(PAGESIZE + 16000 + 2, 5);
  dir.write("part.mxs", file);
  std::memset(pagepixels(2), 9, PAGESIZE);
  pageload(dir.file("part.mxs"), 1, 2);
  EXPECT_EQ(count(5, 2), 16000 + 2);
  EXPECT_EQ(count(0, 2), PAGESIZE - 16002);
  EXPECT_EQ(pixelget(0, 0, 2), 5);  // plane 0: every fourth pixel
  EXPECT_EQ(pixelget(1, 0, 2), 5);  // bytes 16000 and 16001 start plane 1
  EXPECT_EQ(pixelget(5, 0, 2), 5);
  EXPECT_EQ(pixelget(9, 0, 2), 0);
  pageload(dir.file("part.mxs"), 3, 2);  // past the end: a black page
  EXPECT_EQ(count(0, 2), PAGESIZE);
  // Prefilled with 9 to show that decodepage writes zeros for the missing bytes instead of leaving
  // the buffer as it was.
  std::vector<uint8_t> px(PAGESIZE, 9);
  decodepage(Bytes{1, 2, 3}, px.data());
  EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 9), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 3}));
  EXPECT_EQ(std::count(px.begin(), px.end(), 0), PAGESIZE - 3);
}

TEST_F(VideoTest, StashAndUnstash) {
  // The stash file is expected in the working folder, so this must point at the scratch directory
  // before stashpage runs.
  eng.video.workingfolder = dir.path();
  boxfill(3, 3, 30, 30, 44, 2);
  stashpage(2);
  EXPECT_TRUE(dir.exists("temppage.tmp"));
  // Cleared so that the 30 x 30 = 900 pixels counted below can only come from the stash file.
  pageclear(2);
  unstashpage(2);
  EXPECT_EQ(count(44, 2), 900);
}

TEST_F(VideoTest, ScreenshotIsAnEightBitBitmapOfThePalette) {
  Palette pal;
  // The three channels follow different formulas, so swapped channels are caught: entry 200 is red
  // 200, green 55, blue 100.
  for (int i = 0; i < 256; i++) pal[i] = RGB{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
  pixelput(0, 0, 200, 0);    // top left
  pixelput(319, 199, 7, 0);  // bottom right
  savebmp(dir.file("shot.bmp"), 0, pal);
  Bytes b = dir.read("shot.bmp");
  // 54 header bytes + 256 * 4 palette bytes + 64000 pixels = 65078; the pixels therefore start at
  // 1078. Rows of 320 bytes are already a multiple of 4 and need no padding.
  ASSERT_EQ(b.size(), 65078u);
  auto u32 = [&](int o) { return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24; };
  auto u16 = [&](int o) { return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8; };
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(u32(2), 65078u);
  EXPECT_EQ(u32(6), 0u);
  EXPECT_EQ(u32(10), 1078u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 320u);
  EXPECT_EQ(u32(22), 200u);
  EXPECT_EQ(u16(26), 1u);
  EXPECT_EQ(u16(28), 8u);
  EXPECT_EQ(u32(30), 0u);
  EXPECT_EQ(u32(34), 64000u);
  EXPECT_EQ(u32(38), 2834u);
  EXPECT_EQ(u32(42), 2834u);
  EXPECT_EQ(u32(46), 256u);
  EXPECT_EQ(u32(50), 256u);
  // Palette entries are stored as blue, green, red and a zero byte.
  for (int i : {0, 7, 200, 255}) {
    EXPECT_EQ(b[54 + 4 * i], pal[i].b);
    EXPECT_EQ(b[55 + 4 * i], pal[i].g);
    EXPECT_EQ(b[56 + 4 * i], pal[i].r);
    EXPECT_EQ(b[57 + 4 * i], 0);
  }
  // Bottom row first.
  EXPECT_EQ(b[1078 + 199 * 320], 200);
  EXPECT_EQ(b[1078 + 319], 7);
}

TEST_F(VideoTest, PageShowAppliesThePendingPaletteAndPresents) {
  initvideo();
  Palette pal{};
  pal[5] = RGB{10, 20, 30};
  // The palette is only marked as pending here; pageshow has to apply it and clear the flag.
  setpalettepending(pal);
  boxfill(0, 0, 1, 1, 5, 1);
  pageshow(1);
  EXPECT_EQ(eng.video.shownpage, 1);
  EXPECT_FALSE(eng.palette.pendingset);
  // Red, green and blue are packed from the high byte down: 10, 20, 30 are 0x0A, 0x14, 0x1E.
  EXPECT_EQ(eng.display.colortable[5], 0x0A141Eu);
  const Bytes& out = plat::outputpixels();
  ASSERT_EQ(out.size(), 640u * 400u);
  EXPECT_EQ(out[0], 5);
  // Index 641 is row 1, column 1 of the 640 wide output, still inside the 2 x 2 block of page
  // pixel (0, 0); index 2 already belongs to page pixel (1, 0).
  EXPECT_EQ(out[641], 5);  // zoom 2 repeats the pixel
  EXPECT_EQ(out[2], 0);
  closevideo();
}

}  // namespace
