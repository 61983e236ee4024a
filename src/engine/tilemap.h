// Tile maps: the map and passability arrays, tile access, the edge mode, the
// two animation ranges, and drawing one layer with scrolling, wrapping and
// overhead selection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/records.h"

constexpr int TILESIZE = 20;          // a tile is 20 x 20 pixels
constexpr int TILESETCOLUMNS = 16;    // tiles in a tileset row of page 3
constexpr int TILESETTILES = 160;     // 16 columns x 10 rows
constexpr int ANIMTILES = 48;         // tiles in each animation range
constexpr int ANIMFIRST1 = 160;       // first tile of the first range
constexpr int ANIMFIRST2 = 208;       // first tile of the second range
constexpr int OVERHEADBIT = 0x80;     // passability bit of overhead tiles
constexpr int MAPEDGEWRAP = -1;       // edge mode: the map wraps around
constexpr int TILESETPAGE = 3;

// The last tile cut from page 3. Its colour-0 pixels are its transparency
// mask: transparent drawing keeps the page wherever the image is 0.
struct TileCache {
  uint8_t image[TILESIZE * TILESIZE];
};

// The map and passability arrays are held as the arrays themselves, never as
// their elements: a map reload replaces an array's storage (and may change
// its size), and every read goes through the array as it is then.
struct TileMapState {
  IntArray* map = nullptr;                // W, H, then the tile bytes of every layer
  const IntArray* passability = nullptr;  // same shape, one layer
  int topmargin = 0, bottommargin = 0;
  int edge = MAPEDGEWRAP;
  int offset1 = 0, offset2 = 0;
  TileCache* cache = nullptr;  // allocated by mapsetup, freed by closevideo
  int cachedtile = -1;         // tileset tile now in the cache, -1 none
};

// Remembers the map and passability arrays (the arrays must live until the
// next mapsetup or resetsprites; their contents may be replaced at any time)
// and the margins: the view is rows topmargin .. 199 - bottommargin.
// Allocates the tile cache the first time.
void mapsetup(IntArray& map, const IntArray& passability, int topmargin, int bottommargin);
// A temporary array would be gone before the first drawing.
void mapsetup(IntArray& map, const IntArray&& passability, int topmargin, int bottommargin) = delete;
int readmaptile(int x, int y, int layer);
void writemaptile(int x, int y, int layer, int value);
int readpassability(int x, int y);
void setmapedge(int value);
void settileanimation(int offset1, int offset2);
// The tileset tile drawn for tile value t (animated values through their
// range's offset).
int tilesettile(int t);
// Draws layer of the map on page so that map pixel (x, y) is at the top-left
// corner; overheadmode 0 draws every tile, 1 only tiles without the overhead
// bit, 2 only tiles with it.
void drawmaplayer(int x, int y, int layer, int overheadmode, int page, bool transparent);
// Loads record n of a tileset lump (a page file) onto page 3.
void loadtileset(const std::string& lump, int n);
void freetilecache();
