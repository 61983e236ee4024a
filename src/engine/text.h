// Text in the game's 8x8 font: plain, outlined and centred.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/records.h"

constexpr int FONTWORDS = 1024;  // 256 glyphs of 4 integers (8 column bytes)

// The built-in font: used until the game's font lump is loaded.
extern const std::array<int32_t, FONTWORDS> defaultfont;

struct TextState {
  int32_t gamefont[FONTWORDS] = {};  // the game's font lump, once loaded
  const int32_t* font = defaultfont.data();  // the font drawing reads (setfontdata)
  int foreground = 15;
  int background = 0;  // 0 = transparent
};

void setfontdata(const int32_t* font);
void settextcolors(int foreground, int background);
void drawtext(const std::string& text, int x, int y, int page);
void drawtextedged(const std::string& text, int x, int y, int colour, int page);
int centertextx(const std::string& text, int cx);
// Reads the font lump gamebase + ".fnt" (a memory image of 1024 words) into
// the game font and selects it. When the lump is missing the fatal screen
// shows "font missing from " + gamebase; going on leaves a blank font.
void loadfont(const std::string& gamebase);
// Column byte j (0..7, left to right) of glyph c; bit k is row k from the top.
inline int glyphcolumn(const int32_t* font, int c, int j) {
  return (font[4 * c + j / 2] >> (8 * (j % 2))) & 0xFF;
}
void resettext();
