// The web backend: the player in a page. The output surface is drawn into
// the page's canvas (palette indices turned into RGBA and put with
// putImageData; the page scales the canvas with CSS, pixelated). Keys and
// the mouse are gathered by the page's listeners (web/page.js) into the
// same set-1 scan codes the SDL backend gives; waits hand the browser its
// turn through emscripten_sleep (the program is built with ASYNCIFY).
// Under node there is no page and this backend does not start.
#include <emscripten.h>

#include <cstdio>

#include <sys/stat.h>

#include "platform/backend.h"

namespace plat {

namespace {

EM_JS(int, webhavepage, (), { return typeof document != 'undefined' && !!Module.veltamorPage; });
EM_JS(void, webresize, (int w, int h), { Module.veltamorPage.resize(w, h); });
EM_JS(void, webdraw, (const uint8_t* rgba, int w, int h),
      { Module.veltamorPage.draw(HEAPU8.subarray(rgba, rgba + w * h * 4), w, h); });
EM_JS(void, webcaption, (const char* text), { Module.veltamorPage.caption(UTF8ToString(text)); });
EM_JS(int, webkeydown, (int scancode), { return Module.veltamorPage.keydown(scancode); });
EM_JS(int, webcloserequest, (), { return Module.veltamorPage.closerequest(); });
// x, y, wheel, buttons into four ints; 0 while the pointer was never over
// the picture.
EM_JS(int, webmouse, (int* out), {
  var m = Module.veltamorPage.mouse();
  if (!m) return 0;
  HEAP32[out >> 2] = m.x;
  HEAP32[(out >> 2) + 1] = m.y;
  HEAP32[(out >> 2) + 2] = m.wheel;
  HEAP32[(out >> 2) + 3] = m.buttons;
  return 1;
});
EM_JS(void, websetmouse, (int x, int y, int visible), { Module.veltamorPage.setmouse(x, y, visible); });
// Axes in thousandths and buttons of the page's game pad n; 0 when none.
EM_JS(int, webpad, (int n, int* out), {
  var p = Module.veltamorPage.pad(n);
  if (!p) return 0;
  HEAP32[out >> 2] = p.x;
  HEAP32[(out >> 2) + 1] = p.y;
  HEAP32[(out >> 2) + 2] = p.buttons;
  return 1;
});

// The keys of the page's standard-layout pads as a mask in PadKey order;
// -1 when there is none.
EM_JS(int, webpadkeys, (), { return Module.veltamorPage.padkeys(); });
EM_JS(int, webisgamecontroller, (int n), { return Module.veltamorPage.isgamecontroller(n); });
EM_JS(int, webhasfocus, (), { return Module.veltamorPage.hasfocus(); });

struct WebDisplay : DisplayBackend {
  int width = 0, height = 0, depth = 8;
  std::vector<uint8_t> surface;
  std::vector<uint8_t> rgba;
  uint8_t palette[256][3] = {};

  bool start() override {
    if (!webhavepage()) {
      std::fprintf(stderr, "veltamor: no page to show the game in (under node, run with --headless)\n");
      return false;
    }
    return true;
  }
  void stop() override { closedisplay(); }
  bool setmode(int w, int h, int d, bool) override {
    width = w;
    height = h;
    depth = d;
    surface.assign(static_cast<size_t>(w) * h * (d == 8 ? 1 : 4), 0);
    rgba.assign(static_cast<size_t>(w) * h * 4, 255);
    webresize(w, h);
    return true;
  }
  void closedisplay() override { surface.clear(); }
  uint8_t* locksurface(int& pitch) override {
    pitch = width * (depth == 8 ? 1 : 4);
    return surface.empty() ? nullptr : surface.data();
  }
  void unlocksurface() override {
    if (surface.empty()) return;
    const size_t n = static_cast<size_t>(width) * height;
    uint8_t* out = rgba.data();
    if (depth == 8) {
      for (size_t i = 0; i < n; i++, out += 4) {
        const uint8_t* c = palette[surface[i]];
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
      }
    } else {
      // Packed 0x00RRGGBB words in the machine's (little-endian) order.
      for (size_t i = 0; i < n; i++, out += 4) {
        out[0] = surface[4 * i + 2];
        out[1] = surface[4 * i + 1];
        out[2] = surface[4 * i];
      }
    }
    webdraw(rgba.data(), width, height);
  }
  void setpaletteentry(int index, int r, int g, int b) override {
    if (index < 0 || index > 255) return;
    palette[index][0] = static_cast<uint8_t>(r);
    palette[index][1] = static_cast<uint8_t>(g);
    palette[index][2] = static_cast<uint8_t>(b);
  }
  void setcaption(const std::string& text) override { webcaption(text.c_str()); }
  bool realkeydown(int scancode) override { return webkeydown(scancode) != 0; }
  int pollkeycode() override { return webcloserequest() ? KEYCODE_CLOSE : 0; }
  // The page's listeners run while the program waits: nothing to fetch.
  void pumpevents() override {}
  bool getmouse(int& x, int& y, int& wheel, int& buttons) override {
    int m[4];
    if (!webmouse(m)) return false;
    x = m[0];
    y = m[1];
    wheel = m[2];
    buttons = m[3];
    return true;
  }
  void setmouse(int x, int y, bool visible) override { websetmouse(x, y, visible ? 1 : 0); }
  bool getjoystick(int n, double& x, double& y, int& buttons) override {
    int p[3];
    if (!webpad(n, p)) return false;
    x = p[0] / 1000.0;
    y = p[1] / 1000.0;
    buttons = p[2];
    return true;
  }
  bool padkeysdown(bool down[PADKEYS]) override {
    // The page is asked at each read: a press and release between two reads
    // is not seen (pads are polled, not evented, in a browser).
    int mask = webpadkeys();
    for (int k = 0; k < PADKEYS; k++) down[k] = mask >= 0 && (mask >> k) & 1;
    return mask >= 0;
  }
  bool isgamecontroller(int n) override { return webisgamecontroller(n) != 0; }
  bool hasfocus() override { return webhasfocus() != 0; }
  void sleepreal(int ms) override { emscripten_sleep(static_cast<unsigned>(ms)); }
};

// Emscripten's file layer starts with a umask of 0777, under which every
// file and folder the program makes (the save, the game's unpacked files)
// would get no permissions at all; the usual 022 is set before main runs.
const mode_t initialumask = ::umask(022);

}  // namespace

std::unique_ptr<DisplayBackend> makewebbackend() { return std::make_unique<WebDisplay>(); }

}  // namespace plat
