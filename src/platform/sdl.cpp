// The SDL backend: a window (or full screen) showing the output surface
// through a renderer that keeps the picture's aspect, the keyboard as set-1
// scan codes, the mouse, and joysticks or game controllers with hot-plugging.
#include <SDL.h>
#include <SDL_opengl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/backend.h"

namespace plat {

namespace {

// SDL scancode -> set-1 make code (0 = not mapped). Scan code 69 is Pause.
int settoscancode(SDL_Scancode sc) {
  // Several keys share one code, as they did on the PC keyboard: both Enter keys give 28, and Home
  // and keypad 7 both give 71. The key state is kept per code, so the two cannot be told apart
  // afterwards. The results run from 0 to 88, which keeps them inside the 128-entry held and latch
  // arrays.
  switch (sc) {
    case SDL_SCANCODE_ESCAPE: return 1;
    case SDL_SCANCODE_1: return 2;
    case SDL_SCANCODE_2: return 3;
    case SDL_SCANCODE_3: return 4;
    case SDL_SCANCODE_4: return 5;
    case SDL_SCANCODE_5: return 6;
    case SDL_SCANCODE_6: return 7;
    case SDL_SCANCODE_7: return 8;
    case SDL_SCANCODE_8: return 9;
    case SDL_SCANCODE_9: return 10;
    case SDL_SCANCODE_0: return 11;
    case SDL_SCANCODE_MINUS: return 12;
    case SDL_SCANCODE_EQUALS: return 13;
    case SDL_SCANCODE_BACKSPACE: return 14;
    case SDL_SCANCODE_TAB: return 15;
    case SDL_SCANCODE_Q: return 16;
    case SDL_SCANCODE_W: return 17;
    case SDL_SCANCODE_E: return 18;
    case SDL_SCANCODE_R: return 19;
    case SDL_SCANCODE_T: return 20;
    case SDL_SCANCODE_Y: return 21;
    case SDL_SCANCODE_U: return 22;
    case SDL_SCANCODE_I: return 23;
    case SDL_SCANCODE_O: return 24;
    case SDL_SCANCODE_P: return 25;
    case SDL_SCANCODE_LEFTBRACKET: return 26;
    case SDL_SCANCODE_RIGHTBRACKET: return 27;
    case SDL_SCANCODE_RETURN: return 28;
    case SDL_SCANCODE_KP_ENTER: return 28;
    case SDL_SCANCODE_LCTRL: return 29;
    case SDL_SCANCODE_RCTRL: return 29;
    case SDL_SCANCODE_A: return 30;
    case SDL_SCANCODE_S: return 31;
    case SDL_SCANCODE_D: return 32;
    case SDL_SCANCODE_F: return 33;
    case SDL_SCANCODE_G: return 34;
    case SDL_SCANCODE_H: return 35;
    case SDL_SCANCODE_J: return 36;
    case SDL_SCANCODE_K: return 37;
    case SDL_SCANCODE_L: return 38;
    case SDL_SCANCODE_SEMICOLON: return 39;
    case SDL_SCANCODE_APOSTROPHE: return 40;
    case SDL_SCANCODE_GRAVE: return 41;
    case SDL_SCANCODE_LSHIFT: return 42;
    case SDL_SCANCODE_BACKSLASH: return 43;
    case SDL_SCANCODE_Z: return 44;
    case SDL_SCANCODE_X: return 45;
    case SDL_SCANCODE_C: return 46;
    case SDL_SCANCODE_V: return 47;
    case SDL_SCANCODE_B: return 48;
    case SDL_SCANCODE_N: return 49;
    case SDL_SCANCODE_M: return 50;
    case SDL_SCANCODE_COMMA: return 51;
    case SDL_SCANCODE_PERIOD: return 52;
    case SDL_SCANCODE_SLASH: return 53;
    case SDL_SCANCODE_KP_DIVIDE: return 53;
    case SDL_SCANCODE_RSHIFT: return 54;
    case SDL_SCANCODE_KP_MULTIPLY: return 55;
    case SDL_SCANCODE_LALT: return 56;
    case SDL_SCANCODE_RALT: return 56;
    case SDL_SCANCODE_SPACE: return 57;
    case SDL_SCANCODE_CAPSLOCK: return 58;
    case SDL_SCANCODE_F1: return 59;
    case SDL_SCANCODE_F2: return 60;
    case SDL_SCANCODE_F3: return 61;
    case SDL_SCANCODE_F4: return 62;
    case SDL_SCANCODE_F5: return 63;
    case SDL_SCANCODE_F6: return 64;
    case SDL_SCANCODE_F7: return 65;
    case SDL_SCANCODE_F8: return 66;
    case SDL_SCANCODE_F9: return 67;
    case SDL_SCANCODE_F10: return 68;
    case SDL_SCANCODE_PAUSE: return 69;
    case SDL_SCANCODE_SCROLLLOCK: return 70;
    case SDL_SCANCODE_HOME: return 71;
    case SDL_SCANCODE_KP_7: return 71;
    case SDL_SCANCODE_UP: return 72;
    case SDL_SCANCODE_KP_8: return 72;
    case SDL_SCANCODE_PAGEUP: return 73;
    case SDL_SCANCODE_KP_9: return 73;
    case SDL_SCANCODE_KP_MINUS: return 74;
    case SDL_SCANCODE_LEFT: return 75;
    case SDL_SCANCODE_KP_4: return 75;
    case SDL_SCANCODE_KP_5: return 76;
    case SDL_SCANCODE_RIGHT: return 77;
    case SDL_SCANCODE_KP_6: return 77;
    case SDL_SCANCODE_KP_PLUS: return 78;
    case SDL_SCANCODE_END: return 79;
    case SDL_SCANCODE_KP_1: return 79;
    case SDL_SCANCODE_DOWN: return 80;
    case SDL_SCANCODE_KP_2: return 80;
    case SDL_SCANCODE_PAGEDOWN: return 81;
    case SDL_SCANCODE_KP_3: return 81;
    case SDL_SCANCODE_INSERT: return 82;
    case SDL_SCANCODE_KP_0: return 82;
    case SDL_SCANCODE_DELETE: return 83;
    case SDL_SCANCODE_KP_PERIOD: return 83;
    case SDL_SCANCODE_F11: return 87;
    case SDL_SCANCODE_F12: return 88;
    default: return 0;
  }
}

// One joystick place. An id of -1 marks it free. For a game controller both pointers are set, but
// the joystick then belongs to the controller and must not be closed by itself.
struct Pad {
  SDL_JoystickID id = -1;
  SDL_GameController* controller = nullptr;
  SDL_Joystick* joystick = nullptr;
};

struct SdlDisplay : DisplayBackend {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0, depth = 8;
  std::vector<uint8_t> surface;  // what locksurface hands out
  uint32_t palette[256] = {};
  std::string caption;
  // The texture holds the picture at its own size (each pixel the surface
  // repeats once; see setpixelrepeat) and the renderer scales it into the
  // window, nearest neighbour: the same window pixels as the whole surface
  // scaled, for a quarter (zoom 2) of the converting and uploading. Smooth
  // filtering takes the whole surface, as the blend is the surface's.
  // SDL's software renderer scales a pixel at a time, so there a picture
  // shown at the surface's own size goes into a texture of that size, each
  // pixel repeated by a row copy (expanded): the copy into the window then
  // moves whole rows.
  int picturew = 0, pictureh = 0, stepx = 1, stepy = 1;
  int texturew = 0, textureh = 0;
  bool expanded = false;
  bool softwarerenderer = false;
  std::vector<uint8_t> picture;     // depth 8: the picture's indices
  std::vector<uint32_t> converted;  // the picture's packed colours
  // What the window shows: a page presented again unchanged (an idle title
  // or menu) is not drawn again unless the window asked for it (exposed,
  // resized, shown again), which sets redraw.
  std::vector<uint8_t> shownsurface;
  uint32_t shownpalette[256] = {};
  bool redraw = true;

  // Key and mouse state, written by pumpevents() on the main thread and read
  // by the keyboard sampler thread.
  std::atomic<bool> held[128] = {};
  // Set on a press and cleared by the read in realkeydown(), so a key pressed and released between
  // two reads is still reported down once.
  std::atomic<bool> latch[128] = {};
  std::atomic<bool> closerequest{false};
  std::mutex mousemutex;
  int mousex = 0, mousey = 0, wheel = 0, mousebuttons = 0;
  bool mousevalid = false;

  std::mutex padmutex;
  Pad pads[2];
  // The keys of the open game controllers, from their events (main thread),
  // read by the keyboard sampler.
  std::atomic<bool> padheld[PADKEYS] = {};
  std::atomic<bool> padlatch[PADKEYS] = {};
  std::atomic<int> controllers{0};
  std::atomic<bool> focused{true};
  bool smooth = false;  // the texture's scale mode as last set
  Rect shownrect;       // where the picture was last drawn in the window

  bool start() override {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // SIGINT, SIGTERM and SIGHUP are the program's own (see init()), not a close.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      std::fprintf(stderr, "veltamor: cannot start the display: %s\n", SDL_GetError());
      return false;
    }
    // Joysticks are optional: a system without them still plays.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
    // SDL knows most pads from its own mapping database (and from
    // SDL_GAMECONTROLLERCONFIG); a gamecontrollerdb.txt in the user's
    // configuration folder adds to it.
    std::string db = configfolder() + "gamecontrollerdb.txt";
    if (isfile(db)) SDL_GameControllerAddMappingsFromFile(db.c_str());
    return true;
  }

  // The window and the joysticks are closed first, because their handles are no longer usable once
  // the subsystems have quit.
  void stop() override {
    closedisplay();
    for (Pad& p : pads) closepad(p);
    // Not SDL_Quit: a parked audio device stays to the end of the process
    // rather than hold up the exit while its thread finishes a buffer.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
  }

  bool setmode(int w, int h, int d, bool fullscreen) override {
    width = w;
    height = h;
    depth = d;
    surface.assign(static_cast<size_t>(w) * h * (d == 8 ? 1 : 4), 0);
    redraw = true;
    if (!window) {
      window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
      if (!window) {
        std::fprintf(stderr, "veltamor: cannot open a window: %s\n", SDL_GetError());
        return false;
      }
      renderer = makerenderer();
      if (!renderer) {
        std::fprintf(stderr, "veltamor: cannot draw in the window: %s\n", SDL_GetError());
        return false;
      }
      SDL_RendererInfo info;
      softwarerenderer = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    } else {
      SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      if (!fullscreen) SDL_SetWindowSize(window, w, h);
    }
    smooth = false;
    SDL_ShowCursor(SDL_DISABLE);
    return maketexture(wantexpanded(picturerect()));
  }

  // The window's renderer: the accelerated one, unless OpenGL would be drawn
  // by Mesa's software rasteriser (no graphics device, a virtual X server):
  // that spends several times the processor time of SDL's own software
  // renderer on every page, across a pool of threads, so the window then
  // takes SDL's software renderer on a plain framebuffer. A renderer named
  // in SDL_RENDER_DRIVER is taken as it is.
  SDL_Renderer* makerenderer() {
    const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool choose = !named || !*named;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver && std::strcmp(driver, "x11") == 0;
    if (choose && x11 && access("/dev/dri", F_OK) != 0 && access("/dev/nvidiactl", F_OK) != 0)
      if (SDL_Renderer* r = makesoftwarerenderer()) return r;
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (r && choose && rasterisesinsoftware(r)) {
      SDL_DestroyRenderer(r);
      if (SDL_Renderer* soft = makesoftwarerenderer()) return soft;
      r = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    }
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return r;
  }

  // SDL's software renderer drawing straight into the window's own
  // framebuffer (not through a texture of an OpenGL renderer); null where
  // the video driver has no such framebuffer.
  SDL_Renderer* makesoftwarerenderer() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r) SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    return r;
  }

  // Whether an OpenGL renderer's rasteriser is software (Mesa's llvmpipe,
  // softpipe or swrast), read from its context, current after creation.
  static bool rasterisesinsoftware(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    auto getstring = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = getstring && SDL_GL_GetCurrentContext() ? getstring(GL_RENDERER) : nullptr;
    if (!name) return false;
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer"})
      if (std::strstr(text, soft)) return true;
    return false;
  }

  // The texture for the surface's present size, repeat and filter: one
  // texel a picture pixel, or one a surface pixel when smoothed.
  bool maketexture(bool expand) {
    int ax = smooth ? 1 : platstate.repeatacross, ay = smooth ? 1 : platstate.repeatdown;
    if (ax < 1 || width % ax != 0) ax = 1;
    if (ay < 1 || height % ay != 0) ay = 1;
    stepx = ax;
    stepy = ay;
    picturew = width / ax;
    pictureh = height / ay;
    expanded = expand;
    texturew = expanded ? width : picturew;
    textureh = expanded ? height : pictureh;
    // An expanded texture is filled from the indices (depth 8) or from the
    // surface (depth 32): no colours of the picture's own.
    const size_t pixels = static_cast<size_t>(picturew) * pictureh;
    converted.assign(expanded ? 0 : pixels, 0);
    picture.assign(depth == 8 ? pixels : 0, 0);
    shownsurface.clear();  // picked out again at the next present
    redraw = true;
    if (texture) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer, textureformat(), SDL_TEXTUREACCESS_STREAMING, texturew, textureh);
    if (texture) SDL_SetTextureScaleMode(texture, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return texture != nullptr;
  }

  // The picture is packed 0xRRGGBB words, which read the same as ARGB8888
  // (the alpha byte unused: textures copy without blending) and as RGB888.
  // RGB888 is taken when the window holds it and the renderer takes it, so
  // that the copy into the window moves the bytes as they are instead of
  // converting every pixel (SDL's software renderer).
  Uint32 textureformat() {
    // This local holds the window's pixel format and hides the member of the same name, hence
    // this->window.
    const Uint32 window = SDL_GetWindowPixelFormat(this->window);
    SDL_RendererInfo info;
    if (window == SDL_PIXELFORMAT_RGB888 && SDL_GetRendererInfo(renderer, &info) == 0)
      for (Uint32 k = 0; k < info.num_texture_formats; k++)
        if (info.texture_formats[k] == SDL_PIXELFORMAT_RGB888) return SDL_PIXELFORMAT_RGB888;
    return SDL_PIXELFORMAT_ARGB8888;
  }

  void closedisplay() override {
    // Released in reverse order of creation, since the texture belongs to the renderer and the
    // renderer to the window. The pointers are then cleared so that a second call does nothing and
    // setmode() knows to open a new window.
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
  }

  // Hands out the program's own buffer, not texture memory, so what was drawn stays there from one
  // frame to the next. At a width of 320 the pitch is 320 at depth 8 and 1280 otherwise.
  uint8_t* locksurface(int& pitch) override {
    pitch = width * (depth == 8 ? 1 : 4);
    return surface.empty() ? nullptr : surface.data();
  }

  void unlocksurface() override {
    if (!texture) return;
    Rect r = picturerect();
    // Smooth filtering only where the picture is not a whole multiple. A new
    // filter, repeat or place in the window draws again.
    bool wantsmooth = platstate.smoothscale && (r.w % width != 0 || r.h % height != 0);
    const int ax = wantsmooth ? 1 : platstate.repeatacross, ay = wantsmooth ? 1 : platstate.repeatdown;
    if (wantsmooth != smooth || (ax != stepx && width % ax == 0) || (ay != stepy && height % ay == 0)) {
      smooth = wantsmooth;
      if (!maketexture(wantexpanded(r))) return;
    } else if (wantexpanded(r) != expanded) {
      if (!maketexture(!expanded)) return;
    }
    if (r.x != shownrect.x || r.y != shownrect.y || r.w != shownrect.w || r.h != shownrect.h) redraw = true;
    shownrect = r;
    // The whole surface is compared (a vectorised compare costs less than
    // picking out the picture's pixels); only a changed one is picked out.
    bool changed = redraw;
    if (shownsurface != surface) {
      shownsurface = surface;
      const size_t rowstep = static_cast<size_t>(width) * stepy;
      if (depth == 8) {
        const uint8_t* in = surface.data();
        uint8_t* out = picture.data();
        for (int y = 0; y < pictureh; y++, in += rowstep, out += picturew)
          for (int x = 0; x < picturew; x++) out[x] = in[x * stepx];
      } else if (!expanded) {
        const uint32_t* in = reinterpret_cast<const uint32_t*>(surface.data());
        uint32_t* out = converted.data();
        for (int y = 0; y < pictureh; y++, in += rowstep, out += picturew)
          for (int x = 0; x < picturew; x++) out[x] = in[x * stepx];
      }
      changed = true;
    }
    if (depth == 8 && !std::equal(std::begin(palette), std::end(palette), shownpalette)) {
      std::copy(std::begin(palette), std::end(palette), shownpalette);
      changed = true;
    }
    if (!changed) {
      pumpevents();
      return;
    }
    redraw = false;
    if (expanded) {
      if (!fillexpanded()) return;
    } else {
      if (depth == 8)
        for (size_t i = 0; i < converted.size(); i++) converted[i] = palette[picture[i]];
      SDL_UpdateTexture(texture, nullptr, converted.data(), texturew * 4);
    }
    drawbars(r);
    SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderPresent(renderer);
    pumpevents();
  }

  // Whether the picture at r goes into a texture of the surface's size (see
  // expanded): on the software renderer, without smoothing, shown at the
  // surface's own size with pixels that repeat.
  bool wantexpanded(const Rect& r) const {
    return softwarerenderer && !smooth && r.w == width && r.h == height &&
           (platstate.repeatacross > 1 || platstate.repeatdown > 1);
  }

  // The picture's colours into the texture of the surface's size, each
  // pixel stepx wide and each row stepy high, as the surface repeats them;
  // at depth 8 straight from the picture's indices.
  bool fillexpanded() {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
    const int pw = picturew, ph = pictureh, ax = stepx, ay = stepy;
    const size_t rowbytes = static_cast<size_t>(texturew) * 4;
    const uint32_t* colours = palette;
    for (int y = 0; y < ph; y++) {
      uint8_t* row = static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * ay * pitch;
      uint32_t* out = reinterpret_cast<uint32_t*>(row);
      if (depth == 8) {
        const uint8_t* in = picture.data() + static_cast<size_t>(y) * pw;
        if (ax == 2) {
          for (int x = 0; x < pw; x++) out[2 * x] = out[2 * x + 1] = colours[in[x]];
        } else {
          for (int x = 0; x < pw; x++)
            for (int k = 0; k < ax; k++) out[x * ax + k] = colours[in[x]];
        }
      } else {  // the surface holds the colours at the texture's size
        for (int k = 0; k < ay; k++)
          std::memcpy(row + static_cast<size_t>(k) * pitch, surface.data() + (static_cast<size_t>(y) * ay + k) * rowbytes,
                      rowbytes);
        continue;
      }
      for (int k = 1; k < ay; k++) std::memcpy(row + static_cast<size_t>(k) * pitch, row, rowbytes);
    }
    SDL_UnlockTexture(texture);
    return true;
  }

  // Black where the picture at r leaves the window's drawable pixels. An
  // accelerated renderer's frame starts cleared, as its drivers expect; the
  // software renderer keeps its framebuffer, so only the bars are filled.
  void drawbars(const Rect& r) {
    int ow = 0, oh = 0;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    if (!softwarerenderer || SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0) {
      SDL_RenderClear(renderer);
      return;
    }
    const SDL_Rect bars[4] = {{0, 0, ow, r.y},
                              {0, r.y + r.h, ow, oh - r.y - r.h},
                              {0, r.y, r.x, r.h},
                              {r.x + r.w, r.y, ow - r.x - r.w, r.h}};
    SDL_Rect fill[4];
    int n = 0;
    for (const SDL_Rect& b : bars)
      if (b.w > 0 && b.h > 0) fill[n++] = b;
    if (n > 0) SDL_RenderFillRects(renderer, fill, n);
  }

  void setpaletteentry(int index, int r, int g, int b) override {
    if (index < 0 || index > 255) return;
    // Only the low 8 bits of each part count, so 256 acts as 0. For example, 255, 128, 0 is stored
    // as 0xFFFF8000.
    palette[index] = 0xFF000000u | (uint32_t(r & 255) << 16) | (uint32_t(g & 255) << 8) | uint32_t(b & 255);
  }

  void setcaption(const std::string& text) override {
    caption = text;
    if (window) SDL_SetWindowTitle(window, text.c_str());
  }

  // The code indexes the arrays directly and must be 0..127. Reading uses up the latch: after a
  // short tap the first call returns true and the next one false, while a key still held keeps
  // returning true.
  bool realkeydown(int scancode) override {
    bool v = held[scancode].load() || latch[scancode].load();
    latch[scancode].store(false);
    return v;
  }

  int pollkeycode() override {
    pumpevents();
    // The exchange reads and clears the request in one step, so one click on the close button is
    // reported once.
    if (closerequest.exchange(false)) return KEYCODE_CLOSE;
    return 0;
  }

  void openpad(int deviceindex) {
    std::lock_guard<std::mutex> lock(padmutex);
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceindex);
    for (Pad& p : pads)
      if (p.id == id) return;
    for (Pad& p : pads) {
      if (p.id != -1) continue;
      if (SDL_IsGameController(deviceindex)) {
        p.controller = SDL_GameControllerOpen(deviceindex);
        if (p.controller) p.joystick = SDL_GameControllerGetJoystick(p.controller);
      } else {
        p.joystick = SDL_JoystickOpen(deviceindex);
      }
      if (p.joystick) p.id = SDL_JoystickInstanceID(p.joystick);
      if (p.controller) controllers++;
      return;
    }
  }

  void closepad(Pad& p) {
    if (p.controller) {
      SDL_GameControllerClose(p.controller);
      controllers--;
      for (int k = 0; k < PADKEYS; k++) padheld[k].store(false);
    } else if (p.joystick)
      SDL_JoystickClose(p.joystick);
    p = Pad{};
  }

  void pumpevents() override {
    if (std::this_thread::get_id() != platstate.mainthread) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: closerequest.store(true); break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focused.store(false);
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused.store(true);
          if (e.window.event != SDL_WINDOWEVENT_MOVED && e.window.event != SDL_WINDOWEVENT_ENTER &&
              e.window.event != SDL_WINDOWEVENT_LEAVE && e.window.event != SDL_WINDOWEVENT_FOCUS_GAINED &&
              e.window.event != SDL_WINDOWEVENT_FOCUS_LOST)
            redraw = true;
          break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
          int k = e.cbutton.button;
          if (k < 0 || k > PAD_RIGHT) break;
          if (e.type == SDL_CONTROLLERBUTTONDOWN) padlatch[k].store(true);
          padheld[k].store(e.type == SDL_CONTROLLERBUTTONDOWN);
          break;
        }
        case SDL_CONTROLLERAXISMOTION: {
          // The left stick past half way is a held direction key.
          int lo = -1, hi = -1;
          if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) lo = PAD_STICKLEFT, hi = PAD_STICKRIGHT;
          if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) lo = PAD_STICKUP, hi = PAD_STICKDOWN;
          if (lo < 0) break;
          bool low = e.caxis.value <= -16384, high = e.caxis.value >= 16384;
          if (low && !padheld[lo].load()) padlatch[lo].store(true);
          if (high && !padheld[hi].load()) padlatch[hi].store(true);
          padheld[lo].store(low);
          padheld[hi].store(high);
          break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          int code = settoscancode(e.key.keysym.scancode);
          if (code <= 0) break;
          if (e.type == SDL_KEYDOWN) {
            if (!e.key.repeat) latch[code].store(true);
            held[code].store(true);
          } else {
            held[code].store(false);
          }
          break;
        }
        case SDL_MOUSEMOTION: {
          std::lock_guard<std::mutex> lock(mousemutex);
          windowtooutput(e.motion.x, e.motion.y);
          break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          std::lock_guard<std::mutex> lock(mousemutex);
          int bit = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2
                    : e.button.button == SDL_BUTTON_MIDDLE ? 4 : 0;
          if (e.type == SDL_MOUSEBUTTONDOWN)
            mousebuttons |= bit;
          else
            mousebuttons &= ~bit;
          windowtooutput(e.button.x, e.button.y);
          break;
        }
        case SDL_MOUSEWHEEL: {
          std::lock_guard<std::mutex> lock(mousemutex);
          wheel += e.wheel.y;
          break;
        }
        case SDL_JOYDEVICEADDED: openpad(e.jdevice.which); break;
        case SDL_JOYDEVICEREMOVED: {
          {
            std::lock_guard<std::mutex> lock(padmutex);
            for (Pad& p : pads)
              if (p.id == e.jdevice.which) closepad(p);
          }
          // A third pad, ignored while both places were taken, moves up.
          for (int i = 0; i < SDL_NumJoysticks(); i++) openpad(i);
          break;
        }
        default: break;
      }
    }
  }

  // Where the picture lies in the window's drawable pixels, bars around it.
  Rect picturerect() {
    int ow = 0, oh = 0;
    // Without a usable renderer size the picture is taken to lie unscaled at the corner.
    if (!renderer || SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0) return Rect{0, 0, width, height};
    return fitpicture(ow, oh, width, height, platstate.integerscale);
  }

  // The window's drawable pixels per window coordinate (2 on a HiDPI screen).
  double pixelratio() {
    // Measured on the width and used for both directions. Falls back to 1.0 when a size is not
    // available, which also avoids a division by zero.
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    if (!renderer || ww <= 0 || SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0) return 1.0;
    return static_cast<double>(ow) / ww;
  }

  // Mouse positions arrive in window coordinates; the program reads output
  // pixels (a pointer over a bar is held at the picture's edge).
  void windowtooutput(int x, int y) {
    // Scales to drawable pixels, removes the bar and scales down to the output. With a 320-wide
    // output shown 1600 wide from x 160 and a ratio of 1, window x 960 gives (960 - 160) * 320 /
    // 1600 = 160.
    Rect r = picturerect();
    double k = pixelratio();
    if (r.w <= 0 || r.h <= 0) return;
    // The inner max keeps the upper bound from falling below 0, since std::clamp needs its bounds
    // in order.
    mousex = std::clamp(static_cast<int>((x * k - r.x) * width / r.w), 0, std::max(0, width - 1));
    mousey = std::clamp(static_cast<int>((y * k - r.y) * height / r.h), 0, std::max(0, height - 1));
    mousevalid = true;
  }

  bool getmouse(int& x, int& y, int& w, int& buttons) override {
    std::lock_guard<std::mutex> lock(mousemutex);
    // False until a first motion or button event has given a position; the output arguments are
    // then left untouched.
    if (!mousevalid) return false;
    x = mousex;
    y = mousey;
    w = wheel;
    buttons = mousebuttons;
    return true;
  }

  void setmouse(int x, int y, bool visible) override {
    // The visible cursor is moved only from the main thread and with a window open; the stored
    // position below is updated in either case.
    if (std::this_thread::get_id() == platstate.mainthread && window) {
      SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
      Rect r = picturerect();
      double k = pixelratio();
      // The reverse of windowtooutput(): in the same example output x 160 becomes 160 + 160 * 1600
      // / 320 = 960 drawable pixels, or window x 480 when the ratio is 2.
      if (width > 0 && height > 0 && k > 0)
        SDL_WarpMouseInWindow(window, static_cast<int>((r.x + x * r.w / width) / k),
                              static_cast<int>((r.y + y * r.h / height) / k));
    }
    std::lock_guard<std::mutex> lock(mousemutex);
    mousex = x;
    mousey = y;
  }

  bool getjoystick(int n, double& x, double& y, int& buttons) override {
    std::lock_guard<std::mutex> lock(padmutex);
    // n is used as an index unchecked, so it must be 0 or 1.
    Pad& p = pads[n];
    if (p.id == -1) return false;
    // Raw axes run from -32768 to 32767, so each side is divided by its own limit to reach exactly
    // -1.0 and 1.0.
    auto axis = [](int v) { return v < 0 ? v / 32768.0 : v / 32767.0; };
    if (p.controller) {
      SDL_GameController* c = p.controller;
      x = axis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
      y = axis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
      // Read after the stick, so a pressed D-pad direction replaces the stick's value on that
      // axis.
      if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) x = -1.0;
      if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) x = 1.0;
      if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP)) y = -1.0;
      if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) y = 1.0;
      buttons = (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_A) ? 1 : 0) |
                (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_B) ? 2 : 0);
    } else {
      SDL_Joystick* j = p.joystick;
      // A device with fewer than two axes reports 0.0, the centre, for the missing ones.
      x = SDL_JoystickNumAxes(j) > 0 ? axis(SDL_JoystickGetAxis(j, 0)) : 0.0;
      y = SDL_JoystickNumAxes(j) > 1 ? axis(SDL_JoystickGetAxis(j, 1)) : 0.0;
      // Many plain pads report their D-pad as a hat: a pushed hat wins.
      if (SDL_JoystickNumHats(j) > 0) {
        Uint8 hat = SDL_JoystickGetHat(j, 0);
        if (hat & SDL_HAT_LEFT) x = -1.0;
        if (hat & SDL_HAT_RIGHT) x = 1.0;
        if (hat & SDL_HAT_UP) y = -1.0;
        if (hat & SDL_HAT_DOWN) y = 1.0;
      }
      buttons = (SDL_JoystickGetButton(j, 0) ? 1 : 0) | (SDL_JoystickGetButton(j, 1) ? 2 : 0);
    }
    return true;
  }

  // ms must not be negative: the cast to unsigned would turn it into a wait of weeks.
  void sleepreal(int ms) override { SDL_Delay(static_cast<Uint32>(ms)); }

  bool padkeysdown(bool down[PADKEYS]) override {
    for (int k = 0; k < PADKEYS; k++) {
      bool pressed = padlatch[k].exchange(false);  // taken every time, held or not
      down[k] = pressed || padheld[k].load();
    }
    return controllers.load() > 0;
  }

  bool isgamecontroller(int n) override {
    std::lock_guard<std::mutex> lock(padmutex);
    return pads[n].id != -1 && pads[n].controller != nullptr;
  }

  bool hasfocus() override { return focused.load(); }
};

}  // namespace

// The one way to reach SdlDisplay from outside this file. The caller owns the result, and SDL is
// not started until start() is called.
std::unique_ptr<DisplayBackend> makesdlbackend() { return std::make_unique<SdlDisplay>(); }

}  // namespace plat
