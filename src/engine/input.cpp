// The keyboard sampler, key snapshots, controls, mouse, joystick reading,
// screenshots and the frame timer.
#include "engine/input.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/display.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/joystick.h"
#include "engine/pngfile.h"
#include "engine/records.h"
#include "engine/video.h"
#include "platform/platform.h"

namespace {

// One sample of n keys into their raw states and repeat counters.
void samplerow(const bool* down, int* raw, int* repeat, int n) {
  // Bit 2 is a mark for this call alone: it is set here and gone again when the second loop ends.
  for (int k = 0; k < n; k++)
    if (down[k]) raw[k] |= 4;
  for (int k = 0; k < n; k++) {
    // Trace of a key held down: the first sample sets repeat 7 and raw 3. pollkeys then counts
    // repeat down once a snapshot, so the snapshots read 3, then 1 six times, then 3 again as long
    // as a sample falls between two polls.
    if (raw[k] & 4) {
      if (repeat[k] > 0) {
        raw[k] &= 3;
      } else {
        // 7 snapshots before the first repeat, then a repeat every snapshot.
        repeat[k] = repeat[k] == -1 ? 7 : 1;
        raw[k] = 3;
      }
    } else {
      raw[k] &= 2;  // a tap not yet seen stays visible
      // -1 marks the key as up, so that its next press gets the long delay again; 0 would mean a
      // held key whose repeat is due.
      repeat[k] = -1;
    }
  }
}

// One sample of the keyboard, the game controllers and the mouse buttons
// (runs every 25 ms).
void samplekeys() {
  InputState& in = eng.input;
  // The sampler task and the main thread share these tables, so the whole sample is taken under
  // the mutex.
  std::lock_guard<std::mutex> lock(in.inputmutex);
  bool down[128];
  plat::keysdown(down);
  samplerow(down, in.rawkeys, in.repeatcount, 128);
  bool pad[plat::PADKEYS];
  in.padpresent = plat::padkeysdown(pad);
  samplerow(pad, in.padraw, in.padrepeat, plat::PADKEYS);
  int x, y, wheel, buttons;
  if (plat::getmouse(x, y, wheel, buttons)) {
    // Buttons that went down since the last sample pile up until mousestate takes them. With 1
    // held before and 3 now, bit 2 is added.
    in.mouseclicks |= buttons & ~in.mouseprevbuttons;
    in.mouseprevbuttons = buttons;
  }
}

// The joystick direction rule: a held stick alternates between a press and
// a hold; up gives a second press on its second frame.
int joydirection(int previous, bool up) {
  // From rest a held direction reads 3, 1, 2, 1, 2 and so on; up reads 3, 2, 1, 2, 1. Screens take
  // a value above 1 as a press.
  switch (previous) {
    case 3: return up ? 2 : 1;
    case 2: return 1;
    case 1: return 2;
    default: return 3;
  }
}

// The argument is a field number stored in the joystick record, so a number other than 2 or 3
// reads as not held instead of indexing some other field.
bool joybuttonheld(int field) {
  if (field < JOY_BUTTON1 || field > JOY_BUTTON2) return false;
  return eng.input.joystick[field] == 0;
}

// Runs the quit routine, or throws ProgramExit{0} when none is set. The close request is cleared
// first, so if the hook returns, the run goes on and the same request does not fire again.
void quitnow() {
  InputState& in = eng.input;
  if (in.quitting) return;  // the quit routine's own fades poll too
  in.closerequest = 0;
  if (!in.quithook) throw ProgramExit{0};
  in.quitting = true;
  try {
    in.quithook();  // ends the program by throwing, as a rule
  } catch (...) {
    // Cleared on the throwing path too: left set, it would make later quit requests do nothing if
    // the exception is caught and the run goes on.
    in.quitting = false;
    throw;
  }
  in.quitting = false;
}

// Esc must be a fresh press or a repeat, while the two Page keys need just be down.
bool quickexitkeys() {
  return keystate(SC_PAGEUP) >= 1 && keystate(SC_PAGEDOWN) >= 1 && keystate(SC_ESC) >= 2;
}

// Alt on its own is a cancel key; with Enter it belongs to the player.
void takealt(InputState& in) {
  // Works on the fresh snapshot. Alt held alone for three snapshots and then let go reads 0, 0, 0,
  // 2; if another key is pressed meanwhile, the last value is 0 as well.
  int* k = in.snapshot;
  bool other = false;
  // Above 1 means pressed or repeating in this snapshot; a key that merely stays down reads 1 and
  // does not spoil a lone Alt.
  for (int c = 1; c < 128 && !other; c++) other = c != SC_ALT && k[c] > 1;
  int& alt = k[SC_ALT];
  if (alt == 1 || alt == 3) {
    if (!in.altheld) in.altalone = true;
    in.altheld = true;
    if (other) in.altalone = false;
    in.altcombo = k[SC_ENTER] > 0;
    alt = 0;
  } else if (alt == 2 && !in.altheld) {  // tapped between two snapshots
    in.altcombo = k[SC_ENTER] > 0;
    if (other) alt = 0;
  } else {
    // Reached when Alt is up, or was let go and tapped again between two snapshots. altheld tells
    // a release from Alt simply being idle.
    alt = in.altheld && in.altalone && !other ? 2 : 0;
    in.altheld = false;
    in.altcombo = false;
  }
  // Enter is hidden here, so screens that read keystate directly do not take the combination as
  // Enter. readcontrols learns of it through altcombo.
  if (in.altcombo) k[SC_ENTER] = 0;
}

}  // namespace

// Takes inputmutex itself, so the caller must not hold it. Key assignments, hooks and the pointer
// position are left as they are.
void resetkeys() {
  InputState& in = eng.input;
  std::lock_guard<std::mutex> lock(in.inputmutex);
  for (int k = 0; k < 128; k++) {
    in.rawkeys[k] = 0;
    in.repeatcount[k] = -1;
    in.snapshot[k] = 0;
  }
  for (int k = 0; k < plat::PADKEYS; k++) {
    in.padraw[k] = 0;
    in.padrepeat[k] = -1;
    in.padsnapshot[k] = 0;
  }
  in.padpresent = false;
  in.closerequest = 0;
  in.quitting = false;
  in.altheld = in.altalone = in.altcombo = false;
  in.mouseclicks = 0;
  in.mouseprevbuttons = 0;
}

// The sampler is stopped first and stays stopped; startinputthread brings it back. As the struct
// is reset field by field, a new field of InputState needs its own line here.
void resetinput() {
  stopinputthread();
  resetkeys();
  InputState& in = eng.input;
  in.waitdeadline = 0;
  in.waitarmed = false;
  in.gamespeed = 80;
  in.fastforward = false;
  in.fastforwardmode = 0;
  in.fastforwardspeed = FASTFORWARD;
  in.fastforwardon = false;
  in.tabwasdown = false;
  in.focuspause = true;
  in.focuspaused = false;
  in.suspendhook = nullptr;
  in.settingshook = nullptr;
  in.insettings = false;
  std::copy(std::begin(DEFAULTKEYASSIGNMENTS), std::end(DEFAULTKEYASSIGNMENTS), in.keyassignments);
  in.controlkeys = DEFAULTCONTROLKEYS;
  std::fill(std::begin(in.controlstate), std::end(in.controlstate), 0);
  in.altenterheld = false;
  std::copy(std::begin(DEFAULTJOYSTICK), std::end(DEFAULTJOYSTICK), in.joystick);
  in.joypresent[0] = in.joypresent[1] = 0;
  in.joystickcalibrated = 0;
  in.usebuttonstate = 0;
  in.menubuttonstate = 0;
  in.joysetfolder.clear();
  in.mousex = in.mousey = 0;
  in.mouseleft = 0;
  in.mouseright = PAGEW - 1;
  in.mousetop = 0;
  in.mousebottom = PAGEH - 1;
  in.gamefile.clear();
  in.shotfolder.clear();
  // Until a hook is set again, a quit request ends the program through ProgramExit{0}.
  in.quithook = nullptr;
  in.stopmusichook = nullptr;
}

// Stopping first keeps a single sampler running, and the tables are cleared before the new task
// can write to them.
void startinputthread() {
  stopinputthread();
  resetkeys();
  InputState& in = eng.input;
  in.mousex = in.mousey = 0;
  mouseregion(0, PAGEW - 1, 0, PAGEH - 1);
  in.samplertask = plat::starttask("keyboard", 25, samplekeys);
}

// Task id 0 means stopped, so a second call does nothing.
void stopinputthread() {
  if (eng.input.samplertask) plat::stoptask(eng.input.samplertask);
  eng.input.samplertask = 0;
}

namespace {

// Waits while the window has no focus: music and effects are held, and keys
// pressed elsewhere are forgotten when it comes back.
void waitforfocus() {
  InputState& in = eng.input;
  in.focuspaused = true;
  if (in.suspendhook) in.suspendhook(true);
  while (!plat::windowfocused()) {
    plat::sleepms(50);
    // The close button must work without the focus too: it breaks the wait, and pollkeys acts on
    // the request once it has taken its snapshot.
    if (plat::pollkeycode() == plat::KEYCODE_CLOSE) {
      in.closerequest = 1;
      break;
    }
  }
  {
    // Locked just for the clearing, not for the wait, so the sampler is not blocked while the
    // window is in the background.
    std::lock_guard<std::mutex> lock(in.inputmutex);
    for (int k = 0; k < 128; k++) in.rawkeys[k] = 0;
    for (int k = 0; k < plat::PADKEYS; k++) in.padraw[k] = 0;
  }
  in.tabwasdown = true;  // a Tab held on the way back does not toggle
  if (in.suspendhook) in.suspendhook(false);
  in.focuspaused = false;
}

}  // namespace

bool fastforwarding() {
  const InputState& in = eng.input;
  if (!in.fastforward) return false;
  // Toggle mode goes by the flag pollkeys flips. Hold mode looks at bit 0, so a tap that was
  // already released (2) does not count as holding.
  if (in.fastforwardmode == 1) return in.fastforwardon;
  return (in.snapshot[SC_TAB] & 1) != 0;
}

void pollkeys() {
  InputState& in = eng.input;
  // The quit routine's fades poll as well; without the quitting test they would stop here until
  // the focus came back.
  if (in.focuspause && !plat::windowfocused() && !in.quitting) waitforfocus();
  {
    std::lock_guard<std::mutex> lock(in.inputmutex);
    for (int k = 0; k < 128; k++) {
      // Copying and then dropping bit 1 reports a press once: raw 3 is read as 3 and then as 1, a
      // tap of 2 as 2 and then as 0. Repeats are counted in snapshots, not in milliseconds, so
      // they follow the frame rate.
      in.snapshot[k] = in.rawkeys[k];
      if (in.repeatcount[k] > 0) in.repeatcount[k]--;
      in.rawkeys[k] &= ~2;
    }
    for (int k = 0; k < plat::PADKEYS; k++) {
      in.padsnapshot[k] = in.padraw[k];
      if (in.padrepeat[k] > 0) in.padrepeat[k]--;
      in.padraw[k] &= ~2;
    }
  }
  if (plat::pollkeycode() == plat::KEYCODE_CLOSE) in.closerequest = 1;
  takealt(in);
  bool tab = in.snapshot[SC_TAB] > 0;
  // Flips when Tab goes down, not while it stays down; otherwise a held Tab would switch on each
  // poll.
  if (tab && !in.tabwasdown && in.fastforward && in.fastforwardmode == 1) in.fastforwardon = !in.fastforwardon;
  in.tabwasdown = tab && in.snapshot[SC_TAB] != 2;  // a tap is down and up again
  // Comes last because quitnow may throw: by now the snapshot and the Alt and Tab states are
  // complete.
  if (in.closerequest || quickexitkeys()) quitnow();
}

void pollbusy(int ms) {
  InputState& in = eng.input;
  plat::checkpoint(ms);
  if (plat::pollkeycode() == plat::KEYCODE_CLOSE) in.closerequest = 1;
  bool quick;
  {
    // Looks at the raw tables because no snapshot is taken here. The press bit of Esc stays set
    // until the next pollkeys, so a press between two calls is not lost.
    std::lock_guard<std::mutex> lock(in.inputmutex);
    quick = (in.rawkeys[SC_PAGEUP] & 1) && (in.rawkeys[SC_PAGEDOWN] & 1) && (in.rawkeys[SC_ESC] & 2);
  }
  // Called after the lock is released: a quit routine that polls keys would lock the same mutex
  // again and hang.
  if (in.closerequest || quick) quitnow();
}

// Reads 0 up, 1 held, 2 tapped and already released, 3 pressed or repeating. Callers test > 1 for
// a press and > 0 for down. Code -1 stands for the window's close button.
int keystate(int code) {
  if (code == -1) return eng.input.closerequest;
  if (code < 0 || code > 127) return 0;
  return eng.input.snapshot[code];
}

// Hides the key until the next pollkeys; the raw state is untouched, so a key still held then
// comes back.
void clearkeystate(int code) {
  if (code >= 0 && code < 128) eng.input.snapshot[code] = 0;
}

int waitanykey() {
  pollkeys();  // forgets what was pressed before the call
  while (true) {
    pollkeys();
    // A key held since before the call is returned once it repeats. Alt is returned when let go,
    // since takealt hides it while held, and pad buttons do not answer.
    for (int k = 1; k < 128; k++)
      if (eng.input.snapshot[k] > 1) return k;
    plat::sleepms(50);
  }
}

bool editnumber(int& value, int lo, int hi) {
  if (lo > hi) std::swap(lo, hi);
  // 64 bits wide, so that adding a digit to a large int cannot overflow before the range check.
  int64_t v = clampint(value, lo, hi);
  if (keystate(SC_LEFT) > 1) v = v - 1 < lo ? hi : v - 1;
  if (keystate(SC_RIGHT) > 1) v = v + 1 > hi ? lo : v + 1;
  for (int k = 2; k <= 11; k++) {
    if (keystate(k) <= 1) continue;
    int digit = k == 11 ? 0 : k - 1;
    // Digits are appended away from zero: -12 and 3 give -123. A result out of range starts a new
    // number instead: within 0..255, 25 and 7 would make 257, so the value becomes 7.
    int64_t typed = v < 0 ? v * 10 - digit : v * 10 + digit;
    v = typed >= lo && typed <= hi ? typed : clampint(digit, lo, hi);
  }
  // Division drops the last digit towards zero, -15 giving -1. If the shorter number falls outside
  // the range, the value stays: 55 with a lower bound of 10 is kept.
  if (keystate(14) > 1) v = v / 10 >= lo && v / 10 <= hi ? v / 10 : v;
  if (keystate(12) > 1 || keystate(74) > 1) v = -v >= lo && -v <= hi ? -v : v;
  // Compared with the value passed in, so a value that merely had to be clamped into the range
  // also counts as changed.
  bool changed = v != value;
  value = static_cast<int>(v);
  return changed;
}

int controlstate(int control) {
  if (control < 0 || control >= CONTROLCOUNT) return 0;
  return eng.input.controlstate[control];
}

bool iskeyassignable(int scancode) {
  if (scancode < 1 || scancode > 127) return false;
  // F1 to F10 are the codes 59..68 in a row; F11 and F12 lie apart at 87 and 88 and need their own
  // tests.
  if (scancode >= SC_F1 && scancode <= SC_F10) return false;
  return scancode != SC_F11 && scancode != SC_F12 && scancode != SC_PAUSE;
}

int controlbyname(const std::string& name) {
  for (int i = 0; i < ASSIGNABLE; i++)
    if (name == CONTROLNAMES[i]) return i;
  return -1;
}

// Returns 0 for a bad index and also for a control whose first slot is empty, even if a later slot
// has a key.
int controlkey(int assignable) {
  if (assignable < 0 || assignable >= ASSIGNABLE) return 0;
  return eng.input.controlkeys.keys[assignable][0];
}

void assignkeys(int assignable, const std::vector<int>& keys) {
  if (assignable < 0 || assignable >= ASSIGNABLE) return;
  int* row = eng.input.controlkeys.keys[assignable];
  const int* def = DEFAULTCONTROLKEYS.keys[assignable];
  // Slots keep their places: {200, 30} is stored as 0, 30, 0, 0, because 200 is out of range.
  // Entries past the fourth are dropped.
  for (int k = 0; k < MAXCONTROLKEYS; k++) {
    if (keys.empty())
      row[k] = def[k];
    else
      row[k] = k < static_cast<int>(keys.size()) && keys[k] > 0 && keys[k] < 128 ? keys[k] : 0;
  }
}

void assignpadkeys(int assignable, const std::vector<int>& padkeys) {
  if (assignable < 0 || assignable >= ASSIGNABLE) return;
  int* row = eng.input.controlkeys.pad[assignable];
  const int* def = DEFAULTCONTROLKEYS.pad[assignable];
  for (int k = 0; k < MAXCONTROLKEYS; k++) {
    // An unused slot is -1 here, not 0 as for keys, since 0 is a valid pad key.
    if (padkeys.empty())
      row[k] = def[k];
    else
      row[k] = k < static_cast<int>(padkeys.size()) && padkeys[k] >= 0 && padkeys[k] < plat::PADKEYS ? padkeys[k]
                                                                                                         : -1;
  }
}

int padkeystate(int k) { return k >= 0 && k < plat::PADKEYS ? eng.input.padsnapshot[k] : 0; }

void readcontrols() {
  InputState& in = eng.input;
  int* c = in.controlstate;
  const int* ka = in.keyassignments;
  // Works from the last snapshot, so pollkeys must have run first for this frame.
  if (in.closerequest || quickexitkeys()) quitnow();
  // Alt+Enter switches once each time the two keys come together: held for
  // several frames it would otherwise flip every frame and land anywhere.
  // Neither key is then also a use or cancel press.
  bool altenter = in.altcombo || (keystate(SC_ALT) > 0 && keystate(SC_ENTER) > 0);
  if (altenter && !in.altenterheld) togglewindowed();
  in.altenterheld = altenter;
  if (altenter) {
    clearkeystate(SC_ALT);
    clearkeystate(SC_ENTER);
  }
  // Control 8 too: while Pause holds, no control may keep last frame's value.
  for (int i = 0; i <= CTRL_EXTRA; i++) c[i] = 0;
  if (keystate(SC_F12) > 1) {
    takescreenshot();
    clearkeystate(SC_F12);  // the screenshot key is not also a key of the game
  }
  if (in.settingshook && !in.insettings && keystate(SC_CTRL) > 0 && keystate(SC_F1) > 1) {
    // The settings screen may read the controls itself; the flag keeps Ctrl+F1 from opening a
    // second one inside it.
    in.insettings = true;
    try {
      in.settingshook();
    } catch (...) {
      in.insettings = false;
      throw;
    }
    in.insettings = false;
    // Nothing pressed while it was open (nor Ctrl+F1) reaches this screen.
    for (int k = 0; k < 128; k++) in.snapshot[k] = 0;
    for (int k = 0; k < plat::PADKEYS; k++) in.padsnapshot[k] = 0;
    for (int i = 0; i <= CTRL_EXTRA; i++) c[i] = 0;
    return;
  }
  if (keystate(SC_PAUSE) != 0) return;  // Pause suspends the controls

  // Each control is the largest value of its keys and of its pad keys: a
  // game controller needs no calibration.
  const ControlKeys& ck = in.controlkeys;
  for (int i = 0; i < ASSIGNABLE; i++) {
    int v = 0;
    for (int k = 0; k < MAXCONTROLKEYS; k++) {
      if (ck.keys[i][k] > 0) v = std::max(v, keystate(ck.keys[i][k]));
      if (ck.pad[i][k] >= 0) v = std::max(v, padkeystate(ck.pad[i][k]));
    }
    // The table is needed because list position and control number differ at the end: entry 7 goes
    // to control 8.
    c[ASSIGNEDCONTROL[i]] = v;
  }
  if (!in.joystickcalibrated && keystate(SC_CTRL) > 0 && keystate(ka[11]) > 1) {
    joystickcalibration();
    probejoysticks();
  }

  // Every read also probes, so a pad plugged in during play is picked up.
  // A game controller's buttons came with the pad keys above; a raw
  // joystick goes by its calibration.
  bool any = false;
  int first = -1;
  for (int n = 0; n < 2 && !any; n++) {
    // The loop stops at the first joystick found, and its reading fills the record. With joystick
    // 0 connected, the flag of joystick 1 keeps its earlier value.
    in.joypresent[n] = joystickstate(in.joystick, n) ? 1 : 0;
    any = in.joypresent[n] != 0;
    if (any) first = n;
  }
  if (!any || !in.joystickcalibrated || plat::isgamecontroller(first)) return;

  const int* j = in.joystick;
  const bool pushed[4] = {j[JOY_Y] < j[JOY_UPTHRESH], j[JOY_Y] > j[JOY_DOWNTHRESH], j[JOY_X] < j[JOY_LEFTTHRESH],
                          j[JOY_X] > j[JOY_RIGHTTHRESH]};
  // pushed is in the order of controls 0..3. A direction that is not pushed keeps the value from
  // the keys. The previous values sit in 10..13, beyond the range cleared above, and so last from
  // read to read.
  for (int d = 0; d < 4; d++)
    if (pushed[d]) c[d] = joydirection(c[CTRL_PREVJOY + d], d == CTRL_UP);

  bool use = joybuttonheld(j[JOY_USEFIELD]);
  // A press reads as nothing on the first frame, 2 on the next and 1 on the third, then the
  // machine is back at 0. While the button stays down, this cycle starts over.
  switch (in.usebuttonstate) {
    case 0:
      if (use) in.usebuttonstate = 2;
      break;
    case 1:
      if (!use) in.usebuttonstate = 2;
      break;
    case 2:
      c[CTRL_USE] = 2;
      in.usebuttonstate = 3;
      break;
    default:
      c[CTRL_USE] = 1;
      in.usebuttonstate = 0;
      break;
  }
  bool menu = joybuttonheld(j[JOY_MENUFIELD]);
  // One button does two jobs: it gives run while held, up to and including the frame that sees it
  // released, then cancel as 2 and 1 on the two frames after.
  switch (in.menubuttonstate) {
    case 0:
      if (menu) in.menubuttonstate = 1;
      break;
    case 1:
      c[CTRL_RUN] = 2;
      if (!menu) in.menubuttonstate = 2;
      break;
    case 2:
      c[CTRL_CANCEL] = 2;
      in.menubuttonstate = 3;
      break;
    default:
      c[CTRL_CANCEL] = 1;
      in.menubuttonstate = 0;
      break;
  }
  for (int d = 0; d < 4; d++) c[CTRL_PREVJOY + d] = c[d];
}

// ---- Mouse -----------------------------------------------------------------

MouseInfo mousestate() {
  InputState& in = eng.input;
  const DisplayState& d = eng.display;
  MouseInfo m;
  {
    std::lock_guard<std::mutex> lock(in.inputmutex);
    int x = 0, y = 0, wheel = 0, buttons = 0;
    if (plat::getmouse(x, y, wheel, buttons)) {
      int zoom = std::max(1, d.zoom);
      in.mousex = x / zoom;
      // Window to page coordinates, undoing the zoom and the top border: at zoom 3 with a border
      // of 60, y 360 becomes 100. With aspect on, the output height is scaled to the page height
      // instead.
      in.mousey = d.aspect ? y * PAGEH / std::max(1, d.outh) : (y - d.borderoffset) / zoom;
      m.live = true;
    } else {
      buttons = in.mouseprevbuttons;  // the thread's last reading
    }
    m.clicks = in.mouseclicks | (buttons & ~in.mouseprevbuttons);
    // Clicks are merged in, so a button pressed and released between two calls still shows as down
    // once.
    m.buttons = m.clicks | buttons;
    in.mouseclicks = 0;
  }
  // The clamped position is stored, so it also serves as the answer when the display gives no
  // reading next time.
  in.mousex = clampint(in.mousex, in.mouseleft, in.mouseright);
  in.mousey = clampint(in.mousey, in.mousetop, in.mousebottom);
  m.x = in.mousex;
  m.y = in.mousey;
  return m;
}

// The bounds are inclusive. The pointer is not moved here; the next mousestate brings it inside.
void mouseregion(int left, int right, int top, int bottom) {
  InputState& in = eng.input;
  in.mouseleft = left;
  in.mouseright = right;
  in.mousetop = top;
  in.mousebottom = bottom;
}

void mousemove(int x, int y) {
  InputState& in = eng.input;
  const DisplayState& d = eng.display;
  in.mousex = x;
  in.mousey = y;
  std::lock_guard<std::mutex> lock(in.inputmutex);
  // The reverse of the conversion in mousestate: at zoom 3 with a border of 60, page y 100 goes to
  // 360. The lock is needed for calls into the display.
  plat::setmouse(x * d.zoom, d.aspect ? y * d.outh / PAGEH : y * d.zoom + d.borderoffset, false);
}

// ---- Joystick --------------------------------------------------------------

bool joystickstate(int* record, int n) {
  double x = 0, y = 0;
  int buttons = 0;
  if (!plat::getjoystick(n, x, y, buttons)) return false;
  // Axes become whole numbers from -100 to 100, rounded down: 0.505 gives 50 and -0.505 gives -51.
  record[JOY_X] = static_cast<int>(std::floor(std::clamp(x, -1.0, 1.0) * 100.0));
  record[JOY_Y] = static_cast<int>(std::floor(std::clamp(y, -1.0, 1.0) * 100.0));
  record[JOY_BUTTON1] = (buttons & 1) ? 0 : -1;
  record[JOY_BUTTON2] = (buttons & 2) ? 0 : -1;
  return true;
}

void probejoysticks() {
  InputState& in = eng.input;
  for (int n = 0; n < 2; n++) in.joypresent[n] = joystickstate(in.joystick, n) ? 1 : 0;
}

// ---- Screenshots -----------------------------------------------------------

std::string screenshotname() {
  // Without its trailing slash, a game folder "foo/" gives "foo0.bmp" beside the folder, not a
  // file inside it.
  std::string base = eng.input.gamefile;
  while (!base.empty() && base.back() == '/') base.pop_back();  // a game folder
  if (base.empty()) base = plat::currentfolder() + plat::programname();
  base = namewithoutextension(base);
  for (int n = 0; n < 1000; n++) {
    std::string name = base + std::to_string(n) + ".bmp";
    // Takes the first free number; at 999 the name is returned even if that file exists, so it is
    // then overwritten.
    if (n == 999 || !fileexists(name)) return name;
  }
  return base + "999.bmp";
}

std::string pngshotname(const std::string& folder, int64_t t) {
  std::string game = eng.input.gamefile;
  while (!game.empty() && game.back() == '/') game.pop_back();
  game = game.empty() ? plat::programname() : namewithoutextension(namewithoutfolder(game));
  std::time_t when = static_cast<std::time_t>(t);
  std::tm local = {};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string base = folder + game + "-" + stamp;
  std::string name = base + ".png";
  // Stamps have a resolution of one second, so a second picture within it gets "-2", the next
  // "-3".
  for (int n = 2; fileexists(name) && n < 1000; n++) name = base + "-" + std::to_string(n) + ".png";
  return name;
}

namespace {

// The shot folder, made when missing; the current folder when it cannot be.
std::string shotfolderready() {
  std::string folder = eng.input.shotfolder;
  // back() needs a non-empty string; takescreenshot checks that before it comes this way.
  if (folder.back() != '/') folder += '/';
  if (plat::isdir(folder)) return folder;
  // Starting the search before the final slash finds the parent: "a/b/shots/" gives "a/b/", and
  // "shots/" gives an empty string. One missing parent level is made, not a longer chain.
  std::string parent = folder.substr(0, folder.find_last_of('/', folder.size() - 2) + 1);
  if (!parent.empty() && !plat::isdir(parent)) plat::makedir(parent);
  if (plat::makedir(folder) || plat::isdir(folder)) return folder;
  return plat::currentfolder();
}

void takepngshot(const uint8_t* px) {
  std::string name = pngshotname(shotfolderready(), static_cast<int64_t>(std::time(nullptr)));
  std::string error;
  // Uses the palette in effect, fades included. A failure is logged and shown as a notice, and the
  // game goes on.
  if (!savepng(name, px, eng.palette.shown, true, error)) {
    logdebug(error + " (screenshot not taken)");
    shownotice("Screenshot failed");
    return;
  }
  shownotice(namewithoutfolder(name));
}

}  // namespace

void takescreenshot() {
  // The picture the player sees: the drawing page may already be cleared
  // for the next frame.
  int page = eng.video.shownpage;
  const uint8_t* px = pagepixels(page);
  if (!px) return;
  if (!eng.input.shotfolder.empty()) {
    takepngshot(px);
    return;
  }
  std::string name = screenshotname();
  if (!canwrite(name)) {
    logdebug(name + " unwritable (screenshot not taken)");
    return;
  }
  std::vector<uint8_t> bytes(BMPSIZE);
  // The BMP takes the master palette, unlike the PNG, so a fade in progress does not darken it.
  encodebmp(px, eng.palette.master, bytes.data());
  std::fill(bytes.begin() + 46, bytes.begin() + 54, 0);  // colours used, important colours
  writewholefile(name, bytes);
}

// ---- Frame timer -----------------------------------------------------------

void setwait(int ms) {
  InputState& in = eng.input;
  // Rounds down to steps of 55 ms: 80 gives 55, and 54 gives no wait. At the eightfold speed-up 55
  // becomes 6.
  int wait = (ms / 55) * 55;
  if (fastforwarding()) wait /= std::clamp(in.fastforwardspeed, 2, FASTFORWARD);
  in.waitdeadline = plat::ticksms() + wait;
  in.waitarmed = true;
}

void dowait() {
  // The deadline is a point in time, so work done since setwait counts towards the wait and a late
  // frame does not sleep.
  InputState& in = eng.input;
  while (plat::ticksms() < in.waitdeadline) plat::sleepms(5);
  if (in.waitarmed)
    in.waitarmed = false;
  else
    logdebug("dowait called without setwait");
}
