// Joystick calibration screen and the settings file "joyset.ini".
#include "engine/joystick.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/screenkit.h"
#include "engine/text.h"
#include "engine/video.h"
#include "platform/platform.h"

namespace {

constexpr int MAXINILINES = 100;
constexpr size_t MAXINIVALUE = 32;

struct IniKey {
  const char* key;
  int field;
};
// Both the reader and the writer walk this table, so a key added here is loaded and saved alike.
// Keys must be upper case, because parseinifield raises only the line's letters before comparing.
constexpr IniKey THRESHKEYS[4] = {
    {"UPTHRESH", JOY_UPTHRESH}, {"DOWNTHRESH", JOY_DOWNTHRESH}, {"LEFTTHRESH", JOY_LEFTTHRESH},
    {"RIGHTTHRESH", JOY_RIGHTTHRESH}};

bool isblank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && isblank(s[a])) a++;
  while (b > a && isblank(s[b - 1])) b--;
  return s.substr(a, b - a);
}

// Creates folder and its missing parents; true when it exists afterwards.
bool makefolders(const std::string& folder) {
  // Each prefix that ends before a slash is created in turn: "/a/b/" tries "/a", "/a/b" and then
  // the whole string. Starting at 1 keeps the root slash from yielding an empty prefix. The
  // results of makedir are not looked at, since the last isdir decides.
  for (size_t i = 1; i <= folder.size(); i++)
    if (i == folder.size() || folder[i] == '/') {
      std::string part = folder.substr(0, i);
      if (!plat::isdir(part)) plat::makedir(part);
    }
  return plat::isdir(folder);
}

// A folder set in the input state wins over the other two. Callers append the file name directly,
// so the result has to end with a separator.
std::string joysetfolder() {
  const InputState& in = eng.input;
  if (!in.joysetfolder.empty()) return in.joysetfolder;
  std::string own = plat::programfolder();
  if (!own.empty() && ::access(own.c_str(), W_OK) == 0) return own;
  return plat::configfolder();
}

// 0 names button 1 (field 2), 1 button 2 (field 3); others are clamped.
int buttonfield(int v) { return static_cast<int>(std::clamp<int64_t>(int64_t(v) + 2, 2, 3)); }

int roundnearest(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// The length test guarantees that the character after the key exists before it is read. The line
// itself is not trimmed, so a key with blanks before it does not match. value is left untouched
// when the result is false.
bool parseinifield(const std::string& line, const std::string& key, std::string& value) {
  if (line.size() < key.size() + 1) return false;
  for (size_t i = 0; i < key.size(); i++)
    if (std::toupper(static_cast<unsigned char>(line[i])) != static_cast<unsigned char>(key[i])) return false;
  if (line[key.size()] != '=') return false;
  // The cut to 32 characters comes before the trim, so blanks right after the "=" use up part of
  // that length.
  value = trim(line.substr(key.size() + 1, MAXINIVALUE));
  for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return true;
}

// Text without digits gives 0. Capping after each digit keeps the next multiplication by ten well
// inside 64 bits, and the lowest possible result is -INT_MAX.
int parseintlenient(const std::string& text) {
  std::string t = trim(text);
  bool negative = !t.empty() && t[0] == '-';
  int64_t v = 0;
  for (char c : t)
    if (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      if (v > INT_MAX) v = INT_MAX;  // a runaway number stays a number
    }
  return static_cast<int>(negative ? -v : v);
}

// A key that does not appear keeps its present value, and a repeated key takes the last one.
// Carriage returns left by the split at line feeds are trimmed off with the value.
void readjoysettings(const std::string& text) {
  int* joy = eng.input.joystick;
  size_t start = 0;
  for (int n = 0; n < MAXINILINES && start < text.size(); n++) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    std::string value;
    for (const IniKey& k : THRESHKEYS)
      if (parseinifield(line, k.key, value)) joy[k.field] = parseintlenient(value);
    if (parseinifield(line, "USEBUTTON", value))
      joy[JOY_USEFIELD] = buttonfield(parseintlenient(value));
    if (parseinifield(line, "MENUBUTTON", value))
      joy[JOY_MENUFIELD] = buttonfield(parseintlenient(value));
  }
}

std::string joysettingstext() {
  const int* joy = eng.input.joystick;
  std::string out = "#Joystick/gamepad configuration\r\n";
  for (const IniKey& k : THRESHKEYS) out += std::string(k.key) + "=" + std::to_string(joy[k.field]) + "\r\n";
  // The record holds a field number, the file a button number from 0: field 3 is written as 1, and
  // buttonfield turns it back into 3.
  out += "USEBUTTON=" + std::to_string(joy[JOY_USEFIELD] - 2) + "\r\n";
  out += "MENUBUTTON=" + std::to_string(joy[JOY_MENUFIELD] - 2) + "\r\n";
  return out;
}

std::string joysetpath() { return joysetfolder() + "joyset.ini"; }

void savejoysettings() {
  std::string folder = joysetfolder();
  std::string text = joysettingstext();
  // When the folder cannot be made the write is not tried, and either failure ends in the same log
  // line.
  if (!makefolders(folder) || !writewholefile(folder + "joyset.ini", std::vector<uint8_t>(text.begin(), text.end())))
    logdebug(folder + "joyset.ini unwritable (joystick settings not saved)");
}

void loadjoysettings() {
  std::string path = joysetpath();
  if (!fileexists(path)) return;
  std::vector<uint8_t> bytes;
  if (!readwholefile(path, bytes, JOYSETFILEMAX)) {
    logdebug(readfailure(path, JOYSETFILEMAX) + " (ignored)");
    return;
  }
  // The calibrated mark below depends on the file being read, not on its contents: a file with no
  // known key still counts as a calibration.
  readjoysettings(std::string(bytes.begin(), bytes.end()));
  setwait(eng.input.gamespeed);
  dowait();
  eng.input.joystickcalibrated = 1;
}

// Two counters drive the loop. handshake turns a press and release of a button into one signal,
// and step advances to the next measurement on that signal. A position is sampled in the pass that
// sees the release, so the stick must still be held over when the button comes up.
void joystickcalibration() {
  InputState& in = eng.input;
  int* joy = in.joystick;
  // Keys are read before the frame timer starts here, so the frame is
  // started by hand rather than with startframe.
  ModalScreen s;
  s.background = -1;
  int handshake = 0;
  int countdown = 10;
  int step = 0;
  int cx = 0, cy = 0;
  int arrowx = 0, arrowy = 0;
  std::string prompt = "Center Joystick and Press Button";
  while (true) {
    pollkeys();
    setwait(in.gamespeed);
    advanceframe(s);
    // Leaving here skips both the save and the calibrated mark, while values measured so far stay
    // in the record.
    if (keystate(SC_ESC) > 1) return;

    bool answered = false;
    // The first joystick that answers is used for this pass, so the second is asked only when the
    // first is silent.
    for (int n = 0; n < 2 && !answered; n++) answered = joystickstate(joy, n);
    if (answered) {
      switch (handshake) {
        case 0:
          // A button reads 0 while it is down. Every press reassigns the two roles, so the last
          // press, the one answering "Press the USE button", decides. With both down, button 1
          // wins because it is tested second.
          if (joy[JOY_BUTTON2] == 0) {
            joy[JOY_USEFIELD] = JOY_BUTTON2;
            joy[JOY_MENUFIELD] = JOY_BUTTON1;
            handshake = 1;
          }
          if (joy[JOY_BUTTON1] == 0) {
            joy[JOY_USEFIELD] = JOY_BUTTON1;
            joy[JOY_MENUFIELD] = JOY_BUTTON2;
            handshake = 1;
          }
          break;
        case 1:
          // Both buttons must be up before the step may advance; otherwise one long press would
          // run through several steps.
          if (joy[JOY_BUTTON1] != 0 && joy[JOY_BUTTON2] != 0) handshake = 2;
          break;
        default:
          // The signal has been used by the pass that set it, so the next answered poll waits for
          // a new press.
          handshake = 0;
          break;
      }
    }
    if (countdown > 0) countdown--;

    const int x = joy[JOY_X], y = joy[JOY_Y];
    if (handshake == 2) {
      switch (step) {
        case 0:
          // A press completed during the first ten frames is dropped, and the centre is taken on a
          // later one.
          if (countdown == 0) {
            cx = x;
            cy = y;
            prompt = "Push UP and Press Button";
            arrowx = 160;
            arrowy = 45;
            step = 1;
          }
          break;
        case 1:
          // The threshold lies about two thirds of the way from the centre to the pushed position.
          // With cy = 100 and y = 10 it is 10 + 0.33 * 90 = 39.7, rounded to 40. The other three
          // directions mirror this.
          joy[JOY_UPTHRESH] = roundnearest(y + 0.33 * (cy - y));
          prompt = "Push DOWN and Press Button";
          arrowx = 160;
          arrowy = 155;
          step = 2;
          break;
        case 2:
          joy[JOY_DOWNTHRESH] = roundnearest(y - 0.33 * (y - cy));
          prompt = "Push LEFT and Press Button";
          arrowx = 50;
          arrowy = 110;
          step = 3;
          break;
        case 3:
          joy[JOY_LEFTTHRESH] = roundnearest(x + 0.33 * (cx - x));
          prompt = "Push RIGHT and Press Button";
          arrowx = 260;
          arrowy = 110;
          step = 4;
          break;
        case 4:
          joy[JOY_RIGHTTHRESH] = roundnearest(x - 0.33 * (x - cx));
          prompt = "Press the USE button";
          step = 5;
          break;
        case 5:
          // The screen stays up for four more frames without a prompt before the settings are
          // saved.
          countdown = 4;
          prompt.clear();
          step = 6;
          break;
        default:
          break;
      }
    }
    if (step == 6 && countdown == 0) {
      savejoysettings();
      in.joystickcalibrated = 1;
      return;
    }

    const int page = drawpage();
    drawcenteredbox(160, 100, 100, 80, 1, page);
    drawcenteredbox(160, 100, 20, 20, 3, page);
    if (step >= 1)
      drawcenteredbox(roundnearest(0.1 * (x - cx) + 160), roundnearest(0.1 * (y - cy) + 100), 10, 10, 15, page);
    if (step >= 1 && step <= 4) drawtextedged("This way!", arrowx - 36, arrowy - 5, uicolour(UI_DESCRIPTION), page);
    drawtextedged("Calibrate Joystick", 88, 8, uicolour(UI_TEXT), page);
    int colour = blinkcolour(s);
    drawtextedged(prompt, centertextx(prompt, 160), 174, colour, page);
    std::string position = "X=" + std::to_string(x) + " Y=" + std::to_string(y);
    drawtextedged(position, centertextx(position, 160), 184, colour, page);
    showframe(s);
  }
}
