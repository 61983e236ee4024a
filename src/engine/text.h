// Text in the game's 8x8 font: plain, outlined and centred.
#pragma once

#include <cstdint>
#include <string>

struct TextState {
  // Filled in with the font part.
};

void setfontdata(const int32_t* font);
void settextcolors(int foreground, int background);
void drawtext(const std::string& text, int x, int y, int page);
void drawtextedged(const std::string& text, int x, int y, int colour, int page);
int centertextx(const std::string& text, int cx);
