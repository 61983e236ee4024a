// The headless backend: no window, no audio device. The output surface is a
// plain buffer kept for inspection; keys come only from scripted input; the
// clock is virtual (see platform.cpp).
#include <cstring>

#include "platform/backend.h"

namespace plat {

namespace {

struct HeadlessDisplay : DisplayBackend {
  int width = 0, height = 0, depth = 8;
  // The picture last shown is the surface itself from one unlock to the
  // next lock; shown keeps it only when the surface is replaced or closed.
  std::vector<uint8_t> surface;
  std::vector<uint8_t> shown;
  bool shownkept = true;

  void keepshown() {
    if (shownkept) return;
    shown = surface;
    shownkept = true;
  }
  const std::vector<uint8_t>& lastshown() const { return shownkept ? shown : surface; }
  std::string caption;

  bool start() override { return true; }
  void stop() override {}
  bool setmode(int w, int h, int d, bool) override {
    width = w;
    height = h;
    depth = d;
    keepshown();
    surface.assign(static_cast<size_t>(w) * h * (d == 8 ? 1 : 4), 0);
    return true;
  }
  void closedisplay() override {
    keepshown();
    surface.clear();
  }
  uint8_t* locksurface(int& pitch) override {
    pitch = width * (depth == 8 ? 1 : 4);
    return surface.empty() ? nullptr : surface.data();
  }
  void unlocksurface() override { shownkept = false; }
  void setpaletteentry(int, int, int, int) override {}
  void setcaption(const std::string& text) override { caption = text; }
  bool realkeydown(int) override { return false; }
  int pollkeycode() override { return 0; }
  void pumpevents() override {}
  bool getmouse(int&, int&, int&, int&) override { return false; }
  void setmouse(int, int, bool) override {}
  bool getjoystick(int n, double& x, double& y, int& buttons) override {
    const VirtualJoystick& j = platstate.joysticks[n];
    if (!j.present) return false;
    x = j.x;
    y = j.y;
    buttons = j.controller ? j.buttons & 3 : j.buttons;
    return true;
  }
  void sleepreal(int) override {}
  // A virtual game controller's buttons are a mask of pad keys; its stick
  // gives the four stick keys past half way.
  bool padkeysdown(bool down[PADKEYS]) override {
    bool any = false;
    for (int k = 0; k < PADKEYS; k++) down[k] = false;
    for (const VirtualJoystick& j : platstate.joysticks) {
      if (!j.present || !j.controller) continue;
      any = true;
      for (int k = 0; k < PADKEYS; k++)
        if (j.buttons & (1 << k)) down[k] = true;
      if (j.y <= -0.5) down[PAD_STICKUP] = true;
      if (j.y >= 0.5) down[PAD_STICKDOWN] = true;
      if (j.x <= -0.5) down[PAD_STICKLEFT] = true;
      if (j.x >= 0.5) down[PAD_STICKRIGHT] = true;
    }
    return any;
  }
  bool isgamecontroller(int n) override {
    const VirtualJoystick& j = platstate.joysticks[n];
    return j.present && j.controller;
  }
};

HeadlessDisplay* headless() {
  return platstate.backend == BACKEND_HEADLESS ? static_cast<HeadlessDisplay*>(platstate.display.get()) : nullptr;
}

}  // namespace

std::unique_ptr<DisplayBackend> makeheadlessbackend() { return std::make_unique<HeadlessDisplay>(); }

const std::vector<uint8_t>& outputpixels() {
  static const std::vector<uint8_t> none;
  HeadlessDisplay* h = headless();
  return h ? h->lastshown() : none;
}
int outputwidth() {
  HeadlessDisplay* h = headless();
  return h ? h->width : 0;
}
int outputheight() {
  HeadlessDisplay* h = headless();
  return h ? h->height : 0;
}

}  // namespace plat
