// Tile-map drawing: one layer at a time, scrolled, wrapped or edged, with
// overhead selection and the two animated tile ranges, through a one-tile
// cache cut from the tileset on page 3.
#include "engine/tilemap.h"

#include <algorithm>
#include <cstring>

#include "engine/engine.h"

namespace {

// The remainder of a division rounded towards minus infinity (b > 0).
int64_t floormod(int64_t a, int64_t b) { return a - b * (a >= 0 ? a / b : -((-a + b - 1) / b)); }

int mapwidth() {
  const IntArray* m = eng.sprites.map.map;
  return m && m->size() >= 2 ? (*m)[0] : 0;
}
int mapheight() {
  const IntArray* m = eng.sprites.map.map;
  return m && m->size() >= 2 ? (*m)[1] : 0;
}

// Byte `index` of the bytes packed two to an element from element 2 (the
// even byte in bits 0..7); -1 when the array does not reach it.
int packedbyte(const IntArray* array, int64_t index) {
  if (!array || index < 0 || size_t(index / 2) + 2 >= array->size()) return -1;
  return ((*array)[2 + size_t(index / 2)] >> (8 * (index % 2))) & 0xFF;
}

int64_t tileindex(int64_t x, int64_t y, int64_t layer) {
  const int64_t w = mapwidth(), h = mapheight();
  return x + (y + layer * h) * w;
}

// Cuts tileset tile t from page 3 into the cache.
void cuttile(TileCache& cache, const uint8_t* tileset, int t) {
  const int sx = (t % TILESETCOLUMNS) * TILESIZE, sy = (t / TILESETCOLUMNS) * TILESIZE;
  for (int r = 0; r < TILESIZE; r++) std::memcpy(cache.image + r * TILESIZE, tileset + (sy + r) * PAGEW + sx, TILESIZE);
}

// Draws the cache at (sx, sy), clipped to the clip rectangle.
void drawcache(const TileCache& cache, uint8_t* px, int sx, int sy, bool transparent) {
  const VideoState& v = eng.video;
  const int x0 = std::max(sx, v.clipl), x1 = std::min(sx + TILESIZE - 1, v.clipr);
  const int y0 = std::max(sy, v.clipt), y1 = std::min(sy + TILESIZE - 1, v.clipb);
  if (x0 > x1 || y0 > y1) return;
  const int n = x1 - x0 + 1;
  const uint8_t* in = cache.image + (y0 - sy) * TILESIZE + (x0 - sx);
  uint8_t* out = px + y0 * PAGEW + x0;
  // Whole rows (the usual case) get fixed-size copies the compiler inlines.
  for (int y = y0; y <= y1; y++, in += TILESIZE, out += PAGEW) {
    if (!transparent) {
      if (n == TILESIZE)
        std::memcpy(out, in, TILESIZE);
      else
        std::memcpy(out, in, size_t(n));
    } else if (n == TILESIZE) {
      for (int c = 0; c < TILESIZE; c++) out[c] = in[c] ? in[c] : out[c];
    } else {
      for (int c = 0; c < n; c++) out[c] = in[c] ? in[c] : out[c];
    }
  }
}

// The tile value to draw at map tile (tx, ty), or -1 for nothing. When the
// map wraps, drawmaplayer has brought (tx, ty) into the map already.
int fetchtile(int64_t tx, int64_t ty, int layer, int overheadmode) {
  const TileMapState& m = eng.sprites.map;
  const int w = mapwidth(), h = mapheight();
  if (m.edge != MAPEDGEWRAP && (tx < 0 || ty < 0 || tx >= w || ty >= h)) {
    return layer == 0 && (overheadmode == 0 || overheadmode == 1) ? m.edge : -1;
  }
  const int t = packedbyte(m.map, tileindex(tx, ty, layer));
  if (t < 0 || (layer > 0 && t == 0)) return -1;
  if (overheadmode == 1 || overheadmode == 2) {
    const int pass = packedbyte(m.passability, tx + ty * int64_t(w));
    const bool overhead = pass > 0 && (pass & OVERHEADBIT);
    if (overhead != (overheadmode == 2)) return -1;
  }
  return t;
}

}  // namespace

void mapsetup(IntArray& map, const IntArray& passability, int topmargin, int bottommargin) {
  TileMapState& m = eng.sprites.map;
  m.map = &map;
  m.passability = &passability;
  m.topmargin = topmargin;
  m.bottommargin = bottommargin;
  if (!m.cache) m.cache = new TileCache{};
  m.cachedtile = -1;
}

int readmaptile(int x, int y, int layer) {
  const TileMapState& m = eng.sprites.map;
  return std::max(packedbyte(m.map, tileindex(x, y, layer)), 0);
}

void writemaptile(int x, int y, int layer, int value) {
  TileMapState& m = eng.sprites.map;
  const int64_t index = tileindex(x, y, layer);
  if (packedbyte(m.map, index) < 0) return;
  int32_t& e = (*m.map)[2 + size_t(index / 2)];
  const int shift = 8 * int(index % 2);
  e = (e & ~(0xFF << shift)) | ((value & 0xFF) << shift);
}

int readpassability(int x, int y) {
  const TileMapState& m = eng.sprites.map;
  return std::max(packedbyte(m.passability, x + int64_t(y) * mapwidth()), 0);
}

void setmapedge(int value) { eng.sprites.map.edge = value; }

void settileanimation(int offset1, int offset2) {
  eng.sprites.map.offset1 = offset1;
  eng.sprites.map.offset2 = offset2;
}

int tilesettile(int t) {
  const TileMapState& m = eng.sprites.map;
  if (t >= ANIMFIRST1 && t < ANIMFIRST1 + ANIMTILES) return int(floormod(int64_t(t - ANIMFIRST1) + m.offset1, TILESETTILES));
  if (t >= ANIMFIRST2 && t < ANIMFIRST2 + ANIMTILES) return int(floormod(int64_t(t - ANIMFIRST2) + m.offset2, TILESETTILES));
  // The tileset has 160 tiles; other values (an odd edge tile) wrap into it.
  return int(floormod(t, TILESETTILES));
}

void drawmaplayer(int x, int y, int layer, int overheadmode, int page, bool transparent) {
  TileMapState& m = eng.sprites.map;
  uint8_t* px = pagepixels(page);
  const uint8_t* tileset = pagepixels(TILESETPAGE);
  if (!px || !tileset || !m.cache || !m.map) return;
  eng.video.currentpage = page;
  setcliprect(0, m.topmargin, PAGEW - 1, PAGEH - 1 - m.bottommargin);
  // Page 3 may have been reloaded since the last call: start with an empty
  // cache, so that a stale square is never drawn.
  m.cachedtile = -1;
  const int64_t ty0 = floordiv(y, TILESIZE), tx0 = floordiv(x, TILESIZE);
  const int sy0 = int(-(y - TILESIZE * ty0)), sx0 = int(-(x - TILESIZE * tx0));
  const int clipt = eng.video.clipt, clipb = eng.video.clipb;
  // With wrapping, the first column and row are brought into the map once;
  // the loops then step and wrap without dividing.
  const bool wrap = m.edge == MAPEDGEWRAP;
  const int w = mapwidth(), h = mapheight();
  if (wrap && (w <= 0 || h <= 0)) {
    setcliprect(0, 0, PAGEW - 1, PAGEH - 1);
    return;
  }
  int64_t ty = wrap ? floormod(ty0, h) : ty0;
  const int64_t txfirst = wrap ? floormod(tx0, w) : tx0;
  for (int sy = sy0; sy < PAGEH; sy += TILESIZE, ty = wrap && ty + 1 == h ? 0 : ty + 1) {
    if (sy + TILESIZE - 1 < clipt || sy > clipb) continue;  // a row wholly outside the view
    int64_t tx = txfirst;
    for (int sx = sx0; sx < PAGEW; sx += TILESIZE, tx = wrap && tx + 1 == w ? 0 : tx + 1) {
      const int t = fetchtile(tx, ty, layer, overheadmode);
      if (t < 0) continue;
      const int tile = tilesettile(t);
      if (tile != m.cachedtile) {
        cuttile(*m.cache, tileset, tile);
        m.cachedtile = tile;
      }
      drawcache(*m.cache, px, sx, sy, transparent);
    }
  }
  setcliprect(0, 0, PAGEW - 1, PAGEH - 1);
}

void loadtileset(const std::string& lump, int n) {
  pageload(lump, n, TILESETPAGE);
  eng.sprites.map.cachedtile = -1;
}

void freetilecache() {
  delete eng.sprites.map.cache;
  eng.sprites.map.cache = nullptr;
  eng.sprites.map.cachedtile = -1;
}
