// PNG pictures to palette indices and picture lumps.
#include <gtest/gtest.h>

#include "engine/records.h"
#include "engine/video.h"
#include "pictures.h"
#include "testutil.h"

namespace {

Picture blank(int w, int h) {
  Picture p;
  p.width = w;
  p.height = h;
  p.rgba.assign(static_cast<size_t>(w * h * 4), 0);
  return p;
}

void put(Picture& p, int x, int y, uint32_t rgb) {
  uint8_t* q = &p.rgba[static_cast<size_t>((y * p.width + x) * 4)];
  q[0] = static_cast<uint8_t>(rgb >> 16), q[1] = static_cast<uint8_t>(rgb >> 8), q[2] = static_cast<uint8_t>(rgb),
  q[3] = 255;
}

TEST(Pictures, PngRoundTripAndDamagedFiles) {
  ScratchDir dir;
  Picture p = blank(3, 2);
  put(p, 2, 1, 0x123456);
  std::string error;
  ASSERT_TRUE(writepng(dir.file("a.png"), p, error)) << error;
  Picture q;
  ASSERT_TRUE(readpng(dir.file("a.png"), q, error)) << error;
  EXPECT_EQ(q.width, 3);
  EXPECT_EQ(q.height, 2);
  EXPECT_EQ(pixelrgb(q, 2, 1), 0x123456u);
  EXPECT_FALSE(pixelopaque(q, 0, 0));
  // Cut short, or not a PNG at all: a message, no picture.
  std::vector<uint8_t> bytes = dir.read("a.png");
  bytes.resize(bytes.size() / 2);
  EXPECT_FALSE(readpngmemory(bytes.data(), bytes.size(), q, error));
  EXPECT_NE(error.find("not a readable PNG"), std::string::npos);
  const uint8_t junk[] = {'G', 'I', 'F', '8', '9', 'a'};
  EXPECT_FALSE(readpngmemory(junk, sizeof junk, q, error));
  EXPECT_FALSE(readpng(dir.file("missing.png"), q, error));
}

TEST(Pictures, ColourMatchingPrefersNonZeroAndWarnsOncePerColour) {
  Palette pal;
  pal.fill({1, 2, 3});
  pal[5] = {255, 0, 0};
  pal[9] = {0, 0, 0};
  std::vector<std::string> warnings;
  ColourMatcher m;
  m.palette = &pal;
  m.what = "x.png";
  m.warnings = &warnings;
  EXPECT_EQ(matchcolour(m, 0xFF0000), 5);
  EXPECT_EQ(matchcolour(m, 0x000000), 9);  // black stays opaque on layers and sprites
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(matchcolour(m, 0xF00505), 5);
  EXPECT_EQ(matchcolour(m, 0xF00505), 5);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("x.png: colour #F00505 is not in the master palette; using index 5"), std::string::npos);
  Palette only0 = {};  // a palette where only entry 0 holds black... and every other entry too
  only0.fill({10, 10, 10});
  only0[0] = {0, 0, 0};
  m.palette = &only0;
  EXPECT_EQ(matchcolour(m, 0x000000), 0);
}

TEST(Pictures, PagesUseTheFourPlaneOrder) {
  std::vector<uint8_t> page(64000);
  for (int i = 0; i < 64000; ++i) page[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> planes = pagetoplanes(page);
  EXPECT_EQ(planes[0], page[0]);
  EXPECT_EQ(planes[1], page[4]);
  EXPECT_EQ(planes[16000], page[1]);
  EXPECT_EQ(planes[63999], page[63999]);
  EXPECT_EQ(planestopage(planes), page);
  Palette pal = defaultmasterpalette();
  ColourMatcher m;
  m.palette = &pal;
  Picture big = blank(321, 10);
  std::string error;
  EXPECT_FALSE(picturetopage(big, m, page, error));
  EXPECT_NE(error.find("at most 320x200"), std::string::npos);
}

TEST(Pictures, SpriteSheetsPackColumnsHighNibbleFirst) {
  Palette pal = defaultmasterpalette();
  ColourMatcher m;
  m.palette = &pal;
  Picture sheet = blank(24 * 2, 24 * 2);  // two weapon sets of two frames
  put(sheet, 0, 0, 0xFF0000);
  put(sheet, 0, 1, 0x00FF00);
  put(sheet, 0, 2, 0xFF0000);
  put(sheet, 24 + 23, 23, 0x0000FF);  // frame 1, last pixel
  put(sheet, 1, 24, 0xFFFFFF);        // set 1
  std::vector<SpriteSet> sets;
  std::string error;
  ASSERT_TRUE(picturetosprites(sheet, 5, m, sets, error)) << error;
  ASSERT_EQ(sets.size(), 2u);
  ASSERT_EQ(sets[0].record.size(), 576u);
  EXPECT_EQ(sets[0].record[0], 0x12);
  EXPECT_EQ(sets[0].record[1] >> 4, 1);
  EXPECT_EQ(sets[0].record[575] & 0x0F, 3);
  EXPECT_EQ(spritepixel(sets[0].record, 5, 1, 23, 23), 3);
  EXPECT_EQ(sets[0].palette[0], 0);
  EXPECT_EQ(pal[sets[0].palette[1]].r, 255);
  EXPECT_EQ(pal[sets[0].palette[3]].b, 255);
  EXPECT_EQ(spritepixel(sets[1].record, 5, 0, 1, 0), 1);
  // Wrong sheet size, and too many colours.
  EXPECT_FALSE(picturetosprites(blank(40, 24), 5, m, sets, error));
  EXPECT_NE(error.find("48 pixels wide"), std::string::npos);
  Picture many = blank(48, 24);
  for (int i = 0; i < 16; ++i) {
    const RGB& c = pal[static_cast<size_t>(16 + i)];  // sixteen different colours of the palette
    put(many, i, 0, (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b);
  }
  EXPECT_FALSE(picturetosprites(many, 5, m, sets, error));
  EXPECT_NE(error.find("more than 15 colours"), std::string::npos);
}

TEST(Pictures, FontAndPaletteLumps) {
  Picture f = blank(128, 128);
  int ax = ('A' % 16) * 8, ay = ('A' / 16) * 8;
  put(f, ax + 0, ay + 0, 0xFFFFFF);  // column 0, row 0
  put(f, ax + 1, ay + 7, 0xFFFFFF);  // column 1, row 7
  put(f, ax + 2, ay + 3, 0x000000);  // black is not ink
  std::vector<int32_t> font;
  std::string error;
  ASSERT_TRUE(picturetofont(f, font, error)) << error;
  EXPECT_EQ(font[4 * 'A'], 0x01 | (0x80 << 8));
  EXPECT_EQ(font[4 * 'A' + 1], 0);
  EXPECT_FALSE(picturetofont(blank(64, 64), font, error));
  std::vector<uint8_t> fnt = fontlump(font);
  ASSERT_EQ(fnt.size(), 7u + 2048);
  EXPECT_EQ(fnt[0], 0xFD);
  EXPECT_EQ(fnt[7 + 8 * 'A'], 0x01);
  EXPECT_EQ(fnt[7 + 8 * 'A' + 1], 0x80);

  // The builder's own font has the arrows the menus draw as cursors (24 up,
  // 25 down, 26 right, 27 left): column j of glyph c as its bits, row 0 the
  // top.
  std::vector<int32_t> own = builtinfont();
  auto column = [&](int c, int j) { return (own[4 * c + j / 2] >> (8 * (j % 2))) & 255; };
  EXPECT_EQ(column(24, 3), 0x7F);     // the shaft
  EXPECT_EQ(column(24, 1), 1 << 2);   // the barbs near the top
  EXPECT_EQ(column(25, 3), 0x7F);
  EXPECT_EQ(column(25, 1), 1 << 4);   // and near the bottom
  EXPECT_EQ(column(26, 4), 0x1C);     // the right arrow's head on the right
  EXPECT_EQ(column(27, 2), 0x1C);     // the left arrow's on the left
  EXPECT_EQ(column(28, 3), 0);        // no glyphs between the arrows and the blank

  Palette p = {};
  p[1] = {255, 4, 0};
  std::vector<uint8_t> bin = palettesbinlump({p, p});
  ASSERT_EQ(bin.size(), 4u + 2 * 768);
  EXPECT_EQ(bin[0] | (bin[1] << 8), 4);
  EXPECT_EQ(bin[2] | (bin[3] << 8), 768);
  EXPECT_EQ(bin[4 + 3], 255);
  std::vector<uint8_t> mas = maslump(p);
  EXPECT_EQ(mas.size(), 7u + 1536);
  EXPECT_EQ(mas[7 + 6], 63);  // 255 / 4, six-bit components
  EXPECT_EQ(mas[7 + 8], 1);
  std::vector<uint8_t> pal = pallump({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}});
  ASSERT_EQ(pal.size(), 32u);
  EXPECT_EQ(pal[0] | (pal[1] << 8), 4444);
  EXPECT_EQ(pal[2] | (pal[3] << 8), 0);  // last palette
  EXPECT_EQ(pal[16 + 15], 15);
}

TEST(Pictures, LumpToolConvertsPictures) {
  ScratchDir dir;
  Picture t = blank(20, 20);
  put(t, 3, 4, 0xFF0000);
  std::string error;
  ASSERT_TRUE(writepng(dir.file("t.png"), t, error));
  std::string out;
  ASSERT_EQ(
      runbuilt("veltamor-lump", {"picture", "--kind", "tileset", dir.file("t.png"), "-o", dir.file("t.til")}, &out), 0)
      << out;
  std::vector<uint8_t> til = dir.read("t.til");
  ASSERT_EQ(til.size(), 64000u);
  std::vector<uint8_t> page = planestopage(til);
  Palette pal = defaultmasterpalette();
  int idx = page[4 * 320 + 3];
  EXPECT_EQ(pal[idx].r, 255);
  EXPECT_EQ(pal[idx].g, 0);
  EXPECT_NE(runbuilt("veltamor-lump", {"picture", "--kind", "sprites", dir.file("t.png"), "-o", dir.file("x")}, &out),
            0);
  EXPECT_NE(out.find("--sprite-kind"), std::string::npos) << out;
}

}  // namespace
