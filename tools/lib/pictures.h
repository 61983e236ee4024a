// PNG pictures turned into the game's picture lumps: the master palette,
// tilesets and backdrops (page files), sprite sets with their 16-colour
// palettes, and the font. Colours are matched against the master palette:
// an exact colour maps to its index; any other colour maps to the nearest
// index (squared RGB distance) and adds one warning per colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/video.h"  // Palette

// An RGBA picture, 4 bytes a pixel, row-major.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

bool readpng(const std::string& path, Picture& out, std::string& error);
bool readpngmemory(const uint8_t* data, size_t size, Picture& out, std::string& error);
bool writepng(const std::string& path, const Picture& picture, std::string& error);

// Pixels with alpha below 128 are transparent.
inline bool pixelopaque(const Picture& p, int x, int y) { return p.rgba[(y * p.width + x) * 4 + 3] >= 128; }
inline uint32_t pixelrgb(const Picture& p, int x, int y) {
  const uint8_t* q = &p.rgba[(y * p.width + x) * 4];
  return (uint32_t(q[0]) << 16) | (uint32_t(q[1]) << 8) | q[2];
}

// The palette a game gets when its source names none: the 16 standard
// colours, a 6x6x6 colour cube from index 16, then a ramp of greys.
Palette defaultmasterpalette();
// A palette picture: its pixels in row-major order are entries 0, 1, 2...;
// at most 256 are taken and the rest stay black.
bool picturetopalette(const Picture& picture, Palette& out, std::string& error);

// Colour matching. Opaque pixels prefer indices 1..255 so that black stays
// visible on the layers and sprites where colour 0 is transparent; index 0
// is taken only when no other entry holds the colour exactly.
struct ColourMatcher {
  const Palette* palette = nullptr;
  std::string what;              // the picture's name, for warnings
  std::vector<uint32_t> warned;  // colours already warned about
  std::vector<std::string>* warnings = nullptr;
};
int matchcolour(ColourMatcher& m, uint32_t rgb);

// Maps a picture of at most maxw x maxh pixels to a row-major 320x200 page
// of palette indices (transparent pixels become 0, the rest of the page 0).
bool picturetopage(const Picture& picture, ColourMatcher& m, std::vector<uint8_t>& page, std::string& error);
// A page (row-major, 64000 bytes) in the four-plane order of page files.
std::vector<uint8_t> pagetoplanes(const std::vector<uint8_t>& page);
std::vector<uint8_t> planestopage(const std::vector<uint8_t>& planes);

// Sprite kinds .pt0 .. .pt6: frame size and frames per set.
struct SpriteKind {
  int width, height, frames;
};
extern const SpriteKind SPRITEKINDS[7];
inline int spriterecordsize(int kind) {
  return SPRITEKINDS[kind].width * SPRITEKINDS[kind].height * SPRITEKINDS[kind].frames / 2;
}

// One sprite set as stored: the record bytes and the 16 master-palette
// indices of its colours (entry 0 is the transparent colour).
struct SpriteSet {
  std::vector<uint8_t> record;
  uint8_t palette[16] = {};
};
// Cuts a sprite sheet into sets: each row of the sheet (frame height tall)
// is one set, its frames left to right. A set may use at most 15 opaque
// colours; they become entries 1..15 of its palette in order of first use.
bool picturetosprites(const Picture& picture, int kind, ColourMatcher& m, std::vector<SpriteSet>& out,
                      std::string& error);
// The pixel values (0..15) of frame f of a stored set, column by column.
int spritepixel(const std::vector<uint8_t>& record, int kind, int frame, int x, int y);

// A font picture: 128x128, glyph c in the 8x8 cell at ((c mod 16) * 8,
// (c div 16) * 8); an opaque pixel that is not black is ink. The result is
// the 1024 font words.
bool picturetofont(const Picture& picture, std::vector<int32_t>& font, std::string& error);
// The builder's own 8x8 font, for games that give none: its printable ASCII
// and the arrows 24..27, and the player's built-in glyphs from code 128 on.
std::vector<int32_t> builtinfont();

// Lump bytes.
std::vector<uint8_t> palettesbinlump(const std::vector<Palette>& palettes);         // "palettes.bin"
std::vector<uint8_t> maslump(const Palette& palette);                               // ".mas"
std::vector<uint8_t> pallump(const std::vector<std::vector<uint8_t>>& palettes16);  // ".pal", new layout
std::vector<uint8_t> fontlump(const std::vector<int32_t>& font);                    // ".fnt"
