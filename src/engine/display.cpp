// Display options, output size and the hand-over to the display facility.
#include "engine/display.h"

#include <cstring>

#include "engine/engine.h"
#include "engine/text.h"
#include "platform/platform.h"

namespace {

constexpr int NOTICEMS = 2000;  // how long a notice stays
constexpr int NOTICEROWS = 10;  // the rows of the picture it covers

void recomputeoutput() {
  DisplayState& d = eng.display;
  d.borderoffset = 0;
  if (d.aspect) {
    // 4:3: 240 output rows for every 200 page rows at zoom 1, no border.
    d.border = 0;
    d.outw = 320 * d.zoom;
    d.outh = 240 * d.zoom;
    return;
  }
  if (d.zoom == 1) {
    if (d.depth == 8) {
      d.outw = 320;
      d.outh = 200 + 20 * d.border;
    } else {
      d.border = 1;
      d.outw = 320;
      d.outh = 240;
    }
  } else if (d.zoom == 3) {
    d.border = 0;
    d.outw = 960;
    d.outh = 600;
  } else {
    d.outw = 640;
    d.outh = 400 + 40 * d.border;
  }
  if (d.border == 1 && d.zoom != 3) d.borderoffset = d.zoom * 10;
}

bool startsdigit(const std::string& s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }

// "-" starts an option; so does "/", except where the argument is a path:
// one that names an existing file or folder, or holds a second "/" (an
// absolute path such as "/home/me/quest.rpg" is the game, not an option).
bool isoption(const std::string& a) {
  // Reads a[0], so a must not be empty; both argument loops stop at the first empty argument.
  if (a[0] == '-') return true;
  if (a[0] != '/') return false;
  return a.find('/', 1) == std::string::npos && !plat::isfile(a) && !plat::isdir(a);
}

bool alldigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// Changes no state, so it can run before parsecommandline, which accepts much that is refused
// here. Like that method it stops at the first empty argument.
bool checkcommandarguments(const std::vector<std::string>& args, std::string& error) {
  int plain = 0;
  std::string first;
  for (size_t i = 0; i < args.size() && !args[i].empty(); i++) {
    const std::string& a = args[i];
    if (!isoption(a)) {
      if (++plain > 1) {
        error = "more than one game given: " + first + " and " + a;
        return false;
      }
      first = a;
      continue;
    }
    std::string name = a.substr(1);
    if (name == "w" || name == "windowed" || name == "f" || name == "fullscreen") continue;
    const char* allowed = nullptr;
    bool ok = false;
    int value = -1;
    // The next argument must be digits throughout: 2x counts as no value here, though
    // parsecommandline would read it as 2.
    bool given = i + 1 < args.size() && alldigits(args[i + 1]);
    // Anything longer than three digits becomes 1000, outside each allowed set, so std::stoi
    // cannot overflow; 0002 is refused with it.
    if (given) value = args[i + 1].size() > 3 ? 1000 : std::stoi(args[i + 1]);
    if (name == "z" || name == "zoom") {
      allowed = "1, 2 or 3";
      ok = value >= 1 && value <= 3;
    } else if (name == "b" || name == "border") {
      allowed = "0 or 1";
      ok = value == 0 || value == 1;
    } else if (name == "d" || name == "depth") {
      allowed = "8, 24 or 32";
      ok = value == 8 || value == 24 || value == 32;
    } else {
      error = "unknown option " + a + " (see --help)";
      return false;
    }
    if (!given) {
      error = a + " needs a value: " + allowed;
      return false;
    }
    if (!ok) {
      error = a + " " + args[i + 1] + ": the value must be " + allowed;
      return false;
    }
    i++;
  }
  return true;
}

// Applies the arguments in order, so a later option wins over an earlier one. Unknown options
// raise no error, but a number after one is still consumed: in -x 5 the 5 does not become a plain
// argument.
void parsecommandline(const std::vector<std::string>& args) {
  DisplayState& d = eng.display;
  d.plainargs.clear();
  size_t i = 0;
  while (i < args.size() && !args[i].empty()) {
    const std::string& a = args[i];
    if (!isoption(a)) {
      if (d.plainargs.size() < 8) d.plainargs.push_back(a);
      i++;
      continue;
    }
    std::string name = a.substr(1);
    i++;
    if (name == "w" || name == "windowed") {
      setwindowed(1);
      continue;
    }
    if (name == "f" || name == "fullscreen") {
      setwindowed(0);
      continue;
    }
    if (i >= args.size() || args[i].empty()) break;
    if (!startsdigit(args[i])) continue;  // not consumed: examined next
    int value = 0;
    for (char c : args[i]) {
      if (c < '0' || c > '9') break;
      // Further digits are dropped once value reaches 100000000, so the largest result is
      // 999999999 and fits an int.
      if (value < 100000000) value = value * 10 + (c - '0');
    }
    i++;
    if (name == "z" || name == "zoom")
      setdisplayoption("zoom", value);
    else if (name == "b" || name == "border")
      setdisplayoption("border", value);
    else if (name == "d" || name == "depth")
      setdisplayoption("depth", value);
  }
  recomputeoutput();
}

std::string commandargument(int n) {
  const auto& a = eng.display.plainargs;
  return n >= 1 && n <= static_cast<int>(a.size()) ? a[n - 1] : std::string();
}

// A value outside the allowed set falls back to zoom 2, depth 8 or border 0, so depth 16 gives 8.
// Once the display is open the call does nothing, which keeps the zoom and depth used by
// presentpage in step with the mode set.
void setdisplayoption(const std::string& name, int value) {
  DisplayState& d = eng.display;
  if (d.opened) return;
  if (name == "zoom")
    d.zoom = (value == 1 || value == 3) ? value : 2;
  else if (name == "depth")
    d.depth = (value == 24 || value == 32) ? value : 8;
  else if (name == "border")
    d.border = value == 1 ? 1 : 0;
  recomputeoutput();
}

namespace {

// Opens the display mode again after a change (reopening loses the palette
// at depth 8, so all 256 entries are sent again).
// Sets the output mode; the window learns how the output repeats the page's
// pixels (4:3 repeats rows unevenly) so that it can scale the page itself.
void setoutputmode() {
  const DisplayState& d = eng.display;
  plat::setpixelrepeat(d.zoom, d.aspect ? 1 : d.zoom);
  plat::setmode(d.outw, d.outh, d.depth, d.windowed == 0);
}

void reopenmode() {
  DisplayState& d = eng.display;
  if (!d.opened) return;
  setoutputmode();
  if (d.depth == 8)
    for (int i = 0; i < 256; i++) {
      uint32_t c = d.colortable[i];
      plat::setpaletteentry(i, (c >> 16) & 255, (c >> 8) & 255, c & 255);
    }
}

}  // namespace

void setwindowed(int flag) {
  DisplayState& d = eng.display;
  flag = flag ? 1 : 0;
  if (flag == d.windowed) return;
  d.windowed = flag;
  reopenmode();
}

void setzoom(int zoom) {
  DisplayState& d = eng.display;
  zoom = (zoom == 1 || zoom == 3) ? zoom : 2;
  if (zoom == d.zoom) return;
  d.zoom = zoom;
  recomputeoutput();
  reopenmode();
}

void setscaling(int mode, bool smooth) {
  DisplayState& d = eng.display;
  mode = mode == SCALING_STRETCH || mode == SCALING_ASPECT ? mode : SCALING_INTEGER;
  d.smooth = smooth ? 1 : 0;
  // Whole multiples for integer, and for aspect unless smoothed (its rows
  // are already as even as they can be); as large as fits otherwise.
  plat::setintegerscale(mode == SCALING_INTEGER || (mode == SCALING_ASPECT && !smooth));
  plat::setsmoothscale(smooth);
  int aspect = mode == SCALING_ASPECT ? 1 : 0;
  d.scaling = mode;
  if (aspect == d.aspect) return;
  d.aspect = aspect;
  recomputeoutput();
  reopenmode();
}

void togglewindowed() { setwindowed(eng.display.windowed ? 0 : 1); }

void windowcaption(const std::string& text) {
  eng.display.caption = text;
  plat::setcaption(text);
}

void opendisplay() {
  DisplayState& d = eng.display;
  if (d.opened) return;
  recomputeoutput();
  setoutputmode();
  d.opened = 1;
  plat::setmouse(0, 0, false);
}

void closedisplay() {
  if (!eng.display.opened) return;
  plat::closedisplay();
  eng.display.opened = 0;
}

namespace {

// Each page pixel becomes Z output bytes, stored directly: a memset a pixel
// costs many times the copy itself.
template <int Z>
void widenrow(uint8_t* line, const uint8_t* in) {
  for (int x = 0; x < PAGEW; x++)
    for (int k = 0; k < Z; k++) line[x * Z + k] = in[x];
}

// One page row of 32-bit output: each pixel through the colour table, Z
// times across on each of the Z output lines (written in one pass: reading a
// finished line back to copy it costs as much as making it).
template <int Z>
void widenrow32(uint8_t* line, int pitch, const uint8_t* __restrict in, const uint32_t* __restrict table) {
  // pitch is in bytes, so each output line is found before the cast to 32-bit pixels. __restrict
  // promises that the lines, the page row and the table do not overlap.
  uint32_t* __restrict l[Z];
  for (int k = 0; k < Z; k++) l[k] = reinterpret_cast<uint32_t*>(line + static_cast<size_t>(k) * pitch);
  for (int x = 0; x < PAGEW; x++) {
    const uint32_t c = table[in[x]];
    for (int k = 0; k < Z; k++)
      for (int j = 0; j < Z; j++) l[k][x * Z + j] = c;
  }
}

// 4:3: page row r fills output rows r * outh / 200 up to (r + 1) * outh /
// 200, so rows repeat as evenly as whole rows can (every fifth row once
// more at zoom 1); across, each pixel is zoom wide.
void presentaspect(uint8_t* out, int pitch, const uint8_t* src) {
  const DisplayState& d = eng.display;
  const int z = d.zoom;
  const size_t bytes = static_cast<size_t>(PAGEW) * z * (d.depth == 8 ? 1 : 4);
  for (int row = 0; row < PAGEH; row++) {
    int y0 = row * d.outh / PAGEH, y1 = (row + 1) * d.outh / PAGEH;
    uint8_t* line = out + static_cast<size_t>(y0) * pitch;
    const uint8_t* in = src + row * PAGEW;
    if (d.depth == 8) {
      for (int x = 0; x < PAGEW; x++) std::memset(line + x * z, in[x], z);
    } else {
      uint32_t* l = reinterpret_cast<uint32_t*>(line);
      for (int x = 0; x < PAGEW; x++)
        for (int k = 0; k < z; k++) l[x * z + k] = d.colortable[in[x]];
    }
    for (int y = y0 + 1; y < y1; y++) std::memcpy(out + static_cast<size_t>(y) * pitch, line, bytes);
  }
}

}  // namespace

void drawfastforwardmark(uint8_t* at, int pitch) {
  // Two solid triangles pointing right, on a dark box: ">>" in 14 x 9.
  const uint8_t ink = static_cast<uint8_t>(uicolour(UI_TEXT));
  const uint8_t box = static_cast<uint8_t>(uicolour(UI_BACKGROUND));
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 14; x++) {
      int dy = y < 4 ? y : 8 - y;  // 0..4, widest in the middle row
      int lx = x - 2, rx = x - 7;
      bool on = (lx >= 0 && lx <= dy && y >= 1 && y <= 7) || (rx >= 0 && rx <= dy && y >= 1 && y <= 7);
      at[y * pitch + x] = on ? ink : box;
    }
}

void shownotice(const std::string& text) {
  eng.display.notice = text;
  eng.display.noticeuntil = plat::ticksms() + NOTICEMS;
}

void presentpage(int page) {
  const DisplayState& d = eng.display;
  uint8_t* src = pagepixels(page);
  if (!src) return;
  int pitch = 0;
  uint8_t* out = plat::locksurface(pitch);
  if (!out) return;
  // The notice goes onto the page only for the hand-over; its rows come back after.
  bool notice = !d.notice.empty() && plat::ticksms() < d.noticeuntil;
  uint8_t* foot = src + (PAGEH - NOTICEROWS) * PAGEW;
  uint8_t kept[NOTICEROWS * PAGEW];
  if (notice) {
    std::memcpy(kept, foot, sizeof kept);
    std::memset(foot, 0, sizeof kept);
    int fg = eng.text.foreground, bg = eng.text.background, current = eng.video.currentpage;
    drawtextedged(d.notice, 2, PAGEH - NOTICEROWS + 1, uicolour(UI_TEXT), page);
    settextcolors(fg, bg);
    eng.video.currentpage = current;
  }
  // The fast-forward mark, in the top right corner, the same way.
  constexpr int MARKW = 14, MARKH = 9;
  const bool mark = fastforwarding();
  uint8_t undermark[MARKH * MARKW];
  if (mark) {
    for (int y = 0; y < MARKH; y++) std::memcpy(undermark + y * MARKW, src + y * PAGEW + PAGEW - MARKW, MARKW);
    drawfastforwardmark(src + PAGEW - MARKW, PAGEW);
  }
  const int z = d.zoom;
  if (d.aspect) {
    presentaspect(out, pitch, src);
    if (notice) std::memcpy(foot, kept, sizeof kept);
    if (mark)
      for (int y = 0; y < MARKH; y++) std::memcpy(src + y * PAGEW + PAGEW - MARKW, undermark + y * MARKW, MARKW);
    plat::unlocksurface();
    return;
  }
  for (int row = 0; row < PAGEH; row++) {
    uint8_t* line = out + static_cast<size_t>(d.borderoffset + row * z) * pitch;
    const uint8_t* in = src + row * PAGEW;
    if (d.depth == 8) {
      if (z == 1)
        std::memcpy(line, in, PAGEW);
      else if (z == 2)
        widenrow<2>(line, in);
      else if (z == 3)
        widenrow<3>(line, in);
      else
        for (int x = 0; x < PAGEW; x++) std::memset(line + x * z, in[x], z);
    } else {
      if (z == 1)
        widenrow32<1>(line, pitch, in, d.colortable);
      else if (z == 2)
        widenrow32<2>(line, pitch, in, d.colortable);
      else
        widenrow32<3>(line, pitch, in, d.colortable);
      continue;
    }
    for (int k = 1; k < z; k++) std::memcpy(line + static_cast<size_t>(k) * pitch, line, static_cast<size_t>(PAGEW * z));
  }
  if (notice) std::memcpy(foot, kept, sizeof kept);
  if (mark)
    for (int y = 0; y < MARKH; y++) std::memcpy(src + y * PAGEW + PAGEW - MARKW, undermark + y * MARKW, MARKW);
  plat::unlocksurface();
}

// Fills colortable at 8 bits too, since setwindowed restores the palette from it. Above 8 bits a
// new palette shows only at the next presentpage.
void applypalette(const Palette& palette) {
  DisplayState& d = eng.display;
  for (int i = 0; i < 256; i++) {
    if (d.depth == 8) plat::setpaletteentry(i, palette[i].r, palette[i].g, palette[i].b);
    d.colortable[i] = (uint32_t(palette[i].r) << 16) | (uint32_t(palette[i].g) << 8) | palette[i].b;
  }
}
