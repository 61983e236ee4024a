// Plain and outlined text, centring and the font lump.
#include "engine/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "engine/engine.h"

namespace {

// BYTEMASKS[b] has byte j set to 0xFF where bit j of b is set (bytes in
// memory order on this little-endian target).
constexpr std::array<uint64_t, 256> makebytemasks() {
  std::array<uint64_t, 256> m = {};
  for (int b = 0; b < 256; b++)
    for (int j = 0; j < 8; j++)
      if (b & (1 << j)) m[size_t(b)] |= 0xFFull << (8 * j);
  return m;
}
constexpr std::array<uint64_t, 256> BYTEMASKS = makebytemasks();
static_assert(std::endian::native == std::endian::little, "BYTEMASKS assumes little-endian rows");

// The glyph's eight column bytes turned into eight row bytes: byte r of the
// result holds row r, bit j being column j (an 8x8 bit transpose).
uint64_t glyphrows(const int32_t* font, int c) {
  uint64_t x = 0;
  for (int j = 0; j < 8; j++) x |= uint64_t(glyphcolumn(font, c, j)) << (8 * j);
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x ^= t ^ (t << 28);
  return x;
}

}  // namespace

void resettext() { eng.text = TextState{}; }

void setfontdata(const int32_t* font) { eng.text.font = font ? font : defaultfont.data(); }

void settextcolors(int foreground, int background) {
  eng.text.foreground = foreground;
  eng.text.background = background;
}

// Text is limited only by the page edges: rows outside 0..199 are skipped,
// columns left of 0 are skipped, and the text ends where it reaches x = 320.
void drawtext(const std::string& text, int x, int y, int page) {
  uint8_t* px = pagepixels(page);
  if (!px) return;
  eng.video.currentpage = page;
  if (y < -7 || y > PAGEH - 1 || x >= PAGEW) return;
  const int32_t* font = eng.text.font;
  const uint8_t fg = static_cast<uint8_t>(eng.text.foreground);
  const int bg = eng.text.background;
  const int firstrow = std::max(0, -y), lastrow = std::min(7, PAGEH - 1 - y);
  const unsigned rowmask = (0xFFu >> (7 - lastrow)) & (0xFFu << firstrow);  // the rows on the page
  // Characters wholly left of the page draw nothing; skip them in one step.
  size_t start = 0;
  if (x < -8) {
    const int64_t skip = -int64_t(x) / 8;
    if (skip >= static_cast<int64_t>(text.size())) return;
    start = static_cast<size_t>(skip);
    x += static_cast<int>(skip * 8);
  }
  const uint64_t fg8 = 0x0101010101010101ull * fg, bg8 = 0x0101010101010101ull * uint8_t(bg);
  for (size_t i = start; i < text.size(); i++) {
    const int c = static_cast<uint8_t>(text[i]);
    if (x >= 0 && x + 8 <= PAGEW) {
      // A whole glyph on the page: eight pixels of a row at a time.
      const uint64_t rows = glyphrows(font, c);
      uint8_t* line = px + int64_t(y) * PAGEW + x;
      for (int r = firstrow; r <= lastrow; r++) {
        const uint64_t ink = BYTEMASKS[(rows >> (8 * r)) & 0xFF];
        uint64_t cell;
        if (bg > 0) {
          cell = (fg8 & ink) | (bg8 & ~ink);
        } else {
          if (!ink) continue;
          std::memcpy(&cell, line + r * PAGEW, 8);
          cell = (fg8 & ink) | (cell & ~ink);
        }
        std::memcpy(line + r * PAGEW, &cell, 8);
      }
      x += 8;
      if (x >= PAGEW) return;
      continue;
    }
    for (int j = 0; j < 8; j++) {
      if (x >= 0) {
        const unsigned bits = unsigned(glyphcolumn(font, c, j)) & rowmask;
        uint8_t* column = px + int64_t(y) * PAGEW + x;
        if (bg > 0) {
          for (int r = firstrow; r <= lastrow; r++) column[r * PAGEW] = bits & (1u << r) ? fg : uint8_t(bg);
        } else if (bits) {
          for (int r = firstrow; r <= lastrow; r++) column[r * PAGEW] = bits & (1u << r) ? fg : column[r * PAGEW];
        }
      }
      if (++x >= PAGEW) return;
    }
  }
}

void drawtextedged(const std::string& text, int x, int y, int colour, int page) {
  uint8_t* px = pagepixels(page);
  const size_t n = text.size();
  if (px && n > 0 && x >= 0 && y >= 0 && y + 9 <= PAGEH - 1 && int64_t(x) + 8 * int64_t(n) + 2 <= PAGEW) {
    // The whole text and its outline on the page: the four outline copies
    // (one row down; one right; two right and one down; one right and two
    // down) share a colour, so their union is drawn in one pass before the
    // text on top. Byte k of a row holds columns x + 8k .. x + 8k + 7.
    uint8_t rows[10][PAGEW / 8 + 1] = {};
    for (size_t i = 0; i < n; i++) {
      const uint64_t g = glyphrows(eng.text.font, static_cast<uint8_t>(text[i]));
      auto row = [g](int r) { return r >= 0 && r < 8 ? unsigned((g >> (8 * r)) & 0xFF) : 0u; };
      for (int r = 0; r < 10; r++) {
        const unsigned down = row(r - 1), m = down | (down << 2) | ((row(r) | row(r - 2)) << 1);
        rows[r][i] |= uint8_t(m);
        rows[r][i + 1] |= uint8_t(m >> 8);
      }
    }
    const uint8_t edge = static_cast<uint8_t>(uicolour(UI_OUTLINE));
    const uint64_t edge8 = 0x0101010101010101ull * edge;
    for (int r = 0; r < 10; r++) {
      uint8_t* line = px + int64_t(y + r) * PAGEW + x;
      for (size_t k = 0; k < n; k++) {
        if (!rows[r][k]) continue;
        const uint64_t ink = BYTEMASKS[rows[r][k]];
        uint64_t cell;
        std::memcpy(&cell, line + 8 * k, 8);
        cell = (edge8 & ink) | (cell & ~ink);
        std::memcpy(line + 8 * k, &cell, 8);
      }
      for (int j = 0; j < 2; j++)
        if (rows[r][n] & (1u << j)) line[8 * n + size_t(j)] = edge;
    }
    settextcolors(colour, 0);
    drawtext(text, x + 1, y + 1, page);
    return;
  }
  settextcolors(uicolour(UI_OUTLINE), 0);
  drawtext(text, x, y + 1, page);
  drawtext(text, x + 1, y, page);
  drawtext(text, x + 2, y + 1, page);
  drawtext(text, x + 1, y + 2, page);
  settextcolors(colour, 0);
  drawtext(text, x + 1, y + 1, page);
}

int centertextx(const std::string& text, int cx) {
  const int64_t len = static_cast<int64_t>(text.size());
  int64_t x = cx - 4 * len;
  if (x < 0) x = 0;
  if (x > 319 - 8 * len) x = 319 - 8 * len;
  return static_cast<int>(std::max<int64_t>(x, INT32_MIN));
}

void loadfont(const std::string& gamebase) {
  IntArray words(FONTWORDS, 0);
  bsaveload(gamebase + ".fnt", words, "font missing from " + gamebase);
  std::copy(words.begin(), words.end(), eng.text.gamefont);
  setfontdata(eng.text.gamefont);
}
