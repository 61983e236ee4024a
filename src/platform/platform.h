// The platform layer: every call into the operating system, the display
// library and the clock goes through here. Two backends implement it: SDL
// (the real program) and headless (tests and automation: no window, no audio
// device, a virtual clock). Nothing outside src/platform includes SDL.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

enum Backend { BACKEND_SDL = 0, BACKEND_HEADLESS = 1 };

// Thrown out of sleepms() (and the other clock advances) once the time given
// to setrunlimit() has been reached (code 0), or on the main thread once
// SIGINT or SIGTERM has arrived (code 128 + the signal): the program unwinds
// to its entry, which cleans up and exits with that code. SIGHUP (the
// terminal closed) is taken as SIGTERM is (code 129).
struct RunEnded {
  int code = 0;
};

// Selects the backend; must come before any other call. Returns false when
// the backend cannot start (SDL could not be initialised).
bool init(Backend backend);
void shutdown();
Backend backend();
bool isheadless();

// ---- Clock -----------------------------------------------------------------
// Milliseconds since init(): real time with SDL, virtual time headless.
int64_t ticksms();
// The same in seconds, with sub-millisecond resolution where there is one.
double clockseconds();
// Real sleep with SDL; headless it advances virtual time by ms, running every
// periodic task that falls due on the way, in time order.
void sleepms(int ms);
// Headless only: advance virtual time without sleeping (used by present).
void advancems(int ms);
// Once ticksms() reaches limit, sleepms() throws RunEnded. -1 = no limit.
void setrunlimit(int64_t limitms);
int64_t runlimit();
// SIGINT, SIGTERM and SIGHUP only note the signal (installed by init()); the main
// thread ends the run at its next sleep or checkpoint. A second one of them
// while the first is still pending ends the process at once. 0 = none.
int pendingsignal();
// From here on a signal no longer ends the run (the clean-up runs to its
// end); returns the signal that arrived, 0 none.
int holdsignals();
// For work on the main thread that runs long without sleeping (a script that
// never waits): processes window events, applies scripted input and the run
// limit, and ends the run on a signal, as a sleep would. Headless it moves
// virtual time on by ms; with SDL it does not sleep.
void checkpoint(int ms);
// Frame waits do nothing (uncapped benchmarks): sleepms() returns at once
// while still advancing the virtual clock by ms.
void setskipwaits(bool skip);

// ---- Periodic tasks (the keyboard sampler, the sequencer, volume fades) ----
// With SDL each task is a thread running fn() then sleeping periodms until
// stopped. Headless each task runs on the calling thread inside sleepms(),
// whenever virtual time crosses a multiple of its period after its start, so
// a run is deterministic. Returns the task id (> 0).
int starttask(const char* name, int periodms, std::function<void()> fn);
// Stops the task and waits for its thread; safe on an unknown id.
void stoptask(int id);

// ---- Random generator ------------------------------------------------------
void seedrandom(uint64_t seed);
uint64_t randomseedfromclock();
// Uniform in [0, 1).
double randomreal();
// Uniform in [0, n); 0 when n <= 0.
int randomint(int n);

// ---- Display ---------------------------------------------------------------
// Opens (or reopens) the output: width x height pixels, depth 8 (palette
// indices) or 24/32 (packed 0x00RRGGBB per pixel), window or full screen.
bool setmode(int width, int height, int depth, bool fullscreen);
void closedisplay();
// Gives the output surface for writing: pitch is bytes per row; 1 byte a
// pixel at depth 8, 4 bytes at depth 24/32. unlocksurface() makes it visible.
uint8_t* locksurface(int& pitch);
void unlocksurface();
void setpaletteentry(int index, int r, int g, int b);
void setcaption(const std::string& text);
// How the output fills a window that may have any size: the largest
// rectangle of the output's aspect, centred, with black bars around it; with
// integer on, the picture's own pixels (320 wide) are scaled by the largest
// whole multiple that fits (as large as fits when even 1 does not).
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};
Rect fitpicture(int windoww, int windowh, int outw, int outh, bool integer);
// Integer scaling on (the default) or off; read when the window is drawn.
void setintegerscale(bool on);
bool integerscale();
// Smooth (linear) filtering when the picture is not shown by whole
// multiples; off (nearest neighbour) by default. Read when the window is drawn.
void setsmoothscale(bool on);
bool smoothscale();
// How many times the output repeats each pixel of the picture across and
// down (the zoom; down is 1 where rows repeat unevenly), so that a window
// may take the picture at its own size and scale it there. 1 x 1 until set;
// read when the mode is set and when the window is drawn.
void setpixelrepeat(int across, int down);
// The last picture made visible, read back as palette indices and the
// palette then in effect (headless keeps it; used by tests).
const std::vector<uint8_t>& outputpixels();
int outputwidth();
int outputheight();

// ---- Keyboard --------------------------------------------------------------
// True while the key with set-1 scan code 0..127 is held, or when it was
// pressed since the previous call for that key (so taps shorter than one
// sample are seen once).
bool keydown(int scancode);
// keydown for every scan code 0..127 at once.
void keysdown(bool down[128]);
// One pending key code: 0 none, KEYCODE_CLOSE for the window-close request.
constexpr int KEYCODE_CLOSE = 0xFF00 | 'k';
int pollkeycode();
// Processes pending window events; the SDL backend needs it on the main
// thread (present, sleep and pollkeycode call it too).
void pumpevents();
// Maps a key name of the input-file syntax (esc, enter, a, f1, ...) or a
// decimal number to a scan code; -1 when unknown.
int scancodefromname(const std::string& name);

// Scripted input: key events at given milliseconds of ticksms(). Applied on
// top of the real keyboard with SDL, the only keyboard headless.
struct InputEvent {
  int64_t ms;
  int scancode;  // SCRIPTCLOSE: the window's close button; SCRIPTFOCUS: the
                 // window's focus (down = it has it); SCRIPTPAD + k: pad key k
  bool down;
};
constexpr int SCRIPTCLOSE = 256;
constexpr int SCRIPTFOCUS = 257;
constexpr int SCRIPTPAD = 512;
void setscriptedinput(std::vector<InputEvent> events);
// The latest time an input file may give (about 35 years of play).
constexpr int64_t MAXINPUTMS = int64_t(1) << 40;
// Parses the input-file syntax ("MS KEY down", "MS KEY up", "MS KEY" = tap of
// 60 ms, "MS close", "MS focus out" / "MS focus in" (the window loses or gets
// back the focus), "MS pad0 BUTTON down|up" or a tap of a game controller's
// button, "#" comments). On error returns false with a message naming the line.
bool parseinputscript(const std::string& text, std::vector<InputEvent>& out,
                      std::string& error);

// Recording: from startrecording() on, every change of a key as keydown()
// or keysdown() reports it is kept with its time, so that the events played
// back as scripted input make them report the same at the same times.
void startrecording();
std::vector<InputEvent> recordedinput();
// Events in the input-file syntax, one "MS KEY down|up" a line (keys by
// name where they have one).
std::string inputscripttext(const std::vector<InputEvent>& events);
// The name of a scan code in the input-file syntax (a decimal number of at
// least two digits when it has no name).
std::string scancodename(int scancode);

// ---- Mouse -----------------------------------------------------------------
// Output-pixel coordinates; buttons as a bit mask (bit 0 left, 1 right,
// 2 middle). Returns false when the pointer cannot be read.
bool getmouse(int& x, int& y, int& wheel, int& buttons);
void setmouse(int x, int y, bool visible);

// ---- Joysticks and game controllers ----------------------------------------
// Joystick n (0 or 1): axes -1.0..1.0, buttons as a bit mask (bit 0 button 1,
// bit 1 button 2). A game controller's left stick or D-pad gives the axes and
// its A and B buttons give buttons 1 and 2. False when not connected.
bool getjoystick(int n, double& x, double& y, int& buttons);
// Headless: set what joystick n reports (present=false unplugs it);
// controller makes it a game controller that SDL has a mapping for.
void setvirtualjoystick(int n, bool present, double x, double y, int buttons, bool controller = false);
// True when joystick n is a game controller (SDL knows its layout from its
// mapping database): its buttons come through padkeysdown() and need no
// calibration.
bool isgamecontroller(int n);

// The keys of game controllers, in SDL's button order, then the left
// stick's four directions (pushed past half way).
enum PadKey {
  PAD_A,
  PAD_B,
  PAD_X,
  PAD_Y,
  PAD_BACK,
  PAD_GUIDE,
  PAD_START,
  PAD_LEFTSTICK,
  PAD_RIGHTSTICK,
  PAD_LEFTSHOULDER,
  PAD_RIGHTSHOULDER,
  PAD_UP,
  PAD_DOWN,
  PAD_LEFT,
  PAD_RIGHT,
  PAD_STICKUP,
  PAD_STICKDOWN,
  PAD_STICKLEFT,
  PAD_STICKRIGHT,
  PADKEYS
};
// Every connected game controller's keys together (and the scripted pad's):
// down[k] is true while key k is held or when it was pressed since the
// previous call. False, with down[] all false, when no game controller is
// connected and no scripted pad event has come.
bool padkeysdown(bool down[PADKEYS]);
// Pad key names of the input files and the settings file (a, b, x, y, back,
// guide, start, leftstick, rightstick, lb, rb, up, down, left, right,
// stickup, stickdown, stickleft, stickright); -1 when unknown.
int padkeyfromname(const std::string& name);
std::string padkeyname(int key);

// ---- Window focus ----------------------------------------------------------
// False while the window does not have the keyboard focus (or a scripted
// "focus out" holds).
bool windowfocused();

// ---- Files and folders -----------------------------------------------------
struct DirEntry {
  std::string name;
  bool isdir;
  bool hidden;    // name starts with "."
  bool readonly;  // not writable by us
};
// Entries of folder (no "." or ".."), sorted by name. Empty when unreadable.
std::vector<DirEntry> listdir(const std::string& folder);
bool isdir(const std::string& path);
bool isfile(const std::string& path);
bool makedir(const std::string& path);
// Makes a folder and the folders above it that are missing (mode 0700 for
// the ones it makes when private); true when it is a folder in the end.
bool makefolders(const std::string& path, bool private_ = false);
bool removedir(const std::string& path);  // empty folders only
bool removefile(const std::string& path);
// Creates a new folder readable only by us: base + "XXXXXX" made unique.
// Returns the path without a trailing separator, or "" on failure.
std::string makeprivatedir(const std::string& base);
// The folder holding the running program, ending in "/".
std::string programfolder();
// The program file's own name without folder and extension.
std::string programname();
// The current folder, ending in "/".
std::string currentfolder();
// Environment variable, "" when unset.
std::string getenv(const std::string& name);
// The user's configuration folder for this program ($XDG_CONFIG_HOME/veltamor/
// or ~/.config/veltamor/), ending in "/"; created on demand by the caller.
std::string configfolder();
// The user's state folder for this program ($XDG_STATE_HOME/veltamor/ or
// ~/.local/state/veltamor/), ending in "/"; created on demand by the caller.
std::string statefolder();
// The user's pictures folder: $XDG_PICTURES_DIR, else the one named in
// the configuration's "user-dirs.dirs", else ~/Pictures; ending in "/", ""
// when there is no home folder. It may not exist yet.
std::string picturesfolder();
// Records the program path from argv[0] for programfolder()/programname().
void setprogrampath(const std::string& argv0);
// Makes the files written so far last where that takes a step of its own:
// in the web page, the browser's storage (IndexedDB) holding the saves is
// written, and the call returns once it has been; false when that failed.
// Elsewhere the files already last and it returns true at once.
bool syncstorage();
// The user's home folder ($HOME, else the password database), ending in
// "/"; "" when there is none.
std::string homefolder();
// True when folder can be opened for listing.
bool canlistdir(const std::string& folder);
// True when path can be opened for reading (no read is made).
bool canreadfile(const std::string& path);

// Mounted volumes: each folder under the media roots (/media/$USER/ and
// /run/media/$USER/), with the label of the file system mounted there when
// the system gives one. path ends in "/".
struct Volume {
  std::string path;
  std::string label;
};
std::vector<Volume> mountedvolumes();
// The same from given roots, a mount table in the /proc/self/mounts format
// and a folder of label links (/dev/disk/by-label/).
std::vector<Volume> listvolumes(const std::vector<std::string>& roots, const std::string& mounttable,
                                const std::string& labelfolder);

}  // namespace plat
