// The game file browser: a full-screen list of places, folders and games
// (".rpg" archives and ".rpgdir" folders) from which the player picks the
// game to play when none was named.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

constexpr int BROWSEMAX = 256;   // entries listed at most
constexpr int BROWSEROWS = 17;   // entries visible at once
constexpr int BROWSEWIDTH = 38;  // characters of a bar drawn behind an entry
constexpr int BROWSETITLEMAX = 38;  // characters of a game's title or caption

// The program's version text, shown at the foot of the browser: what
// --version prints.
constexpr const char* VERSIONTEXT = "veltamor " VELTAMOR_VERSION;

enum BrowseKind {
  BROWSE_DRIVE = 0,       // a place: the root, the home folder, a volume
  BROWSE_PATHFOLDER = 1,  // a folder on the current path
  BROWSE_SUBFOLDER = 2,   // a subfolder of the current folder
  BROWSE_GAME = 3,        // a game that can be chosen
  BROWSE_ROOT = 4,        // the root folder "/"
  BROWSE_UNUSABLE = 6,    // a game file that cannot be read
  BROWSE_SETTINGS = 7,    // the last entry: opens the settings screen
};
constexpr const char* SETTINGSENTRY = "Settings...";

struct BrowseEntry {
  std::string name;     // the actual name (a drive or path entry: its path)
  std::string display;  // what the list shows
  std::string caption;  // a game's second title line
  int kind = BROWSE_GAME;
};

struct BrowserState {
  BrowseEntry entries[BROWSEMAX];
  int count = 0;
  std::string path;        // the current folder, ending in "/"; "" = places only
  std::string remembered;  // where the next browsegame starts; "" = the current folder
  int cursor = 0;
  int top = 0;
  bool showhidden = false;
  std::string info;  // the line in the info bar
  // Places besides "/" and the volumes: the home folder (shown as "~/") and
  // the folder of the games that come with the program. Filled at each
  // browsegame when empty; tests set them.
  std::string home;
  std::string bundled;
  bool placesset = false;
  // The progress mark while a shown list is rebuilt.
  bool listshown = false;
  int progressx = 0;
  int progressshown = 0;  // steps of the rebuild so far
  int64_t progresslastms = 0;  // when the page was last shown during a rebuild
  // The cursor and top when the info line was last set from the entry under
  // the cursor (-1: set it again next frame).
  int infocursor = -1;
  int infotop = -1;
  bool open = false;  // browsegame runs
  int visits = 0;     // browsegame calls this run
};

extern BrowserState browser;

// Runs the browser from startfolder (or the remembered folder when it is
// empty) and returns the chosen game's full path (a game folder ends in "/"),
// or "" when the player backs out with Esc. With fadein the first frame
// fades in from black. On leaving, the current folder is remembered (in
// startfolder when that was not empty) and music stops.
std::string browsegame(std::string& startfolder, bool fadein);
// The same with the remembered folder.
std::string browsegame(bool fadein);
// The browser as the program opens it when no game was named: from the
// folder of the settings file's last visit (the current folder the first
// time), which it keeps there afterwards.
std::string browseforgame();
void resetbrowser();
// Adds the browser's part of the --dump-state record: whether it is open,
// how often it opened, its folder, cursor, the entry under it and the info
// line.
void dumpbrowserstate(nlohmann::json& j);
