// The world subsystem's process-wide state: one plain struct, one instance
// (`world`). The session, the main loop, the map, the caravan and camera, the
// NPCs, tags, textboxes and vehicles keep their tables here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/records.h"
#include "engine/sprites.h"
#include "game/game.h"

constexpr int GMAPWORDS = 22;  // map general data words used
constexpr int NPCCOUNT = 300;
constexpr int NPCDEFCOUNT = 36;
constexpr int NPCDEFWORDS = 15;
constexpr int DOORCOUNT = 100;
constexpr int DOORLINKCOUNT = 200;
constexpr int TRAILLEN = 16;
constexpr int TIMERCOUNT = 16;

struct SessionState {
  std::string tempfolder;     // ends in "/"
  std::string workingfolder;  // ends in "/"
  bool ownworkingfolder = false;  // made by us (removed at exit)
  std::string gamefile;
  bool gameisfolder = false;
  bool gamegiven = false;
  std::string exename;
  std::string gamebase;  // working folder + the game's base name
  std::string savefile;     // beside the game: <game>.sav
  std::string savefolder;   // --save-path or the settings' savepath ("" none)
  int quitstate = 0;
  int gameover = 0;
  int musicvolume = 15;
  int frametime = 80;
  int formationrates[255] = {};
  bool started = false;  // the session started music and set its hooks
  bool displayopen = false;  // the display is open (once a run)
  // Runs the file browser when no game was named: the chosen game (a game
  // folder ends in "/") or "" when the player backs out.
  std::string (*browsehook)() = nullptr;
};

struct NPCInst {
  int x = 0, y = 0;
  int xleft = 0, yleft = 0;
  int id = 0;  // definition + 1; 0 none; negative = hidden by its tags
  int dir = 0;
  int frame = 0;
  int extra1 = 0, extra2 = 0;
};

struct Timer {
  int count = 0;
  int speed = 0;
  int ticks = 0;
  int trigger = 0;
  int flags = 0;
  int string = 0;
};

// Tile-animation state of one of the two patterns.
struct TileAnim {
  int offset = 0;
  int op = 0;
  int wait = 0;
};

struct MapState {
  IntArray gmap = IntArray(GMAPWORDS + 10, 0);
  // Layered maps as in memory: word 0 width, word 1 height, then the tile
  // bytes two to a word, low byte first.
  IntArray tilemap = IntArray(2, 0);
  IntArray passmap = IntArray(2, 0);
  std::FILE* foemap = nullptr;
  int foewidth = 0;
  int doorx[DOORCOUNT] = {}, doory[DOORCOUNT] = {};
  IntArray doorpresent = IntArray((DOORCOUNT + 15) / 16, 0);
  IntArray doorlinks = IntArray(1000, 0);
  std::string mapname;
  IntArray tap = IntArray(40, 0);
  TileAnim anim[2];
  NPCInst npcs[NPCCOUNT];
  int npcdefs[NPCDEFCOUNT][NPCDEFWORDS] = {};
  // Entry flags, set by the caller of entermap and cleared by it.
  bool afterbattle = false;
  bool samemap = false;
  bool positionsrestored = false;
  int battleresult = 0;
};

struct Caravan {
  int trailx[TRAILLEN] = {}, traily[TRAILLEN] = {}, traildir[TRAILLEN] = {}, trailz[TRAILLEN] = {};
  int xleft[4] = {}, yleft[4] = {};
  int herospeed[4] = {4, 4, 4, 4};
  int herowalk[4] = {};
  bool moved[4] = {};
  int camx = 0, camy = 0;
  bool steprequest = false;  // a step check at the current position is due
};

struct LoopState {
  int curmap = 0, prevmap = -1;
  int showbox = 0;
  int talknpc = -1;
  int talkerdir = 0;  // the direction the talking NPC had before it turned
  int choicecursor = 0;
  int stepcount = 0;
  int fadecountdown = 0;
  int mapnameframes = 0;
  std::string mapnametextshown;  // the name (or a debug message) shown
  std::string statusline;
  int prebattlesong = -1;
  int wallsoff = 0;
  int showtags = 0;
  int frameparity = 0;
  int pendingbox = 0, pendingdoor = 0, pendingbattle = 0, pendingteleport = 0, pendingnpc = 0, pendingload = 0;
  Timer timers[TIMERCOUNT];
  double lastplaytick = 0;  // clock seconds at the last play-time tick
  int formationcursor = 0;  // kept for the whole run
  int money = 0;
  int lastslot = 0;  // the slot last saved or loaded + 1, 0 none
  int textboxshown = -1;  // the box on screen, -1 none
};

constexpr int WALKABOUTSLOTS = 4 + NPCDEFCOUNT;

// The walkabout pictures (eight 20x20 frames a slot) and their 16-colour
// palette slots: 0..3 the caravan, 4 + d NPC definition d.
struct Walkabouts {
  IntArray pictures = IntArray(WALKABOUTSLOTS * 8 * 102, 0);
  IntArray palettes = IntArray(WALKABOUTSLOTS * 8, 0);
  bool loaded[WALKABOUTSLOTS] = {};
  // Each slot's eight frames as page bytes through the slot's own palette,
  // made at the first drawing after the slot was loaded or cleared.
  SpriteImage images[WALKABOUTSLOTS][8];
  bool imaged[WALKABOUTSLOTS] = {};
};

// The point a dismounting party walks to, and whether it lies across the
// map edge.
struct RideWalk {
  int walkx = 0, walky = 0;
  bool walkwrapped = false;
};

// The textbox on screen: the loaded box (lines after the text codes, the 21
// conditional words, the choices, the box bits and the 7 appearance words);
// and the F4 tag display's cursor.
constexpr int TEXTBOXLINES = 8;
constexpr int TEXTBOXWORDS = 21;
constexpr int TEXTBOXLOOKS = 7;
constexpr int TAGDISPLAYROWS = 5;

struct TextboxState {
  std::string lines[TEXTBOXLINES];
  int words[TEXTBOXWORDS] = {};
  int boxbits = 0;
  std::string choicetext[2];
  int choicetag[2] = {};
  int appearance[TEXTBOXLOOKS] = {};
  int choiceflash = 0;  // flips on every drawing of the choice
  // The tag display: cursor, top row and the names of the rows shown.
  int tagcursor = 0;
  int tagtop = 0;
  int namestop = -1;  // the top row whose names are in tagnames, -1 none
  std::string tagnames[TAGDISPLAYROWS];
  std::string rowtext;  // reused for each row drawn
};

// What the last save knew of the save file: the file (a link's target),
// its bytes as written, and an open descriptor of it, which keeps its inode
// number from being given to another file; the identity is compared under
// the lock before the bytes are used again.
struct SaveFileCache {
  std::string path;
  int fd = -1;
  uint64_t dev = 0, ino = 0;
  int64_t size = 0, mtimens = 0, ctimens = 0;
  std::vector<uint8_t> bytes;
};

// Save games: why the last save failed, a test's hook between writing the
// new save file and renaming it over the old one, the save file last
// written, the files already said to be no save file, and the origin of the
// map last saved or loaded (from the ".map" lump, with the record sizes).
struct SaveState {
  std::string failure;
  void (*beforereplace)(const std::string& newfile) = nullptr;
  SaveFileCache cache;
  std::vector<std::string> notregular;
  struct Origin {
    int map = -1;
    std::string file, binsize;
    int x = 0, y = 0;
  } origin;
};

// The modal screen of this subsystem that is open (the innermost), for the
// state dump: its name ("" none) and its cursor.
struct OpenScreen {
  std::string name;
  int cursor = 0;
};

// The screens of other subsystems that the main menu opens, set by the
// session at start-up; a null link does nothing. itemsscreen returns 0, a
// textbox to show (> 0), or < 0 to close the menu.
struct MenuLinks {
  int (*itemsscreen)(PartyStats& partystats) = nullptr;
  void (*spellsscreen)(int slot, PartyStats& partystats) = nullptr;
  void (*statusscreen)(int slot, PartyStats& partystats) = nullptr;
  void (*equipscreen)(int slot, PartyStats& partystats) = nullptr;
};

// The modes above the world that a textbox's words open there and then (the
// battle, the shop and the inn), set by the session at start-up; a null
// link does nothing.
struct TextboxLinks {
  // Fights a formation (runbattle): 1 won, 0 escaped or beaten; `died`
  // becomes 1 when every hero was beaten.
  int (*battle)(int formation, PartyStats& partystats, int& died) = nullptr;
  // The shop menu of a shop (shopmenu).
  void (*shop)(int shop, int& fadecountdown, PartyStats& partystats) = nullptr;
  // The inn screen at a price (innscreen): true when the party paid.
  bool (*inn)(int& choice, int price, int& fadecountdown, PartyStats& partystats) = nullptr;
  // The inn's rest of the active party (innrest).
  void (*innrest)(PartyStats& partystats) = nullptr;
};

// The destination tiles of the visible NPCs, counted per tile, so that an
// NPC's step check asks one table instead of every other NPC: an open-
// addressed table of tile keys (a slot with count 0 is empty), kept up to
// date as NPCs move and checked against every NPC at the start of each
// update. It never holds more keys than there are NPCs.
constexpr int OCCUPANCYSLOTS = 1024;
static_assert(OCCUPANCYSLOTS >= 3 * NPCCOUNT);

struct NPCOccupancy {
  int64_t key[OCCUPANCYSLOTS] = {};
  int count[OCCUPANCYSLOTS] = {};
  bool counted[NPCCOUNT] = {};
  int64_t npckey[NPCCOUNT] = {};
  int pixel[NPCCOUNT][2] = {};  // the destination pixel npckey was made from
  // The map the keys were made for: wrap mode, size in pixels.
  bool wrap = false;
  int width = 0, height = 0;
};

struct World {
  SessionState session;
  int ridestate[22] = {};
  RideWalk ride;
  MapState map;
  Caravan caravan;
  LoopState loop;
  Walkabouts walkabouts;
  TextboxState textbox;
  SaveState save;
  OpenScreen openscreen;
  MenuLinks menulinks;
  TextboxLinks boxlinks;
  NPCOccupancy occupancy;
};

extern World world;

// Puts the world tables back to their start values (closes the foemap).
void resetworld();
// Adds the world's part of the --dump-state record: the map, the leader's
// position and the caravan, camera, general data, tags, NPCs, vehicle,
// textbox, money and the session's end state.
void dumpworldstate(nlohmann::json& j);

inline int gmapword(int k) { return k >= 0 && k < static_cast<int>(world.map.gmap.size()) ? world.map.gmap[k] : 0; }
inline bool riding() { return world.ridestate[0] != 0; }
inline int ridephase() { return world.ridestate[6]; }
