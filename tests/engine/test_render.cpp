// A whole picture: a small scrolled map with three layers, an overhead pass
// and an animated tile, sprites plain, mirrored and clipped, and text in the
// built-in font, compared with the stored picture tests/engine/data/render.bmp.
// After a deliberate change of the drawing, run the test with
// VELTAMOR_UPDATE_GOLDEN=1 to write the picture anew (and look at it).
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "engine/engine.h"
#include "engine/palette.h"
#include "engine/sprites.h"
#include "engine/text.h"
#include "engine/tilemap.h"
#include "engine/video.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

// Red, green and blue from the bits of the index (3, 3 and 2 bits).
Palette scenepalette() {
  Palette p;
  for (int i = 0; i < 256; i++)
    p[i] = RGB{uint8_t((i >> 5) * 255 / 7), uint8_t(((i >> 2) & 7) * 255 / 7), uint8_t((i & 3) * 255 / 3)};
  return p;
}

constexpr int GRASS = 0x14, DARKGRASS = 0x0C, PATH = 0xB6, WALL = 0x92, ROOF = 0xC4, WATER = 0x0B, WHITE = 0xFF;

// Tiles: 0 grass, 1 path, 2 wall, 3 roof (an overhead tile), 4 a bush with
// a transparent surround, 5 a sign, tiles 10..13 water in four phases.
void scenetileset() {
  pageclear(TILESETPAGE);
  for (int t = 0; t < 16; t++)
    for (int r = 0; r < TILESIZE; r++)
      for (int c = 0; c < TILESIZE; c++) {
        int colour = 0;
        switch (t) {
          case 0: colour = (c * 7 + r * 3) % 11 == 0 ? DARKGRASS : GRASS; break;
          case 1: colour = (c + r) % 9 == 0 ? 0x92 : PATH; break;
          case 2: colour = r % 5 == 4 || (c + (r / 5) * 10) % 20 == 0 ? 0x49 : WALL; break;
          case 3: colour = (r + c) % 4 < 2 ? ROOF : 0xA0; break;
          case 4: {
            int dx = c - 10, dy = r - 10;
            colour = dx * dx + dy * dy < 64 ? ((dx + dy) % 3 == 0 ? 0x08 : DARKGRASS) : 0;
            break;
          }
          case 5: colour = (r > 4 && r < 11 && c > 2 && c < 17) ? 0x6D : (c == 9 || c == 10) && r >= 11 ? 0x49 : 0; break;
          case 10: case 11: case 12: case 13: colour = (c + r + 3 * (t - 10)) % 6 < 2 ? 0x1F : WATER; break;
          default: break;
        }
        pixelput((t % 16) * TILESIZE + c, (t / 16) * TILESIZE + r, colour, TILESETPAGE);
      }
}

// A 20x20 figure: a head, a body and legs, in palette values 1..4.
IntArray scenesprite() {
  IntArray a(2 + 100, 0);
  a[0] = 20;
  a[1] = 20;
  for (int j = 0; j < 400; j++) {
    const int c = j / 20, r = j % 20;
    int v = 0;
    if (r < 7 && (c - 10) * (c - 10) + (r - 4) * (r - 4) < 10) v = 1;  // head
    if (r >= 7 && r < 15 && c >= 6 && c <= 13) v = c < 9 ? 2 : 3;      // body, shaded on one side
    if (r >= 15 && (c == 7 || c == 8 || c == 11 || c == 12)) v = 4;    // legs
    a[size_t(2 + j / 4)] |= v << (12 - 4 * (j % 4));
  }
  return a;
}

void drawscene(int page) {
  scenetileset();
  IntArray map(2 + 12 * 8 * 3 / 2, 0), pass(2 + 12 * 8 / 2, 0);
  map[0] = 12;
  map[1] = 8;
  pass[0] = 12;
  pass[1] = 8;
  mapsetup(map, pass, 0, 10);
  for (int x = 0; x < 12; x++) writemaptile(x, 4, 0, 1);  // a path across
  for (int y = 0; y < 8; y++) writemaptile(6, y, 0, 1);
  for (int x = 8; x < 12; x++) {
    writemaptile(x, 1, 0, 2);  // a house: wall below, roof over it
    writemaptile(x, 0, 0, 3);
    const int i = x + 0 * 12;
    pass[size_t(2 + i / 2)] |= OVERHEADBIT << (8 * (i % 2));
  }
  writemaptile(2, 6, 0, 170);  // water, animated through the first range
  writemaptile(3, 6, 0, 171);
  settileanimation(1, 0);
  writemaptile(1, 1, 1, 4);
  writemaptile(3, 2, 1, 4);
  writemaptile(5, 5, 2, 5);
  setmapedge(2);
  const int sx = 37, sy = -9;
  drawmaplayer(sx, sy, 0, 1, page, false);
  drawmaplayer(sx, sy, 1, 0, page, true);
  drawmaplayer(sx, sy, 2, 0, page, true);

  IntArray pal(16, 0);  // slot 0: skin, two shirt shades, boots; slot 1 another shirt
  const int slot0[5] = {0, 0xF5, 0x03, 0x02, 0x24}, slot1[5] = {0, 0xF9, 0xE0, 0xA0, 0x24};
  for (int v = 0; v < 5; v++) {
    pal[size_t(v / 2)] |= slot0[v] << (8 * (v % 2));
    pal[size_t(8 + v / 2)] |= slot1[v] << (8 * (v % 2));
  }
  IntArray hero = scenesprite();
  spritedraw(hero, 0, pal, 0, 83, 71, page, true);
  spritedrawflipped(hero, 0, pal, 16, 120, 71, page, true);
  spritedraw(hero, 0, pal, 16, -8, 120, page, true);   // half off the left edge
  spritedraw(hero, 0, pal, 0, 250, 185, page, true);   // under the bottom margin: drawn, not clipped
  spritedraw(hero, 0, pal, 16, 150, 14, page, true);   // walking under the roof
  drawmaplayer(sx, sy, 0, 2, page, true);              // the roof passes over the heroes

  eng.video.uicolors[14] = 0;
  drawtextedged("Veltamor: the map, 0123!", centertextx("Veltamor: the map, 0123!", 160), 150, WHITE, page);
  settextcolors(WHITE, 0x02);
  drawtext("{A}rrows \x18\x19\x1A\x1B \x81\x82\x84 end", -12, 191, page);
  settextcolors(0xFC, 0);
  drawtext("cut off at the top", 200, -3, page);
}

class RenderTest : public EngineTest {};

TEST_F(RenderTest, SceneMatchesTheStoredPicture) {
  allocpages();
  drawscene(1);
  std::vector<uint8_t> actual(BMPSIZE);
  encodebmp(pagepixels(1), scenepalette(), actual.data());
  expectgolden(actual, "tests/engine/data/render.bmp");
}

}  // namespace
