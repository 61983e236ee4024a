// The browser screen: its frame loop, keys and drawing over the list built
// by browselist.cpp.
#include "browser/browser.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "audio/music.h"
#include "browser/browselist.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/palette.h"
#include "engine/screenkit.h"
#include "engine/settings.h"
#include "engine/text.h"
#include "engine/video.h"
#include "platform/platform.h"
#include "screens/settingsscreen.h"

// Runs a modal list screen over one global state. browsegame picks a start folder and calls
// rebuild to fill the entries; then each frame it reads the keys, moves the cursor and scroll
// position, refreshes the info line and draws. choose either changes the path and rebuilds the
// list or hands back a game, which ends the loop. Because the state is global, the remembered
// folder and the hidden-entries switch last from one visit to the next until resetbrowser clears
// them.
BrowserState browser;

void resetbrowser() { browser = BrowserState{}; }

void dumpbrowserstate(nlohmann::json& j) {
  const BrowserState& b = browser;
  // An empty list or a cursor outside it gives an empty string instead of an out-of-range read.
  std::string selected = b.count > 0 && b.cursor >= 0 && b.cursor < b.count ? b.entries[b.cursor].display : "";
  j["browser"] = {{"open", b.open}, {"visits", b.visits}, {"path", b.path},   {"cursor", b.cursor},
                  {"selected", selected}, {"info", b.info}};
}

namespace {

constexpr int SC_H = 35;
constexpr int SC_HOME = 71;
constexpr int SC_END = 79;
constexpr int PAGESTEP = 16;
constexpr int PROGRESSLAST = 313;  // the mark's rightmost x
constexpr int PROGRESSEVERYMS = 30;  // the page is shown at most this often while a list is read

// The unshifted characters of scan codes 2..53 (0 = a key that types none).
constexpr char KEYCHARS[54] = {0,   0,   '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '=',
                               0,   0,   'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '[', ']',
                               0,   0,   'a', 's', 'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`',
                               0,   '\\', 'z', 'x', 'c', 'v', 'b', 'n', 'm', ',', '.', '/'};

struct KindLook {
  int text, background;
};

// A background of 0 means no bar: drawbrowser pads only entries with another background to the
// full width.
KindLook kindlook(int kind) {
  switch (kind) {
    case BROWSE_DRIVE: return {7, 1};
    case BROWSE_PATHFOLDER: return {9, 8};
    case BROWSE_SUBFOLDER: return {9, 0};
    case BROWSE_GAME: return {7, 0};
    case BROWSE_ROOT: return {9, 8};
    case BROWSE_SETTINGS: return {7, 8};
    default: return {8, 0};
  }
}

void drawinfobar(const std::string& info, int page) {
  boxfill(5, 176, 310, 12, 1, page);
  boxoutline(4, 175, 312, 14, 9, page);
  drawtextedged(info, 8, 178, uicolour(UI_TEXT), page);
}

// One step of the progress mark on the shown page while a list is rebuilt.
void progressstep() {
  BrowserState& b = browser;
  int page = shownpage();
  // The mark moves one pixel a step from x = 6; from progressx = 307 on it stays at 313.
  int x = std::min(6 + b.progressx, PROGRESSLAST);
  boxfill(x, 180, 2, 5, 9, page);
  b.progressx++;
  int64_t now = plat::ticksms();
  if (b.progressshown == 0 || now - b.progresslastms >= PROGRESSEVERYMS) {
    pageshow(page);
    // The clock is read again after pageshow, so the time spent showing the page doesn't count
    // towards the next 30 ms.
    b.progresslastms = plat::ticksms();
  }
  b.progressshown++;
}

// Rebuilds the list; the info line then follows the new cursor unless the
// build left a message of its own ("Disk not readable"), which stays until
// the player moves.
void rebuild() {
  BrowserState& b = browser;
  b.progressshown = 0;
  // Cleared before the build, so any text found here afterwards is the build's own message.
  b.info.clear();
  buildbrowselist(progressstep);
  // The settings screen's entry closes every list.
  if (b.count >= BROWSEMAX) b.count = BROWSEMAX - 1;
  // A full list loses its last entry to make room: a count of 256 drops to 255, and this entry
  // takes index 255, the array's last.
  b.entries[b.count++] = BrowseEntry{"", SETTINGSENTRY, "", BROWSE_SETTINGS};
  b.infocursor = b.info.empty() ? -1 : b.cursor;
  b.infotop = b.top;
}

void drawbrowser(const ModalScreen& s, int page) {
  const BrowserState& b = browser;
  boxfill(5, 4, 310, 12, 1, page);
  boxoutline(4, 3, 312, 14, 9, page);
  drawtextedged(displaypath(b.path), 8, 6, uicolour(UI_TEXT), page);
  drawinfobar(b.info, page);
  boxfill(0, 190, 320, 10, 8, page);
  drawtextedged(VERSIONTEXT, 8, 190, uicolour(UI_MENU), page);
  // Rows are 9 pixels apart from y = 20: cursor 12 with top 10 puts the mark at 38.
  if (b.count > 0) drawtextedged(">", 0, 20 + 9 * (b.cursor - b.top), uicolour(UI_TEXT), page);
  for (int row = 0; row < BROWSEROWS && b.top + row < b.count; row++) {
    const BrowseEntry& e = b.entries[b.top + row];
    KindLook look = kindlook(e.kind);
    std::string text = e.display;
    // The spaces carry the background colour, so the bar reaches its full 38 characters behind a
    // short name.
    if (look.background != 0 && text.size() < static_cast<size_t>(BROWSEWIDTH)) text.resize(BROWSEWIDTH, ' ');
    settextcolors(look.text, look.background);
    drawtext(text, 10, 20 + 9 * row, page);
  }
  settextcolors(uicolour(UI_MENU), 0);
}

// The next entry after the cursor (wrapping) of a folder or game kind whose
// display name starts with c; -1 when there is none.
int findtyped(char c) {
  const BrowserState& b = browser;
  // Starting at 1 tests the cursor's own entry last: with 5 entries and the cursor on 3, the order
  // is 4, 0, 1, 2, 3. Typing the same letter again therefore steps through the matches.
  for (int k = 1; k <= b.count; k++) {
    int i = (b.cursor + k) % b.count;
    const BrowseEntry& e = b.entries[i];
    if (e.kind != BROWSE_PATHFOLDER && e.kind != BROWSE_SUBFOLDER && e.kind != BROWSE_GAME) continue;
    // tolower is undefined for negative values, which a plain char can hold for non-ASCII names,
    // hence the cast.
    if (!e.display.empty() && std::tolower(static_cast<unsigned char>(e.display[0])) == c) return i;
  }
  return -1;
}

// Space or Enter on the cursor's entry: true with the chosen game in chosen.
bool choose(std::string& chosen) {
  BrowserState& b = browser;
  if (b.count == 0) return false;
  // A copy, because rebuild refills the array this entry sits in.
  const BrowseEntry e = b.entries[b.cursor];
  switch (e.kind) {
    case BROWSE_DRIVE:
      // Drawn straight onto the shown page, since the folder check below runs before the next
      // frame is presented.
      drawinfobar("Reading...", shownpage());
      pageshow(shownpage());
      if (plat::canlistdir(e.name)) {
        b.path = e.name;
        rebuild();
      } else {
        // The path and list stay as they were. browsegame has already matched infocursor to the
        // cursor, so this text stays until the cursor or top changes.
        b.info = "No media";
      }
      return false;
    case BROWSE_PATHFOLDER:
    case BROWSE_ROOT:
      b.path = pathentryfolder(b.cursor);
      rebuild();
      return false;
    case BROWSE_SUBFOLDER:
      // The added slash keeps the rule that a path ends in "/", on which joining names to it
      // relies.
      b.path += e.name + "/";
      rebuild();
      return false;
    case BROWSE_GAME:
      chosen = b.path + e.name;
      if (plat::isdir(chosen)) chosen += "/";
      return true;
    case BROWSE_SETTINGS:
      settingsscreen();
      return false;
    default: return false;
  }
}

}  // namespace

std::string browsegame(std::string& startfolder, bool fadein) {
  BrowserState& b = browser;
  b.open = true;
  b.visits++;
  setbrowseplaces();
  std::string start = startfolder.empty() ? b.remembered : startfolder;
  b.path = nearestfolder(start);
  b.info.clear();
  b.listshown = false;
  b.cursor = b.top = 0;
  rebuild();
  b.infocursor = -1;  // the first frame sets the info line
  settextcolors(uicolour(UI_MENU), 0);
  if (fadein) {
    Palette black = {};
    palettesetall(black);
  } else {
    palettesetall(eng.palette.master);
  }

  ModalScreen s;
  s.background = -1;
  s.keysonly = true;
  beginscreen(s, false);
  pageclear(drawpage());
  std::string chosen;
  while (true) {
    startframe(s);
    if (keystate(-1) || keystate(SC_ESC) > 1) break;
    bool ctrl = keystate(SC_CTRL) > 0;
    bool alt = keystate(SC_ALT) > 0;
    if (alt && keystate(SC_ENTER) > 1) togglewindowed();
    if (b.count > 0) {
      int last = b.count - 1;
      if (keystate(SC_UP) > 1) b.cursor = b.cursor > 0 ? b.cursor - 1 : last;
      if (keystate(SC_DOWN) > 1) b.cursor = b.cursor < last ? b.cursor + 1 : 0;
      if (keystate(SC_PAGEUP) > 1) b.cursor = std::max(0, b.cursor - PAGESTEP);
      if (keystate(SC_PAGEDOWN) > 1) b.cursor = std::min(last, b.cursor + PAGESTEP);
      if (keystate(SC_HOME) > 1) b.cursor = 0;
      if (keystate(SC_END) > 1) b.cursor = last;
      // Keeps the cursor within the 17 visible rows by the smallest scroll: cursor 20 with top 0
      // moves top to 4.
      b.top = std::clamp(b.top, b.cursor - (BROWSEROWS - 1), b.cursor);
      if (b.cursor != b.infocursor || b.top != b.infotop) {
        b.info = entryinfo(b.entries[b.cursor]);
        b.infocursor = b.cursor;
        b.infotop = b.top;
      }
      // Alt is excluded because Alt+Enter switches the window mode above.
      if (!alt && (keystate(SC_SPACE) > 1 || keystate(SC_ENTER) > 1) && choose(chosen)) break;
      // The count is tested again because choose may have rebuilt the list. Ctrl is excluded so
      // that Ctrl+H doesn't also jump to a name.
      if (!ctrl && b.count > 0) {
        for (int k = 2; k <= 53; k++) {
          if (keystate(k) <= 1 || KEYCHARS[k] == 0) continue;
          int i = findtyped(KEYCHARS[k]);
          if (i >= 0) b.cursor = i;
          // One typed key is handled per frame, the lowest scan code first, even if no entry
          // matches it.
          break;
        }
        b.top = std::clamp(b.top, b.cursor - (BROWSEROWS - 1), b.cursor);
      }
    }
    if (ctrl && keystate(SC_F1) > 1) settingsscreen();
    if (ctrl && keystate(SC_H) > 1) {
      b.showhidden = !b.showhidden;
      rebuild();
    }
    if (keystate(SC_F12) > 1) takescreenshot();
    drawbrowser(s, drawpage());
    presentframe(s);
    // Fading waits until the first frame is presented, so the list emerges from the black palette
    // set above.
    if (s.frame == 1 && fadein) fadeinmaster(eng.palette.master);
    dowait();
  }
  endscreen(s);
  if (startfolder.empty())
    b.remembered = b.path;
  else
    startfolder = b.path;
  stopsong();
  b.open = false;
  return chosen;
}

std::string browsegame(bool fadein) {
  std::string none;
  return browsegame(none, fadein);
}

std::string browseforgame() {
  BrowserState& b = browser;
  Settings& s = eng.settings.file;
  if (b.remembered.empty()) b.remembered = s.lastfolder;
  std::string chosen = browsegame(true);
  // An empty folder, meaning places only, leaves the saved one unchanged.
  if (!b.remembered.empty()) s.lastfolder = b.remembered;
  savesettingsifchanged();
  return chosen;
}
