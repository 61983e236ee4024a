/*
 * Turns the settings between a "key=value" text file and the Settings struct, and keeps two copies
 * in eng.settings: file, which the program changes, and loaded, the state last read or written.
 * loadsettings fills both through parsesettings, and savesettings writes file out through
 * settingstext, then makes loaded equal to it. savesettingsifchanged compares the two and writes
 * only after a load has run. The writer and the reader must agree on key names, words and ranges,
 * since a value the reader refuses makes the whole file count as damaged and gives the defaults.
 */
#include "engine/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "platform/platform.h"

namespace {

// Equal to SETTINGSFILEMAX (64 << 10), the limit loadsettings reads with, so a file that passed
// there is not refused here for its size. Change the two together.
constexpr size_t MAXSETTINGSFILE = 65536;

// Strips spaces and tabs only. A string of nothing else gives a == b and so an empty result.
std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) a++;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) b--;
  return s.substr(a, b - a);
}

// Takes plain decimal digits within lo..hi: a sign, a space or an empty string is refused. out is
// written only on success, so a bad value leaves the field as it was.
bool readnumber(const std::string& v, int lo, int hi, int& out) {
  // Six digits at most keep n at 999999 or below, so the sum cannot overflow an int.
  if (v.empty() || v.size() > 6) return false;
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < lo || n > hi) return false;
  out = n;
  return true;
}

// "w up 17": one to MAXCONTROLKEYS names, each through name (-1 unknown).
bool readnames(const std::string& v, int (*byname)(const std::string&), std::vector<int>& out) {
  std::vector<int> got;
  size_t pos = 0;
  while (pos < v.size()) {
    size_t end = v.find_first_of(" \t", pos);
    if (end == std::string::npos) end = v.size();
    // Two separators in a row give end == pos, an empty name, which is passed over.
    if (end > pos) {
      int code = byname(v.substr(pos, end - pos));
      if (code < 0) return false;
      // A repeated key is dropped before the count is checked: "w up w" yields two codes, in the
      // order first seen.
      if (std::find(got.begin(), got.end(), code) == got.end()) got.push_back(code);
    }
    pos = end + 1;
  }
  // An empty value is refused, not taken as "no keys", because an empty list means the control's
  // defaults. out is replaced as a whole, and only here.
  if (got.empty() || got.size() > static_cast<size_t>(MAXCONTROLKEYS)) return false;
  out = got;
  return true;
}

// A key of a control: a key name of the input files, never Esc's 0 or the
// global and debug keys' own codes (not assignable).
int assignablekey(const std::string& name) {
  // The -1 given for an unassignable key is what readnames takes as an unknown name, so one such
  // key refuses the whole line.
  int code = plat::scancodefromname(name);
  return code >= 1 && code <= 127 && iskeyassignable(code) ? code : -1;
}

}  // namespace

std::string settingspath() {
  const SettingsState& s = eng.settings;
  return s.path.empty() ? plat::configfolder() + "veltamor.ini" : s.path;
}

std::string settingstext(const Settings& s) {
  std::string t = "# Veltamor settings, written by the program. The command line overrides them.\n";
  t += "windowed=" + std::to_string(s.windowed) + "\n";
  t += "zoom=" + std::to_string(s.zoom) + "\n";
  // aspect is tested first, so it decides the word even when integerscale is set as well. The
  // reader sets both flags for "aspect".
  t += std::string("scaling=") + (s.aspect ? "aspect" : s.integerscale ? "integer" : "stretch") + "\n";
  t += "smooth=" + std::to_string(s.smooth) + "\n";
  t += "musicvolume=" + std::to_string(s.musicvolume) + "\n";
  t += "effectsvolume=" + std::to_string(s.effectsvolume) + "\n";
  t += "soundfont=" + s.soundfont + "\n";
  t += "midiport=" + s.midiport + "\n";
  t += "lastfolder=" + s.lastfolder + "\n";
  t += "savepath=" + s.savepath + "\n";
  t += std::string("fastforward=") + (s.fastforward == FASTFORWARD_TOGGLE ? "toggle" : "hold") + "\n";
  t += "fastforwardspeed=" + std::to_string(s.fastforwardspeed) + "\n";
  t += "focuspause=" + std::to_string(s.focuspause) + "\n";
  // Only the controls the player gave other keys.
  for (int i = 0; i < ASSIGNABLE; i++) {
    // An empty list writes no line, and the reader's fresh Settings then leaves the list empty,
    // which keeps the control's defaults.
    if (s.keys[i].empty()) continue;
    t += std::string("key.") + CONTROLNAMES[i] + "=";
    for (size_t k = 0; k < s.keys[i].size(); k++) t += (k ? " " : "") + plat::scancodename(s.keys[i][k]);
    t += "\n";
  }
  for (int i = 0; i < ASSIGNABLE; i++) {
    if (s.pad[i].empty()) continue;
    t += std::string("pad.") + CONTROLNAMES[i] + "=";
    for (size_t k = 0; k < s.pad[i].size(); k++) t += (k ? " " : "") + plat::padkeyname(s.pad[i][k]);
    t += "\n";
  }
  return t;
}

bool parsesettings(const std::string& text, Settings& out, std::string& error) {
  Settings s;
  // out holds the defaults from here on, so each early return leaves them there. The lines fill
  // the local s, which reaches out only once the last line has passed.
  out = Settings{};
  error.clear();
  if (text.size() > MAXSETTINGSFILE) {
    error = "larger than a settings file can be";
    return false;
  }
  size_t pos = 0;
  int lineno = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // The last line may lack its newline; pos then lands past the end and stops the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    lineno++;
    // Accepts files with CRLF line ends. Without this the control character check below would
    // refuse each of their lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto bad = [&](const std::string& why) {
      error = "line " + std::to_string(lineno) + ": " + why;
      return false;
    };
    // The cast to unsigned lets bytes from 128 up through, as in UTF-8 paths; as negative chars
    // they would count as control characters.
    for (char c : line)
      if (static_cast<unsigned char>(c) < 32 && c != '\t') return bad("not text");
    std::string t = trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    // The first "=" splits the line, so a value such as a path may itself contain "=".
    size_t eq = t.find('=');
    if (eq == std::string::npos) return bad("no \"=\"");
    std::string key = trim(t.substr(0, eq));
    std::string value = trim(t.substr(eq + 1));
    // Stays true for a key that no branch takes, including "key." or "pad." with an unknown
    // control name. When a key occurs twice the later line wins.
    bool good = true;
    if (key == "windowed")
      good = readnumber(value, 0, 1, s.windowed);
    else if (key == "zoom")
      good = readnumber(value, 1, 3, s.zoom);
    else if (key == "scaling") {
      good = value == "integer" || value == "stretch" || value == "aspect";
      if (good) {
        // "integer" gives integerscale 1 and aspect 0, "aspect" gives 1 and 1, "stretch" gives 0
        // and 0.
        s.integerscale = value == "stretch" ? 0 : 1;
        s.aspect = value == "aspect" ? 1 : 0;
      }
    } else if (key == "smooth")
      good = readnumber(value, 0, 1, s.smooth);
    else if (key == "fastforward") {
      good = value == "hold" || value == "toggle";
      if (good) s.fastforward = value == "toggle" ? FASTFORWARD_TOGGLE : FASTFORWARD_HOLD;
    } else if (key == "fastforwardspeed")
      good = readnumber(value, 2, 8, s.fastforwardspeed);
    else if (key == "focuspause")
      good = readnumber(value, 0, 1, s.focuspause);
    else if (key.rfind("key.", 0) == 0 && controlbyname(key.substr(4)) >= 0)
      good = readnames(value, assignablekey, s.keys[controlbyname(key.substr(4))]);
    else if (key.rfind("pad.", 0) == 0 && controlbyname(key.substr(4)) >= 0)
      good = readnames(value, plat::padkeyfromname, s.pad[controlbyname(key.substr(4))]); else if (key == "musicvolume")
      good = readnumber(value, 0, 15, s.musicvolume);
    else if (key == "effectsvolume")
      good = readnumber(value, 0, 100, s.effectsvolume);
    else if (key == "soundfont")
      s.soundfont = value;
    else if (key == "midiport")
      s.midiport = value;
    else if (key == "lastfolder")
      s.lastfolder = value;
    else if (key == "savepath")
      s.savepath = value;
    // Other keys (a later version's) are left alone.
    if (!good) return bad("\"" + value + "\" is not a value of " + key);
  }
  out = s;
  return true;
}

void loadsettings() {
  SettingsState& st = eng.settings;
  // Set before the file is looked for, so a first run without a file can still save what the
  // player changes.
  st.read = true;
  st.file = Settings{};
  st.loaded = Settings{};
  st.damaged = false;
  std::string path = settingspath();
  if (!plat::isfile(path)) {
    // A folder or a device of that name cannot be read as settings; no file
    // at all is the first run.
    if (plat::isdir(path) || ::access(path.c_str(), F_OK) == 0) {
      logdebug(path + " is not a settings file (defaults used)");
      st.damaged = true;
    }
    return;
  }
  std::vector<uint8_t> bytes;
  if (!readwholefile(path, bytes, SETTINGSFILEMAX)) {
    logdebug(readfailure(path, SETTINGSFILEMAX) + " (defaults used)");
    st.damaged = true;
    return;
  }
  std::string error;
  Settings s;
  if (!parsesettings(std::string(bytes.begin(), bytes.end()), s, error)) {
    logdebug(path + " damaged, " + error + " (defaults used)");
    st.damaged = true;
    return;
  }
  // Both copies start equal, so nothing is written back until file is changed.
  st.file = st.loaded = s;
}

bool savesettings() {
  SettingsState& st = eng.settings;
  std::string path = settingspath();
  auto slash = path.rfind('/');
  // A bare file name or one directly under "/" needs no folder made.
  if (slash != std::string::npos && slash > 0) {
    // Make the folder and its parent (~/.config may not exist yet).
    std::string folder = path.substr(0, slash);
    auto up = folder.rfind('/');
    // Only two levels are made: for "/a/b/c.ini" that is "/a" and then "/a/b". The results are not
    // looked at here, as a missing folder shows up when the open below fails.
    if (up != std::string::npos && up > 0 && !plat::isdir(folder.substr(0, up))) plat::makedir(folder.substr(0, up));
    if (!plat::isdir(folder)) plat::makedir(folder);
  }
  std::string text = settingstext(st.file);
  std::string tmp = path + ".tmp";
  ::unlink(tmp.c_str());
  // O_EXCL needs the name to be free, hence the unlink before it; the text then goes into a new
  // file, not into one that already stood there or through a link.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  bool good = fd >= 0;
  if (good) {
    size_t done = 0;
    while (good && done < text.size()) {
      // write may take fewer bytes than asked, so done advances by what it took and the rest is
      // sent again.
      ssize_t w = ::write(fd, text.data() + done, text.size() - done);
      good = w > 0;
      if (good) done += static_cast<size_t>(w);
    }
    // fsync and close stand left of && so that they run even after a failed write, and the
    // descriptor is closed either way. The fsync comes before the rename so that the new text is
    // on disk before it takes the real name.
    good = (::fsync(fd) == 0) && good;
    good = (::close(fd) == 0) && good;
  }
  // The rename is tried only after a complete write, so a failure up to here leaves the previous
  // settings file as it was.
  if (!good || std::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    logdebug(path + " unwritable (settings not kept)");
    return false;
  }
  // From now on file counts as unchanged. A failed save returns earlier and leaves the difference
  // standing, so the next savesettingsifchanged tries again.
  st.loaded = st.file;
  st.damaged = false;
  return true;
}

void savesettingsifchanged() {
  const SettingsState& st = eng.settings;
  // A run that did not read the file (headless without --config) leaves it
  // as the player last wrote it.
  if (st.read && !(st.file == st.loaded)) savesettings();
}
