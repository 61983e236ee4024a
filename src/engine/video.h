// Four 320x200 pages of palette indices, the clip rectangle, pixels, boxes,
// page files in four-plane order, the page stash and screenshots.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int PAGEW = 320;
constexpr int PAGEH = 200;
constexpr int PAGESIZE = PAGEW * PAGEH;
constexpr int PAGECOUNT = 4;

struct Page {
  alignas(64) uint8_t px[PAGESIZE];
};

struct RGB {
  uint8_t r, g, b;
};
using Palette = std::array<RGB, 256>;

struct VideoState {
  Page* pages = nullptr;  // PAGECOUNT pages, allocated by initvideo
  int clipl = 0, clipt = 0, clipr = PAGEW - 1, clipb = PAGEH - 1;
  int currentpage = 0;
  int shownpage = 0;  // the page pageshow presented last
  // The page pair: frames are drawn on page drawpage (0 or 1) while the
  // other one is on screen; swappages exchanges them.
  int drawpage = 1;
  int uicolors[48] = {};
  int framesshown = 0;       // pageshow calls since initvideo
  std::string workingfolder;  // "temppage.tmp" lives here; ends in "/"
};

// Allocates the pages (the display is opened by the display part).
void allocpages();
void freepages();
void initvideo();
void closevideo();
uint8_t* pagepixels(int page);
void pagecopy(int source, int dest);
void pageclear(int page);
void pageshow(int page);
// The page pair, the one source of truth for every frame loop: the page
// being drawn and the page on screen (always the other one of 0 and 1).
int drawpage();
int shownpage();
// Shows the drawing page, which becomes the shown page of the pair.
void swappages();
void pixelput(int x, int y, int colour, int page);
int pixelget(int x, int y, int page);
void setcliprect(int left, int top, int right, int bottom);
void boxfill(int x, int y, int w, int h, int colour, int page);
void boxfillchecker(int x, int y, int w, int h, int colour, int page);
void boxoutline(int x, int y, int w, int h, int colour, int page);
void drawcenteredbox(int cx, int cy, int w, int h, int style, int page);
void drawcenteredboxchecker(int cx, int cy, int w, int h, int style, int page);
void pagesave(const std::string& filename, int record, int page);
void pageload(const std::string& filename, int record, int page);
void stashpage(int page);
void unstashpage(int page);
void savebmp(const std::string& filename, int page, const Palette& palette);
// The 65078 bytes savebmp writes, built in memory.
void encodebmp(const uint8_t* pixels, const Palette& palette, uint8_t* out);
constexpr int BMPSIZE = 65078;
// Fills uicolors with the defaults.
void defaultuicolors(int* colors);
// Page-file order: file byte k of a record holds page offset planeoffset(k).
inline int planeoffset(int k) { return 4 * (k % 16000) + k / 16000; }
