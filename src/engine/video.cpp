// Video pages and drawing primitives.
#include "engine/video.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/archive.h"
#include "engine/automation.h"
#include "engine/display.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "platform/platform.h"

namespace {

// Rounds towards minus infinity, where plain division would round towards zero: -3 gives -((1 + 3)
// / 2) = -2, not -1.
int floordiv2(int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

bool validpage(int page) { return page >= 0 && page < PAGECOUNT && eng.video.pages; }

// Records the page last worked on; a number outside the page range leaves currentpage as it was.
void touch(int page) {
  if (page >= 0 && page < PAGECOUNT) eng.video.currentpage = page;
}

// Applies the clip rectangle to a box; false when nothing is left.
// Works in 64 bits so that huge or far-off boxes cannot overflow.
bool clipbox(int& x, int& y, int& w, int& h) {
  const VideoState& v = eng.video;
  int64_t bx = x, by = y, bw = w, bh = h;
  // The far edges are trimmed while bx and by are still the caller's. With the full clip
  // rectangle, x = -5 and w = 400 first become w = 325, then the left trim takes 5 more, giving x
  // = 0 and w = 320.
  if (bx + bw > v.clipr + 1) bw = v.clipr - bx + 1;
  if (by + bh > v.clipb + 1) bh = v.clipb - by + 1;
  if (bx < v.clipl) {
    bw -= v.clipl - bx;
    bx = v.clipl;
  }
  if (by < v.clipt) {
    bh -= v.clipt - by;
    by = v.clipt;
  }
  // Boxes that came in with a zero or negative size end here too, so callers can loop over w and h
  // without testing them.
  if (bw <= 0 || bh <= 0) return false;
  x = static_cast<int>(bx);
  y = static_cast<int>(by);
  w = static_cast<int>(bw);
  h = static_cast<int>(bh);
  return true;
}

// Stores the low byte first whatever the host's byte order, and p needs no alignment.
void put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

void defaultuicolors(int* colors) {
  static constexpr int first[18] = {0, 7, 8, 14, 15, 6, 7, 1, 2, 18, 21, 35, 37, 15, 240, 10, 14, 240};
  for (int i = 0; i < 18; i++) colors[i] = first[i];
  // Fills entries 18 to 47 as fill and edge pairs: i = 0 gives 18 and 28, i = 14 gives 242 and
  // 252. The array must therefore hold UICOLOURS entries.
  for (int i = 0; i < 15; i++) {
    colors[18 + 2 * i] = 16 * i + 18;
    colors[19 + 2 * i] = 16 * i + 28;
  }
}

int uicolour(int c) { return eng.video.uicolors[std::clamp(c, 0, UICOLOURS - 1)]; }

void allocpages() {
  VideoState& v = eng.video;
  // An array that already exists is kept, so calling this again only blanks the pages and reopens
  // the clip rectangle.
  if (!v.pages) v.pages = new Page[PAGECOUNT];
  for (int i = 0; i < PAGECOUNT; i++) std::memset(v.pages[i].px, 0, PAGESIZE);
  v.clipl = 0;
  v.clipt = 0;
  v.clipr = PAGEW - 1;
  v.clipb = PAGEH - 1;
}

void freepages() {
  delete[] eng.video.pages;
  eng.video.pages = nullptr;
}

void initvideo() {
  allocpages();
  eng.video.framesshown = 0;
  opendisplay();
  startinputthread();
  plat::setmouse(0, 0, false);
}

void closevideo() {
  // The input thread and the display are shut down before the page memory is released.
  stopinputthread();
  closedisplay();
  freepages();
  freetilecache();
}

// Gives nullptr for a bad page number and also before allocpages or after freepages, so callers
// must test the result.
uint8_t* pagepixels(int page) { return validpage(page) ? eng.video.pages[page].px : nullptr; }

void pagecopy(int source, int dest) {
  // Equal pages are turned away because memcpy must not be given overlapping memory.
  if (!validpage(source) || !validpage(dest) || source == dest) return;
  std::memcpy(eng.video.pages[dest].px, eng.video.pages[source].px, PAGESIZE);
}

void pageclear(int page) {
  if (!validpage(page)) return;
  std::memset(eng.video.pages[page].px, 0, PAGESIZE);
  touch(page);
}

void pageshow(int page) {
  if (!validpage(page)) return;
  automationbeforeshow();
  {
    // The lock covers both the palette change and the presentation, and is released before
    // automationaftershow runs.
    std::lock_guard<std::mutex> lock(eng.input.inputmutex);
    // A pending palette waits for the next shown page, so new colours arrive together with the
    // picture drawn for them.
    if (eng.palette.pendingset) {
      eng.palette.shown = eng.palette.pending;
      eng.palette.pendingset = false;
      applypalette(eng.palette.shown);
    }
    presentpage(page);
  }
  eng.video.shownpage = page;
  eng.video.framesshown++;
  automationaftershow(page);
  // A shown frame takes one virtual millisecond, so that a loop without
  // frame waits still moves the headless clock on.
  if (plat::isheadless()) plat::advancems(1);
}

// Any nonzero value counts as 1, which keeps the pair to pages 0 and 1.
int drawpage() { return eng.video.drawpage == 0 ? 0 : 1; }

// Worked out from the drawing page, not read from eng.video.shownpage, which pageshow can set to
// any valid page, 2 and 3 included.
int shownpage() { return 1 - drawpage(); }

void swappages() {
  int page = drawpage();
  // The pair is exchanged before the page is presented, so code run by pageshow already sees the
  // new roles: with page 1 drawn, drawpage() gives 0 and shownpage() gives 1.
  eng.video.drawpage = 1 - page;
  pageshow(page);
}

void pixelput(int x, int y, int colour, int page) {
  if (!validpage(page)) return;
  int64_t o = int64_t(y) * PAGEW + x;
  // Only the offset within the page is tested, and the clip rectangle plays no part: x = 320 on
  // row 0 is the first pixel of row 1.
  if (o >= 0 && o < PAGESIZE) eng.video.pages[page].px[o] = static_cast<uint8_t>(colour);
  touch(page);
}

int pixelget(int x, int y, int page) {
  if (!validpage(page)) return 0;
  int64_t o = int64_t(y) * PAGEW + x;
  return o >= 0 && o < PAGESIZE ? eng.video.pages[page].px[o] : 0;
}

void setcliprect(int left, int top, int right, int bottom) {
  VideoState& v = eng.video;
  // The rectangle never reaches outside the page, so blits may trust it.
  v.clipl = std::clamp(left, 0, PAGEW - 1);
  v.clipt = std::clamp(top, 0, PAGEH - 1);
  // The right and bottom limits may go down to -1, below the smallest left and top, so a rectangle
  // wholly off the page stays empty instead of keeping one column or row.
  v.clipr = std::clamp(right, -1, PAGEW - 1);
  v.clipb = std::clamp(bottom, -1, PAGEH - 1);
}

void boxfill(int x, int y, int w, int h, int colour, int page) {
  if (!validpage(page)) return;
  touch(page);
  if (!clipbox(x, y, w, h)) return;
  uint8_t* px = eng.video.pages[page].px;
  for (int r = 0; r < h; r++) std::memset(px + (y + r) * PAGEW + x, colour, static_cast<size_t>(w));
}

void boxfillchecker(int x, int y, int w, int h, int colour, int page) {
  if (!validpage(page)) return;
  // Done before clipping, so the page becomes current even when no pixel of the box is visible.
  touch(page);
  if (!clipbox(x, y, w, h)) return;
  // Rows count down from the (clipped) box height to 1; the pixel at column
  // offset i is set when i + r is even.
  uint8_t* px = eng.video.pages[page].px;
  // Eight pixels at a time: the set bytes of a row alternate from its first.
  const uint64_t colour8 = 0x0101010101010101ull * static_cast<uint8_t>(colour);
  for (int row = 0; row < h; row++) {
    const int r = h - row;
    uint8_t* line = px + (y + row) * PAGEW + x;
    // With the lowest byte first in memory, an odd r sets columns 1, 3, 5 and 7 of each group of
    // eight, and an even r sets 0, 2, 4 and 6.
    const uint64_t mask = r % 2 ? 0xFF00FF00FF00FF00ull : 0x00FF00FF00FF00FFull;
    int i = 0;
    for (; i + 8 <= w; i += 8) {
      uint64_t cell;
      // Copied through memcpy because line + i need not be aligned for a 64-bit access.
      std::memcpy(&cell, line + i, 8);
      cell = (cell & ~mask) | (colour8 & mask);
      std::memcpy(line + i, &cell, 8);
    }
    // Finishes the last w % 8 columns in the same pattern: at i = 8 with r = 3 the sum is odd, so
    // it starts at column 9.
    for (i += (i + r) % 2; i < w; i += 2) line[i] = static_cast<uint8_t>(colour);
  }
}

void boxoutline(int x, int y, int w, int h, int colour, int page) {
  // A negative size extends left or up from the given corner, which stays in the box: x = 10 with
  // w = -4 becomes x = 7 with w = 4, columns 7 to 10.
  if (w < 0) {
    x = x + w + 1;
    w = -w;
  }
  if (h < 0) {
    y = y + h + 1;
    h = -h;
  }
  if (w == 0 || h == 0) return;
  boxfill(x, y, w, 1, colour, page);
  boxfill(x, y + h - 1, w, 1, colour, page);
  boxfill(x, y, 1, h, colour, page);
  boxfill(x + w - 1, y, 1, h, colour, page);
}

static void centeredbox(int cx, int cy, int w, int h, int style, int page, bool checker) {
  // Style 15 is the last that fits, since its edge is entry 17 + 2 * 15 = 47.
  int s = std::clamp(style, 0, 15);
  int fill = uiboxfill(s);
  int edge = uiboxedge(s);
  int x = cx - floordiv2(w), y = cy - floordiv2(h);
  if (checker)
    boxfillchecker(x, y, w, h, fill, page);
  else
    boxfill(x, y, w, h, fill, page);
  // The edges lie on columns x and x + w and rows y and y + h, so the framed box measures w + 1 by
  // h + 1. The right edge is h + 1 long to cover the bottom right corner, which the bottom edge
  // stops short of.
  boxfill(x, y, w, 1, edge, page);
  boxfill(x, y + h, w, 1, edge, page);
  boxfill(x, y, 1, h, edge, page);
  boxfill(x + w, y, 1, h + 1, edge, page);
}

void drawcenteredbox(int cx, int cy, int w, int h, int style, int page) {
  centeredbox(cx, cy, w, h, style, page, false);
}

void drawcenteredboxchecker(int cx, int cy, int w, int h, int style, int page) {
  centeredbox(cx, cy, w, h, style, page, true);
}

void pagesave(const std::string& filename, int record, int page) {
  if (!validpage(page) || record < 0) return;
  if (!canwrite(filename)) return;
  std::vector<uint8_t> planar(PAGESIZE);
  const uint8_t* px = eng.video.pages[page].px;
  // Gathers every fourth pixel into one plane after another: byte 0 is pixel 0, byte 1 is pixel 4,
  // and byte 16000 is pixel 1. decodepage is the inverse.
  for (int k = 0; k < PAGESIZE; k++) planar[k] = px[planeoffset(k)];
  // This mode keeps the existing contents, so the file's other records survive; it fails if the
  // file does not exist.
  std::FILE* f = std::fopen(filename.c_str(), "r+b");
  if (!f) return;
  std::fseek(f, static_cast<long>(int64_t(record) * PAGESIZE), SEEK_SET);
  std::fwrite(planar.data(), 1, planar.size(), f);
  std::fclose(f);
}

void pageload(const std::string& filename, int record, int page) {
  if (!validpage(page) || record < 0) return;
  if (!canread(filename)) return;
  std::vector<uint8_t> planar;
  // A failed read returns before decoding, leaving both the page and currentpage untouched.
  if (!readfilerange(filename, uint64_t(record) * PAGESIZE, PAGESIZE, planar)) return;
  decodepage(planar, eng.video.pages[page].px);
  touch(page);
}

void decodepage(std::span<const uint8_t> planar, uint8_t* pixels) {
  for (int k = 0; k < PAGESIZE; k++) pixels[planeoffset(k)] = size_t(k) < planar.size() ? planar[size_t(k)] : 0;
}

// There is a single stash, record 0 of one file, so a second stash replaces the first whichever
// page it came from.
void stashpage(int page) { pagesave(eng.video.workingfolder + "temppage.tmp", 0, page); }
void unstashpage(int page) { pageload(eng.video.workingfolder + "temppage.tmp", 0, page); }

// The caller's buffer must hold BMPSIZE bytes: 1078 before the pixels plus 64000 of pixels.
void encodebmp(const uint8_t* pixels, const Palette& palette, uint8_t* out) {
  std::memset(out, 0, BMPSIZE);
  out[0] = 'B';
  out[1] = 'M';
  put32(out + 2, BMPSIZE);
  // The pixels start after the 14-byte file header, the 40-byte info header and 256 colours of 4
  // bytes: 14 + 40 + 1024 = 1078.
  put32(out + 10, 1078);
  put32(out + 14, 40);
  put32(out + 18, PAGEW);
  put32(out + 22, PAGEH);
  put16(out + 26, 1);
  put16(out + 28, 8);
  put32(out + 30, 0);
  put32(out + 34, PAGESIZE);
  put32(out + 38, 2834);
  put32(out + 42, 2834);
  put32(out + 46, 256);
  put32(out + 50, 256);
  // BMP colours are stored blue, green, red; the fourth byte keeps the 0 from the memset.
  for (int i = 0; i < 256; i++) {
    out[54 + 4 * i] = palette[i].b;
    out[55 + 4 * i] = palette[i].g;
    out[56 + 4 * i] = palette[i].r;
  }
  // BMP rows run from the bottom up, so the first row written is page row 199. Rows must fill a
  // multiple of 4 bytes, which 320 does without padding.
  for (int row = 0; row < PAGEH; row++)
    std::memcpy(out + 1078 + row * PAGEW, pixels + (PAGEH - 1 - row) * PAGEW, PAGEW);
}

void savebmp(const std::string& filename, int page, const Palette& palette) {
  if (!validpage(page)) return;
  if (!canwrite(filename)) return;
  std::vector<uint8_t> bytes(BMPSIZE);
  encodebmp(eng.video.pages[page].px, palette, bytes.data());
  writewholefile(filename, bytes);
}
