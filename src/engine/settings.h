// The settings file "veltamor.ini" in the user's configuration folder: the
// display, the sound, and the folder the file browser was left in. One
// "key=value" a line; the command line overrides what it says for one run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input.h"

// How fast-forward is worked: held (Tab while held) or toggled (Tab presses).
enum FastForwardMode { FASTFORWARD_HOLD = 0, FASTFORWARD_TOGGLE = 1 };

// A settings file holds a few short lines and three paths; a larger file is
// not read (it is taken as damaged).
constexpr uint64_t SETTINGSFILEMAX = 64 << 10;

struct Settings {
  int windowed = 1;       // 1 window, 0 full screen
  int zoom = 2;           // 1, 2 or 3
  int integerscale = 1;   // 1 whole multiples of the picture, 0 as large as fits
  int musicvolume = 8;    // 0..15
  int effectsvolume = 100;  // percent, 0..100
  std::string soundfont;  // "" = the usual General MIDI fonts
  std::string midiport;   // "" = the built-in synthesizer
  std::string lastfolder;  // where the browser opens; "" = the current folder
  std::string savepath;    // the folder saves go to; "" = beside the game (see world/savefile.h)
  int aspect = 0;          // 1: the picture at 4:3 ("scaling=aspect")
  int smooth = 0;          // 1: smooth filtering for stretch and aspect
  int fastforward = FASTFORWARD_HOLD;
  int fastforwardspeed = 8;  // 2..8 times
  int focuspause = 1;        // 1: the game stops while the window has no focus
  // The keys and pad keys of the assignable controls; an empty list keeps
  // the control's defaults.
  std::array<std::vector<int>, ASSIGNABLE> keys;
  std::array<std::vector<int>, ASSIGNABLE> pad;
  bool operator==(const Settings&) const = default;
};

struct SettingsState {
  Settings file;    // what the file holds (defaults when missing or damaged), plus the player's changes
  Settings loaded;  // as read: the file is written only when file differs
  std::string path;  // "" = the configuration folder's "veltamor.ini"
  bool damaged = false;  // the file could not be used; the next write replaces it
  bool inuse = false;    // the run read the file: the settings screen writes to it
  bool read = false;     // loadsettings ran: only then may the file be written back
};

// The file's full path.
std::string settingspath();
// Reads the file into eng.settings.file. A missing file gives the defaults;
// a damaged or unreadable one gives the defaults and one line in the debug
// log. Never fails.
void loadsettings();
// Writes eng.settings.file through a temporary file and a rename, making the
// folder when needed. False (logged) when it cannot be written.
bool savesettings();
// Writes only when the file was read this run (loadsettings) and something
// changed since (or the file was damaged and something changed).
void savesettingsifchanged();
// The text of the file, and its reader: false with a message naming the
// line when the text is not a settings file (out holds the defaults then).
std::string settingstext(const Settings& s);
bool parsesettings(const std::string& text, Settings& out, std::string& error);
