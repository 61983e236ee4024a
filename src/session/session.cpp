// Start-up, the choice of the game, the working folder and the session loop.
#include "session/session.h"

#include <cctype>
#include <cstdio>

#include <sys/stat.h>

#include "audio/audio.h"
#include "audio/midiseq.h"
#include "audio/music.h"
#include "battle/battle.h"
#include "battle/battleloop.h"
#include "engine/archive.h"
#include "engine/display.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/input.h"
#include "engine/joystick.h"
#include "engine/palette.h"
#include "engine/records.h"
#include "engine/screenkit.h"
#include "engine/text.h"
#include "engine/video.h"
#include "engine/workfolder.h"
#include "game/chance.h"
#include "game/equipment.h"
#include "game/game.h"
#include "game/inventory.h"
#include "game/levels.h"
#include "game/tags.h"
#include "platform/platform.h"
#include "screens/equipscreen.h"
#include "screens/items.h"
#include "screens/itemsscreen.h"
#include "screens/mainmenu.h"
#include "screens/screens.h"
#include "screens/settingsscreen.h"
#include "screens/shops.h"
#include "screens/spellsscreen.h"
#include "screens/statusscreen.h"
#include "script/script.h"
#include "session/gamestate.h"
#include "session/mainloop.h"
#include "world/heroes.h"
#include "world/maps.h"
#include "world/npcs.h"
#include "world/savegame.h"
#include "world/textbox.h"
#include "world/triggers.h"
#include "world/world.h"

namespace {

std::string lowercase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A plain argument names a file relative to the current folder unless it
// starts with "/".
std::string absolutepath(const std::string& arg) {
  if (!arg.empty() && arg[0] == '/') return arg;
  return plat::currentfolder() + arg;
}

bool holdsarchinym(const std::string& folder) { return plat::isfile(folder + "archinym.lmp"); }

// An archive that is clearly not a game: neither "archinym.lmp" nor a
// general-data lump among its lumps. The walk keeps nothing and stops at the
// first such lump.
bool lookslikegame(const std::string& archive) {
  bool isgame = false;
  std::string error;
  walklumps(
      archive,
      [&](const LumpInfo& l) {
        std::string name = lowercase(l.name);
        isgame = name == "archinym.lmp" || lowercase(extensionof(name)) == "gen";
        return !isgame;
      },
      error);
  return isgame;
}

// Takes a game folder (path ends in "/"): "" or why it is not a game.
std::string takefolder(const std::string& arg, const std::string& path) {
  if (!holdsarchinym(path)) return arg + ": not a game (no archinym.lmp)";
  SessionState& s = world.session;
  s.gamefile = path;
  s.gameisfolder = true;
  s.gamegiven = true;
  return "";
}

std::string takefile(const std::string& arg, const std::string& path) {
  if (!plat::isfile(path)) return arg + ": not a game file";
  if (lowercase(extensionof(path)) != "rpg") return arg + ": not a game (a game file ends in .rpg)";
  if (!lookslikegame(path)) return arg + ": not a game (no archinym.lmp)";
  SessionState& s = world.session;
  s.gamefile = path;
  s.gamegiven = true;
  return "";
}

}  // namespace

std::string choosegame() {
  SessionState& s = world.session;
  s.exename = plat::programname();
  std::string arg = commandargument(1);
  if (!arg.empty()) {
    std::string path = absolutepath(arg);
    if (direxists(path)) {
      if (path.back() != '/') path += '/';
      return takefolder(arg, path);
    }
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return takefile(arg, path);  // not opened: it may be a pipe
    // A plain name: NAME.rpg, else the game folder NAME.rpgdir.
    if (extensionof(path).empty()) {
      if (plat::isfile(path + ".rpg")) return takefile(arg, path + ".rpg");
      if (direxists(path + ".rpgdir")) return takefolder(arg, path + ".rpgdir/");
    }
    return arg + ": no such file";
  }
  if (lowercase(s.exename) != "game") {
    std::string beside = plat::programfolder() + s.exename + ".rpg";
    if (plat::isfile(beside) && lookslikegame(beside)) {
      s.gamefile = beside;
      s.gamegiven = true;
    }
  }
  return "";
}

namespace {

// Master palette entries 1..15 get the 16-colour default before a game's
// palette is loaded.
void setdefaultmasterentries(Palette& p) {
  for (int i = 1; i < 16; i++) {
    int extra = (i & 8) ? 87 : 0;
    p[i].r = static_cast<uint8_t>(((i & 4) ? 168 : 0) + extra);
    p[i].g = static_cast<uint8_t>(((i & 2) ? 168 : 0) + extra);
    p[i].b = static_cast<uint8_t>(((i & 1) ? 168 : 0) + extra);
  }
}

// Where the engine's readers find this game's lumps.
void setgamepaths() {
  const SessionState& s = world.session;
  setglobaltextfile(s.gamebase + ".stt");
  setbinsizefile(s.workingfolder + "binsize.bin");
  game.paths.gamebase = s.gamebase;
  game.paths.workingfolder = s.workingfolder;
  audio.paths.workingfolder = s.workingfolder;
  audio.paths.gamebase = s.gamebase;
  setpalettegame(s.gamebase);
}

// The fatal screen's exit: music and sound effects stop first.
void stopallaudio() { musicclose(); }

int globalforsongs(int g) { return g >= 0 && g < GLOBALCOUNT ? scripts.globals[g] : 0; }

void sethooks() {
  audio.readtag = istag;
  audio.readglobal = globalforsongs;
  eng.input.quithook = [] { quitprogram(0); };
  eng.input.stopmusichook = stopallaudio;
  eng.input.suspendhook = suspendaudio;
  eng.input.settingshook = settingsscreen;
  eng.screens.menusoundhook = playmenusound;
  eng.input.gamefile = world.session.gamefile;
  game.links.heronaming = heronaming;
  items.links.teamscreen = teamscreen;
  items.links.heropicker = [](const std::string& caption) { return heropicker(caption, false); };
  items.links.savescreen = [] {
    int slot = saveloadscreen(0);
    if (slot < 0) return;
    savegame(slot);
    loadherowalkabouts();
  };
  screens.links.heronaming = heronaming;
  screens.links.drawworld = drawworld;
  world.menulinks.itemsscreen = itemsscreen;
  world.menulinks.equipscreen = equipscreen;
  world.menulinks.statusscreen = [](int slot, PartyStats& ps) { statusscreen(slot, ps); };
  world.menulinks.spellsscreen = [](int slot, PartyStats& ps) { spellsscreen(slot, ps); };
  world.boxlinks.battle = runbattle;
  world.boxlinks.shop = shopmenu;
  world.boxlinks.inn = innscreen;
  world.boxlinks.innrest = innrest;
}

// What start-up sets before a game is chosen, and again each time the
// player comes back to the browser: the page pair, the frame time, the
// default interface colours, the 16-colour master palette and the built-in
// font.
void startuptables() {
  eng.video.shownpage = 0;
  eng.video.drawpage = 1;
  eng.input.gamespeed = 80;
  defaultuicolors(eng.video.uicolors);
  setdefaultmasterentries(eng.palette.master);
  setfontdata(defaultfont.data());
  settextcolors(uicolour(UI_MENU), 0);
}

// The display and the joysticks open once a run; the caption, music and
// sound effects and the hooks each time a session starts (before the
// browser and before a game).
void startsession() {
  SessionState& s = world.session;
  if (!s.displayopen) {
    initvideo();
    probejoysticks();
    s.displayopen = true;
  }
  windowcaption("V.E.L.TAM.O.R");
  musicinit();
  s.musicvolume = getvolume();
  setvolume(0);
  sethooks();
  s.started = true;
}

void drawloading() {
  if (!world.session.gamegiven) {
    boxfill(4, 3, 312, 14, 9, shownpage());
    boxfill(5, 4, 310, 12, 1, shownpage());
  }
  drawtextedged("Loading...", centertextx("Loading...", 160), 6, uicolour(UI_TEXT), shownpage());
  pageshow(shownpage());
}

void buildformationrates() {
  SessionState& s = world.session;
  IntArray rec(25, 0);
  std::FILE* f = std::fopen((s.gamebase + ".efs").c_str(), "rb");
  for (int k = 0; k < 255; k++) {
    s.formationrates[k] = 0;
    if (f && loadrecord(rec, f, 25, k)) s.formationrates[k] = rec[0];
  }
  if (f) std::fclose(f);
}

void sessionloop() {
  SessionState& s = world.session;
  LoopState& l = world.loop;
  while (true) {
    initgamestate();
    s.gameover = 0;
    s.quitstate = 0;
    l.stepcount = varyvalue(100, 60);
    l.curmap = genword(GEN_STARTMAP);
    l.prevmap = -1;
    l.pendingbox = l.pendingdoor = l.pendingbattle = l.pendingteleport = l.pendingnpc = l.pendingload = 0;
    filecopy(s.gamebase + ".dt1", s.workingfolder + "dt1.tmp");
    filecopy(s.gamebase + ".for", s.workingfolder + "for.tmp");
    int choice = -1;
    if (genbit(GEN_OPTIONS, OPT_SKIPTITLE)) {
      loadjoysettings();
      if (!genbit(GEN_OPTIONS, OPT_SKIPLOADSCREEN)) {
        if (genword(GEN_TITLESONG) > 0) playsong(genword(GEN_TITLESONG) - 1);
        pageclear(3);
        choice = saveloadscreen(2);
      }
    } else {
      if (showtitle() == 0) return;
      if (!genbit(GEN_OPTIONS, OPT_SKIPLOADSCREEN)) choice = saveloadscreen(1);
    }
    fadevolume(0);
    stopsong();
    fadeoutcolor(0, 0, 0);
    if (choice == -2) return;
    if (choice < 0) {
      pageclear(0);
      pageclear(1);
      addhero(1, 0, game.party.partystats);
      if (genword(GEN_NEWGAMESCRIPT) > 0) triggerscript(genword(GEN_NEWGAMESCRIPT), "newgame", {});
    } else {
      readsaveslot(choice);
      if (genword(GEN_LOADGAMESCRIPT) > 0) triggerscript(genword(GEN_LOADGAMESCRIPT), "loadgame", {choice == 32 ? -1 : choice});
      world.map.positionsrestored = true;
      world.map.samemap = true;
    }
    entermap();
    loadherowalkabouts();  // the NPCs' pictures came with the map entry
    loadtagtables();
    refreshherotags();
    refreshitemtags();
    l.fadecountdown = 1;
    world.caravan.steprequest = true;
    updateheroes();
    pollkeys();
    mainloop();
    clearplaythrough();
    bool again = s.quitstate == 2 ? genbit(GEN_OPTIONS, OPT_SKIPTITLE) : !(genbit(GEN_OPTIONS, OPT_SKIPTITLE) && genbit(GEN_OPTIONS, OPT_SKIPLOADSCREEN));
    if (!again) return;
  }
}

}  // namespace

namespace {

// The lumps of a game folder, copied as an archive's are unpacked: its
// regular files, not its subfolders.
void copygamefolder(const std::string& folder, const std::string& work) {
  for (const plat::DirEntry& e : plat::listdir(folder))
    if (!e.isdir && plat::isfile(folder + e.name)) filecopy(folder + e.name, work + e.name);
}

}  // namespace

void readarchinym() {
  SessionState& s = world.session;
  std::string file = s.gamefile;
  while (!file.empty() && file.back() == '/') file.pop_back();  // a game folder
  s.gamebase = s.workingfolder + namewithoutextension(namewithoutfolder(file));
  std::FILE* f = std::fopen((s.workingfolder + "archinym.lmp").c_str(), "rb");
  if (f) {
    char line[256] = {};
    if (std::fgets(line, sizeof line, f)) {
      std::string name = line;
      while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
      name = lowercase(name);
      // The base name is a file name inside the working folder.
      bool safe = !name.empty() && name.size() <= 8 && name.find('/') == std::string::npos && name != "." &&
                  name != "..";
      if (safe) s.gamebase = s.workingfolder + name;
    }
    std::fclose(f);
  }
  std::string caption = s.gamefile;
  std::vector<uint8_t> browse;
  if (readfilestart(s.workingfolder + "browse.txt", 2 + 38, browse) && browse.size() >= 2) {
    int len = browse[0] | (browse[1] << 8);
    if (len >= 1 && len <= 38 && browse.size() >= static_cast<size_t>(2 + len))
      caption = std::string(browse.begin() + 2, browse.begin() + 2 + len);
  }
  windowcaption(caption);
}

void checkformatversion(int version) {
  if (version == 5 || version == 6) return;
  pageclear(0);
  pageclear(1);
  pageshow(0);
  drawcenteredbox(160, 100, 240, 100, 3, 0);
  settextcolors(uicolour(UI_MENU), 0);
  if (version < 5) {
    drawtextedged("Obsolete RPG File", 52, 70, uicolour(UI_SELECTED), 0);
    const char* lines[] = {"this game was created with", "an obsolete version of the", "VELTAMOR. It may not run",
                           "as intended."};
    for (int i = 0; i < 4; i++) drawtext(lines[i], 52, 82 + 8 * i, 0);
  } else {
    drawtextedged("Unsupported RPG File", 52, 70, uicolour(UI_TEXT), 0);
    const char* lines[] = {"this game has features", "that are not supported in", "this version of the",
                           "VELTAMOR. Download the", "latest version at", "the Veltamor project page"};
    for (int i = 0; i < 6; i++) drawtext(lines[i], 52, 82 + 8 * i, 0);
  }
  fadeinmaster(eng.palette.master);
  pageshow(0);
  waitanykey();
  fadeoutcolor(0, 0, 0);
}

void initgamestate() {
  World& w = world;
  w.loop.lastslot = 0;
  resetinventory();
  resetitems();
  w.loop.money = genword(GEN_STARTMONEY);
  for (int h = 0; h < 4; h++) w.caravan.herospeed[h] = 4;
  for (int i = 0; i < TRAILLEN; i++) {
    w.caravan.trailx[i] = genword(GEN_STARTX) * 20;
    w.caravan.traily[i] = genword(GEN_STARTY) * 20;
    w.caravan.traildir[i] = 2;
  }
}

void clearplaythrough() {
  resetplaythrough();
  loadgeneraldata(world.session.gamebase, "General data is missing from ");
  loadmasterpalette(eng.palette.master, genword(GEN_MASTERPALETTE));
  dropallmapstates();
}

int showtitle() {
  SessionState& s = world.session;
  pageclear(3);
  pageload(s.gamebase + ".mxs", genword(GEN_TITLEBACKDROP), 3);
  if (genword(GEN_TITLESONG) > 0) playsong(genword(GEN_TITLESONG) - 1);
  fadevolume(s.musicvolume);
  ModalScreen title;
  beginscreen(title, false);
  int result = 0;
  while (true) {
    startframe(title);
    if (controlstate(CTRL_CANCEL) > 1) break;
    bool go = controlstate(CTRL_USE) > 1;
    for (int k = 2; k <= 88 && !go; k++) go = keystate(k) > 1;
    if (go) {
      result = -1;
      break;
    }
    bool pad = false;
    for (int j = 0; j < 2 && !pad; j++) {
      int* rec = eng.input.joystick;
      if (joystickstate(rec, j) && (rec[JOY_BUTTON1] == 0 || rec[JOY_BUTTON2] == 0)) {
        rec[JOY_BUTTON1] = rec[JOY_BUTTON2] = -1;
        loadjoysettings();
        pad = true;
      }
    }
    if (pad) {
      result = -1;
      break;
    }
    presentframe(title);
    if (title.frame == 2) {
      fadevolume(s.musicvolume);
      fadeinmaster(eng.palette.master);
    }
    dowait();
  }
  endscreen(title);
  return result;
}

void quitprogram(int fade) {
  fadevolume(0);
  if (fade) fadeoutcolor(0, 0, 0);
  throw ProgramExit{0};
}

namespace {

// From the chosen game to the end of its session loop: the working folder,
// the lumps, the general data, the font, the scripts. 0, or the exit code
// of a failure.
int playgame() {
  SessionState& s = world.session;
  // A game folder gets a private working folder too: the user's folder is
  // only read (its save file aside), and what the player derives from it
  // (script members, songs, map states, pages) goes to the working folder.
  s.workingfolder = makeworkingfolder(s.tempfolder);
  if (s.workingfolder.empty()) {
    std::fprintf(stderr, "veltamor: cannot make a working folder in %s\n", s.tempfolder.c_str());
    return 1;
  }
  s.ownworkingfolder = true;
  eng.video.workingfolder = s.workingfolder;
  if (!s.started) startsession();
  s.savefile = namewithoutextension(s.gameisfolder ? s.gamefile.substr(0, s.gamefile.size() - 1) : s.gamefile) + ".sav";
  drawloading();
  if (s.gameisfolder)
    copygamefolder(s.gamefile, s.workingfolder);
  else
    unpackarchive(s.gamefile, "", s.workingfolder);
  readarchinym();
  setgamepaths();
  filecopy(s.gamebase + ".dt1", s.workingfolder + "dt1.tmp");
  filecopy(s.gamebase + ".for", s.workingfolder + "for.tmp");
  // The compiled scripts: the ".vkp" lump is an archive of its own.
  if (fileexists(s.gamebase + ".vkp")) unpackarchive(s.gamebase + ".vkp", "", s.workingfolder);
  fadeoutcolor(0, 0, 0);
  world.loop.fadecountdown = 1;
  loadgeneraldata(world.session.gamebase);
  loadmasterpalette(eng.palette.master, genword(GEN_MASTERPALETTE));
  loadfont(s.gamebase);
  checkformatversion(genword(GEN_VERSION));
  buildformationrates();
  clearscriptstate();
  scripts.folder = s.workingfolder;
  sessionloop();
  return 0;
}

// A game chosen in the browser has ended: its session is shut down, its
// working folder removed and every table it filled emptied, so that the
// browser and the next game start as the first one did.
void leavegame() {
  fadevolume(0);
  fadeoutcolor(0, 0, 0);
  endsession();
  resetgame();
  startuptables();
}

}  // namespace

int runprogram() {
  SessionState& s = world.session;
  s.tempfolder = tempfolder();
  eng.input.joystickcalibrated = 0;
  startuptables();
  if (s.gamefile.empty() && !s.browsehook) {
    std::fprintf(stderr,
                 "veltamor: no game given; name a .rpg file or a game folder holding archinym.lmp "
                 "(see veltamor --help)\n");
    return 2;
  }
  while (true) {
    if (!s.gamegiven) {
      if (!s.started) startsession();
      std::string chosen = s.browsehook();
      if (chosen.empty()) return 0;
      s.gamefile = chosen;
      s.gameisfolder = chosen.back() == '/';
      eng.input.gamefile = s.gamefile;
    }
    if (int code = playgame()) return code;
    if (s.gamegiven) quitprogram(1);
    leavegame();
  }
}

void endsession() {
  SessionState& s = world.session;
  closefoemap();
  if (s.started) {
    resetscripts();
    musicclose();
    setvolume(s.musicvolume);
    s.started = false;
  }
  if (s.ownworkingfolder) removeworkingfolder(s.workingfolder);
  s.ownworkingfolder = false;
}
