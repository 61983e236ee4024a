// The SDL backend's window picture (SDL's dummy display, software renderer):
// the window takes the picture at its own size and scales it, and shows the
// very pixels of the whole output surface scaled, at the window's own size,
// at whole multiples with bars around, in 4:3 (rows repeated unevenly) and
// at depth 32; a page presented again with only the palette or only the
// pixels changed shows the change.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

constexpr int PAGEW = 320, PAGEH = 200;

uint8_t pageindex(int x, int y, int salt) { return static_cast<uint8_t>((x * 7 + y * 13 + salt) & 255); }
uint32_t palettergb(int i, int salt) {
  return (uint32_t((i + salt) & 255) << 16) | (uint32_t((255 - i) & 255) << 8) | uint32_t((i * 5) & 255);
}

class SdlPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!plat::init(plat::BACKEND_SDL)) GTEST_SKIP() << "SDL cannot start";
  }
  void TearDown() override {
    plat::setpixelrepeat(1, 1);
    plat::shutdown();
  }
  // The backend's window (the only one open).
  static SDL_Window* window() {
    for (Uint32 id = 1; id < 10000; id++)
      if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
  }
  // Writes the page into the output surface as the display does: each pixel
  // zoom wide, each row zoom high, or (4:3) page row r on output rows
  // r * outh / 200 up to (r + 1) * outh / 200; border rows stay index 0.
  void drawoutput(int outw, int outh, int depth, int zoom, bool aspect, int border, int salt) {
    int pitch = 0;
    uint8_t* out = plat::locksurface(pitch);
    ASSERT_NE(out, nullptr);
    std::memset(out, 0, static_cast<size_t>(pitch) * outh);
    for (int row = 0; row < PAGEH; row++) {
      int y0 = aspect ? row * outh / PAGEH : border + row * zoom;
      int y1 = aspect ? (row + 1) * outh / PAGEH : y0 + zoom;
      for (int y = y0; y < y1; y++)
        for (int x = 0; x < outw; x++) {
          uint8_t i = pageindex(x / zoom, row, salt);
          if (depth == 8)
            out[y * pitch + x] = i;
          else
            reinterpret_cast<uint32_t*>(out + y * pitch)[x] = palettergb(i, salt);
        }
    }
    plat::unlocksurface();
  }
  // What the window shows at (x, y) as 0xRRGGBB.
  static uint32_t windowpixel(SDL_Surface* s, int x, int y) {
    Uint32 v = 0;
    std::memcpy(&v, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                s->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
  }
  // Every window pixel against the output surface scaled nearest into the
  // picture's rectangle, black bars around it; the count of those that differ.
  int mismatches(int outw, int outh, int depth, int zoom, bool aspect, int border, int salt, int palettesalt) {
    SDL_Window* w = window();
    SDL_Surface* s = w ? SDL_GetWindowSurface(w) : nullptr;
    if (!s) return -1;
    SDL_LockSurface(s);
    plat::Rect r = plat::fitpicture(s->w, s->h, outw, outh, plat::integerscale());
    int bad = 0;
    for (int y = 0; y < s->h; y++)
      for (int x = 0; x < s->w; x++) {
        uint32_t want = 0;
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) {
          int ox = (x - r.x) * outw / r.w, oy = (y - r.y) * outh / r.h;
          int row = aspect ? oy * PAGEH / outh : (oy - border) / zoom;
          if (aspect) {
            while (row > 0 && row * outh / PAGEH > oy) row--;
            while (row + 1 < PAGEH && (row + 1) * outh / PAGEH <= oy) row++;
          }
          bool inborder = !aspect && (oy < border || oy >= border + PAGEH * zoom);
          uint8_t i = inborder ? 0 : pageindex(ox / zoom, row, salt);
          want = inborder && depth != 8 ? 0 : palettergb(i, depth == 8 ? palettesalt : salt);
        }
        if (windowpixel(s, x, y) != want) bad++;
      }
    SDL_UnlockSurface(s);
    return bad;
  }
  static void setpalette(int salt) {
    for (int i = 0; i < 256; i++) {
      uint32_t c = palettergb(i, salt);
      plat::setpaletteentry(i, int(c >> 16), int((c >> 8) & 255), int(c & 255));
    }
  }
};

TEST_F(SdlPictureTest, TheWindowShowsTheWholeSurfaceScaled) {
  struct Case {
    const char* name;
    int zoom, depth, border;
    bool aspect;
    int windoww, windowh;  // 0: the output's own size
  } cases[] = {
      {"zoom 2", 2, 8, 0, false, 0, 0},
      {"zoom 2, window of 4x with bars", 2, 8, 0, false, 1380, 830},
      {"zoom 2 with the border", 2, 8, 20, false, 1280, 880},
      {"zoom 1, window of 3x", 1, 8, 0, false, 960, 600},
      {"zoom 3", 3, 8, 0, false, 0, 0},
      {"4:3 at zoom 2", 2, 8, 0, true, 0, 0},
      {"4:3 at zoom 2, window of 2x", 2, 8, 0, true, 1280, 960},
      {"4:3 at zoom 1, window of 2x", 1, 8, 0, true, 640, 480},
      {"depth 32, zoom 2, window of 2x", 2, 32, 0, false, 1280, 800},
      {"depth 32, 4:3 at zoom 3", 3, 32, 0, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int outw = PAGEW * c.zoom;
    const int outh = c.aspect ? 240 * c.zoom : PAGEH * c.zoom + c.border * 2;
    plat::setpixelrepeat(c.zoom, c.aspect ? 1 : c.zoom);
    ASSERT_TRUE(plat::setmode(outw, outh, c.depth, false));
    SDL_Window* w = window();
    ASSERT_NE(w, nullptr);
    SDL_SetWindowSize(w, c.windoww ? c.windoww : outw, c.windowh ? c.windowh : outh);
    plat::pumpevents();
    setpalette(3);
    drawoutput(outw, outh, c.depth, c.zoom, c.aspect, c.border, 1);
    EXPECT_EQ(mismatches(outw, outh, c.depth, c.zoom, c.aspect, c.border, 1, 3), 0);
    // The same pixels under another palette (a fade), then new pixels.
    int palettesalt = 3;
    if (c.depth == 8) {
      palettesalt = 40;
      setpalette(palettesalt);
      drawoutput(outw, outh, c.depth, c.zoom, c.aspect, c.border, 1);
      EXPECT_EQ(mismatches(outw, outh, c.depth, c.zoom, c.aspect, c.border, 1, palettesalt), 0);
    }
    drawoutput(outw, outh, c.depth, c.zoom, c.aspect, c.border, 9);
    EXPECT_EQ(mismatches(outw, outh, c.depth, c.zoom, c.aspect, c.border, 9, palettesalt), 0);
  }
}

// The window resized between presents of the same page, to a size with bars
// and back to the output's own: each present shows the picture at the new
// size (the own size and the scaled sizes take different paths).
TEST_F(SdlPictureTest, AResizedWindowShowsTheSamePageAtItsNewSize) {
  const int zoom = 2, outw = PAGEW * zoom, outh = PAGEH * zoom;
  plat::setpixelrepeat(zoom, zoom);
  ASSERT_TRUE(plat::setmode(outw, outh, 8, false));
  SDL_Window* w = window();
  ASSERT_NE(w, nullptr);
  setpalette(3);
  const struct {
    int w, h;
  } sizes[] = {{outw, outh}, {1380, 830}, {outw, outh}, {outw + 1, outh}};
  for (auto size : sizes) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    SDL_SetWindowSize(w, size.w, size.h);
    plat::pumpevents();
    drawoutput(outw, outh, 8, zoom, false, 0, 5);
    EXPECT_EQ(mismatches(outw, outh, 8, zoom, false, 0, 5, 3), 0);
  }
}

}  // namespace
