// The tag names of the ".tmn" lump and the F4 tag display.
#include "world/tagdisplay.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/records.h"
#include "engine/text.h"
#include "engine/video.h"
#include "game/tags.h"
#include "world/world.h"

// ---- Tag names ---------------------------------------------------------------

namespace {

constexpr int TAGNAMEBYTES = 42;
constexpr int TAGNAMEMAX = 20;

// The tag names of rows top..top + 4, read in one opening of the lump.
void loadtagnames(int top) {
  TextboxState& tb = world.textbox;
  for (std::string& name : tb.tagnames) name.clear();
  tb.namestop = top;
  std::FILE* f = std::fopen((world.session.gamebase + ".tmn").c_str(), "rb");
  if (!f) return;
  for (int row = 0; row < TAGDISPLAYROWS; row++) {
    uint8_t rec[TAGNAMEBYTES] = {};
    if (std::fseek(f, static_cast<long>(top + row) * TAGNAMEBYTES, SEEK_SET) != 0) break;
    if (std::fread(rec, 1, TAGNAMEBYTES, f) == 0) break;
    int len = std::clamp<int>(storedwordat(rec), 0, TAGNAMEMAX);
    for (int i = 0; i < len; i++) tb.tagnames[row] += static_cast<char>(std::clamp<int>(storedwordat(rec + 2 + 2 * i), 0, 255));
  }
  std::fclose(f);
}

}  // namespace

std::string tagname(int n) {
  if (n < 0) return "";
  std::FILE* f = std::fopen((world.session.gamebase + ".tmn").c_str(), "rb");
  if (!f) return "";
  uint8_t rec[TAGNAMEBYTES] = {};
  std::string name;
  if (std::fseek(f, static_cast<long>(n) * TAGNAMEBYTES, SEEK_SET) == 0 && std::fread(rec, 1, TAGNAMEBYTES, f) > 0) {
    int len = std::clamp<int>(storedwordat(rec), 0, TAGNAMEMAX);
    for (int i = 0; i < len; i++) name += static_cast<char>(std::clamp<int>(storedwordat(rec + 2 + 2 * i), 0, 255));
  }
  std::fclose(f);
  return name;
}

// ---- Tag display -----------------------------------------------------------------

void tagdisplay(int page) {
  TextboxState& tb = world.textbox;
  tb.tagcursor = std::max(tb.tagcursor, 0);
  bool ctrl = keystate(SC_CTRL) > 0;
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
  tb.tagtop = clampint(tb.tagtop, tb.tagcursor - 4, tb.tagcursor);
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
