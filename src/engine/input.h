// Keyboard thread, key snapshots with repeat, mouse, joystick, controls and
// the frame timer.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

// Scan codes the engine and the debug keys look at by name.
constexpr int SC_ESC = 1;
constexpr int SC_MINUS = 12;
constexpr int SC_EQUALS = 13;
constexpr int SC_TAB = 15;
constexpr int SC_W = 17;
constexpr int SC_U = 22;
constexpr int SC_ENTER = 28;
constexpr int SC_CTRL = 29;
constexpr int SC_S = 31;
constexpr int SC_D = 32;
constexpr int SC_F = 33;
constexpr int SC_J = 36;
constexpr int SC_BACKQUOTE = 41;
constexpr int SC_V = 47;
constexpr int SC_N = 49;
constexpr int SC_COMMA = 51;
constexpr int SC_ALT = 56;
constexpr int SC_SPACE = 57;
constexpr int SC_F1 = 59;
constexpr int SC_F2 = 60;
constexpr int SC_F3 = 61;
constexpr int SC_F4 = 62;
constexpr int SC_F5 = 63;
constexpr int SC_F6 = 64;
constexpr int SC_F7 = 65;
constexpr int SC_F8 = 66;
constexpr int SC_F9 = 67;
constexpr int SC_F10 = 68;
constexpr int SC_PAUSE = 69;
constexpr int SC_UP = 72;
constexpr int SC_PAGEUP = 73;
constexpr int SC_PADMINUS = 74;
constexpr int SC_LEFT = 75;
constexpr int SC_RIGHT = 77;
constexpr int SC_PADPLUS = 78;
constexpr int SC_DOWN = 80;
constexpr int SC_PAGEDOWN = 81;
constexpr int SC_F11 = 87;
constexpr int SC_F12 = 88;

// The controls of controlstate.
enum Control {
  CTRL_UP = 0,
  CTRL_DOWN = 1,
  CTRL_LEFT = 2,
  CTRL_RIGHT = 3,
  CTRL_USE = 4,
  CTRL_CANCEL = 5,
  CTRL_RUN = 6,
  CTRL_EXTRA = 8,
  CTRL_PREVJOY = 10,  // 10..13: the joystick directions of the previous frame
  CONTROLCOUNT = 14
};

// Fields of the joystick record.
enum JoystickField {
  JOY_X = 0,
  JOY_Y = 1,
  JOY_BUTTON1 = 2,  // 0 while held, -1 while up
  JOY_BUTTON2 = 3,
  JOY_UPTHRESH = 9,
  JOY_DOWNTHRESH = 10,
  JOY_LEFTTHRESH = 11,
  JOY_RIGHTTHRESH = 12,
  JOY_USEFIELD = 13,   // the field (2 or 3) of the "use" button
  JOY_MENUFIELD = 14,  // the field of the "menu" button
  JOYFIELDS = 15
};

constexpr int KEYASSIGNMENTS = 13;
constexpr int DEFAULTKEYASSIGNMENTS[KEYASSIGNMENTS] = {72, 80, 75, 77, 57, 28, 29, 1, 56, 1, 15, 36, 51};
// The record at start: centred, buttons up, the built-in thresholds, button 1
// for "use" and button 2 for "menu" (so that a pad works the same way before
// and after a calibration that keeps them).
constexpr int FASTFORWARD = 8;  // the speed-up of fast-forward at most (and by default)

// The controls a player may give other keys and pad buttons, in the order of
// their names in the settings file ("key.up = w", "pad.use = a b").
constexpr int ASSIGNABLE = 8;
constexpr int ASSIGNEDCONTROL[ASSIGNABLE] = {CTRL_UP,  CTRL_DOWN,   CTRL_LEFT, CTRL_RIGHT,
                                             CTRL_USE, CTRL_CANCEL, CTRL_RUN,  CTRL_EXTRA};
constexpr const char* CONTROLNAMES[ASSIGNABLE] = {"up", "down", "left", "right", "use", "cancel", "run", "extra"};
constexpr int MAXCONTROLKEYS = 4;  // keys (or pad buttons) one control may have
// The keys of each assignable control (0 = none), and its pad keys (-1 =
// none). The keyboard's defaults are those of the key-assignment table.
struct ControlKeys {
  int keys[ASSIGNABLE][MAXCONTROLKEYS];
  int pad[ASSIGNABLE][MAXCONTROLKEYS];
};
constexpr ControlKeys DEFAULTCONTROLKEYS = {
    {{72}, {80}, {75}, {77}, {57, 28, 29}, {1, 56}, {1, 15}, {51}},
    {{plat::PAD_UP, plat::PAD_STICKUP, -1, -1},
     {plat::PAD_DOWN, plat::PAD_STICKDOWN, -1, -1},
     {plat::PAD_LEFT, plat::PAD_STICKLEFT, -1, -1},
     {plat::PAD_RIGHT, plat::PAD_STICKRIGHT, -1, -1},
     {plat::PAD_A, -1, -1, -1},
     {plat::PAD_B, plat::PAD_START, -1, -1},
     {plat::PAD_X, -1, -1, -1},
     {plat::PAD_Y, -1, -1, -1}}};
// False for the keys the program keeps for itself: the F keys (debug keys,
// screenshot, the settings screen) and Pause.
bool iskeyassignable(int scancode);
// The assignable control of a settings name; -1 when none.
int controlbyname(const std::string& name);

constexpr int DEFAULTJOYSTICK[JOYFIELDS] = {0, 0, -1, -1, 0, 0, 0, 0, 0, 150, 650, 150, 650, 2, 3};

struct MouseInfo {
  int x = 0, y = 0;  // page coordinates, inside the mouse region
  int buttons = 0;   // clicks or'ed with the buttons held now
  int clicks = 0;    // buttons pressed since the previous mousestate
  bool live = false;  // the display reported the pointer this time
};

struct InputState {
  // Guards the raw key states, repeat counters, the mouse click accumulator
  // and every call into the display facility (present, palette).
  std::mutex inputmutex;
  // Written by the sampler under the mutex: bit 0 held, bit 1 a press or
  // repeat since the last snapshot, bit 2 seen down in this sample.
  int rawkeys[128] = {};
  int repeatcount[128] = {};  // -1 while up
  int mouseclicks = 0;        // buttons gone down since the last read
  int mouseprevbuttons = 0;
  // Main thread only.
  int snapshot[128] = {};
  // Set by the window's close button; it stays set until acted on.
  int closerequest = 0;
  bool quitting = false;  // the quit routine runs: no second one
  // Alt is a cancel key and half of Alt+Enter: while it is held its
  // snapshot reads 0; let go with no other key pressed meanwhile it reads 2
  // (one press). altcombo: Alt+Enter came together at the last pollkeys.
  bool altheld = false, altalone = false, altcombo = false;
  int samplertask = 0;  // platform task id of the sampler, 0 when stopped
  // Frame timer and the game speed (the setwait argument of the game's
  // frames; the engine's own screens use it too).
  int64_t waitdeadline = 0;
  bool waitarmed = false;
  int gamespeed = 80;
  // Set by the program: Tab fast-forwards (held, or toggled by presses):
  // frame waits are fastforwardspeed times shorter while it is on.
  bool fastforward = false;
  int fastforwardmode = 0;  // 0 hold, 1 toggle (FastForwardMode)
  int fastforwardspeed = FASTFORWARD;
  bool fastforwardon = false;  // toggled on (toggle mode)
  bool tabwasdown = false;     // Tab at the previous pollkeys
  // Pause on focus loss: while the window has no focus, pollkeys waits
  // (the game does not advance) with music and effects held by the hook.
  bool focuspause = true;
  bool focuspaused = false;  // waiting for the focus now
  void (*suspendhook)(bool on) = nullptr;
  // Ctrl+F1 opens the settings screen through this hook (set by the
  // session), on every screen that reads the controls; none of the keys
  // pressed while it is open reach the screen below.
  void (*settingshook)() = nullptr;
  bool insettings = false;

  // Controls. keyassignments keeps the calibration key (entry 11); the keys
  // of the controls are in controlkeys, which the settings may change.
  int keyassignments[KEYASSIGNMENTS] = {72, 80, 75, 77, 57, 28, 29, 1, 56, 1, 15, 36, 51};
  ControlKeys controlkeys = DEFAULTCONTROLKEYS;
  // Game controllers, sampled with the keyboard: the same encoding as the
  // key tables, one entry a pad key; padpresent while one is connected.
  int padraw[plat::PADKEYS] = {};
  int padrepeat[plat::PADKEYS] = {};
  int padsnapshot[plat::PADKEYS] = {};
  bool padpresent = false;
  int controlstate[CONTROLCOUNT] = {};
  bool altenterheld = false;  // Alt+Enter was down at the last readcontrols

  // Joystick: the record, presence of joysticks 0 and 1, the calibrated
  // flag and the button state machines of readcontrols.
  int joystick[JOYFIELDS] = {0, 0, -1, -1, 0, 0, 0, 0, 0, 150, 650, 150, 650, 2, 3};
  int joypresent[2] = {};
  int joystickcalibrated = 0;
  int usebuttonstate = 0;
  int menubuttonstate = 0;
  // Folder of "joyset.ini"; empty = the program's folder when writable,
  // else the user's config folder.
  std::string joysetfolder;

  // Mouse, main thread.
  int mousex = 0, mousey = 0;
  int mouseleft = 0, mouseright = 319, mousetop = 0, mousebottom = 199;

  // Set by the session: the game file (screenshots are named after it); a
  // game folder ends in "/" and is then also the working folder.
  std::string gamefile;
  // Set by the program for a desktop run: F12 then writes PNG pictures named
  // after the game and the time into this folder ("" = BMPs beside the game,
  // numbered). The folder is made when the first picture is taken.
  std::string shotfolder;
  // The quick-exit keys and the window's close button call this (the
  // session's quit routine); unset, they end the program cleanly.
  void (*quithook)() = nullptr;
  // Stops music and sound effects before the fatal screen ends the program.
  void (*stopmusichook)() = nullptr;
};

// Takes the keyboard snapshot. The player's own keys act here, on every
// screen: the window's close button and Page Up + Page Down + Esc run the
// quit routine; Alt and Enter taken by Alt+Enter do not reach the screen;
// Tab presses switch fast-forward in toggle mode. While the window has no
// focus (and focus pause is on) it waits for the focus first.
void pollkeys();
// For work that runs long without a frame (a script that never waits): the
// platform is looked at (events, signals, the run limit; headless the clock
// moves on by ms) and the close button and Page Up + Page Down + Esc run the
// quit routine. The key snapshot is not touched.
void pollbusy(int ms);
int keystate(int code);
void clearkeystate(int code);
// Waits for a key pressed after the call; returns its scan code.
int waitanykey();
// Fills controlstate from the key snapshot and the joystick; handles the
// global keys (quick exit, Alt+Enter, F12, Pause, calibration).
void readcontrols();
int controlstate(int control);
// The first key of an assignable control (index into CONTROLNAMES): what a
// game is told was pressed for it.
int controlkey(int assignable);
// Gives an assignable control these keys (at most MAXCONTROLKEYS; an empty
// list puts back its default keys), or these pad keys.
void assignkeys(int assignable, const std::vector<int>& keys);
void assignpadkeys(int assignable, const std::vector<int>& padkeys);
// The snapshot of pad key k (0..3 like a key's).
int padkeystate(int k);
// The number entry of menus and debug screens, once a frame after pollkeys:
// Left and Right step by one and wrap within lo..hi, digit keys type the
// number, Backspace drops the last digit, minus changes the sign. True when
// value changed.
bool editnumber(int& value, int lo, int hi);
// True while fast-forward is on (Tab held, or toggled on).
bool fastforwarding();
// Starts the frame timer: the deadline is now + (ms div 55) * 55 ms (that
// divided by the fast-forward speed while fast-forward is on).
void setwait(int ms);
// Waits in 5 ms steps until the deadline.
void dowait();
// Puts the key tables back to their start values (all up).
void resetkeys();
// Puts the whole input state back to its start-up values (keys, controls,
// joystick record, mouse region, hooks).
void resetinput();
// The keyboard sampler: every 25 ms it reads the keys and the mouse buttons
// under the input mutex (a thread with SDL, the virtual clock headless).
void startinputthread();
void stopinputthread();

MouseInfo mousestate();
void mouseregion(int left, int right, int top, int bottom);
void mousemove(int x, int y);

// Reads joystick n (0 or 1) into fields 0..3 of record; false, leaving the
// record alone, when it is not connected.
bool joystickstate(int* record, int n);
// Probes joysticks 0 and 1 and sets their presence flags.
void probejoysticks();

// Writes the picture on screen: as "<game file without extension><n>.bmp",
// or, with a shot folder, as "<game>-<date>-<time>.png" in it, showing the
// file's name on screen for a moment.
void takescreenshot();
// The file takescreenshot would write now (the numbered BMP).
std::string screenshotname();
// The PNG name for the game at local time t in folder (which ends in "/"):
// "<game>-YYYYMMDD-HHMMSS.png", with "-2", "-3"... when that is taken.
std::string pngshotname(const std::string& folder, int64_t t);
