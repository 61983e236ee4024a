// Sprites, sprite sets, tilesets and tile-map drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/records.h"
#include "engine/tilemap.h"

// The seven sprite-set lumps ".pt0" .. ".pt6": frame size, frames per set and
// record size. Frame f of a set starts at byte f * w * h / 2 of its record.
struct SpriteSetInfo {
  int w, h, frames, recordsize;
};
constexpr int SPRITETYPES = 7;
constexpr SpriteSetInfo SPRITESETS[SPRITETYPES] = {
    {32, 40, 8, 5120},  // .pt0 hero battle sprites
    {34, 34, 1, 578},   // .pt1 small enemies
    {50, 50, 1, 1250},  // .pt2 medium enemies
    {80, 80, 1, 3200},  // .pt3 large enemies
    {20, 20, 8, 1600},  // .pt4 walkabout sprites
    {24, 24, 2, 576},   // .pt5 weapons
    {50, 50, 3, 3750},  // .pt6 attack animations
};
inline int spriteframeoffset(int type, int frame) {
  return frame * SPRITESETS[type].w * SPRITESETS[type].h / 2;
}

struct SpriteState {
  TileMapState map;  // the tile map being drawn and its one-tile cache
};

// A sprite in an integer array from element i: width, height, then the
// 4-bit pixels column by column, two bytes to an element (the first in bits
// 8..15), the high nibble of each byte first.
// Copies ceil(w*h/2) bytes from the page at offset y*320 + x into the array.
void grabsprite(int32_t* array, size_t arraysize, int i, int x, int y, int w, int h, int page);
void grabsprite(IntArray& array, int i, int x, int y, int w, int h, int page);
// Writes the stored bytes back to the page at offset y*320 + x.
void spritetopage(const int32_t* array, size_t arraysize, int i, int x, int y, int page);
void spritetopage(const IntArray& array, int i, int x, int y, int page);
// Draws the sprite with its top-left corner at (x, y), clipped: pixel value v
// takes colour byte (v + paloffset) mod 2 of element (v + paloffset) / 2 of
// palettes; value 0 is skipped when transparent.
void spritedraw(const int32_t* array, size_t arraysize, int i, const int32_t* palettes, size_t palsize,
                int paloffset, int x, int y, int page, bool transparent);
void spritedraw(const IntArray& array, int i, const IntArray& palettes, int paloffset, int x, int y, int page,
                bool transparent);
// The same mirrored left to right.
void spritedrawflipped(const int32_t* array, size_t arraysize, int i, const int32_t* palettes, size_t palsize,
                       int paloffset, int x, int y, int page, bool transparent);
void spritedrawflipped(const IntArray& array, int i, const IntArray& palettes, int paloffset, int x, int y,
                       int page, bool transparent);
// A sprite frame turned into page bytes once, for a sprite drawn again and
// again: every pixel's colour row by row (mirrored when flipped) and the mask
// that keeps the page under its transparent pixels, with the frame's words
// (width, height, pixels), the sixteen colours and the mirroring it was made
// from.
struct SpriteImage {
  std::vector<int32_t> words;
  uint8_t colours[16] = {};
  bool transparent = false, flipped = false;
  int w = 0, h = 0;
  std::vector<uint8_t> ink, keep;  // w * h each, row by row
};
// Makes image from frame i of array through the palettes, as
// spritedrawcached draws it; false (image untouched) when the frame does not
// fit its array.
bool makespriteimage(SpriteImage& image, const IntArray& array, int i, const IntArray& palettes, int paloffset,
                     bool transparent, bool flipped);
// Draws an image made by makespriteimage with its top-left corner at (x, y),
// clipped: the pixels spritedraw (or spritedrawflipped) draws of its frame.
void drawspriteimage(const SpriteImage& image, int x, int y, int page);
// Draws as spritedraw (or spritedrawflipped when flipped) does, the same
// pixels, through image: it is remade only when the frame's words, its
// colours or the mirroring differ from what it was made from.
void spritedrawcached(SpriteImage& image, const IntArray& array, int i, const IntArray& palettes, int paloffset,
                      int x, int y, int page, bool transparent, bool flipped);
void resetsprites();
