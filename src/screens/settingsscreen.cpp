// The settings screen, on the screen kit, over the picture it was opened on.
#include "screens/settingsscreen.h"

#include <algorithm>
#include <vector>

#include "audio/music.h"
#include "audio/sound.h"
#include "engine/display.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/screenkit.h"
#include "engine/settings.h"
#include "engine/text.h"
#include "engine/video.h"
#include "platform/platform.h"
#include "screens/screens.h"
#include "world/world.h"

namespace {

// Indexed by row number, so the order must match the SETROW values that settingsvalue and
// stepsetting switch on.
constexpr const char* ROWLABELS[SETTINGSROWS] = {"Display",
                                                 "Zoom",
                                                 "Scaling",
                                                 "Smooth scaling",
                                                 "Music volume",
                                                 "Effects volume",
                                                 "Fast-forward",
                                                 "Fast-forward speed",
                                                 "Pause on focus loss",
                                                 "Keys...",
                                                 "Game pad...",
                                                 "Done"};
// Indexed by control number, the same number that picks the entry in the key tables.
constexpr const char* CONTROLLABELS[ASSIGNABLE] = {"Up", "Down", "Left", "Right", "Use", "Cancel", "Run", "Extra"};

constexpr int TOP = 26;   // the first row's y
constexpr int ROWH = 11;  // rows apart
constexpr int LABELX = 16;
constexpr int VALUEX = 184;

int scalingnow() { return eng.display.scaling; }

// Applies the scaling at once and records it in the settings as two flags: 4:3 aspect is aspect 1
// and integerscale 1, stretch is 0 and 0, whole multiples is 0 and 1.
void applyscaling(int mode, bool smooth) {
  Settings& s = eng.settings.file;
  setscaling(mode, smooth);
  s.aspect = mode == SCALING_ASPECT ? 1 : 0;
  s.integerscale = mode == SCALING_STRETCH ? 0 : 1;
  s.smooth = smooth ? 1 : 0;
}

// Once a session has started its own volume counts; before that, the music player is asked.
int musicvolumenow() { return world.session.started ? world.session.musicvolume : getvolume(); }

std::string onoff(bool on) { return on ? "On" : "Off"; }

// A control's keys (or pad buttons) by name, as the lists show them.
std::string keynames(int control, bool pad) {
  const ControlKeys& ck = eng.input.controlkeys;
  std::string out;
  for (int k = 0; k < MAXCONTROLKEYS; k++) {
    int code = pad ? ck.pad[control][k] : ck.keys[control][k];
    // Button 0 is a real pad button, so a free pad place is negative, whereas key code 0 already
    // means a free place.
    if (pad ? code < 0 : code <= 0) continue;
    if (!out.empty()) out += " ";
    out += pad ? plat::padkeyname(code) : plat::scancodename(code);
  }
  return out.empty() ? "(none)" : out;
}

// The frame of the screen: a box over the background, the title and a
// line of help at its foot.
void drawframe(const std::string& title, const std::string& help, int page) {
  drawcenteredbox(160, 100, 304, 188, 1, page);
  drawtextedged(title, centertextx(title, 160), 12, uicolour(UI_TEXT), page);
  drawtextedged(help, centertextx(help, 160), 180, uicolour(UI_MENU), page);
}

// The keys or pad buttons of the controls: Use picks a control and the next
// key (or button) pressed becomes its one key; Delete puts back its
// defaults; Esc while waiting keeps what it had; Esc goes back.
void assignmentlist(ModalScreen& s, bool pad) {
  // The cursor's position doubles as the control number for the labels, the key tables and the
  // settings.
  MenuCursor c;
  c.last = ASSIGNABLE - 1;
  bool waiting = false;
  while (true) {
    startframe(s);
    if (waiting) {
      int got = -1;
      // Esc is read as a raw key and checked before the scan, so it ends the wait for a pad button
      // too and is never taken as the new key.
      bool keep = keystate(SC_ESC) > 1;
      if (!keep && pad) {
        // The scan stops at the first hit, so of several buttons pressed in one frame the lowest
        // number wins.
        for (int k = 0; k < plat::PADKEYS && got < 0; k++)
          if (padkeystate(k) > 1) got = k;
      } else if (!keep) {
        // Keys that iskeyassignable turns down are passed over, and the wait goes on.
        for (int k = 1; k < 128 && got < 0; k++)
          if (keystate(k) > 1 && iskeyassignable(k)) got = k;
      }
      if (keep || got >= 0) {
        waiting = false;
        if (got >= 0) {
          // The change goes both to the live input, where it works at once, and to the settings,
          // which settingsscreen saves when it closes.
          Settings& st = eng.settings.file;
          if (pad) {
            assignpadkeys(c.pt, {got});
            st.pad[c.pt] = {got};
          } else {
            assignkeys(c.pt, {got});
            st.keys[c.pt] = {got};
          }
        }
        // The key that was taken is not also a press in the list.
        for (int k = 0; k < 128; k++) clearkeystate(k);
        // The list tests controls rather than raw keys, so these are cleared too; otherwise a key
        // just given to Use could start another wait.
        for (int i = 0; i <= CTRL_EXTRA; i++) eng.input.controlstate[i] = 0;
      }
    } else {
      if (controlstate(CTRL_CANCEL) > 1) break;
      movecursor(c, 0);
      // The scan for the new key starts on the next pass, after startframe has run again.
      if (controlstate(CTRL_USE) > 1) waiting = true;
      if (keystate(83) > 1 || keystate(14) > 1) {  // Delete or Backspace: the defaults
        Settings& st = eng.settings.file;
        if (pad) {
          assignpadkeys(c.pt, {});
          // An empty list in the settings stands for the defaults, so no default key is written
          // out there.
          st.pad[c.pt].clear();
        } else {
          assignkeys(c.pt, {});
          st.keys[c.pt].clear();
        }
      }
    }
    // Adding 100 sets the rows of this list apart from those of the settings screen, which reports
    // 0 upwards.
    screens.open.cursor = 100 + c.pt;
    int page = drawpage();
    std::string help = waiting ? std::string(pad ? "Press a button" : "Press a key") + " for " + CONTROLLABELS[c.pt] +
                                     " (Esc keeps it)"
                               : "Enter change, Del defaults, Esc back";
    drawframe(pad ? "Game pad buttons" : "Keys", help, page);
    for (int i = 0; i < ASSIGNABLE; i++) {
      int colour = i == c.pt ? blinkcolour(s) : uicolour(UI_MENU);
      drawtextedged(CONTROLLABELS[i], LABELX + 8, TOP + ROWH * i, colour, page);
      std::string names = waiting && i == c.pt ? "..." : keynames(i, pad);
      // Eighteen characters of 8 pixels from x 112 end at 256, inside the frame, however many keys
      // a control has.
      drawtextedged(names.substr(0, 18), 112, TOP + ROWH * i, colour, page);
    }
    showframe(s);
  }
}

}  // namespace

// Values are read from the running engine rather than from the settings record, so the screen
// shows what is in force. Rows that open a list or close the screen have an empty value.
std::string settingsvalue(int row) {
  const InputState& in = eng.input;
  switch (row) {
    case SETROW_DISPLAY: return eng.display.windowed ? "Window" : "Full screen";
    case SETROW_ZOOM: return std::to_string(eng.display.zoom) + "x";
    case SETROW_SCALING: {
      int m = scalingnow();
      return m == SCALING_ASPECT ? "4:3 aspect" : m == SCALING_STRETCH ? "Stretch" : "Whole multiples";
    }
    case SETROW_SMOOTH: return onoff(eng.display.smooth != 0);
    case SETROW_MUSIC: return std::to_string(musicvolumenow());
    case SETROW_EFFECTS: return std::to_string(getsfxvolume()) + "%";
    case SETROW_FFMODE: return in.fastforwardmode == FASTFORWARD_TOGGLE ? "Tab switches" : "Hold Tab";
    case SETROW_FFSPEED: return std::to_string(in.fastforwardspeed) + "x";
    case SETROW_FOCUS: return onoff(in.focuspause);
    default: return "";
  }
}

// Changes the running engine first and then copies the outcome into the settings record, so the
// two stay in step. Nothing is written to disk here.
void stepsetting(int row, int dir) {
  Settings& s = eng.settings.file;
  InputState& in = eng.input;
  // Any size of step becomes -1 or 1, and 0 counts as 1. The on/off rows ignore the direction and
  // simply flip.
  dir = dir < 0 ? -1 : 1;
  switch (row) {
    case SETROW_DISPLAY:
      togglewindowed();
      s.windowed = eng.display.windowed;
      break;
    case SETROW_ZOOM:
      // Zoom and scaling go round through wrapint, while the volumes and the fast-forward speed
      // are clamped and stop at their ends.
      setzoom(wrapint(eng.display.zoom, 1, 3, dir));
      s.zoom = eng.display.zoom;
      break;
    case SETROW_SCALING: applyscaling(wrapint(scalingnow(), 0, 2, dir), eng.display.smooth != 0); break;
    // Smoothing is passed inverted with the scaling unchanged, since applyscaling sets the two
    // together.
    case SETROW_SMOOTH: applyscaling(scalingnow(), eng.display.smooth == 0); break;
    case SETROW_MUSIC: {
      int v = std::clamp(musicvolumenow() + dir, 0, 15);
      // musicvolumenow reads the session's value once a session runs, so without this the next
      // step would start from the old volume.
      if (world.session.started) world.session.musicvolume = v;
      setvolume(v);
      s.musicvolume = v;
      break;
    }
    case SETROW_EFFECTS:
      // Effects move ten points at a time: 100 stays 100 on a step up, and 5 goes to 0 on a step
      // down.
      setsfxvolume(std::clamp(getsfxvolume() + 10 * dir, 0, 100));
      s.effectsvolume = getsfxvolume();
      break;
    case SETROW_FFMODE:
      in.fastforwardmode = in.fastforwardmode == FASTFORWARD_TOGGLE ? FASTFORWARD_HOLD : FASTFORWARD_TOGGLE;
      // Fast-forward switched on under the Tab switch would otherwise still be marked on after the
      // change to holding.
      in.fastforwardon = false;
      s.fastforward = in.fastforwardmode;
      break;
    case SETROW_FFSPEED:
      in.fastforwardspeed = std::clamp(in.fastforwardspeed + dir, 2, FASTFORWARD);
      s.fastforwardspeed = in.fastforwardspeed;
      break;
    case SETROW_FOCUS:
      in.focuspause = !in.focuspause;
      s.focuspause = in.focuspause ? 1 : 0;
      break;
    default: break;
  }
}

// Borrows the interface colours, the text colours, page 3 and the open-screen record from whatever
// it was opened over, and gives each back before returning. The loop changes settings as the
// player steps through them, so leaving by Cancel undoes nothing.
void settingsscreen() {
  // The default interface colours, whatever the game set; its own come back.
  int gamecolours[48];
  std::copy(std::begin(eng.video.uicolors), std::end(eng.video.uicolors), gamecolours);
  defaultuicolors(eng.video.uicolors);
  const int fg = eng.text.foreground, bg = eng.text.background;
  const ScreensView view = screens.open;
  screens.open = ScreensView{"settings", 0, 0, -1};

  // Page 3 holds what was on screen while the screen is open; whatever it
  // held (a menu's background, the tileset) is kept here, not in the page
  // stash, which the screen below may be using.
  std::vector<uint8_t> page3(pagepixels(3), pagepixels(3) + PAGESIZE);
  ModalScreen s;
  beginscreen(s, false);
  pagecopy(shownpage(), 3);
  pagecopy(3, drawpage());
  MenuCursor c;
  c.last = SETTINGSROWS - 1;
  while (true) {
    startframe(s);
    if (controlstate(CTRL_CANCEL) > 1) break;
    movecursor(c, 0);
    // Left wins when both keys are pressed in one frame.
    int step = controlstate(CTRL_LEFT) > 1 ? -1 : controlstate(CTRL_RIGHT) > 1 ? 1 : 0;
    bool use = controlstate(CTRL_USE) > 1;
    if (c.pt == SETROW_DONE && use) break;
    if (c.pt == SETROW_KEYS && use) assignmentlist(s, false);
    if (c.pt == SETROW_PAD && use) assignmentlist(s, true);
    // Use works like Right on the value rows, so on a clamped value already at its top, such as
    // music volume 15, it changes nothing.
    if (c.pt < SETROW_KEYS && (step != 0 || use)) stepsetting(c.pt, step != 0 ? step : 1);
    // Set on each pass, which also replaces the 100-based number an assignment list leaves behind.
    screens.open.cursor = c.pt;
    int page = drawpage();
    drawframe("Settings", "Arrows: choose, change  Esc: back", page);
    for (int i = 0; i < SETTINGSROWS; i++) {
      int colour = i == c.pt ? blinkcolour(s) : uicolour(UI_MENU);
      drawtextedged(ROWLABELS[i], LABELX, TOP + ROWH * i, colour, page);
      drawtextedged(settingsvalue(i), VALUEX, TOP + ROWH * i, colour, page);
    }
    showframe(s);
  }
  endscreen(s);
  // The picture it was opened over is on the drawing page again.
  pagecopy(3, drawpage());
  // This has to follow the copy above: until then page 3 still holds the picture that belongs on
  // the drawing page.
  std::copy(page3.begin(), page3.end(), pagepixels(3));
  // The press that closed the screen is cleared, so the screen beneath does not act on it.
  for (int i = 0; i <= CTRL_EXTRA; i++) eng.input.controlstate[i] = 0;
  // The settings are saved once on the way out, not on each step, and just when the settings are
  // in use.
  if (eng.settings.inuse) savesettingsifchanged();
  screens.open = view;
  // The game's colours come back last, after the final frame drawn with the default ones.
  std::copy(std::begin(gamecolours), std::end(gamecolours), eng.video.uicolors);
  settextcolors(fg, bg);
}
