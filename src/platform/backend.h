// Internal to src/platform: the display and input operations that differ
// between the SDL and headless backends, and the layer's shared state.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace plat {

struct DisplayBackend {
  virtual ~DisplayBackend() = default;
  virtual bool start() = 0;
  virtual void stop() = 0;
  virtual bool setmode(int width, int height, int depth, bool fullscreen) = 0;
  virtual void closedisplay() = 0;
  virtual uint8_t* locksurface(int& pitch) = 0;
  virtual void unlocksurface() = 0;
  virtual void setpaletteentry(int index, int r, int g, int b) = 0;
  virtual void setcaption(const std::string& text) = 0;
  virtual bool realkeydown(int scancode) = 0;  // the physical keyboard
  virtual int pollkeycode() = 0;
  virtual void pumpevents() = 0;
  virtual bool getmouse(int& x, int& y, int& wheel, int& buttons) = 0;
  virtual void setmouse(int x, int y, bool visible) = 0;
  virtual bool getjoystick(int n, double& x, double& y, int& buttons) = 0;
  virtual void sleepreal(int ms) = 0;
  // With defaults, for backends without game controllers or window focus:
  // the keys of the connected game controllers (false when there is none,
  // see plat::padkeysdown), whether joystick n is one, whether the window
  // has the focus.
  virtual bool padkeysdown(bool down[PADKEYS]) {
    for (int k = 0; k < PADKEYS; k++) down[k] = false;
    return false;
  }
  virtual bool isgamecontroller(int) { return false; }
  virtual bool hasfocus() { return true; }
};

std::unique_ptr<DisplayBackend> makesdlbackend();
std::unique_ptr<DisplayBackend> makeheadlessbackend();
// The web build's page (a canvas) in place of SDL: web.cpp.
std::unique_ptr<DisplayBackend> makewebbackend();

// Whether periodic tasks run on threads of their own (SDL); the web build
// has none and runs them on the main thread in its waits.
#ifdef __EMSCRIPTEN__
constexpr bool TASKTHREADS = false;
#else
constexpr bool TASKTHREADS = true;
#endif

// Asks a task's thread to end; it wakes at once from its wait between runs.
struct TaskStop {
  std::atomic<bool> requested{false};
  std::mutex lock;
  std::condition_variable wake;
};

struct Task {
  int id = 0;
  std::string name;
  int periodms = 0;
  int64_t nextdue = 0;  // headless: the next virtual time it runs (web: real)
  std::function<void()> fn;
  std::unique_ptr<std::thread> thread;  // SDL: the thread running it
  std::shared_ptr<TaskStop> stop;
};

struct VirtualJoystick {
  bool present = false;
  double x = 0, y = 0;
  int buttons = 0;
  bool controller = false;
};

// The 64-bit Mersenne Twister: the numbers std::mt19937_64 gives for the
// same seed, made without a branch on each word's low bit (random, so a
// branch there mispredicts half the time).
struct Twister64 {
  static constexpr int N = 312, M = 156;
  uint64_t state[N];
  int next = N;
  explicit Twister64(uint64_t seed) { this->seed(seed); }
  void seed(uint64_t seed) {
    state[0] = seed;
    for (int i = 1; i < N; i++) state[i] = 6364136223846793005ull * (state[i - 1] ^ (state[i - 1] >> 62)) + uint64_t(i);
    next = N;
  }
  void refill() {
    constexpr uint64_t MATRIX = 0xB5026F5AA96619E9ull, UPPER = 0xFFFFFFFF80000000ull, LOWER = 0x7FFFFFFFull;
    auto twist = [&](int i, int j, int k) {
      const uint64_t y = (state[i] & UPPER) | (state[j] & LOWER);
      state[i] = state[k] ^ (y >> 1) ^ (MATRIX & (0 - (y & 1)));
    };
    int i = 0;
    for (; i < N - M; i++) twist(i, i + 1, i + M);
    for (; i < N - 1; i++) twist(i, i + 1, i + M - N);
    twist(N - 1, 0, M - 1);
    next = 0;
  }
  uint64_t operator()() {
    if (next >= N) refill();
    uint64_t x = state[next++];
    x ^= (x >> 29) & 0x5555555555555555ull;
    x ^= (x << 17) & 0x71D67FFFEDA60000ull;
    x ^= (x << 37) & 0xFFF7EEE000000000ull;
    x ^= x >> 43;
    return x;
  }
};

// The layer's process-wide state; one instance, `platstate`.
struct PlatformState {
  Backend backend = BACKEND_HEADLESS;
  std::unique_ptr<DisplayBackend> display;
  bool started = false;
  std::thread::id mainthread;

  // Clock
  int64_t virtualms = 0;
  int64_t realbase = 0;  // steady-clock microseconds at init
  int64_t limitms = -1;
  bool skipwaits = false;

  // Tasks
  std::mutex taskmutex;
  std::vector<std::unique_ptr<Task>> tasks;
  int nexttaskid = 1;
  bool runningtasks = false;  // headless: inside a task, no nested advance

  bool integerscale = true;  // the window shows whole multiples of the picture
  bool smoothscale = false;  // linear filtering when not by whole multiples
  int repeatacross = 1, repeatdown = 1;  // see setpixelrepeat

  // Recording of the keys as keydown() reports them (under inputmutex).
  bool recording = false;
  bool recordeddown[128] = {};
  std::vector<InputEvent> recorded;

  // Random generator
  Twister64 rng{12345};

  // Scripted input, applied in time order as the clock passes each event.
  std::mutex inputmutex;
  std::vector<InputEvent> script;
  size_t scriptcursor = 0;
  bool scriptheld[128] = {};
  bool scriptlatch[128] = {};
  bool scriptclose = false;  // a scripted press of the window's close button, not yet polled
  bool scriptunfocused = false;  // a scripted "focus out" holds
  bool scriptpad = false;        // a scripted pad event has come: pad 0 is there
  bool scriptpadheld[PADKEYS] = {};
  bool scriptpadlatch[PADKEYS] = {};

  VirtualJoystick joysticks[2];

  std::string programpath;
};

extern PlatformState platstate;

}  // namespace plat
