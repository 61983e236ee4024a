// Sprite sets, grabbing frames from pages, nibble order, 16-colour palettes,
// mirroring and clipping.
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/records.h"
#include "engine/sprites.h"
#include "engine/video.h"
#include "testutil.h"

namespace {

class SpriteTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    allocpages();
    // Slot 0: colour v is 10 + v; slot 1: colour v is 40 + v.
    for (int v = 0; v < 16; v++) {
      palettes[size_t(v / 2)] |= (10 + v) << (8 * (v % 2));
      palettes[size_t(8 + v / 2)] |= (40 + v) << (8 * (v % 2));
    }
  }
  // A w x h sprite at element 0 whose pixel (c, r) has value f(c, r).
  template <typename F>
  IntArray makesprite(int w, int h, F f) {
    IntArray a(size_t(2 + (w * h + 3) / 4), 0);
    a[0] = w;
    a[1] = h;
    for (int j = 0; j < w * h; j++) a[size_t(2 + j / 4)] |= (f(j / h, j % h) & 15) << (12 - 4 * (j % 4));
    return a;
  }
  int count(int colour, int page = 0) {
    int n = 0;
    for (int i = 0; i < PAGESIZE; i++) n += pagepixels(page)[i] == colour;
    return n;
  }
  int changed(int page = 0) { return PAGESIZE - count(0, page); }
  IntArray palettes = IntArray(16, 0);
};

TEST(SpriteSets, RecordsHoldAllFrames) {
  for (const SpriteSetInfo& s : SPRITESETS) EXPECT_EQ(s.recordsize, s.frames * s.w * s.h / 2) << s.w << "x" << s.h;
  EXPECT_EQ(SPRITESETS[4].recordsize, 1600);
  EXPECT_EQ(spriteframeoffset(4, 3), 600);
  EXPECT_EQ(spriteframeoffset(0, 7), 4480);
}

TEST_F(SpriteTest, FramesOfAWalkaboutSetLoadedThroughPageTwo) {
  // Two sets of a ".pt4" lump; set 1 goes onto page 2 at row 7 through the
  // record buffer, and frame 3 is grabbed from byte 600 of the record.
  std::vector<uint8_t> lump(2 * 1600);
  for (size_t k = 0; k < lump.size(); k++) lump[k] = uint8_t(k * 13 + k / 256);
  dir.write("game.pt4", lump);
  const SpriteSetInfo& set = SPRITESETS[4];
  selectrecordbuffer(nullptr, 0, set.recordsize, 2);
  readbufferrecord(dir.file("game.pt4"), 1, 7);
  IntArray frame(2 + 100, 0);
  grabsprite(frame, 0, spriteframeoffset(4, 3), 7, set.w, set.h, 2);
  for (int k = 0; k < 200; k++) {
    const int e = frame[size_t(2 + k / 2)];
    ASSERT_EQ(k % 2 ? e & 0xFF : e >> 8, lump[size_t(1600 + 600 + k)]) << k;
  }
}

TEST_F(SpriteTest, PixelsAreStoredByColumnsHighNibbleFirst) {
  IntArray a(4, 0);
  a[0] = 2;
  a[1] = 3;
  a[2] = 0x1234;  // column 0: 1, 2, 3; column 1: 4, 5, 6
  a[3] = 0x5600;
  spritedraw(a, 0, palettes, 0, 100, 50, 1, true);
  const int expected[2][3] = {{11, 12, 13}, {14, 15, 16}};
  for (int c = 0; c < 2; c++)
    for (int r = 0; r < 3; r++) EXPECT_EQ(pixelget(100 + c, 50 + r, 1), expected[c][r]) << c << "," << r;
  EXPECT_EQ(changed(1), 6);
  EXPECT_EQ(eng.video.currentpage, 1);
  // Mirrored: column 0 lands on the right edge.
  spritedrawflipped(a, 0, palettes, 0, 200, 50, 2, true);
  for (int c = 0; c < 2; c++)
    for (int r = 0; r < 3; r++) EXPECT_EQ(pixelget(201 - c, 50 + r, 2), expected[c][r]) << c << "," << r;
  EXPECT_EQ(changed(2), 6);
}

TEST_F(SpriteTest, PaletteOffsetChoosesTheSlot) {
  IntArray a = makesprite(4, 4, [](int c, int r) { return c * 4 + r; });
  spritedraw(a, 0, palettes, 16, 0, 0, 0, false);  // slot 1
  for (int c = 0; c < 4; c++)
    for (int r = 0; r < 4; r++) EXPECT_EQ(pixelget(c, r, 0), 40 + c * 4 + r);
  // An odd offset takes the neighbouring byte: value v uses colour v + 1.
  spritedraw(a, 0, palettes, 1, 10, 0, 0, false);
  EXPECT_EQ(pixelget(10, 1, 0), 12);
  EXPECT_EQ(pixelget(13, 3, 0), 40);  // value 15 + 1 = colour 0 of slot 1
  // Entries beyond the table draw colour 0.
  spritedraw(a, 0, palettes, 200, 20, 0, 0, false);
  EXPECT_EQ(pixelget(21, 1, 0), 0);
  spritedraw(a, 0, palettes, -40, 20, 0, 0, false);
  EXPECT_EQ(pixelget(21, 1, 0), 0);
}

TEST_F(SpriteTest, ValueZeroIsTransparentOnlyWhenAsked) {
  IntArray a = makesprite(2, 2, [](int c, int r) { return c == r ? 0 : 3; });
  std::memset(pagepixels(0), 99, PAGESIZE);
  spritedraw(a, 0, palettes, 0, 0, 0, 0, true);
  EXPECT_EQ(pixelget(0, 0, 0), 99);
  EXPECT_EQ(pixelget(1, 0, 0), 13);
  spritedraw(a, 0, palettes, 0, 0, 0, 0, false);
  EXPECT_EQ(pixelget(0, 0, 0), 10);  // colour 0 of the slot
  EXPECT_EQ(pixelget(1, 1, 0), 10);
}

TEST_F(SpriteTest, OddPixelCountIgnoresTheLastLowNibble) {
  // A 5x5 sprite on page 2 as a set would be: 13 bytes, the last low nibble
  // unused and set here to see that it is never drawn.
  uint8_t* p2 = pagepixels(2);
  for (int k = 0; k < 13; k++) p2[320 + k] = uint8_t(0x11 * ((k % 15) + 1));
  p2[320 + 12] = 0x7F;
  IntArray a(9, -1);
  grabsprite(a, 0, 0, 1, 5, 5, 2);
  EXPECT_EQ(a[0], 5);
  EXPECT_EQ(a[1], 5);
  EXPECT_EQ(a[2], 0x1122);
  EXPECT_EQ(a[8], 0x7F00);  // 13 bytes: the 14th is 0
  spritedraw(a, 0, palettes, 0, 0, 0, 0, false);
  EXPECT_EQ(changed(0), 25);
  EXPECT_EQ(pixelget(4, 4, 0), 17);  // pixel 24 = high nibble 7 of byte 12
  EXPECT_EQ(pixelget(5, 0, 0), 0);
}

TEST_F(SpriteTest, GrabAndPutBackReachAcrossRows) {
  uint8_t* p2 = pagepixels(2);
  for (int k = 0; k < 600; k++) p2[5 * 320 + 1000 + k] = uint8_t(k * 7);
  IntArray a(1000, 0);
  // x beyond 319 reaches into the following rows: frame 3 of a walkabout set
  // loaded at row 5 starts at x = 600 (plus 400 here).
  grabsprite(a, 10, 1000, 5, 20, 20, 2);
  EXPECT_EQ(a[10], 20);
  EXPECT_EQ(a[12], (uint8_t(0) << 8) | uint8_t(7));
  pageclear(3);
  spritetopage(a, 10, 1000, 5, 3);
  EXPECT_EQ(std::memcmp(pagepixels(3) + 5 * 320 + 1000, p2 + 5 * 320 + 1000, 200), 0);
  EXPECT_EQ(changed(3), 199);  // 200 bytes, one of them 0
  // Bytes past the end of the page read as 0 and are not written.
  std::memset(p2, 0xAB, PAGESIZE);
  grabsprite(a, 0, 0, 199, 20, 40, 2);
  EXPECT_EQ(a[2 + 159], 0xABAB);
  EXPECT_EQ(a[2 + 160], 0);
  spritetopage(a, 0, 0, 199, 3);
}

struct ClipCase {
  const char* name;
  int x, y;
  int left, top, right, bottom;
  int x0, y0, x1, y1;  // the drawn area, x1 < x0 for none
};

class SpriteClip : public SpriteTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(SpriteClip, NothingOutsideTheClipRectangle) {
  const ClipCase& c = GetParam();
  IntArray a = makesprite(8, 6, [](int, int) { return 1; });
  setcliprect(c.left, c.top, c.right, c.bottom);
  for (bool flipped : {false, true}) {
    pageclear(0);
    if (flipped)
      spritedrawflipped(a, 0, palettes, 0, c.x, c.y, 0, true);
    else
      spritedraw(a, 0, palettes, 0, c.x, c.y, 0, true);
    int expected = c.x1 < c.x0 ? 0 : (c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1);
    EXPECT_EQ(count(11), expected) << c.name;
    if (expected) {
      for (int y = c.y0; y <= c.y1; y++)
        for (int x = c.x0; x <= c.x1; x++) ASSERT_EQ(pixelget(x, y, 0), 11) << c.name << " " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, SpriteClip,
    ::testing::Values(ClipCase{"inside", 10, 10, 0, 0, 319, 199, 10, 10, 17, 15},
                      ClipCase{"left", -3, 10, 0, 0, 319, 199, 0, 10, 4, 15},
                      ClipCase{"top", 10, -4, 0, 0, 319, 199, 10, 0, 17, 1},
                      ClipCase{"right", 316, 10, 0, 0, 319, 199, 316, 10, 319, 15},
                      ClipCase{"bottom", 10, 197, 0, 0, 319, 199, 10, 197, 17, 199},
                      ClipCase{"corner", -7, -5, 0, 0, 319, 199, 0, 0, 0, 0},
                      ClipCase{"far away", 5000, -9000, 0, 0, 319, 199, 1, 0, 0, 0},
                      ClipCase{"rect left", 48, 60, 50, 60, 100, 100, 50, 60, 55, 65},
                      ClipCase{"rect top", 60, 57, 50, 60, 100, 100, 60, 60, 67, 62},
                      ClipCase{"rect right", 97, 70, 50, 60, 100, 100, 97, 70, 100, 75},
                      ClipCase{"rect bottom", 70, 98, 50, 60, 100, 100, 70, 98, 77, 100},
                      ClipCase{"rect outside", 0, 0, 50, 60, 100, 100, 1, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ClipCase>& i) {
      std::string s = i.param.name;
      for (char& ch : s)
        if (ch == ' ') ch = '_';
      return s;
    });

TEST_F(SpriteTest, LeftOfThePageShowsTheRightPart) {
  IntArray a = makesprite(20, 20, [](int c, int) { return c % 16; });
  spritedraw(a, 0, palettes, 0, -10, 0, 0, false);
  for (int x = 0; x < 10; x++) EXPECT_EQ(pixelget(x, 5, 0), 10 + (x + 10) % 16) << x;
  EXPECT_EQ(changed(0), 10 * 20);  // columns 10..19 only
  pageclear(0);
  spritedrawflipped(a, 0, palettes, 0, -10, 0, 0, false);
  for (int x = 0; x < 10; x++) EXPECT_EQ(pixelget(x, 5, 0), 10 + (9 - x) % 16) << x;
}

TEST_F(SpriteTest, WholePagesMatchThePixelRule) {
  // Every pixel against a plain model: odd sizes whose columns start inside
  // an element, plain and mirrored, transparent or not, under a clip. The
  // second pattern's elements (four pixels) are by turns all 0, 0 but the
  // first pixel, 0 but the last, and none 0.
  for (int pattern : {0, 1}) {
    for (auto size : {std::pair{1, 1}, {3, 5}, {7, 3}, {5, 9}, {6, 6}, {4, 8}}) {
      const int w = size.first, h = size.second;
      auto value = [&](int c, int r) {
        const int v = (c * 5 + r * 3 + w) % 16, j = c * h + r;
        if (pattern == 0) return v;
        const int kind = (j / 4 + c) % 4, nonzero = v % 15 + 1;
        return kind == 3 || (kind == 1 && j % 4 == 0) || (kind == 2 && j % 4 == 3) ? nonzero : 0;
      };
      IntArray a = makesprite(w, h, value);
      for (auto [x, y] : {std::pair{0, 0}, {-2, -1}, {317, 196}, {48, 58}, {99, 97}})
        for (bool flipped : {false, true})
          for (bool transparent : {false, true})
            for (bool clipped : {false, true}) {
              setcliprect(clipped ? 50 : 0, clipped ? 60 : 0, clipped ? 100 : 319, clipped ? 100 : 199);
              for (int i = 0; i < PAGESIZE; i++) pagepixels(0)[i] = uint8_t(200 + i % 5);
              std::vector<uint8_t> expected(pagepixels(0), pagepixels(0) + PAGESIZE);
              const int l = eng.video.clipl, t = eng.video.clipt, r = eng.video.clipr, b = eng.video.clipb;
              for (int c = 0; c < w; c++)
                for (int row = 0; row < h; row++) {
                  const int v = value(c, row), px = x + (flipped ? w - 1 - c : c), py = y + row;
                  if (px < l || px > r || py < t || py > b || (transparent && v == 0)) continue;
                  expected[size_t(py * PAGEW + px)] = uint8_t(10 + v);
                }
              if (flipped)
                spritedrawflipped(a, 0, palettes, 0, x, y, 0, transparent);
              else
                spritedraw(a, 0, palettes, 0, x, y, 0, transparent);
              for (int o = 0; o < PAGESIZE; o++)
                ASSERT_EQ(pagepixels(0)[o], expected[size_t(o)])
                    << "pattern " << pattern << ", " << w << "x" << h << " at " << x << "," << y << (flipped ? " flipped" : "")
                    << (transparent ? " transparent" : "") << (clipped ? " clipped" : "") << ": pixel " << o % PAGEW
                    << "," << o / PAGEW;
            }
    }
  }
}

TEST_F(SpriteTest, SpritesThatDoNotFitTheirArrayAreRefused) {
  IntArray a = makesprite(4, 4, [](int, int) { return 1; });
  a[0] = 100;  // claims more pixels than the array holds
  spritedraw(a, 0, palettes, 0, 0, 0, 0, true);
  a[0] = -4;
  spritedraw(a, 0, palettes, 0, 0, 0, 0, true);
  spritedraw(a, 99, palettes, 0, 0, 0, 0, true);
  spritedraw(a, -1, palettes, 0, 0, 0, 0, true);
  EXPECT_EQ(changed(0), 0);
  IntArray small(3, 0);
  grabsprite(small, 0, 0, 0, 20, 20, 2);  // would overrun: nothing stored
  EXPECT_EQ(small[0], 0);
  EXPECT_NE(logtext().find("does not fit"), std::string::npos);
}

TEST_F(SpriteTest, SeveralSpritesShareOneArray) {
  IntArray a = makesprite(2, 2, [](int, int) { return 5; });
  IntArray b = makesprite(3, 1, [](int, int) { return 6; });
  IntArray both(a);
  both.insert(both.end(), b.begin(), b.end());
  spritedraw(both, int(a.size()), palettes, 0, 0, 0, 0, true);
  EXPECT_EQ(count(16), 3);
  spritedraw(both, 0, palettes, 0, 0, 10, 0, true);
  EXPECT_EQ(count(15), 4);
}

}  // namespace

namespace {

TEST_F(SpriteTest, CachedDrawingMatchesThePlainDrawingAsItsSourceChanges) {
  // One image drawn through a run of changes, each draw against the plain
  // drawing on a second page: moves and clips, a mirroring, transparency, a
  // cleared byte of the picture, another palette slot, a frame of another
  // size in the same array.
  IntArray a = makesprite(13, 7, [](int c, int r) { return (c * 7 + r * 5) % 16; });
  IntArray other = makesprite(5, 9, [](int c, int r) { return (c + 2 * r) % 16; });
  a.insert(a.end(), other.begin(), other.end());
  const int second = int(a.size() - other.size());
  // A walkabout's 20 x 20, drawn whole rows at a time when no column is
  // clipped.
  IntArray walker = makesprite(20, 20, [](int c, int r) { return (c * 3 + r * 11) % 16; });
  a.insert(a.end(), walker.begin(), walker.end());
  const int third = int(a.size() - walker.size());
  SpriteImage image;
  struct Step {
    const char* what;
    int i, paloffset, x, y;
    bool transparent, flipped, clipped;
    int clearword;  // element set to 0 before the draw, -1 none
  };
  const Step steps[] = {
      {"first", 0, 0, 10, 10, true, false, false, -1},
      {"again", 0, 0, 10, 10, true, false, false, -1},
      {"cleared", 0, 0, 10, 10, true, false, false, 5},
      {"palette", 0, 16, 10, 10, true, false, false, -1},
      {"mirrored", 0, 16, 10, 10, true, true, false, -1},
      {"opaque", 0, 16, 10, 10, false, true, false, -1},
      {"moved", 0, 0, -5, 195, true, false, false, -1},
      {"clipped", 0, 0, 45, 57, true, false, true, -1},
      {"clipped mirrored", 0, 0, 96, 95, true, true, true, -1},
      {"right edge", 0, 0, 311, 3, true, false, false, -1},
      {"other frame", second, 0, 311, 3, true, false, false, -1},
      {"back", 0, 0, 30, 30, true, true, false, -1},
      {"walkabout", third, 0, 100, 50, true, false, false, -1},
      {"walkabout rows clipped", third, 16, 100, 190, true, false, false, -1},
      {"walkabout columns clipped", third, 16, 305, 20, true, false, false, -1},
      {"walkabout in the clip", third, 0, 40, 55, true, false, true, -1},
  };
  for (const Step& s : steps) {
    if (s.clearword >= 0) a[size_t(s.clearword)] = 0;
    setcliprect(s.clipped ? 50 : 0, s.clipped ? 60 : 0, s.clipped ? 100 : 319, s.clipped ? 100 : 199);
    for (int page : {0, 1})
      for (int k = 0; k < PAGESIZE; k++) pagepixels(page)[k] = uint8_t(200 + k % 7);
    spritedrawcached(image, a, s.i, palettes, s.paloffset, s.x, s.y, 0, s.transparent, s.flipped);
    if (s.flipped)
      spritedrawflipped(a, s.i, palettes, s.paloffset, s.x, s.y, 1, s.transparent);
    else
      spritedraw(a, s.i, palettes, s.paloffset, s.x, s.y, 1, s.transparent);
    ASSERT_EQ(std::memcmp(pagepixels(0), pagepixels(1), PAGESIZE), 0) << s.what;
  }
}

}  // namespace
