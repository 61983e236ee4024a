// Screenshots the program writes (--shot, 8-bit BMP) read back: the page's
// palette indices and the palette in effect, and the contrast of what they
// show.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Shot {
  std::vector<uint8_t> pixels;               // 320 x 200 palette indices, top row first
  std::array<std::array<int, 3>, 256> rgb{};  // the palette: red, green, blue 0..255
  int at(int x, int y) const { return pixels[static_cast<size_t>(y) * 320 + x]; }
};

// False when the file is not a 320 x 200 8-bit BMP.
bool readshot(const std::string& path, Shot& shot);
// The WCAG 2 relative luminance of palette entry c and the contrast ratio
// of two entries (1 .. 21).
double luminance(const Shot& shot, int c);
double contrast(const Shot& shot, int a, int b);
// The rows y0..y1, columns x0..x1 of a shot in which text of colour
// `text` is drawn: the lowest contrast between the text colour and any
// colour touching one of its pixels (the background it stands on, edges
// excluded when the colour `edge` is given: an edged text's outline is
// part of the glyph). Returns 0 when no pixel has the text colour.
double textcontrast(const Shot& shot, int text, int x0, int y0, int x1, int y1, int edge = -1);
