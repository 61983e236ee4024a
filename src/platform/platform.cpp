// The backend-independent half of the platform layer: clock, periodic tasks,
// random generator, scripted input, files and folders.
#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/backend.h"

namespace fs = std::filesystem;

namespace plat {

// The one state object that the functions below share. Its taskmutex and inputmutex are plain
// std::mutex objects, so a thread that holds one must not take it again. For that reason the code
// below calls task functions and the display with neither of them held.
PlatformState platstate;

namespace {

// The signal waiting to end the run, and whether the run was already told.
volatile sig_atomic_t caughtsignal = 0;
bool signalthrown = false;

// Runs in signal context, so the first signal is just noted here and acted on later by
// endonsignal. caughtsignal stays set until the next init, so a second signal, even one that
// arrives during the clean-up, restores the default action and ends the process. A run that is
// stuck can therefore still be stopped from the terminal.
void onsignal(int sig) {
  if (caughtsignal != 0) {  // the first one was not acted on: give up now
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  caughtsignal = sig;
}

void installsignals() {
  struct sigaction sa = {};
  sa.sa_handler = onsignal;
  sigemptyset(&sa.sa_mask);
  // With SA_RESTART a read or write interrupted by the signal goes on instead of failing with
  // EINTR, so file code elsewhere does not see the signal as an error.
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  // The terminal closed: the run ends as on SIGTERM, with its clean-up. A
  // run started to outlive its terminal (nohup) keeps ignoring it.
  struct sigaction hup = {};
  if (::sigaction(SIGHUP, nullptr, &hup) != 0 || hup.sa_handler != SIG_IGN) ::sigaction(SIGHUP, &sa, nullptr);
}

// On the main thread: ends the run once for a signal that arrived. The
// clean-up after it sleeps too, so the run is told only once.
void endonsignal() {
  if (caughtsignal == 0 || signalthrown) return;
  // An exception that leaves a std::thread ends the whole program through std::terminate, so a
  // task thread that gets here must return and leave the signal to the main thread.
  if (std::this_thread::get_id() != platstate.mainthread) return;
  signalthrown = true;
  // The exit code follows the shell's custom of 128 plus the signal number: SIGINT (2) gives 130,
  // SIGTERM (15) gives 143.
  throw RunEnded{128 + caughtsignal};
}

}  // namespace

int pendingsignal() { return caughtsignal; }

// Marks the run as already told, so that endonsignal does not throw until init clears the mark; a
// caller can then finish its work without being unwound. Returns the signal that has arrived so
// far, or 0. A later signal is still noted by onsignal and can be read with pendingsignal.
int holdsignals() {
  signalthrown = true;
  return caughtsignal;
}

// The steady clock does not jump when the system time is set, so waits and task times stay right.
// Its zero point is arbitrary, which is why init keeps realbase to subtract.
static int64_t steadymicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Puts the clock, the limit and the scripted key states back to their start, after ending a run
// that is still open. setrunlimit and setskipwaits must be called after it, since their values are
// reset here. The script itself is kept and its cursor rewound, so events set earlier play from
// the beginning. On failure display is empty and started stays false.
bool init(Backend backend) {
  PlatformState& s = platstate;
  if (s.started) shutdown();
  s.backend = backend;
  // The thread that calls init becomes the main one: the one on which sleepms and checkpoint pump
  // events, apply the script and may throw RunEnded.
  s.mainthread = std::this_thread::get_id();
  s.virtualms = 0;
  s.realbase = steadymicros();
  s.limitms = -1;
  s.skipwaits = false;
  s.scriptcursor = 0;
  std::fill(std::begin(s.scriptheld), std::end(s.scriptheld), false);
  std::fill(std::begin(s.scriptlatch), std::end(s.scriptlatch), false);
  s.scriptclose = false;
  s.scriptunfocused = false;
  s.scriptpad = false;
  std::fill(std::begin(s.scriptpadheld), std::end(s.scriptpadheld), false);
  std::fill(std::begin(s.scriptpadlatch), std::end(s.scriptpadlatch), false);
  // Both marks are cleared before the handlers go in, so a signal left from an earlier run does
  // not end this one, and one that arrives from here on is kept.
  caughtsignal = 0;
  signalthrown = false;
  installsignals();
  // A write past the file-size limit (ulimit -f) fails with EFBIG, and the
  // save or file that met it says so, instead of ending the program.
  ::signal(SIGXFSZ, SIG_IGN);
#ifdef __EMSCRIPTEN__
  s.display = backend == BACKEND_SDL ? makewebbackend() : makeheadlessbackend();
#else
  s.display = backend == BACKEND_SDL ? makesdlbackend() : makeheadlessbackend();
#endif
  if (!s.display->start()) {
    s.display.reset();
    return false;
  }
  s.started = true;
  return true;
}

// The ids are copied under the lock and the tasks stopped after it is released, because stoptask
// takes taskmutex itself. The tasks go before the display, so that a task thread listed here has
// been joined before the display it may use is destroyed.
void shutdown() {
  PlatformState& s = platstate;
  std::vector<int> ids;
  {
    std::lock_guard<std::mutex> lock(s.taskmutex);
    for (auto& t : s.tasks) ids.push_back(t->id);
  }
  for (int id : ids) stoptask(id);
  if (s.display) {
    s.display->stop();
    s.display.reset();
  }
  s.started = false;
}

Backend backend() { return platstate.backend; }
bool isheadless() { return platstate.backend == BACKEND_HEADLESS; }

// ---- Clock -----------------------------------------------------------------

int64_t ticksms() {
  // Headless time is a number that moves when advancevirtual moves it, so a run gives the same
  // times however fast the machine is.
  if (isheadless()) return platstate.virtualms;
  return (steadymicros() - platstate.realbase) / 1000;
}

double clockseconds() {
  if (isheadless()) return platstate.virtualms / 1000.0;
  return (steadymicros() - platstate.realbase) / 1e6;
}

// Applies the scripted input events whose time has come.
static void applyscript(int64_t now) {
  // The events must be in order of time, which setscriptedinput sees to: the loop stops at the
  // first one still to come. The cursor moves past an event as it is applied, so calling this
  // again for the same time changes nothing.
  PlatformState& s = platstate;
  std::lock_guard<std::mutex> lock(s.inputmutex);
  while (s.scriptcursor < s.script.size() && s.script[s.scriptcursor].ms <= now) {
    const InputEvent& e = s.script[s.scriptcursor++];
    if (e.scancode == SCRIPTCLOSE) s.scriptclose = true;
    if (e.scancode == SCRIPTFOCUS) s.scriptunfocused = !e.down;
    if (e.scancode >= SCRIPTPAD && e.scancode < SCRIPTPAD + PADKEYS) {
      int k = e.scancode - SCRIPTPAD;
      s.scriptpad = true;
      s.scriptpadheld[k] = e.down;
      // The latch keeps a press that was released before the program looked. With a press at 100
      // and a release at 160, a jump of the clock to 200 leaves held false but the latch true, so
      // the next padkeysdown still reports the button once. The keyboard latch below works the
      // same way for keydown and keysdown.
      if (e.down) s.scriptpadlatch[k] = true;
    }
    // The close, focus and pad codes share the scancode field with the keys; a code outside 0 to
    // 127 must not reach the two arrays of 128 keys below.
    if (e.scancode < 0 || e.scancode > 127) continue;
    s.scriptheld[e.scancode] = e.down;
    if (e.down) s.scriptlatch[e.scancode] = true;
  }
}

// Headless: moves virtual time to target, running due tasks in time order
// (ties in the order the tasks were started).
static void advancevirtual(int64_t target) {
  PlatformState& s = platstate;
  // Without this return a task that sleeps would start other tasks, or itself again, from inside
  // its own call. Its sleep ends at once and virtualms stays as it is.
  if (s.runningtasks) {  // a task that sleeps only moves its own view of time
    return;
  }
  endonsignal();
  while (true) {
    Task* next = nullptr;
    {
      // The lock covers just the search. The task is called without it, since its function may
      // call starttask or stoptask, which lock taskmutex themselves. The search starts afresh on
      // each round because that call may have changed the list.
      std::lock_guard<std::mutex> lock(s.taskmutex);
      for (auto& t : s.tasks)
        if (t->nextdue <= target && (!next || t->nextdue < next->nextdue)) next = t.get();
    }
    if (!next) break;
    // A task due exactly at the limit still runs, one due later does not. The loop ends here and
    // the code after it ends the run.
    if (s.limitms >= 0 && next->nextdue > s.limitms) break;
    s.virtualms = std::max(s.virtualms, next->nextdue);
    // The next time is set from the due time and not from the target, so no run is lost in a long
    // sleep. A task with period 10 started at 15 is first due at 20; a sleep of 35 from there has
    // the target 50 and runs it at 20, 30, 40 and 50, with the clock and the script moved to each
    // of these times first.
    next->nextdue += next->periodms;
    applyscript(s.virtualms);
    s.runningtasks = true;
    try {
      next->fn();
    } catch (...) {
      // If the flag stayed set after an exception, each later headless sleep would return at the
      // top and virtual time would stand still during the clean-up.
      s.runningtasks = false;
      throw;
    }
    s.runningtasks = false;
  }
  // Time stops at the limit and not at the target: with a limit of 1000, a sleep of 50 from 990
  // leaves the clock at 1000 and throws. Script events up to the limit are applied first. The
  // limit stays in force, so a further advance throws again unless setrunlimit has changed it.
  if (s.limitms >= 0 && target >= s.limitms) {
    s.virtualms = std::max(s.virtualms, s.limitms);
    applyscript(s.virtualms);
    throw RunEnded{};
  }
  s.virtualms = std::max(s.virtualms, target);
  applyscript(s.virtualms);
}

// Without threads (the web build) the tasks run on the main thread in its
// waits: every task whose time has come runs, once however late it is.
static void runduetasks() {
  // With threads each task waits on its own thread, so there is nothing to do here. Without them
  // no other thread touches the list, which is why the code below reads it without taskmutex.
  if (TASKTHREADS) return;
  PlatformState& s = platstate;
  if (s.runningtasks) return;
  int64_t now = ticksms();
  // The ids are gathered first because a task may start or stop tasks, which would invalidate an
  // iterator or pointer into the list while it is being walked.
  std::vector<int> due;
  for (auto& t : s.tasks)
    if (t->nextdue <= now) due.push_back(t->id);
  for (int id : due) {
    // A task run before may have stopped this one.
    auto it = std::find_if(s.tasks.begin(), s.tasks.end(), [id](const auto& t) { return t->id == id; });
    if (it == s.tasks.end()) continue;
    Task* t = it->get();
    // Keeps the rhythm when the task is on time, and drops the missed runs when it is late. With
    // period 10, due at 100 and now 137, the next time is max(110, 138) = 138; run at 138, it is
    // then due at max(148, 139) = 148.
    t->nextdue = std::max(t->nextdue + t->periodms, now + 1);
    std::function<void()> fn = t->fn;  // the task may stop itself
    s.runningtasks = true;
    try {
      fn();
    } catch (...) {
      s.runningtasks = false;
      throw;
    }
    s.runningtasks = false;
  }
}

// The time to the next task due, at most ms (no threads only).
static int untilnexttask(int ms) {
  // Inside a task no other task can start, so the full wait is returned. Otherwise the earliest
  // task shortens it: of 50 ms, with a task due in 12, the answer is 12, and a task already
  // overdue gives 0.
  if (TASKTHREADS || platstate.runningtasks) return ms;
  int64_t now = ticksms();
  int64_t wait = ms;
  for (auto& t : platstate.tasks) wait = std::min(wait, t->nextdue - now);
  return static_cast<int>(std::max<int64_t>(wait, 0));
}

// Headless, the wait is a move of virtual time that runs the due tasks on the way. With a real
// clock it is a true wait, unless skipwaits is set; events, the script, signals and the limit are
// still looked after on the main thread. Negative times count as 0.
void sleepms(int ms) {
  PlatformState& s = platstate;
  if (ms < 0) ms = 0;
  if (isheadless()) {
    advancevirtual(s.virtualms + ms);
    return;
  }
  bool onmain = std::this_thread::get_id() == s.mainthread;
  if (onmain && s.display) s.display->pumpevents();
  if (!TASKTHREADS) {
    // Sleeps in steps to each task's time; the page stays live meanwhile.
    const int64_t end = ticksms() + (s.skipwaits ? 0 : ms);
    // The loop body runs at least once, so a sleep of 0, or one with skipwaits on, still gives the
    // due tasks their turn. untilnexttask cuts each step short so that a task due during the sleep
    // is not left until its end.
    do {
      runduetasks();
      int step = untilnexttask(static_cast<int>(std::max<int64_t>(end - ticksms(), 0)));
      if (s.display) s.display->sleepreal(step);
    } while (ticksms() < end);
  } else if (!s.skipwaits && ms > 0) {
    if (s.display)
      s.display->sleepreal(ms);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  // The script and the ends of the run belong to the main thread: a RunEnded thrown on a task's
  // own thread would not be caught by the main loop but would end the program.
  if (onmain) {
    applyscript(ticksms());
    endonsignal();
    if (s.limitms >= 0 && ticksms() >= s.limitms) throw RunEnded{};
  }
}

// For code that works for long without sleeping. Headless, ms is the virtual time that the work is
// taken to cost, so that a busy loop still reaches its tasks and the limit. With a real clock ms
// is not used and nothing waits. On a thread other than the main one it does nothing.
void checkpoint(int ms) {
  PlatformState& s = platstate;
  if (std::this_thread::get_id() != s.mainthread) return;
  if (isheadless()) {
    advancevirtual(s.virtualms + std::max(ms, 0));
    return;
  }
  if (s.display) s.display->pumpevents();
  runduetasks();
  applyscript(ticksms());
  endonsignal();
  if (s.limitms >= 0 && ticksms() >= s.limitms) throw RunEnded{};
}

void advancems(int ms) {
  if (isheadless() && ms > 0) advancevirtual(platstate.virtualms + ms);
}

// A negative limit means none. init sets it back to -1, so it must be given after init.
void setrunlimit(int64_t limitms) { platstate.limitms = limitms; }
int64_t runlimit() { return platstate.limitms; }
void setskipwaits(bool skip) { platstate.skipwaits = skip; }

// ---- Tasks -----------------------------------------------------------------

int starttask(const char* name, int periodms, std::function<void()> fn) {
  PlatformState& s = platstate;
  auto t = std::make_unique<Task>();
  t->name = name;
  // A period of 0 would divide by zero in the headless branch below, and would keep advancevirtual
  // on the same due time for ever.
  t->periodms = std::max(1, periodms);
  t->fn = std::move(fn);
  t->stop = std::make_shared<TaskStop>();
  std::lock_guard<std::mutex> lock(s.taskmutex);
  t->id = s.nexttaskid++;
  if (isheadless()) {
    // The first run is at the next multiple of the period strictly after now: with period 10 a
    // task started at 25 is due at 30, and one started at 30 is due at 40. Tasks of equal period
    // therefore fall due together, whenever they were started.
    t->nextdue = (s.virtualms / t->periodms + 1) * t->periodms;
  } else if (!TASKTHREADS) {
    t->nextdue = ticksms() + t->periodms;
  } else {
    // The thread gets its own copies and a share of the stop object, not a pointer to the Task, so
    // it does not depend on where the Task lives while starttask and stoptask move it about.
    auto stop = t->stop;
    auto body = t->fn;
    int period = t->periodms;
    t->thread = std::make_unique<std::thread>([stop, body, period] {
      // The thread calls the body at once and waits afterwards, so the first run does not wait for
      // a period, and the time between two starts is the period plus the time the body takes.
      while (!stop->requested.load()) {
        body();
        std::unique_lock<std::mutex> wait(stop->lock);
        // The predicate keeps a spurious wake-up from cutting the period short, while a stop
        // request ends the wait at once, so stoptask need not sit out a long period.
        stop->wake.wait_for(wait, std::chrono::milliseconds(period), [&] { return stop->requested.load(); });
      }
    });
  }
  int id = t->id;
  s.tasks.push_back(std::move(t));
  return id;
}

// Takes the task out of the list under the lock but joins its thread after releasing it: the body
// may itself be waiting for taskmutex, and joining with it held would lock up both threads. When
// this returns, a threaded task's body has ended. An id that is unknown or already stopped does
// nothing.
void stoptask(int id) {
  PlatformState& s = platstate;
  std::unique_ptr<Task> found;
  {
    std::lock_guard<std::mutex> lock(s.taskmutex);
    for (auto it = s.tasks.begin(); it != s.tasks.end(); ++it) {
      if ((*it)->id == id) {
        found = std::move(*it);
        s.tasks.erase(it);
        break;
      }
    }
  }
  if (!found) return;
  {
    // The flag is set under the lock that the task's wait uses. Otherwise the thread could find
    // the flag clear, miss the notify and sleep on for a whole period.
    std::lock_guard<std::mutex> wake(found->stop->lock);
    found->stop->requested.store(true);
  }
  found->stop->wake.notify_all();
  if (found->thread && found->thread->joinable()) found->thread->join();
}

// ---- Random ----------------------------------------------------------------

void seedrandom(uint64_t seed) { platstate.rng.seed(seed); }

uint64_t randomseedfromclock() { return static_cast<uint64_t>(steadymicros()) ^ 0x9E3779B97F4A7C15ull; }

double randomreal() {
  // 53 random bits give every double in [0, 1) on a uniform grid.
  return (platstate.rng() >> 11) * (1.0 / 9007199254740992.0);
}

int randomint(int n) {
  if (n <= 0) return 0;
  // randomreal stays below 1, so the cast gives 0 to n - 1: for n = 6 a value of 0.999 becomes
  // 5.994 and then 5.
  return static_cast<int>(randomreal() * n);
}

// ---- Display and input: forwarded to the backend ---------------------------

bool setmode(int width, int height, int depth, bool fullscreen) {
  return platstate.display && platstate.display->setmode(width, height, depth, fullscreen);
}
void closedisplay() {
  if (platstate.display) platstate.display->closedisplay();
}
uint8_t* locksurface(int& pitch) {
  // Set first, so that the caller has a defined pitch even when there is no display and the result
  // is null.
  pitch = 0;
  return platstate.display ? platstate.display->locksurface(pitch) : nullptr;
}
void unlocksurface() {
  if (platstate.display) platstate.display->unlocksurface();
}
void setpaletteentry(int index, int r, int g, int b) {
  if (platstate.display) platstate.display->setpaletteentry(index, r, g, b);
}
// Places the picture in the window, centred and in proportion. A 640 x 400 output has zoom 2, so
// its base is 320 x 200. In a 1000 x 700 window the integer scale is min(3, 3) = 3, which gives
// 960 x 600 at (20, 50). Without integer scaling it is 1000 x 625 at (0, 37).
Rect fitpicture(int windoww, int windowh, int outw, int outh, bool integer) {
  Rect r;
  if (windoww <= 0 || windowh <= 0 || outw <= 0 || outh <= 0) return r;
  // The picture's own pixels: an output of 640 x 400 at zoom 2 is 320 x 200.
  int zoom = std::max(1, outw / 320);
  int basew = outw / zoom, baseh = outh / zoom;
  int scale = std::min(windoww / basew, windowh / baseh);
  // A window smaller than the base picture gives scale 0; integer scaling would then draw nothing,
  // so the proportional fit below is used instead.
  if (integer && scale >= 1) {
    r.w = basew * scale;
    r.h = baseh * scale;
  } else if (int64_t(windoww) * outh <= int64_t(windowh) * outw) {
    r.w = windoww;  // as wide as the window, bars above and below
    r.h = static_cast<int>(int64_t(windoww) * outh / outw);
  } else {
    r.h = windowh;
    r.w = static_cast<int>(int64_t(windowh) * outw / outh);
  }
  r.x = (windoww - r.w) / 2;
  r.y = (windowh - r.h) / 2;
  return r;
}

#ifdef __EMSCRIPTEN__
// 1 when the page has storage to write (never under node).
EM_JS(int, webhavestorage, (), { return typeof Module != 'undefined' && Module.veltamorSync ? 1 : 0; });
EM_ASYNC_JS(int, websyncstorage, (), { return (await Module.veltamorSync()) ? 1 : 0; });
// The order of the two tests matters: websyncstorage calls a function of the page that exists only
// when webhavestorage has found it. A page without storage counts as success, since there is
// nothing to write.
bool syncstorage() { return !webhavestorage() || websyncstorage() != 0; }
#else
bool syncstorage() { return true; }
#endif

void setintegerscale(bool on) { platstate.integerscale = on; }
bool integerscale() { return platstate.integerscale; }
void setsmoothscale(bool on) { platstate.smoothscale = on; }
bool smoothscale() { return platstate.smoothscale; }
void setpixelrepeat(int across, int down) {
  platstate.repeatacross = std::max(1, across);
  platstate.repeatdown = std::max(1, down);
}

void setcaption(const std::string& text) {
  if (platstate.display) platstate.display->setcaption(text);
}

// Keeps a change of what a key reads, for --record (under inputmutex).
static void recordkey(int scancode, bool down) {
  PlatformState& s = platstate;
  // Only changes are kept, stamped with the time at which the program read the key and not the
  // time it was pressed. Replaying them gives the program what it saw.
  if (down == s.recordeddown[scancode]) return;
  s.recordeddown[scancode] = down;
  s.recorded.push_back({ticksms(), scancode, down});
}

// Reading a key uses up its latch: a short scripted press is seen by one call, and the next one
// goes by what is held. The display is asked after the lock is released, and the recording takes
// the lock again because recordkey needs it.
bool keydown(int scancode) {
  if (scancode < 0 || scancode > 127) return false;
  PlatformState& s = platstate;
  bool scripted;
  {
    std::lock_guard<std::mutex> lock(s.inputmutex);
    scripted = s.scriptheld[scancode] || s.scriptlatch[scancode];
    s.scriptlatch[scancode] = false;
  }
  bool real = s.display && s.display->realkeydown(scancode);
  bool down = scripted || real;
  if (s.recording) {
    std::lock_guard<std::mutex> lock(s.inputmutex);
    recordkey(scancode, down);
  }
  return down;
}

void startrecording() {
  PlatformState& s = platstate;
  std::lock_guard<std::mutex> lock(s.inputmutex);
  s.recording = true;
  s.recorded.clear();
  // With each key taken as up, one that is already held is recorded as a press the first time it
  // is read, so the recording does not depend on what came before it.
  for (bool& b : s.recordeddown) b = false;
}

std::vector<InputEvent> recordedinput() {
  std::lock_guard<std::mutex> lock(platstate.inputmutex);
  return platstate.recorded;
}

// Finds the name by trying each one through scancodefromname, so the codes are kept in one table.
// A code without a name is written as a number of at least two digits, because a single digit
// would be read back as a number key: code 0 becomes "00", while "0" means code 11.
std::string scancodename(int scancode) {
  static const char* names[] = {"esc",  "enter", "space", "up",  "down", "left", "right", "ctrl",  "alt",
                                "tab",  "pgup",  "pgdn",  "home", "end", "minus", "plus", "grave", "f1",
                                "f2",   "f3",    "f4",    "f5",  "f6",   "f7",   "f8",    "f9",    "f10",
                                "f11",  "f12",   "pause", "shift", "backspace", "comma", "period", "slash",
                                "semicolon", "quote", "lbracket", "rbracket", "backslash", "dash", "equals",
                                "rshift", "capslock", "insert", "delete"};
  for (const char* n : names)
    if (scancodefromname(n) == scancode) return n;
  for (char c : std::string("abcdefghijklmnopqrstuvwxyz0123456789"))
    if (scancodefromname(std::string(1, c)) == scancode) return std::string(1, c);
  std::string digits = std::to_string(scancode);
  return digits.size() < 2 ? "0" + digits : digits;
}

// Writes the lines that parseinputscript reads, such as "1500 enter down". Recorded events hold
// key codes from 0 to 127, and for these the text gives the same events back.
std::string inputscripttext(const std::vector<InputEvent>& events) {
  std::string out;
  for (const InputEvent& e : events)
    out += std::to_string(e.ms) + " " + scancodename(e.scancode) + (e.down ? " down\n" : " up\n");
  return out;
}

// Reads the whole keyboard at once and uses up the latches as keydown does, so a short press
// reported here is not reported again by keydown.
void keysdown(bool down[128]) {
  PlatformState& s = platstate;
  {
    std::lock_guard<std::mutex> lock(s.inputmutex);
    for (int k = 0; k < 128; k++) {
      down[k] = s.scriptheld[k] || s.scriptlatch[k];
      s.scriptlatch[k] = false;
    }
  }
  if (s.display)
    for (int k = 0; k < 128; k++)
      if (s.display->realkeydown(k)) down[k] = true;
  if (s.recording) {
    std::lock_guard<std::mutex> lock(s.inputmutex);
    for (int k = 0; k < 128; k++) recordkey(k, down[k]);
  }
}

int pollkeycode() {
  PlatformState& s = platstate;
  {
    std::lock_guard<std::mutex> lock(s.inputmutex);
    // A scripted close is handed out once and comes before what the display has waiting. The flag
    // is separate from the key arrays because a close has no release.
    if (s.scriptclose) {
      s.scriptclose = false;
      return KEYCODE_CLOSE;
    }
  }
  return s.display ? s.display->pollkeycode() : 0;
}
void pumpevents() {
  if (platstate.display) platstate.display->pumpevents();
}
bool getmouse(int& x, int& y, int& wheel, int& buttons) {
  return platstate.display && platstate.display->getmouse(x, y, wheel, buttons);
}
void setmouse(int x, int y, bool visible) {
  if (platstate.display) platstate.display->setmouse(x, y, visible);
}
bool getjoystick(int n, double& x, double& y, int& buttons) {
  if (n < 0 || n > 1) return false;
  return platstate.display && platstate.display->getjoystick(n, x, y, buttons);
}
void setvirtualjoystick(int n, bool present, double x, double y, int buttons, bool controller) {
  if (n < 0 || n > 1) return;
  platstate.joysticks[n] = VirtualJoystick{present, x, y, buttons, controller};
}
bool isgamecontroller(int n) {
  if (n < 0 || n > 1) return false;
  return platstate.display && platstate.display->isgamecontroller(n);
}

// Joins the real controller and the scripted one: a button is down when either holds it. The array
// is cleared when there is no real controller, so the caller does not read old values. After the
// first scripted pad event the controller counts as present until the next init.
bool padkeysdown(bool down[PADKEYS]) {
  PlatformState& s = platstate;
  bool real = s.display && s.display->padkeysdown(down);
  if (!real)
    for (int k = 0; k < PADKEYS; k++) down[k] = false;
  std::lock_guard<std::mutex> lock(s.inputmutex);
  for (int k = 0; k < PADKEYS; k++) {
    if (s.scriptpadheld[k] || s.scriptpadlatch[k]) down[k] = true;
    s.scriptpadlatch[k] = false;
  }
  return real || s.scriptpad;
}

// The position in this table is the button's number, used as the index in padkeysdown and added to
// SCRIPTPAD in scripted events. "a" is 0, "lb" is 9 and "stickright" is 18, so a change of order
// changes what the numbers mean.
static const char* const PADKEYNAMES[PADKEYS] = {
    "a",  "b",  "x",    "y",     "back",  "guide",   "start",     "leftstick",  "rightstick", "lb",
    "rb", "up", "down", "left", "right", "stickup", "stickdown", "stickleft", "stickright"};

int padkeyfromname(const std::string& raw) {
  std::string name;
  for (char c : raw) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (int k = 0; k < PADKEYS; k++)
    if (name == PADKEYNAMES[k]) return k;
  return -1;
}

std::string padkeyname(int key) { return key >= 0 && key < PADKEYS ? PADKEYNAMES[key] : std::string(); }

// The script can take the focus away but cannot force it: after "focus in" the display decides.
// Without a display the window counts as focused.
bool windowfocused() {
  PlatformState& s = platstate;
  {
    std::lock_guard<std::mutex> lock(s.inputmutex);
    if (s.scriptunfocused) return false;
  }
  return !s.display || s.display->hasfocus();
}

void setscriptedinput(std::vector<InputEvent> events) {
  // Sorting is needed because a press written without down or up brings its release 60 ms later:
  // lines at 100 and 120 give events at 100, 160, 120 and 180. The sort is stable so that events
  // of the same millisecond keep the order in which they were written.
  std::stable_sort(events.begin(), events.end(),
                   [](const InputEvent& a, const InputEvent& b) { return a.ms < b.ms; });
  std::lock_guard<std::mutex> lock(platstate.inputmutex);
  platstate.script = std::move(events);
  platstate.scriptcursor = 0;
}

// Letter case does not matter, and -1 means an unknown name. The length of a number decides its
// meaning: "5" is the key 5 with code 6, while "05" is scan code 5. Numbers above 127 are refused,
// as the key arrays end there.
int scancodefromname(const std::string& raw) {
  std::string name;
  for (char c : raw) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.empty()) return -1;
  if (std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    if (name.size() > 1) {  // a decimal scan code (single digits are keys)
      int v = std::atoi(name.c_str());
      return v >= 0 && v <= 127 ? v : -1;
    }
  }
  static const struct {
    const char* name;
    int code;
  } named[] = {
      {"esc", 1},    {"enter", 28}, {"space", 57}, {"up", 72},    {"down", 80},
      {"left", 75},  {"right", 77}, {"ctrl", 29},  {"alt", 56},   {"tab", 15},
      {"pgup", 73},  {"pgdn", 81},  {"home", 71},  {"end", 79},   {"minus", 74},
      {"plus", 78},  {"grave", 41}, {"f1", 59},    {"f2", 60},    {"f3", 61},
      {"f4", 62},    {"f5", 63},    {"f6", 64},    {"f7", 65},    {"f8", 66},
      {"f9", 67},    {"f10", 68},   {"f11", 87},   {"f12", 88},   {"pause", 69},
      {"shift", 42}, {"backspace", 14}, {"comma", 51}, {"period", 52}, {"slash", 53},
      {"semicolon", 39}, {"quote", 40}, {"lbracket", 26}, {"rbracket", 27}, {"backslash", 43},
      {"dash", 12},  {"equals", 13}, {"rshift", 54}, {"capslock", 58}, {"insert", 82},
      {"delete", 83},
  };
  for (auto& n : named)
    if (name == n.name) return n.code;
  if (name.size() == 1) {
    char c = name[0];
    static const char* letters = "qwertyuiop";  // 16..25
    static const char* row2 = "asdfghjkl";      // 30..38
    static const char* row3 = "zxcvbnm";        // 44..50
    // The digit row starts at code 2, so '1' gives 2 and '9' gives 10; '0' sits after the 9 and
    // gets 11. The letters below are counted from the first key of their row: 'e' is at index 2 of
    // the top row, which gives 18.
    if (c >= '1' && c <= '9') return c - '1' + 2;
    if (c == '0') return 11;
    for (int i = 0; letters[i]; i++)
      if (letters[i] == c) return 16 + i;
    for (int i = 0; row2[i]; i++)
      if (row2[i] == c) return 30 + i;
    for (int i = 0; row3[i]; i++)
      if (row3[i] == c) return 44 + i;
  }
  return -1;
}

// Reads one event per line; blank lines and text after # are skipped. It stops at the first bad
// line with its number in error, and out then still holds the events of the lines before, so the
// caller must go by the result. The events are left in the order of the lines; setscriptedinput
// sorts them.
bool parseinputscript(const std::string& text, std::vector<InputEvent>& out, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int lineno = 0;
  out.clear();
  while (std::getline(in, line)) {
    lineno++;
    auto hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream wordstream(line);
    std::vector<std::string> words;
    for (std::string w; wordstream >> w;) words.push_back(w);
    if (words.empty()) continue;
    if (words.size() < 2) {
      error = "line " + std::to_string(lineno) + ": a key must follow the time";
      return false;
    }
    const std::string& msword = words[0];
    const std::string& key = words[1];
    std::string lower;
    for (char c : key) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool pad = lower == "pad0";  // "MS pad0 BUTTON [down|up]": one word more
    const size_t most = pad ? 4 : 3;
    if (words.size() > most) {
      error = "line " + std::to_string(lineno) + ": unexpected text \"" + words[most] + "\"";
      return false;
    }
    std::string action = words.size() > 2 ? words[2] : "";
    char* end = nullptr;
    errno = 0;
    long long ms = std::strtoll(msword.c_str(), &end, 10);
    // strtoll stops at the first character it cannot use, so "12x" leaves end at the x and is
    // refused. The signs are tested separately because it would take "+5" and "-0" as numbers.
    if (*end || ms < 0 || msword[0] == '-' || msword[0] == '+') {
      error = "line " + std::to_string(lineno) + ": \"" + msword + "\" is not a time in milliseconds";
      return false;
    }
    // A number too large for long long comes back as the greatest value with ERANGE and so passes
    // the test above; it gets the message about the range here.
    if (errno == ERANGE || ms > MAXINPUTMS) {
      error = "line " + std::to_string(lineno) + ": the time " + msword + " is out of range";
      return false;
    }
    if (lower == "close") {  // the window's close button: pressed once, no up
      if (!action.empty()) {
        error = "line " + std::to_string(lineno) + ": close takes no down or up";
        return false;
      }
      out.push_back({ms, SCRIPTCLOSE, true});
      continue;
    }
    if (lower == "focus") {  // the window's focus: "focus out", "focus in"
      if (action != "out" && action != "in") {
        error = "line " + std::to_string(lineno) + ": focus takes out or in";
        return false;
      }
      // Focus has no key to press, so the down field carries the state: true for in, false for
      // out, which applyscript turns round into scriptunfocused.
      out.push_back({ms, SCRIPTFOCUS, action == "in"});
      continue;
    }
    if (pad) {  // a game controller's button: "pad0 a down"
      const std::string& button = action;
      std::string updown = words.size() > 3 ? words[3] : "";
      if (button.empty()) {
        error = "line " + std::to_string(lineno) + ": a pad button must follow pad0";
        return false;
      }
      int k = padkeyfromname(button);
      if (k < 0) {
        error = "line " + std::to_string(lineno) + ": unknown pad button \"" + button + "\"";
        return false;
      }
      if (updown.empty()) {
        out.push_back({ms, SCRIPTPAD + k, true});
        out.push_back({ms + 60, SCRIPTPAD + k, false});
      } else if (updown == "down" || updown == "up") {
        out.push_back({ms, SCRIPTPAD + k, updown == "down"});
      } else {
        error = "line " + std::to_string(lineno) + ": \"" + updown + "\" must be down or up";
        return false;
      }
      continue;
    }
    int code = scancodefromname(key);
    if (code < 0) {
      error = "line " + std::to_string(lineno) + ": unknown key \"" + key + "\"";
      return false;
    }
    if (action.empty()) {
      out.push_back({ms, code, true});
      // A key without down or up is a tap of 60 ms: "1000 a" gives a press at 1000 and a release
      // at 1060.
      out.push_back({ms + 60, code, false});
    } else if (action == "down" || action == "up") {
      out.push_back({ms, code, action == "down"});
    } else {
      error = "line " + std::to_string(lineno) + ": \"" + action + "\" must be down or up";
      return false;
    }
  }
  return true;
}

// ---- Files and folders -----------------------------------------------------

std::vector<DirEntry> listdir(const std::string& folder) {
  std::vector<DirEntry> out;
  std::error_code ec;
  // An empty name means the current folder. A folder that cannot be opened gives an empty list,
  // the same as one with nothing in it; canlistdir tells the two apart.
  fs::directory_iterator it(folder.empty() ? "." : folder, ec);
  if (ec) return out;
  // A read error part-way ends the listing with what was read (never throws).
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& e = *it;
    DirEntry d;
    d.name = e.path().filename().string();
    std::error_code linkerror;  // a dangling link or a loop is not a folder
    d.isdir = e.is_directory(linkerror);
    d.hidden = !d.name.empty() && d.name[0] == '.';
    d.readonly = ::access(e.path().c_str(), W_OK) != 0;
    out.push_back(std::move(d));
  }
  // The system returns entries in no fixed order, so they are sorted by name to give the same list
  // each time. The comparison is by bytes, which puts capitals before small letters.
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

bool isdir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isfile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool makedir(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }

bool makefolders(const std::string& path, bool private_) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Makes the path one level at a time. For "/home/u/x" the parts are "/home", "/home/u" and the
  // whole path. Starting at 1 keeps the leading slash from giving an empty part.
  for (size_t at = 1; at <= folder.size(); at++) {
    if (at < folder.size() && folder[at] != '/') continue;
    std::string part = folder.substr(0, at);
    // The second isdir covers another program making the folder between the test and mkdir. The
    // mode is for folders made here; those that exist keep theirs.
    if (!isdir(part) && ::mkdir(part.c_str(), private_ ? 0700 : 0755) != 0 && !isdir(part)) return false;
  }
  return isdir(folder);
}
bool removedir(const std::string& path) { return ::rmdir(path.c_str()) == 0; }
bool removefile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// base is the start of the name and not a parent folder: "/tmp/run-" gives "/tmp/run-" and six
// characters picked by mkdtemp. That function writes them into its argument, hence the writable
// buffer with its closing zero. Returns "" on failure, and no slash at the end on success.
std::string makeprivatedir(const std::string& base) {
  std::string templ = base + "XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back(0);
  if (!::mkdtemp(buf.data())) return "";
  ::chmod(buf.data(), 0700);
  return std::string(buf.data());
}

void setprogrampath(const std::string& argv0) { platstate.programpath = argv0; }

static std::string programpath() {
  std::error_code ec;
  auto self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.string();
  // Without /proc the name the program was started with is used. A relative one is completed from
  // the folder current at the time of this call.
  if (!platstate.programpath.empty()) return fs::absolute(platstate.programpath, ec).string();
  return "";
}

std::string programfolder() {
  std::string p = programpath();
  auto slash = p.rfind('/');
  return slash == std::string::npos ? currentfolder() : p.substr(0, slash + 1);
}

std::string programname() {
  // argv[0] gives the name the user ran the program under (a link to it
  // may carry a game's name); /proc/self/exe is the fallback.
  std::string p = platstate.programpath.empty() ? programpath() : platstate.programpath;
  auto slash = p.rfind('/');
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  auto dot = name.rfind('.');
  // Takes off the last extension: "game.x86" becomes "game". A dot in first place is kept, since
  // removing from there would leave no name.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::string currentfolder() {
  std::error_code ec;
  std::string p = fs::current_path(ec).string();
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

std::string getenv(const std::string& name) {
  // The std:: is needed: a plain getenv would find this function first and call itself without
  // end. A variable that is not set gives the same empty string as an empty one.
  const char* v = std::getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

std::string configfolder() {
  std::string base = getenv("XDG_CONFIG_HOME");
  // A relative XDG path is ignored, as it would change its meaning with the current folder. With
  // HOME=/home/u and nothing else set, the result is "/home/u/.config/veltamor/". The folder is
  // named here but not made.
  if (base.empty() || base[0] != '/') {
    std::string home = getenv("HOME");
    base = home.empty() ? std::string("/tmp") : home + "/.config";
  }
  if (base.back() != '/') base += '/';
  return base + "veltamor/";
}

std::string statefolder() {
  std::string base = getenv("XDG_STATE_HOME");
  if (base.empty() || base[0] != '/') {
    std::string home = getenv("HOME");
    base = home.empty() ? std::string("/tmp") : home + "/.local/state";
  }
  if (base.back() != '/') base += '/';
  return base + "veltamor/";
}

std::string picturesfolder() {
  std::string home = homefolder();
  std::string folder = getenv("XDG_PICTURES_DIR");
  if (folder.empty() || folder[0] != '/') {
    folder.clear();
    std::string base = getenv("XDG_CONFIG_HOME");
    // homefolder ends with a slash, so ".config" is added without one.
    if (base.empty() || base[0] != '/') base = home.empty() ? std::string() : home + ".config";
    std::ifstream dirs(base + "/user-dirs.dirs");
    std::string line;
    while (!base.empty() && std::getline(dirs, line)) {
      // XDG_PICTURES_DIR="$HOME/Pictures"
      if (line.rfind("XDG_PICTURES_DIR=\"", 0) != 0) continue;
      // 18 is the length of the prefix tested above, with its equals sign and opening quote. What
      // is left must end in the closing quote, which is then removed.
      std::string v = line.substr(18);
      if (v.empty() || v.back() != '"') continue;
      v.pop_back();
      if (v.rfind("$HOME/", 0) == 0 && !home.empty()) v = home + v.substr(6);
      // Accepts an absolute path without ".."; a later valid line replaces an earlier one. If none
      // is accepted, folder stays empty and "Pictures" in the home folder is used below.
      if (!v.empty() && v[0] == '/' && v.find("..") == std::string::npos) folder = v;
    }
  }
  if (folder.empty()) {
    if (home.empty()) return "";
    folder = home + "Pictures";
  }
  if (folder.back() != '/') folder += '/';
  return folder;
}

// Uses HOME when it is an absolute path, otherwise the user's entry in the password database. The
// result ends with a slash, or is "" when neither gives an absolute path, and picturesfolder tests
// for that.
std::string homefolder() {
  std::string home = getenv("HOME");
  if (home.empty() || home[0] != '/') {
    struct passwd* pw = ::getpwuid(::getuid());
    home = pw && pw->pw_dir ? std::string(pw->pw_dir) : std::string();
  }
  if (home.empty() || home[0] != '/') return "";
  if (home.back() != '/') home += '/';
  return home;
}

bool canlistdir(const std::string& folder) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  ::closedir(d);
  return true;
}

bool canreadfile(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

namespace {

// The mount table writes blanks, tabs, newlines and backslashes in a mount
// point as a backslash and three octal digits; the label links write
// unusual bytes as "\x" and two hex digits.
std::string unescapemount(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      const char* d = s.c_str() + i + 1;
      if (d[0] >= '0' && d[0] <= '7' && d[1] >= '0' && d[1] <= '7' && d[2] >= '0' && d[2] <= '7') {
        // The three octal digits make one byte: "\040" is 4 * 8 = 32, a blank. The step of 3 and
        // the loop's own step pass all four characters. A backslash without three such digits
        // after it is copied as it stands.
        out += static_cast<char>(((d[0] - '0') << 6) | ((d[1] - '0') << 3) | (d[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

int hexvalue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string unescapelabel(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && hexvalue(s[i + 2]) >= 0 && hexvalue(s[i + 3]) >= 0) {
      out += static_cast<char>(hexvalue(s[i + 2]) * 16 + hexvalue(s[i + 3]));
      i += 3;
      continue;
    }
    out += s[i];
  }
  return out;
}

// The mount table and the label links may name the same device by different paths. Following the
// links on both sides gives one name that listvolumes can compare. A name that cannot be resolved
// is returned unchanged.
std::string canonicalpath(const std::string& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? p : c.string();
}

}  // namespace

// Joins three sources: the folders in the roots, the device mounted on each, and the label link
// that leads to that device. If /media/u/DISK is mounted from /dev/sdb1 and the link "MY\x20DISK"
// leads there too, the volume's label is "MY DISK". A folder without a known device or label is
// still listed, with its label unset. The list ends at 64 volumes.
std::vector<Volume> listvolumes(const std::vector<std::string>& roots, const std::string& mounttable,
                                const std::string& labelfolder) {
  // Device of each mount point, and label of each device.
  std::map<std::string, std::string> devices;  // mount point -> device
  std::ifstream mounts(mounttable);
  std::string line;
  for (int n = 0; n < 100000 && std::getline(mounts, line); n++) {
    std::istringstream words(line);
    std::string device, point;
    // When two lines name the same mount point the later one replaces the earlier, which matches
    // the mount that lies on top.
    if (words >> device >> point) devices[unescapemount(point)] = canonicalpath(unescapemount(device));
  }
  std::map<std::string, std::string> labels;  // device -> label
  for (const DirEntry& e : listdir(labelfolder)) {
    std::string device = canonicalpath(labelfolder + (labelfolder.empty() || labelfolder.back() == '/' ? "" : "/") + e.name);
    labels[device] = unescapelabel(e.name);
  }
  std::vector<Volume> out;
  for (std::string root : roots) {
    if (root.empty()) continue;
    if (root.back() != '/') root += '/';
    for (const DirEntry& e : listdir(root)) {
      if (!e.isdir || e.hidden) continue;
      Volume v;
      v.path = root + e.name + "/";
      // The search goes without the closing slash that v.path has, because the mount table writes
      // its mount points without one.
      auto d = devices.find(root + e.name);
      if (d != devices.end()) {
        auto l = labels.find(d->second);
        if (l != labels.end()) v.label = l->second;
      }
      out.push_back(std::move(v));
      if (out.size() >= 64) return out;
    }
  }
  return out;
}

std::vector<Volume> mountedvolumes() {
  std::string user = getenv("USER");
  // The name becomes part of a path, so one that holds a slash or is "." or ".." would lead to
  // another folder. The password database is asked instead, and without a name there the list is
  // empty.
  if (user.empty() || user.find('/') != std::string::npos || user == "." || user == "..") {
    struct passwd* pw = ::getpwuid(::getuid());
    user = pw && pw->pw_name ? std::string(pw->pw_name) : std::string();
  }
  if (user.empty()) return {};
  return listvolumes({"/media/" + user + "/", "/run/media/" + user + "/"}, "/proc/self/mounts",
                     "/dev/disk/by-label/");
}

}  // namespace plat
