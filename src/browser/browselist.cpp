// Building the browser's list from the file system.
#include "browser/browselist.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "engine/archive.h"
#include "engine/records.h"
#include "platform/platform.h"

namespace {

constexpr size_t TITLEBYTES = 80;  // the two records of the title file

std::string lowercase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool endswith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool isgamefolder(const std::string& name) {
  std::string l = lowercase(name);
  return l.size() > 7 && endswith(l, ".rpgdir");
}

bool isgamefile(const std::string& name) {
  std::string l = lowercase(name);
  return l.size() > 4 && endswith(l, ".rpg");
}

// Adds an entry unless the list is full; true when added.
bool addentry(const std::string& name, const std::string& display, int kind, void (*onstep)()) {
  BrowserState& b = browser;
  if (b.count >= BROWSEMAX) return false;
  BrowseEntry& e = b.entries[b.count++];
  e.name = name;
  e.display = display;
  e.caption.clear();
  e.kind = kind;
  if (onstep && b.listshown) onstep();
  return true;
}

void adddrives(void (*onstep)()) {
  const BrowserState& b = browser;
  addentry("/", "/", BROWSE_DRIVE, onstep);
  if (!b.home.empty() && b.home != "/") addentry(b.home, "~/", BROWSE_DRIVE, onstep);
  if (!b.bundled.empty() && b.bundled != b.home && b.bundled != "/")
    addentry(b.bundled, placename(b.bundled, " <Veltamor games>"), BROWSE_DRIVE, onstep);
  for (const plat::Volume& v : plat::mountedvolumes()) {
    std::string suffix;
    if (!plat::canlistdir(v.path))
      suffix = " (not ready)";
    else if (!v.label.empty())
      suffix = " <" + v.label + ">";
    if (!addentry(v.path, placename(v.path, suffix), BROWSE_DRIVE, onstep)) return;
  }
}

// The root, or the home folder standing for everything up to it, and then
// one entry for each further folder of the path.
void addpathentries(const std::string& path, void (*onstep)()) {
  const BrowserState& b = browser;
  size_t pos = 1;
  if (!b.home.empty() && b.home != "/" && path.compare(0, b.home.size(), b.home) == 0) {
    addentry(b.home, "~/", BROWSE_PATHFOLDER, onstep);
    pos = b.home.size();
  } else {
    addentry("/", "/", BROWSE_ROOT, onstep);
  }
  while (pos < path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(pos, slash - pos);
    if (!part.empty()) addentry(part + "/", part + "/", BROWSE_PATHFOLDER, onstep);
    pos = slash + 1;
  }
}

void addgame(const std::string& folder, const plat::DirEntry& d, void (*onstep)()) {
  BrowserState& b = browser;
  std::string full = folder + d.name;
  int kind = BROWSE_GAME;
  if (!d.isdir && !plat::canreadfile(full)) kind = BROWSE_UNUSABLE;
  // A game folder is played in place: without its "archinym.lmp" it names
  // no lumps, so it is shown but cannot be chosen.
  if (d.isdir && !plat::isfile(full + "/archinym.lmp")) kind = BROWSE_UNUSABLE;
  if (!addentry(d.name, d.name, kind, nullptr)) return;
  BrowseEntry& e = b.entries[b.count - 1];
  std::string title, caption;
  if (kind == BROWSE_GAME && readgametitle(full, d.isdir, title, caption)) {
    if (!title.empty()) e.display = title;
    e.caption = caption;
  }
  if (onstep && b.listshown) onstep();
}

void pickcursor() {
  BrowserState& b = browser;
  int cursor = -1, lastpath = 0;
  for (int i = 0; i < b.count; i++) {
    if (b.entries[i].kind == BROWSE_GAME && cursor < 0) cursor = i;
    if (b.entries[i].kind == BROWSE_PATHFOLDER || b.entries[i].kind == BROWSE_ROOT) lastpath = i;
  }
  b.cursor = cursor >= 0 ? cursor : lastpath;
  // The cursor's row among the 17 shown, so the very frame that shows the
  // new list has the mark beside an entry and not over the info bar.
  b.top = std::clamp(b.top, b.cursor - (BROWSEROWS - 1), b.cursor);
  if (b.top < 0) b.top = 0;
}

}  // namespace

void parsebrowsetitle(std::span<const uint8_t> bytes, std::string& title, std::string& caption) {
  std::string* out[2] = {&title, &caption};
  for (int r = 0; r < 2; r++) {
    out[r]->clear();
    size_t start = 40 * static_cast<size_t>(r);
    if (bytes.size() < start + 2) continue;
    int len = std::clamp<int>(storedwordat(&bytes[start]), 0, BROWSETITLEMAX);
    std::span<const uint8_t> text = bytes.subspan(start + 2);
    text = text.first(std::min(static_cast<size_t>(len), text.size()));
    out[r]->assign(text.begin(), text.end());
  }
}

bool readlumpstart(const std::string& archive, const std::string& name, size_t maxbytes, std::vector<uint8_t>& out) {
  out.clear();
  std::string error;
  std::string want = lowercase(name);
  LumpInfo found{"", 0, 0};
  bool seen = false;
  // What comes before a fault still counts; the walk keeps nothing and stops
  // at the first lump of that name.
  walklumps(
      archive,
      [&](const LumpInfo& l) {
        if (l.name != want) return true;
        found = l;
        seen = true;
        return false;
      },
      error);
  if (!seen) return false;
  // A lump cut short by the end of the file gives what is there.
  return readfilerange(archive, found.offset, std::min<uint64_t>(maxbytes, found.size), out);
}

bool readgametitle(const std::string& game, bool isfolder, std::string& title, std::string& caption) {
  title.clear();
  caption.clear();
  std::vector<uint8_t> bytes;
  if (isfolder) {
    std::string folder = game;
    if (folder.empty() || folder.back() != '/') folder += '/';
    std::string file = folder + "browse.txt";
    // Only a plain file: a pipe or a device of that name would block.
    if (!plat::isfile(file) || !readfilestart(file, TITLEBYTES, bytes)) return false;
  } else {
    if (!plat::isfile(game) || !readlumpstart(game, "browse.txt", TITLEBYTES, bytes)) return false;
  }
  parsebrowsetitle(bytes, title, caption);
  return true;
}

int comparedisplay(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; i++) {
    int ca = std::tolower(static_cast<unsigned char>(a[i]));
    int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

void sortbrowseentries(BrowseEntry* entries, int from, int count) {
  // Insertion sorts: stable, and sound with a comparison under which a
  // prefix equals every longer name.
  for (int i = from + 1; i < count; i++)
    for (int j = i; j > from && comparedisplay(entries[j - 1].display, entries[j].display) > 0; j--)
      std::swap(entries[j - 1], entries[j]);
  for (int i = from + 1; i < count; i++)
    for (int j = i; j > from && entries[j - 1].kind > entries[j].kind; j--) std::swap(entries[j - 1], entries[j]);
}

void setbrowseplaces() {
  BrowserState& b = browser;
  if (b.placesset) return;
  b.placesset = true;
  b.home = plat::homefolder();
  // Installed, the games lie in ../share/veltamor/games/ beside bin/; in the
  // build tree, the demo game lies beside the program.
  std::string prog = plat::programfolder();
  std::string shared = prog + "../share/veltamor/games/";
  if (plat::isdir(shared))
    b.bundled = nearestfolder(shared);
  else if (plat::isfile(prog + "demo.rpg"))
    b.bundled = prog;
}

void buildbrowselist(void (*onstep)()) {
  BrowserState& b = browser;
  b.count = 0;
  b.progressx = 0;
  b.progressshown = 0;
  adddrives(onstep);
  if (!b.path.empty()) {
    // A path on a volume that can no longer be read leaves only the places.
    for (const plat::Volume& v : plat::mountedvolumes()) {
      if (b.path.compare(0, v.path.size(), v.path) == 0 && !plat::canlistdir(v.path)) {
        b.info = "Disk not readable";
        b.path.clear();
        break;
      }
    }
  }
  if (b.path.empty()) {
    pickcursor();
    b.listshown = true;
    return;
  }
  addpathentries(b.path, onstep);
  int first = b.count;
  std::vector<plat::DirEntry> all = plat::listdir(b.path);
  for (const plat::DirEntry& d : all) {
    if (!d.isdir || (d.hidden && !b.showhidden)) continue;
    std::string l = lowercase(d.name);
    if (endswith(l, ".tmp") || isgamefolder(d.name)) continue;
    if (!addentry(d.name, d.name, BROWSE_SUBFOLDER, onstep)) break;
  }
  for (const plat::DirEntry& d : all) {
    if (b.count >= BROWSEMAX) break;
    if (d.isdir || (d.hidden && !b.showhidden) || !isgamefile(d.name)) continue;
    if (!plat::isfile(b.path + d.name)) continue;  // not a plain file (a pipe, a dangling link)
    addgame(b.path, d, onstep);
  }
  for (const plat::DirEntry& d : all) {
    if (b.count >= BROWSEMAX) break;
    if (!d.isdir || (d.hidden && !b.showhidden) || !isgamefolder(d.name)) continue;
    addgame(b.path, d, onstep);
  }
  sortbrowseentries(b.entries, first, b.count);
  pickcursor();
  b.listshown = true;
}

std::string displaypath(const std::string& path) {
  const std::string& home = browser.home;
  if (!home.empty() && home != "/" && path.compare(0, home.size(), home) == 0)
    return "~/" + path.substr(home.size());
  return path;
}

std::string placename(const std::string& path, const std::string& suffix) {
  std::string shown = displaypath(path);
  if (shown.size() + suffix.size() <= static_cast<size_t>(BROWSEWIDTH)) return shown + suffix;
  // The leading folders give way to ".../", as few as need to, so that the
  // place's own folder and its label stay on the bar.
  std::string best;
  for (size_t p = shown.find('/'); p != std::string::npos && p + 1 < shown.size(); p = shown.find('/', p + 1)) {
    best = ".../" + shown.substr(p + 1);
    if (best.size() + suffix.size() <= static_cast<size_t>(BROWSEWIDTH)) break;
  }
  if (best.empty() || best.size() >= shown.size()) best = shown;
  return best + suffix;
}

std::string pathentryfolder(int i) {
  const BrowserState& b = browser;
  std::string folder;
  for (int k = 0; k <= i && k < b.count; k++)
    if (b.entries[k].kind == BROWSE_PATHFOLDER || b.entries[k].kind == BROWSE_ROOT) folder += b.entries[k].name;
  return folder;
}

std::string nearestfolder(const std::string& path) {
  std::string p = path;
  if (p.empty() || p[0] != '/') p = plat::currentfolder() + p;
  if (p.back() != '/') p += '/';
  // Collapse "//", "/./" and "/../" so that the path entries name real folders.
  std::vector<std::string> parts;
  size_t pos = 1;
  while (pos < p.size()) {
    size_t slash = p.find('/', pos);
    std::string part = p.substr(pos, slash - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = slash + 1;
  }
  while (true) {
    std::string folder = "/";
    for (const std::string& s : parts) folder += s + "/";
    if (parts.empty() || (plat::isdir(folder) && plat::canlistdir(folder))) return folder;
    parts.pop_back();
  }
}

std::string entryinfo(const BrowseEntry& e) {
  switch (e.kind) {
    case BROWSE_DRIVE: return "Drive";
    case BROWSE_PATHFOLDER: return "Directory";
    case BROWSE_SUBFOLDER: return "Subdirectory";
    case BROWSE_ROOT: return "Root";
    case BROWSE_GAME: return e.caption;
    case BROWSE_SETTINGS: return "Display, sound, keys and game pad (also Ctrl+F1)";
    default: return "";
  }
}
