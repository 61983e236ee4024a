// Tile access, the map view and its margins, scrolling, wrap and edge modes,
// overhead selection, animated tiles, transparency and the tile cache.
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/sprites.h"
#include "engine/tilemap.h"
#include "engine/video.h"
#include "testutil.h"

namespace {

// Tileset tile t is filled with colour t + 1 (so 0..159 give 1..160), except
// that tile 7 has a transparent hole in its left half.
void maketileset() {
  uint8_t* p3 = pagepixels(TILESETPAGE);
  for (int t = 0; t < TILESETTILES; t++)
    for (int r = 0; r < TILESIZE; r++)
      for (int c = 0; c < TILESIZE; c++) {
        const int x = (t % 16) * 20 + c, y = (t / 16) * 20 + r;
        p3[y * PAGEW + x] = uint8_t(t == 7 && c < 10 ? 0 : t + 1);
      }
}

class TileMapTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    allocpages();
    maketileset();
    setmap(10, 8, 3);
  }
  void setmap(int w, int h, int layers) {
    map.assign(size_t(2 + (w * h * layers + 1) / 2), 0);
    map[0] = w;
    map[1] = h;
    pass.assign(size_t(2 + (w * h + 1) / 2), 0);
    pass[0] = w;
    pass[1] = h;
    mapsetup(map, pass, 0, 0);
  }
  // Layer 0 tile (x, y) = x + 10 y: every tile of the map is told apart.
  void numbertiles() {
    for (int y = 0; y < map[1]; y++)
      for (int x = 0; x < map[0]; x++) writemaptile(x, y, 0, x + 10 * y);
  }
  // The tileset tile drawn with its top-left corner at screen (sx, sy), read
  // from the middle of the square's right half; -1 for an untouched page.
  int tileat(int sx, int sy, int page = 0) { return pixelget(sx + 15, sy + 10, page) - 1; }
  void setpass(int x, int y, int value) {
    const int i = x + y * map[0];
    pass[size_t(2 + i / 2)] |= (value & 0xFF) << (8 * (i % 2));
  }
  IntArray map, pass;
};

TEST_F(TileMapTest, TilesArePackedEvenByteLow) {
  writemaptile(0, 0, 0, 5);
  writemaptile(1, 0, 0, 6);
  EXPECT_EQ(map[2], 0x0605);
  writemaptile(3, 2, 1, 0x1FF);  // index 3 + 20 + 80 = 103: element 53, high byte
  EXPECT_EQ(map[2 + 51], 0xFF00);
  EXPECT_EQ(readmaptile(3, 2, 1), 255);
  EXPECT_EQ(readmaptile(0, 0, 0), 5);
  setpass(9, 7, 0x81);
  EXPECT_EQ(readpassability(9, 7), 0x81);
  EXPECT_EQ(readpassability(8, 7), 0);
  // Beyond the arrays: read as 0, written nowhere.
  writemaptile(0, 0, 9, 3);
  EXPECT_EQ(readmaptile(0, 0, 9), 0);
  EXPECT_EQ(readpassability(0, 99), 0);
}

TEST_F(TileMapTest, UnscrolledMapPutsTileXYAtTwentyTimesXY) {
  setmap(16, 10, 1);
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 16; x++) writemaptile(x, y, 0, (x * 7 + y * 3) % 160);
  drawmaplayer(0, 0, 0, 0, 1, false);
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 16; x++) ASSERT_EQ(tileat(20 * x, 20 * y, 1), (x * 7 + y * 3) % 160) << x << "," << y;
  // Whole squares: every pixel of tile (2, 3) comes from its tileset tile.
  const int t = (2 * 7 + 3 * 3) % 160;
  for (int r = 0; r < 20; r++)
    for (int c = 0; c < 20; c++) ASSERT_EQ(pixelget(40 + c, 60 + r, 1), t + 1);
  EXPECT_EQ(eng.video.currentpage, 1);
}

TEST_F(TileMapTest, WrapModeRepeatsTheMap) {
  numbertiles();
  setmapedge(MAPEDGEWRAP);
  drawmaplayer(-20, 0, 0, 0, 0, false);  // tile column -1 is map column 9
  EXPECT_EQ(tileat(0, 0), 9);
  EXPECT_EQ(tileat(20, 0), 0);
  EXPECT_EQ(tileat(220, 0), 0);  // column 10 is column 0 again
  drawmaplayer(0, -5, 0, 0, 0, false);  // map row -1 starts at screen row -15
  EXPECT_EQ(pixelget(0, 4, 0) - 1, 70);  // row 7 shows in screen rows 0..4
  EXPECT_EQ(pixelget(0, 5, 0) - 1, 0);
  EXPECT_EQ(pixelget(0, 24, 0) - 1, 0);
  EXPECT_EQ(pixelget(0, 25, 0) - 1, 10);
  drawmaplayer(-2000 - 5, 16000, 0, 0, 0, false);  // far scrolls wrap too
  EXPECT_EQ(pixelget(4, 0, 0) - 1, 9);
  EXPECT_EQ(pixelget(5, 0, 0) - 1, 0);
}

TEST_F(TileMapTest, EdgeModeFillsOutsideOnLayerZeroOnly) {
  numbertiles();
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 10; x++) writemaptile(x, y, 1, 100);
  setmapedge(5);
  drawmaplayer(-40, -40, 0, 0, 0, false);
  EXPECT_EQ(tileat(0, 0), 5);
  EXPECT_EQ(tileat(20, 60), 5);
  EXPECT_EQ(tileat(40, 40), 0);   // map tile (0, 0)
  EXPECT_EQ(tileat(260, 180), 5);  // right of the map
  EXPECT_EQ(tileat(220, 180), 79);  // the last map tile
  pageclear(1);
  drawmaplayer(-40, -40, 1, 0, 1, true);
  EXPECT_EQ(tileat(0, 0, 1), -1);  // layer 1 shows nothing outside
  EXPECT_EQ(tileat(40, 40, 1), 100);
  // Outside the map only overhead modes 0 and 1 draw the edge tile.
  for (int mode : {1, 2}) {
    pageclear(2);
    drawmaplayer(-40, -40, 0, mode, 2, false);
    EXPECT_EQ(tileat(0, 0, 2), mode == 1 ? 5 : -1) << mode;
  }
}

TEST_F(TileMapTest, NegativeScrollUsesFloorDivision) {
  numbertiles();
  setmapedge(3);
  drawmaplayer(-5, -5, 0, 0, 0, false);  // tile (0, 0) at screen (5, 5)
  EXPECT_EQ(pixelget(4, 4, 0) - 1, 3);
  EXPECT_EQ(pixelget(5, 5, 0) - 1, 0);
  EXPECT_EQ(pixelget(24, 24, 0) - 1, 0);
  EXPECT_EQ(pixelget(25, 5, 0) - 1, 1);
  drawmaplayer(25, 45, 0, 0, 0, false);  // tile (1, 2) at screen (-5, -5)
  EXPECT_EQ(pixelget(0, 0, 0) - 1, 21);
  EXPECT_EQ(pixelget(15, 15, 0) - 1, 32);
}

TEST_F(TileMapTest, UpperLayersSkipTileZero) {
  std::memset(pagepixels(0), 200, PAGESIZE);
  drawmaplayer(0, 0, 1, 0, 0, false);  // layer 1 is all 0
  drawmaplayer(0, 0, 2, 0, 0, true);
  EXPECT_EQ(pixelget(10, 10, 0), 200);
  drawmaplayer(0, 0, 0, 0, 0, false);  // layer 0 draws tile 0
  EXPECT_EQ(tileat(0, 0), 0);
}

TEST_F(TileMapTest, OverheadModesSelectByPassability) {
  numbertiles();
  setpass(1, 0, OVERHEADBIT);
  setpass(2, 0, OVERHEADBIT | 0x0F);
  setpass(3, 0, 0x0F);
  struct Case {
    int mode;
    int expected[4];
  } cases[] = {{0, {0, 1, 2, 3}}, {1, {0, -1, -1, 3}}, {2, {-1, 1, 2, -1}}};
  for (const Case& c : cases) {
    pageclear(0);
    drawmaplayer(0, 0, 0, c.mode, 0, false);
    for (int x = 0; x < 4; x++) EXPECT_EQ(tileat(20 * x, 0), c.expected[x]) << c.mode << " " << x;
  }
}

TEST_F(TileMapTest, AnimatedTilesFollowTheirOffsets) {
  struct Case {
    int tile, offset1, offset2, drawn;
  } cases[] = {
      {170, 155, 0, 5},    // (10 + 155) mod 160
      {160, 0, 0, 0},      {207, 0, 0, 47},    {207, 113, 0, 0},  // 47 + 113 = 160
      {208, 0, 30, 30},    {255, 9, 120, 7},   {161, -2, 0, 159},  // negative offsets wrap
      {159, 40, 40, 159},  // plain tiles ignore the offsets
  };
  for (const Case& c : cases) {
    writemaptile(0, 0, 0, c.tile);
    settileanimation(c.offset1, c.offset2);
    EXPECT_EQ(tilesettile(c.tile), c.drawn) << c.tile;
    drawmaplayer(0, 0, 0, 0, 0, false);
    EXPECT_EQ(tileat(0, 0), c.drawn) << c.tile;
  }
}

TEST_F(TileMapTest, MarginsLimitTheViewAndTheClipIsRestored) {
  numbertiles();
  std::memset(pagepixels(0), 200, PAGESIZE);
  mapsetup(map, pass, 10, 20);
  setmapedge(4);
  drawmaplayer(0, 0, 0, 0, 0, false);
  for (int y = 0; y < 200; y++) {
    const bool inside = y >= 10 && y <= 179;
    ASSERT_EQ(pixelget(7, y, 0) != 200, inside) << y;
    ASSERT_EQ(pixelget(319, y, 0) != 200, inside) << y;
  }
  EXPECT_EQ(eng.video.clipt, 0);
  EXPECT_EQ(eng.video.clipb, 199);
  EXPECT_EQ(eng.video.clipr, 319);
}

TEST_F(TileMapTest, TransparentTilesKeepWhatIsBehind) {
  writemaptile(0, 0, 1, 7);  // tile 7: left half colour 0
  std::memset(pagepixels(0), 200, PAGESIZE);
  drawmaplayer(0, 0, 1, 0, 0, true);
  EXPECT_EQ(pixelget(3, 3, 0), 200);
  EXPECT_EQ(pixelget(13, 3, 0), 8);
  drawmaplayer(0, 0, 1, 0, 0, false);
  EXPECT_EQ(pixelget(3, 3, 0), 0);
}

TEST_F(TileMapTest, ANewTilesetIsNeverHiddenByTheCache) {
  drawmaplayer(0, 0, 0, 0, 0, false);  // every tile 0: one cut
  EXPECT_EQ(tileat(300, 180), 0);
  // A new tileset on page 3 with another picture for tile 0.
  std::vector<uint8_t> file(PAGESIZE, 77);
  dir.write("tiles.til", file);
  loadtileset(dir.file("tiles.til"), 0);
  drawmaplayer(0, 0, 0, 0, 0, false);
  EXPECT_EQ(pixelget(0, 0, 0), 77);
  // Changed on page 3 directly, without loadtileset.
  std::memset(pagepixels(TILESETPAGE), 66, PAGESIZE);
  drawmaplayer(0, 0, 0, 0, 0, false);
  EXPECT_EQ(pixelget(0, 0, 0), 66);
}

TEST_F(TileMapTest, WholePagesMatchThePixelRule) {
  // Every pixel of the page against a plain model of the drawing rule, for
  // scrolls on and off tile boundaries, both edge modes, the overhead modes,
  // margins and transparency.
  setmap(7, 5, 2);
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 7; x++) {
      writemaptile(x, y, 0, (x * 37 + y * 11) % 256);
      writemaptile(x, y, 1, (x + y) % 3 ? 0 : 7 + x);
      if ((x + 2 * y) % 3 == 0) setpass(x, y, OVERHEADBIT);
    }
  settileanimation(17, -3);
  auto floordiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  auto wrapped = [](int v, int n) { return ((v % n) + n) % n; };
  for (int edge : {MAPEDGEWRAP, 4})
    for (int layer : {0, 1})
      for (int mode : {0, 1, 2})
        for (auto [sx, sy] : {std::pair{0, 0}, {13, 7}, {-31, -45}, {140, 100}, {-1, 219}})
          for (bool transparent : {false, true}) {
            mapsetup(map, pass, 12, 7);
            setmapedge(edge);
            for (int i = 0; i < PAGESIZE; i++) pagepixels(0)[i] = uint8_t(200 + i % 7);
            std::vector<uint8_t> expected(pagepixels(0), pagepixels(0) + PAGESIZE);
            drawmaplayer(sx, sy, layer, mode, 0, transparent);
            for (int py = 12; py <= 192; py++)
              for (int px = 0; px < 320; px++) {
                int tx = floordiv(sx + px, 20), ty = floordiv(sy + py, 20), t;
                if (edge == MAPEDGEWRAP) {
                  tx = wrapped(tx, 7);
                  ty = wrapped(ty, 5);
                }
                if (tx < 0 || ty < 0 || tx >= 7 || ty >= 5) {
                  if (layer != 0 || mode == 2) continue;
                  t = edge;
                } else {
                  t = readmaptile(tx, ty, layer);
                  if (layer > 0 && t == 0) continue;
                  const bool overhead = readpassability(tx, ty) & OVERHEADBIT;
                  if ((mode == 1 && overhead) || (mode == 2 && !overhead)) continue;
                }
                if (t >= 160 && t < 208) t = wrapped(t - 160 + 17, 160);
                else if (t >= 208) t = wrapped(t - 208 - 3, 160);
                const int c = wrapped(sx + px, 20), r = wrapped(sy + py, 20);
                const int colour = pixelget((t % 16) * 20 + c, (t / 16) * 20 + r, TILESETPAGE);
                if (!(transparent && colour == 0)) expected[size_t(py * PAGEW + px)] = uint8_t(colour);
              }
            for (int o = 0; o < PAGESIZE; o++)
              ASSERT_EQ(pagepixels(0)[o], expected[size_t(o)])
                  << "edge " << edge << " layer " << layer << " mode " << mode << " scroll " << sx << "," << sy
                  << (transparent ? " transparent" : "") << ": pixel " << o % PAGEW << "," << o / PAGEW;
          }
}

// A map reload gives the arrays new storage of another size (the world
// swaps in what it read); the reader, set up once before, reads and draws
// the new contents, never the storage the reload freed.
TEST_F(TileMapTest, TheReaderFollowsAReloadOfTheArrays) {
  numbertiles();
  IntArray bigger(size_t(2 + (40 * 30 * 3 + 1) / 2), 0), biggerpass(size_t(2 + (40 * 30 + 1) / 2), 0);
  bigger[0] = biggerpass[0] = 40;
  bigger[1] = biggerpass[1] = 30;
  bigger[2 + (39 + 29 * 40) / 2] = 77 << 8;  // tile (39, 29) of layer 0
  biggerpass[2 + (39 + 29 * 40) / 2] = OVERHEADBIT << 8;
  map.swap(bigger);
  pass.swap(biggerpass);
  bigger = IntArray();  // the old storage is gone
  biggerpass = IntArray();
  EXPECT_EQ(readmaptile(39, 29, 0), 77);
  EXPECT_EQ(readpassability(39, 29), OVERHEADBIT);
  EXPECT_EQ(readmaptile(1, 0, 0), 0);
  writemaptile(38, 29, 0, 5);
  EXPECT_EQ(map[2 + (38 + 29 * 40) / 2] & 0xFF, 5);
  setmapedge(0);
  drawmaplayer(39 * 20, 29 * 20, 0, 2, 0, false);  // only overhead tiles
  EXPECT_EQ(tileat(0, 0), 77);
  EXPECT_EQ(tileat(20, 0), -1);  // outside the map and not overhead
  // Emptied, the arrays read as no map at all.
  map.assign(2, 0);
  pass.clear();
  EXPECT_EQ(readmaptile(39, 29, 0), 0);
  EXPECT_EQ(readpassability(0, 0), 0);
  drawmaplayer(0, 0, 0, 1, 0, false);
}

TEST_F(TileMapTest, WithoutAMapNothingIsDrawn) {
  resetsprites();  // no map, no cache
  drawmaplayer(0, 0, 0, 0, 0, false);
  EXPECT_EQ(pixelget(0, 0, 0), 0);
  EXPECT_EQ(readmaptile(0, 0, 0), 0);
  writemaptile(0, 0, 0, 1);
  // A map whose size words claim more than the array holds.
  IntArray small = {50, 50, 0x0302};
  IntArray nopass = {50, 50};
  mapsetup(small, nopass, 0, 0);
  setmapedge(9);
  drawmaplayer(0, 0, 0, 0, 0, false);
  EXPECT_EQ(tileat(0, 0), 2);
  EXPECT_EQ(tileat(20, 0), 3);
  EXPECT_EQ(pixelget(45, 10, 0), 0);  // tiles the array lacks draw nothing
  drawmaplayer(0, 0, 0, 1, 0, false);  // passability missing: not overhead
  EXPECT_EQ(tileat(0, 0), 2);
  IntArray empty = {0, 0};
  mapsetup(empty, empty, 0, 0);
  setmapedge(MAPEDGEWRAP);
  drawmaplayer(0, 0, 0, 0, 0, false);
}

}  // namespace
