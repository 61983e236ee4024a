// The tag names of the ".tmn" lump and the F4 tag display.
#include "world/tagdisplay.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/archive.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/records.h"
#include "engine/text.h"
#include "engine/video.h"
#include "game/tags.h"
#include "world/world.h"

// ---- Tag names ---------------------------------------------------------------

namespace {

// One length word and 20 character words make (1 + 20) * 2 = 42 bytes, the size of a record.
constexpr int TAGNAMEMAX = 20;

// Up to count bytes of the ".tmn" lump from byte `at` on: fewer where it
// ends, none when it is missing.
std::vector<uint8_t> readtagnamebytes(uint64_t at, size_t count) {
  std::vector<uint8_t> bytes;
  if (!readfilerange(world.session.gamebase + ".tmn", at, count, bytes)) bytes.clear();
  return bytes;
}

// The tag names of rows top..top + 4, read in one opening of the lump.
void loadtagnames(int top) {
  TextboxState& tb = world.textbox;
  // Recorded even when the read fails, so a missing lump leaves empty names and is not tried again
  // until the window moves.
  tb.namestop = top;
  const std::vector<uint8_t> bytes =
      top < 0 ? std::vector<uint8_t>() : readtagnamebytes(uint64_t(top) * TAGNAMEBYTES, TAGDISPLAYROWS * TAGNAMEBYTES);
  const std::span<const uint8_t> rows(bytes);
  for (int row = 0; row < TAGDISPLAYROWS; row++) {
    // The clamp keeps subspan inside the span when the lump ends early. With 100 bytes read, row 2
    // starts at 84 and gets 16 bytes, while row 3 starts at 100, gets none and decodes to an empty
    // name.
    size_t at = std::min(rows.size(), size_t(row) * TAGNAMEBYTES);
    tb.tagnames[row] = decodetagname(rows.subspan(at, std::min<size_t>(TAGNAMEBYTES, rows.size() - at)));
  }
}

}  // namespace

std::string decodetagname(std::span<const uint8_t> record) {
  // A lone last byte counts as the low half of its word, and a word wholly past the end reads 0.
  auto wordat = [&](size_t i) -> int {
    return i + 1 < record.size() ? storedwordat(&record[i]) : i < record.size() ? record[i] : 0;
  };
  int len = std::clamp(wordat(0), 0, TAGNAMEMAX);
  std::string name;
  for (int i = 0; i < len; i++) name += static_cast<char>(std::clamp(wordat(2 + 2 * size_t(i)), 0, 255));
  return name;
}

std::string tagname(int n) {
  if (n < 0) return "";
  return decodetagname(readtagnamebytes(uint64_t(n) * TAGNAMEBYTES, TAGNAMEBYTES));
}

// ---- Tag display -----------------------------------------------------------------

void tagdisplay(int page) {
  TextboxState& tb = world.textbox;
  tb.tagcursor = std::max(tb.tagcursor, 0);
  bool ctrl = keystate(SC_CTRL) > 0;
  // With Ctrl held, minus clears the cursor's tag and plus sets it; without it they move the
  // cursor, held to 0..1999.
  if (keystate(SC_PADMINUS) > 1 || keystate(SC_MINUS) > 1) {
    if (ctrl)
      settag(tb.tagcursor, 0);
    else
      tb.tagcursor = std::max(tb.tagcursor - 1, 0);
  }
  if (keystate(SC_PADPLUS) > 1 || keystate(SC_EQUALS) > 1) {
    if (ctrl)
      settag(tb.tagcursor, 1);
    else
      tb.tagcursor = std::min(tb.tagcursor + 1, 1999);
  }
  // Scrolls just far enough to keep the cursor within the five rows: with the top at 10 and the
  // cursor at 15, the range 11..15 moves the top to 11.
  tb.tagtop = clampint(tb.tagtop, tb.tagcursor - 4, tb.tagcursor);
  // The lump is read only when the window has moved, not on each frame.
  if (tb.namestop != tb.tagtop) loadtagnames(tb.tagtop);

  boxfillchecker(0, 0, 208, 50, uicolour(UI_OUTLINE), page);
  for (int row = 0; row < TAGDISPLAYROWS; row++) {
    int tag = tb.tagtop + row;
    tb.rowtext.assign(spacednumber(tag));
    tb.rowtext += ' ';
    tb.rowtext += tag == 0 || tag == 1 ? " Reserved Tag" : tb.tagnames[row];
    drawtextedged(tb.rowtext, 8, row * 10, istag(tag) ? uicolour(UI_CURSORBACK) : uicolour(UI_DISABLED), page);
  }
  drawtextedged("->", 0, (tb.tagcursor - tb.tagtop) * 10, uicolour(UI_TEXT), page);
}

void drawtagdisplay(int page) { tagdisplay(page); }
