// The built-in font's layout and coverage, drawtext's page-edge rules,
// outlined text, centring and the font lump.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/records.h"
#include "engine/text.h"
#include "engine/video.h"
#include "testutil.h"

namespace {

class TextTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    allocpages();
    // A test font: glyph 'a' has a different column byte in every column
    // and glyph 'b' is solid ink, so each drawn pixel says where it came from.
    for (int j = 0; j < 8; j++) {
      setcolumn('a', j, COLUMNS[j]);
      setcolumn('b', j, 0xFF);
    }
    setfontdata(font);
  }
  void setcolumn(int c, int j, int bits) {
    font[4 * c + j / 2] &= ~(0xFF << (8 * (j % 2)));
    font[4 * c + j / 2] |= bits << (8 * (j % 2));
  }
  int count(int colour, int page = 0) {
    int n = 0;
    for (int i = 0; i < PAGESIZE; i++) n += pagepixels(page)[i] == colour;
    return n;
  }
  static constexpr int COLUMNS[8] = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x55};
  int32_t font[FONTWORDS] = {};
};

TEST(DefaultFont, CapitalAHasTheKnownColumns) {
  const int expected[8] = {0x78, 0x7C, 0x16, 0x13, 0x16, 0x7C, 0x78, 0x00};
  for (int j = 0; j < 8; j++) EXPECT_EQ(glyphcolumn(defaultfont.data(), 65, j), expected[j]) << "column " << j;
  // The packing: columns 0 and 1 share integer 4c, low byte first.
  EXPECT_EQ(defaultfont[4 * 65], 0x7C78);
  EXPECT_EQ(defaultfont[4 * 65 + 3], 0x0078);
}

TEST(DefaultFont, CoversExactlyTheStatedCodes) {
  auto covered = [](int c) {
    return (c >= 33 && c <= 126) || (c >= 1 && c <= 10) || (c >= 24 && c <= 27) || (c >= 128 && c <= 167) ||
           c == 169 || c == 170 || c == 172 || c == 173;
  };
  for (int c = 0; c < 256; c++) {
    int ink = 0;
    for (int j = 0; j < 8; j++) ink |= glyphcolumn(defaultfont.data(), c, j);
    EXPECT_EQ(ink != 0, covered(c)) << "glyph " << c;
  }
  for (int w = 0; w < FONTWORDS; w++) ASSERT_EQ(defaultfont[w] & ~0xFFFF, 0) << "integer " << w;
}

TEST(DefaultFont, GlyphsAreDistinct) {
  // Legibility at its most basic: no two printable glyphs look the same.
  for (int a = 33; a < 127; a++)
    for (int b = a + 1; b < 127; b++)
      EXPECT_NE(std::memcmp(&defaultfont[4 * a], &defaultfont[4 * b], 16), 0) << a << " and " << b;
}

TEST_F(TextTest, DrawsColumnsLeftToRightAndRowsTopDown) {
  settextcolors(9, 0);
  drawtext("a", 100, 50, 1);
  for (int j = 0; j < 8; j++)
    for (int r = 0; r < 8; r++)
      EXPECT_EQ(pixelget(100 + j, 50 + r, 1), (COLUMNS[j] >> r) & 1 ? 9 : 0) << j << "," << r;
  EXPECT_EQ(count(9, 1), 24);  // the ink bits of COLUMNS
  EXPECT_EQ(eng.video.currentpage, 1);
}

TEST_F(TextTest, TextAboveThePageShowsItsLowerRows) {
  settextcolors(9, 0);
  drawtext("a", 0, -3, 0);  // glyph rows 3..7 at page rows 0..4
  for (int j = 0; j < 8; j++)
    for (int r = 3; r < 8; r++) EXPECT_EQ(pixelget(j, r - 3, 0), (COLUMNS[j] >> r) & 1 ? 9 : 0) << j << "," << r;
  int ink = 0;
  for (int j = 0; j < 8; j++)
    for (int r = 3; r < 8; r++) ink += (COLUMNS[j] >> r) & 1;
  EXPECT_EQ(count(9), ink);
}

TEST_F(TextTest, TextLeftOfThePageStartsInTheSecondCharacter) {
  settextcolors(9, 0);
  drawtext("ba", -12, 0, 0);  // 'b' covers -12..-5, 'a' -4..3
  for (int j = 4; j < 8; j++)
    for (int r = 0; r < 8; r++) EXPECT_EQ(pixelget(j - 4, r, 0), (COLUMNS[j] >> r) & 1 ? 9 : 0) << j << "," << r;
  EXPECT_EQ(pixelget(4, 0, 0), 0);
  // Far to the left, whole characters are skipped before any is drawn.
  pageclear(0);
  drawtext(std::string(1000, 'b') + "a", -8000, 0, 0);
  for (int r = 0; r < 8; r++) EXPECT_EQ(pixelget(0, r, 0), (COLUMNS[0] >> r) & 1 ? 9 : 0);
  drawtext("b", -2147483647, 0, 0);  // no overflow
}

TEST_F(TextTest, TextStopsAtTheRightEdge) {
  settextcolors(9, 0);
  drawtext(std::string(45, 'b'), 0, 10, 0);  // 40 characters fill 320 columns
  EXPECT_EQ(count(9), 320 * 8);
  EXPECT_EQ(pixelget(0, 18, 0), 0);  // nothing wraps into the next rows
  pageclear(0);
  drawtext("bb", 316, 10, 0);
  EXPECT_EQ(count(9), 4 * 8);
  EXPECT_EQ(pixelget(0, 11, 0), 0);
}

TEST_F(TextTest, RowsAndColumnsOutsideThePageDrawNothing) {
  settextcolors(9, 0);
  struct Case {
    int x, y, ink;
  } cases[] = {
      {0, -8, 0}, {0, 200, 0}, {320, 0, 0}, {-8, 0, 0}, {0, -7, 8}, {0, 199, 8}, {319, 0, 8},
  };
  for (const Case& c : cases) {
    pageclear(0);
    drawtext("b", c.x, c.y, 0);
    EXPECT_EQ(count(9), c.ink) << c.x << "," << c.y;
  }
  pageclear(0);
  drawtext("a", 0, 199, 0);  // only the glyph's top row, on the last page row
  for (int j = 0; j < 8; j++) EXPECT_EQ(pixelget(j, 199, 0), COLUMNS[j] & 1 ? 9 : 0);
  drawtext("b", 0, 0, 7);  // no such page
}

TEST_F(TextTest, BackgroundFillsTheWholeCell) {
  settextcolors(9, 5);
  drawtext("a ", 8, 8, 0);  // ' ' is blank in the test font
  EXPECT_EQ(count(9) + count(5), 16 * 8);
  for (int j = 0; j < 8; j++)
    for (int r = 0; r < 8; r++) EXPECT_EQ(pixelget(8 + j, 8 + r, 0), (COLUMNS[j] >> r) & 1 ? 9 : 5);
  // Background 0 is transparent: only ink changes the page.
  std::memset(pagepixels(0), 3, PAGESIZE);
  settextcolors(9, 0);
  drawtext("a ", 8, 8, 0);
  EXPECT_EQ(count(3), PAGESIZE - 24);
}

TEST_F(TextTest, EveryPositionMatchesThePixelRule) {
  // Against a plain model of the rule, at positions where whole glyphs fit
  // and where they are cut by an edge, with and without a background.
  setfontdata(defaultfont.data());
  const std::string text = "Ag~\x01";
  for (int bg : {0, 5})
    for (int y : {-7, -1, 0, 3, 192, 196, 199})
      for (int x : {-20, -9, -1, 0, 1, 7, 287, 288, 289, 300, 311, 312, 313, 319}) {
        std::memset(pagepixels(0), 3, PAGESIZE);
        settextcolors(9, bg);
        drawtext(text, x, y, 0);
        std::vector<uint8_t> expected(PAGESIZE, 3);
        for (int k = 0; k < 32 && x + k < PAGEW; k++)
          for (int r = 0; r < 8; r++) {
            const int px = x + k, py = y + r;
            if (px < 0 || py < 0 || py >= PAGEH) continue;
            const int column = glyphcolumn(defaultfont.data(), uint8_t(text[size_t(k / 8)]), k % 8);
            expected[size_t(py * PAGEW + px)] = uint8_t(column & (1 << r) ? 9 : bg > 0 ? bg : 3);
          }
        for (int o = 0; o < PAGESIZE; o++)
          ASSERT_EQ(pagepixels(0)[o], expected[size_t(o)]) << "text at " << x << "," << y << " bg " << bg
                                                           << ": pixel " << o % PAGEW << "," << o / PAGEW;
      }
}

TEST_F(TextTest, EdgedTextIsOutlinedAndOffsetByOne) {
  eng.video.uicolors[14] = 4;
  for (int j = 0; j < 8; j++) setcolumn('a', j, j == 3 ? 0x08 : 0);  // one ink pixel, column 3 row 3
  drawtextedged("a", 10, 20, 9, 0);
  EXPECT_EQ(pixelget(14, 24, 0), 9);  // moved one right and one down
  for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) EXPECT_EQ(pixelget(14 + dx, 24 + dy, 0), 4);
  EXPECT_EQ(count(9), 1);
  EXPECT_EQ(count(4), 4);
  EXPECT_EQ(eng.text.foreground, 9);
  EXPECT_EQ(eng.text.background, 0);
}

TEST_F(TextTest, EdgedTextMatchesItsFiveCopiesEverywhere) {
  // Against the four outline copies and the text drawn one by one with the
  // plain pixel rule: inside the page, where the outline of one character
  // runs into the next one's cell (solid 'b'), and at every edge, the last
  // positions where text and outline still fit the page among them.
  eng.video.uicolors[14] = 4;
  for (const std::string& text : {std::string("bab"), std::string("Ag~\x01b"), std::string(39, 'b'), std::string("b")})
    for (int y : {-9, -1, 0, 7, 190, 191, 197, 199})
      for (int x : {-12, -1, 0, 5, 318 - 8 * int(text.size()), 319 - 8 * int(text.size()), 313, 319}) {
        const int32_t* glyphs = text == "Ag~\x01b" ? defaultfont.data() : font;
        setfontdata(glyphs);
        std::memset(pagepixels(0), 3, PAGESIZE);
        drawtextedged(text, x, y, 9, 0);
        std::vector<uint8_t> expected(PAGESIZE, 3);
        auto copy = [&](int cx, int cy, uint8_t colour) {
          for (int k = 0; k < 8 * int(text.size()) && cx + k < PAGEW; k++)
            for (int r = 0; r < 8; r++) {
              const int px = cx + k, py = cy + r;
              if (px < 0 || py < 0 || py >= PAGEH) continue;
              if (glyphcolumn(glyphs, uint8_t(text[size_t(k / 8)]), k % 8) & (1 << r)) expected[size_t(py * PAGEW + px)] = colour;
            }
        };
        for (auto [dx, dy] : {std::pair{0, 1}, {1, 0}, {2, 1}, {1, 2}}) copy(x + dx, y + dy, 4);
        copy(x + 1, y + 1, 9);
        for (int o = 0; o < PAGESIZE; o++)
          ASSERT_EQ(pagepixels(0)[o], expected[size_t(o)]) << "\"" << text << "\" at " << x << "," << y << ": pixel "
                                                           << o % PAGEW << "," << o / PAGEW;
        EXPECT_EQ(eng.text.foreground, 9);
      }
}

TEST(CenterText, ClampsToThePage) {
  struct Case {
    int len, cx, x;
  } cases[] = {{10, 160, 120}, {10, 10, 0}, {10, 310, 239}, {0, 160, 160}, {1, 319, 311}, {40, 160, -1}};
  for (const Case& c : cases) EXPECT_EQ(centertextx(std::string(size_t(c.len), 'x'), c.cx), c.x) << c.len;
}

TEST_F(TextTest, FontLumpIsLoadedAndSelected) {
  IntArray words(FONTWORDS, 0);
  words[4 * 'Q'] = 0x00FF;  // column 0 solid
  std::vector<uint8_t> image = encodememoryimage(words, FONTWORDS * 2);
  dir.write("game.fnt", image);
  loadfont(dir.file("game"));
  EXPECT_EQ(eng.text.font, eng.text.gamefont);
  settextcolors(9, 0);
  drawtext("QA", 0, 0, 0);  // 'A' is blank in the lump
  EXPECT_EQ(count(9), 8);
  for (int r = 0; r < 8; r++) EXPECT_EQ(pixelget(0, r, 0), 9);
  setfontdata(nullptr);  // back to the built-in font
  EXPECT_EQ(eng.text.font, defaultfont.data());
}

TEST(FontLump, MissingLumpReportsAndLeavesABlankFont) {
  ScratchDir dir;
  resetengine();
  setdebuglogpath(dir.file("g_debug.txt"));
  loadfont(dir.file("game"));  // before the display: the fatal screen only logs
  EXPECT_NE(readtext(dir.file("g_debug.txt")).find("font missing from " + dir.file("game")), std::string::npos);
  EXPECT_EQ(eng.text.font, eng.text.gamefont);
  for (int w = 0; w < FONTWORDS; w++) ASSERT_EQ(eng.text.gamefont[w], 0);
}

}  // namespace
