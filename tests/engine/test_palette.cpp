// Fades, the master-palette sources, 16-colour palettes in both ".pal"
// layouts and the default palettes.
#include <cstring>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/engine.h"
#include "engine/palette.h"
#include "engine/records.h"
#include "engine/video.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

using Bytes = std::vector<uint8_t>;

Palette solid(uint8_t r, uint8_t g, uint8_t b) {
  Palette p;
  p.fill(RGB{r, g, b});
  return p;
}

bool same(const RGB& a, const RGB& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The fixture points the loaders at the test's own folder, so a test first writes its files there
// and then loads. Slots of `table` show the outcome: palette words mean loaded, zeros mean
// cleared, and the marker means never touched.
class PaletteTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    eng.video.workingfolder = dir.path();
    // A base name without extension: the loaders find game.pal and game.mas beside it, and their
    // messages quote it as it stands.
    setpalettegame(dir.file("game"));
  }
  // A ".pal" lump in the new layout: header (4444, last), then the palettes,
  // palette n with word k = 100 * n + k.
  void writenewpal(int last) {
    // Stored words are signed 16-bit, so 100 * n + k must not pass 32767. Palette 327 still fits
    // with 32707 as its highest word; 328 would read back negative.
    Bytes b;
    auto word = [&](int v) {
      b.push_back(uint8_t(v));
      b.push_back(uint8_t(v >> 8));
    };
    word(PAL16MAGIC);
    word(last);
    // The header fills eight words, as long as one palette, so palette n starts at byte 16 + 16 *
    // n.
    for (int k = 2; k < 8; k++) word(0);
    for (int n = 0; n <= last; n++)
      for (int k = 0; k < 8; k++) word(100 * n + k);
    dir.write("game.pal", b);
  }
  // One word a sprite, low byte first, with the sprite number as index. A default of -1 is stored
  // as FF FF.
  void writedefpal(int type, const std::vector<int>& defaults) {
    Bytes b;
    for (int v : defaults) {
      b.push_back(uint8_t(v));
      b.push_back(uint8_t(v >> 8));
    }
    dir.write("defpal" + std::to_string(type) + ".bin", b);
  }
  // No palette from writenewpal holds a negative word, so -7 can only mean that nothing was
  // stored.
  IntArray table = IntArray(8 * 4, -7);  // four slots, filled with a marker
  std::vector<int> slot(int s) { return std::vector<int>(table.begin() + 8 * s, table.begin() + 8 * s + 8); }
  // Must match the words of writenewpal: palette(9) is 900 to 907.
  std::vector<int> palette(int n) {
    std::vector<int> v;
    for (int k = 0; k < 8; k++) v.push_back(100 * n + k);
    return v;
  }
  const std::vector<int> zeros = std::vector<int>(8, 0);
  const std::vector<int> marker = std::vector<int>(8, -7);
};

// A component moves by at most 8 a step. From 0 to 255 it stands at 248 after 31 steps, and the
// last step covers only the remaining 7 instead of overshooting to 256.
TEST(FadeStep, EveryComponentArrivesWithinThirtyTwoSteps) {
  Palette current = solid(0, 0, 0), target = solid(255, 255, 255);
  // One entry covers three cases at once: a component going up, one going down and one already at
  // its target.
  current[1] = RGB{250, 5, 128};
  target[1] = RGB{255, 0, 128};  // 5 away arrives in one step
  for (int step = 1; step <= FADESTEPS; step++) {
    fadepalettestep(current, target);
    if (step == 1) {
      EXPECT_TRUE(same(current[1], target[1]));
      EXPECT_EQ(current[0].r, 8);
    }
    if (step == 31) {
      EXPECT_EQ(current[0].r, 248);
    }
  }
  for (int i = 0; i < 256; i++) EXPECT_TRUE(same(current[i], target[i])) << i;
  // The result tells whether a step still changed something, so it is false once both palettes
  // agree.
  EXPECT_FALSE(fadepalettestep(current, target));
  // Downwards the same way.
  Palette down = solid(255, 200, 3);
  // 200 reaches 0 after 25 steps and 3 after the first, so the later steps also check that a
  // finished component stays at 0 and does not wrap.
  for (int step = 0; step < FADESTEPS; step++) fadepalettestep(down, solid(0, 0, 0));
  EXPECT_TRUE(same(down[7], RGB{0, 0, 0}));
}

TEST_F(PaletteTest, FadeRunsThirtyTwoStepsOnTheClock) {
  int64_t start = plat::ticksms();
  fadetocolor(255, 255, 255);
  // The comparison is exact, so only the pauses of the fade may move the clock here, one after
  // each step.
  EXPECT_EQ(plat::ticksms() - start, FADESTEPS * FADESTEPMS);
  for (int i = 0; i < 256; i++) ASSERT_TRUE(same(eng.palette.shown[i], RGB{255, 255, 255}));
  EXPECT_EQ(eng.display.colortable[9], 0xFFFFFFu);  // the display has it too
  fadetocolor(300, -4, 128);  // out-of-range components are clamped
  EXPECT_TRUE(same(eng.palette.shown[0], RGB{255, 0, 128}));
}

TEST_F(PaletteTest, FadeAppliesAPendingPaletteFirst) {
  palettesetall(solid(100, 100, 100));
  EXPECT_TRUE(eng.palette.pendingset);
  EXPECT_TRUE(same(eng.palette.shown[0], RGB{0, 0, 0}));  // not before a show
  // A task sees the palette in effect during the fade's pauses: started from
  // the pending palette, the fade has nothing to do; from black it would climb.
  std::vector<int> seen;
  // The probe has the same period as the fade's pauses, so it gets to run while the fade waits.
  int task = plat::starttask("probe", FADESTEPMS, [&] { seen.push_back(eng.palette.shown[0].r); });
  fadetopalette(solid(100, 100, 100));
  // The task holds a reference to `seen`, so it must be stopped before the test can leave, which a
  // failing ASSERT below may do early.
  plat::stoptask(task);
  EXPECT_FALSE(eng.palette.pendingset);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 100);
}

TEST_F(PaletteTest, FadeStepsReachTheDisplayAtEveryDepth) {
  // In 32-bit output the display only changes with a new picture, so each
  // step shows the last page again.
  setdisplayoption("depth", 32);
  initvideo();
  // The index 7 is arbitrary: the fade brings all 256 entries to the same colour, so the first
  // pixel is enough to check.
  std::memset(pagepixels(0), 7, PAGESIZE);
  pageshow(0);
  fadetocolor(200, 100, 50);
  const std::vector<uint8_t>& out = plat::outputpixels();
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out[0], 50);  // blue, green, red
  EXPECT_EQ(out[1], 100);
  EXPECT_EQ(out[2], 200);
  closevideo();
}

TEST_F(PaletteTest, FadedInFlag) {
  EXPECT_FALSE(eng.palette.screenfadedin);
  Palette master = solid(1, 2, 3);
  fadeinmaster(master);
  EXPECT_TRUE(eng.palette.screenfadedin);
  EXPECT_TRUE(same(eng.palette.shown[255], RGB{1, 2, 3}));
  // The flag follows the kind of fade and not the final colour: this one ends in dark blue and
  // still counts as faded out.
  fadeoutcolor(0, 0, 80);
  EXPECT_FALSE(eng.palette.screenfadedin);
  EXPECT_TRUE(same(eng.palette.shown[0], RGB{0, 0, 80}));
}

TEST_F(PaletteTest, PalettesFileRecordsStartAfterTheHeader) {
  // Palette n starts at H + n * R, both read from the four header bytes, low byte first. The ten
  // spare bytes show that the file may be longer than its records.
  Bytes b(4 + 3 * 768 + 10, 0);
  b[0] = 4;  // H = 4
  b[2] = 0x00;
  b[3] = 0x03;  // R = 768
  b[1540] = 11;  // palette 2, entry 0: red at byte 4 + 2 * 768
  b[1541] = 22;
  b[1542] = 33;
  b[1540 + 765] = 99;  // entry 255 red
  dir.write("palettes.bin", b);
  // Components of 63 would widen to 255, so reading this lump instead of palettes.bin would show
  // in every entry.
  IntArray mas(768, 63);  // present but not used
  dir.write("game.mas", encodememoryimage(mas, 1536));
  Palette p = solid(5, 5, 5);
  loadmasterpalette(p, 2);
  EXPECT_TRUE(same(p[0], RGB{11, 22, 33}));
  EXPECT_EQ(p[255].r, 99);
  EXPECT_TRUE(same(p[1], RGB{0, 0, 0}));
}

TEST_F(PaletteTest, PalettesFileShortOrOutOfRangeReadsBlack) {
  // The file holds exactly one record: palette 1 would start at byte 772, just where the file
  // ends.
  Bytes b(4 + 768, 40);
  b[0] = 4;
  b[1] = 0;
  b[2] = 0;
  b[3] = 3;
  dir.write("palettes.bin", b);
  for (int n : {1, -1, 40000}) {
    Palette p = solid(5, 5, 5);
    loadmasterpalette(p, n);
    EXPECT_TRUE(same(p[0], RGB{0, 0, 0})) << n;
  }
  EXPECT_NE(logtext().find("master palette 1 is not complete"), std::string::npos);
  Palette p;
  loadmasterpalette(p, 0);
  EXPECT_TRUE(same(p[255], RGB{40, 40, 40}));
}

// A component v other than 0 becomes 4 * v + 3, so 1 gives 7, 32 gives 131 and 63 gives 255, while
// 0 stays 0 to keep black black.
TEST_F(PaletteTest, MasLumpWidensSixBitComponents) {
  IntArray words(768, 0);
  words[0] = 63;
  words[1] = 1;
  words[2] = 0;
  // Each component takes a whole word, three an entry, so the red of entry 255 is word 3 * 255 =
  // 765.
  words[765] = 32;
  dir.write("game.mas", encodememoryimage(words, 1536));
  Palette p = solid(9, 9, 9);
  loadmasterpalette(p, 0);
  EXPECT_TRUE(same(p[0], RGB{255, 7, 0}));
  EXPECT_EQ(p[255].r, 131);
  EXPECT_TRUE(same(p[100], RGB{0, 0, 0}));
}

TEST_F(PaletteTest, MissingMasterPaletteIsReportedAndBlack) {
  Palette p = solid(9, 9, 9);
  loadmasterpalette(p, 0);  // before the display the fatal screen only logs
  EXPECT_NE(logtext().find("master palette missing from " + dir.file("game")), std::string::npos);
  EXPECT_TRUE(same(p[0], RGB{0, 0, 0}));
}

TEST_F(PaletteTest, NewLayoutPalettesByNumber) {
  writenewpal(9);
  // Sprite 1 of type 4 has default 7, which is why its case below expects palette(7).
  writedefpal(4, {3, 7, -1});
  // Only -1 asks for the sprite's default. Other numbers outside the file, such as -2 or 10, clear
  // the slot.
  struct Case {
    int n, type, sprite;
    std::vector<int> expected;
  } cases[] = {
      {9, -1, 0, palette(9)},  // record 10
      {0, -1, 0, palette(0)},
      {10, -1, 0, zeros},      // past the last palette
      {-2, -1, 0, zeros},
      {-1, 4, 1, palette(7)},  // the sprite's default
      {-1, 4, 2, marker},      // a default of -1 changes nothing
      {-1, -1, 0, marker},     // no sprite type: unchanged
  };
  for (const Case& c : cases) {
    // Refilled for each case, as a slot left over from the case before would hide a load that
    // changes nothing.
    table.assign(table.size(), -7);
    // Slot 2 has a neighbour on both sides, so a write that starts too early or runs too long hits
    // a marker.
    loadpalette16(table, 2, c.n, c.type, c.sprite);
    EXPECT_EQ(slot(2), c.expected) << c.n << " " << c.type << " " << c.sprite;
    EXPECT_EQ(slot(1), marker);
    EXPECT_EQ(slot(3), marker);
  }
}

TEST_F(PaletteTest, NewLayoutShortLumpClearsTheSlot) {
  writenewpal(3);
  Bytes b = dir.read("game.pal");
  // Cuts 80 bytes to 64. Unlike a number past the last palette, this one is promised by the
  // header, so its absence is also logged.
  b.resize(b.size() - 16);  // palette 3 is missing although the header names it
  dir.write("game.pal", b);
  loadpalette16(table, 0, 3, -1, 0);
  EXPECT_EQ(slot(0), zeros);
  EXPECT_NE(logtext().find("16-colour palette 3 is missing"), std::string::npos);
}

TEST_F(PaletteTest, NewLayoutPalettesPastTheFirstHundred) {
  writenewpal(300);  // palette 300 ends at byte 4832
  // The header counts as a record, so palette 99 is record 100, at byte 1600. 98 and 99 test both
  // sides of that border.
  for (int n : {98, 99, 250, 300}) {
    loadpalette16(table, 1, n, -1, 0);
    EXPECT_EQ(slot(1), palette(n)) << n;
  }
  EXPECT_EQ(logtext(), "");
}

TEST(Palette16, FromTheBytesOfEitherLayout) {
  auto words = [](std::initializer_list<int> w) { return storedwordbytes(IntArray(w)); };
  const Bytes header = words({PAL16MAGIC, 2, 0, 0, 0, 0, 0, 0});
  Bytes lump = header;
  // Palette n holds 16 * n to 16 * n + 7, so palette 2 is 32 to 39.
  for (int n = 0; n < 3; n++)
    for (int k = 0; k < 8; k++) lump.push_back(uint8_t(16 * n + k)), lump.push_back(0);
  IntArray image(801, 0);
  // Negative words check the sign extension: palette 3 starts at word 24 and so reads -24, -25 and
  // on.
  for (int i = 0; i < 800; i++) image[size_t(i)] = -i;
  const Bytes old = encodememoryimage(image, 1602);
  // Seven header bytes, three whole palettes and two words of palette 3, so only -24 and -25
  // survive.
  const Bytes oldcut(old.begin(), old.begin() + 7 + 16 * 3 + 4);  // words past the end read as 0
  auto range = [](int from) {
    std::vector<int> v;
    for (int k = 0; k < 8; k++) v.push_back(from + k);
    return v;
  };
  const std::vector<int> zeros(8, 0);
  // In the new layout `extent` is the byte where palette n ends, 16 * (n + 2), or just the 16
  // header bytes if the header does not name n. It follows the header and not the length at hand:
  // palette 1 needs 48 bytes even when only 16 exist.
  struct Case {
    const char* label;
    Bytes bytes;
    int n;
    bool newlayout, ok;
    uint64_t extent;
    std::vector<int> want;
  } cases[] = {
      {"new, first", lump, 0, true, true, 32, range(0)},
      {"new, last", lump, 2, true, true, 64, range(32)},
      {"new, past the last", lump, 3, true, true, 16, zeros},
      {"new, no number", lump, -1, true, true, 16, zeros},
      {"new, record cut short", Bytes(lump.begin(), lump.end() - 1), 2, true, false, 64, zeros},
      {"new, header only", header, 1, true, false, 48, zeros},
      {"header cut short: old", Bytes(header.begin(), header.end() - 1), 0, false, true, PAL16OLDBYTES, zeros},
      {"old", old, 3, false, true, PAL16OLDBYTES, {-24, -25, -26, -27, -28, -29, -30, -31}},
      {"old, past the hundredth", old, 100, false, true, PAL16OLDBYTES, zeros},
      {"old, cut short", oldcut, 3, false, true, PAL16OLDBYTES, {-24, -25, 0, 0, 0, 0, 0, 0}},
      {"nothing", {}, 0, false, true, PAL16OLDBYTES, zeros},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Filled with 7 so that expected zeros prove a write; a failed decode must clear the words
    // too.
    int32_t dest[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(palette16newlayout(c.bytes), c.newlayout);
    EXPECT_EQ(palette16extent(c.bytes, c.n), c.extent);
    EXPECT_EQ(decodepalette16(c.bytes, c.n, dest), c.ok);
    EXPECT_EQ(std::vector<int>(dest, dest + 8), c.want);
  }
  // Default palettes: one stored word a sprite.
  const Bytes defpal = {12, 0, 0xFD, 0xFF, 5};
  const int defaults[][2] = {{0, 12}, {1, -3}, {2, 0}, {3, 0}, {-1, 0}};
  for (const auto& d : defaults) EXPECT_EQ(decodedefaultpalette(defpal, d[0]), d[1]) << d[0];
}

TEST_F(PaletteTest, OldLayoutPalettes) {
  IntArray words(801, 0);
  // Word 800 stays 0; the hundred palettes of eight words end at 799.
  for (int i = 0; i < 800; i++) words[size_t(i)] = i;
  dir.write("game.pal", encodememoryimage(words, 1602));
  loadpalette16(table, 1, 5, -1, 0);
  EXPECT_EQ(slot(1), (std::vector<int>{40, 41, 42, 43, 44, 45, 46, 47}));
  loadpalette16(table, 1, 99, -1, 0);
  EXPECT_EQ(slot(1)[7], 799);
  // The slot still holds palette 99 here, so the zeros show that number 100 clears it.
  loadpalette16(table, 1, 100, -1, 0);
  EXPECT_EQ(slot(1), zeros);
  loadpalette16(table, 0, -1, 4, 0);  // no defaults in the old layout
  EXPECT_EQ(slot(0), zeros);
}

TEST_F(PaletteTest, MissingPalLumpIsReported) {
  loadpalette16(table, 0, 5, -1, 0);
  EXPECT_NE(logtext().find("16-color palletes missing from " + dir.file("game")), std::string::npos);
  EXPECT_EQ(slot(0), zeros);
}

TEST_F(PaletteTest, SlotsOutsideTheTableAreRefused) {
  // A valid lump is present, so the slot number is the only reason left to refuse the load.
  writenewpal(9);
  loadpalette16(table, 4, 1, -1, 0);
  loadpalette16(table, -1, 1, -1, 0);
  for (int s = 0; s < 4; s++) EXPECT_EQ(slot(s), marker);
  EXPECT_NE(logtext().find("outside the palette table"), std::string::npos);
}

TEST_F(PaletteTest, DefaultPalettes) {
  writedefpal(0, {12, -3, 0x7FFF});
  EXPECT_EQ(lookupdefaultpalette(0, 0), 12);
  EXPECT_EQ(lookupdefaultpalette(0, 1), -3);  // sign-extended
  EXPECT_EQ(lookupdefaultpalette(0, 2), 0x7FFF);
  EXPECT_EQ(lookupdefaultpalette(0, 3), 0);   // past the end
  EXPECT_EQ(lookupdefaultpalette(0, -1), 0);
  EXPECT_EQ(lookupdefaultpalette(5, 0), 0);
  EXPECT_NE(logtext().find("Default palette file " + dir.file("defpal5.bin") + " does not exist"),
            std::string::npos);
}

TEST(Palette16, ColoursOfASlot) {
  // Colour i lies in word i / 2, the low byte for even i and the high byte for odd. Colour 15 must
  // drop the sign bits: 0xFFFFF0F1 gives 0xF0.
  const int32_t slot[8] = {0x0201, 0x0403, 0, 0, 0, 0, 0, int32_t(0xFFFFF0F1)};  // stored words are sign-extended
  EXPECT_EQ(palette16colour(slot, 0), 1);
  EXPECT_EQ(palette16colour(slot, 1), 2);
  EXPECT_EQ(palette16colour(slot, 3), 4);
  EXPECT_EQ(palette16colour(slot, 14), 0xF1);
  EXPECT_EQ(palette16colour(slot, 15), 0xF0);
}

}  // namespace
