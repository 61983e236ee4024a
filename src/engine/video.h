// Four 320x200 pages of palette indices, the clip rectangle, pixels, boxes,
// page files in four-plane order, the page stash and screenshots.
#pragma once

#include <array>
#include <cstdint>
#include <span>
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

constexpr int UICOLOURS = 48;

// The interface colours (`uicolors`), by what the screens draw with them.
// Entries 16 on are the box styles: style s fills with 16 + 2s and edges
// with 17 + 2s (uiboxfill, uiboxedge).
enum UiColour : int {
  UI_BACKGROUND = 0,  // cleared areas, empty caravan pictures
  UI_MENU = 1,        // menu entries and screen text
  UI_DISABLED = 2,    // greyed entries; a tag that is off
  UI_SELECTED = 3,    // the entry under the cursor, blinking with 4
  UI_SELECTEDBLINK = 4,
  UI_PICKED = 5,  // a picked or greyed entry under the cursor, blinking with 6
  UI_PICKEDBLINK = 6,
  UI_CURSORBACK = 7,       // the background of the cursor's entry; a tag that is on
  UI_CURSORBACKBLINK = 8,  // the other cursor background, blinking with 7
  UI_UNAVAILABLE = 9,      // what cannot be chosen; a hero not ready
  UI_READY = 10,           // the ready bar of a hero who is ready
  UI_HEALTH = 11,          // the HP bar, blinking with 12
  UI_HEALTHBLINK = 12,
  UI_TEXT = 13,         // edged text: captions, messages, the status line
  UI_OUTLINE = 14,      // the outline of edged text
  UI_DESCRIPTION = 15,  // descriptions and costs
  UI_BOXFILL = 16,      // box style 0: fill
  UI_BOXEDGE = 17,      //              edge
};

struct VideoState {
  Page* pages = nullptr;  // PAGECOUNT pages, allocated by initvideo
  int clipl = 0, clipt = 0, clipr = PAGEW - 1, clipb = PAGEH - 1;
  int currentpage = 0;
  int shownpage = 0;  // the page pageshow presented last
  // The page pair: frames are drawn on page drawpage (0 or 1) while the
  // other one is on screen; swappages exchanges them.
  int drawpage = 1;
  int uicolors[UICOLOURS] = {};
  int framesshown = 0;       // pageshow calls since initvideo
  std::string workingfolder;  // "temppage.tmp" lives here; ends in "/"
};

// Interface colour c (entries outside 0..47 read the nearest end).
int uicolour(int c);
// The fill and edge colours of box style s.
inline int uiboxfill(int s) { return uicolour(UI_BOXFILL + 2 * s); }
inline int uiboxedge(int s) { return uicolour(UI_BOXEDGE + 2 * s); }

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
// Record `record` of a page file (PAGESIZE bytes each) into the page; a
// record the file holds only in part reads as 0 past its end.
void pageload(const std::string& filename, int record, int page);
// The page's pixels from the bytes of a page record in page-file order;
// bytes past the end of planar read as 0.
void decodepage(std::span<const uint8_t> planar, uint8_t* pixels);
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
