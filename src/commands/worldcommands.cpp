// The script commands that act on the world: the caravan's heroes on the
// map, the camera, NPC instances and definitions, tags and the current map's
// data, tiles and saved states, the backdrop, the suspend switches that
// rebuild something, and the screens a script may open. Also the NPC
// reference resolver the waits and requests use.
#include "commands/worldcommands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "commands/commandkit.h"
#include "commands/commands.h"
#include "engine/archive.h"
#include "engine/engine.h"
#include "engine/palette.h"
#include "engine/records.h"
#include "engine/text.h"
#include "engine/tilemap.h"
#include "engine/video.h"
#include "game/chance.h"
#include "game/game.h"
#include "game/globaltexts.h"
#include "game/tags.h"
#include "screens/mainmenu.h"
#include "screens/shops.h"
#include "script/script.h"
#include "world/heroes.h"
#include "world/maps.h"
#include "world/npcs.h"
#include "world/savegame.h"
#include "world/textbox.h"
#include "world/vehicles.h"
#include "world/world.h"

namespace {

// Pixels of a tile count, within the world's limit.
int32_t pixels(int32_t tiles) { return worldtiles(tiles); }
int32_t negated(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }

// ---- NPC references ----

// The instance an NPC reference names: -300..-1 the instance -ref - 1
// itself, 0..35 the first present instance of that definition; -1 none.
int npcof(int ref) {
  if (ref >= -NPCCOUNT && ref <= -1) return -ref - 1;
  if (ref >= 0 && ref < NPCDEFCOUNT)
    for (int i = 0; i < NPCCOUNT; i++)
      if (world.map.npcs[i].id == ref + 1) return i;
  return -1;
}

NPCInst* npcat(int ref) {
  int i = npcof(ref);
  return i < 0 ? nullptr : &world.map.npcs[i];
}

bool validdef(int d) { return d >= 0 && d < NPCDEFCOUNT; }
bool validdir(int d) { return d >= 0 && d <= 3; }
bool validhero(int h) { return h >= 0 && h <= 3; }

// A pending step of tiles x 20 pixels in direction dir: a positive yleft
// walks north, a negative one south; a positive xleft west, a negative east.
void setstep(int dir, int tiles, int& xleft, int& yleft) {
  int d = pixels(tiles);
  switch (dir) {
    case 0: yleft = d; break;
    case 1: xleft = negated(d); break;
    case 2: yleft = negated(d); break;
    case 3: xleft = d; break;
  }
}

// Whether a wall stops a step from tile (tx, ty) in direction dir.
bool wallblocks(int tx, int ty, int dir) {
  int xleft = 0, yleft = 0;
  setstep(dir, 1, xleft, yleft);
  return blockstep(tx, ty, xleft, yleft, false);
}

// ---- Suspend switches that rebuild something ----

void cmdcaravanon(int) {
  game.gen[GEN_SUSPEND] &= ~(1 << SUSPEND_CARAVAN);
  // The followers fall in behind the leader again, on its own spot.
  Caravan& c = world.caravan;
  for (int k = 1; k < TRAILLEN; k++) {
    c.trailx[k] = c.trailx[0];
    c.traily[k] = c.traily[0];
    c.traildir[k] = c.traildir[0];
  }
}

void cmdencounterson(int) {
  game.gen[GEN_SUSPEND] &= ~(1 << SUSPEND_RANDOMBATTLES);
  world.loop.stepcount = varyvalue(100, 60);
}

// ---- Heroes on the map ----

void cmdherostep(int) {
  int h = arg(0);
  if (!validhero(h) || !validdir(arg(1))) return;
  world.caravan.traildir[5 * h] = arg(1);
  setstep(arg(1), arg(2), world.caravan.xleft[h], world.caravan.yleft[h]);
}

void cmdheroes(int id) {
  int h = arg(0);
  if (!validhero(h)) return;
  Caravan& c = world.caravan;
  int e = 5 * h;
  switch (id) {
    case CMD_HEROFACINGSET: c.traildir[e] = std::abs(arg(1) % 4); break;
    case CMD_HEROFACING: result(c.traildir[e]); break;
    case CMD_HEROFRAMESET: c.herowalk[h] = clampint(arg(1), 0, 1) * 2; break;
    case CMD_HEROFRAMEGET: result(c.herowalk[h] / 2); break;
    case CMD_HEROSPEEDSET: c.herospeed[h] = clampint(arg(1), 0, 20); break;
    case CMD_HEROTILEX: result(floordiv(c.trailx[e], 20)); break;
    case CMD_HEROTILEY: result(floordiv(c.traily[e], 20)); break;
    case CMD_HEROPIXX: result(c.trailx[e]); break;
    case CMD_HEROPIXY: result(c.traily[e]); break;
    case CMD_HEROPIXSET:
      c.trailx[e] = worldpixels(arg(1));
      c.traily[e] = worldpixels(arg(2));
      break;
    case CMD_HEROTILESET:
      // The hero's own entry and the four trail entries behind it; the last
      // hero's entry is the end of the trail.
      for (int k = e; k < e + 5 && k < TRAILLEN; k++) {
        c.trailx[k] = pixels(arg(1));
        c.traily[k] = pixels(arg(2));
      }
      break;
    case CMD_HEROMOVING: result(truthof(c.xleft[h] != 0 || c.yleft[h] != 0)); break;
    case CMD_HEROWALLBLOCKED:
      if (validdir(arg(1))) result(truthof(wallblocks(floordiv(c.trailx[e], 20), floordiv(c.traily[e], 20), arg(1))));
      break;
  }
}

void cmdheroheightset(int) { world.caravan.trailz[5 * clampint(arg(0), 0, 3)] = worldpixels(arg(1)); }

void cmdpartyfirsthero(int) {
  for (int s = 0; s < ACTIVESLOTS; s++)
    if (game.party.hero[s] > 0) {
      result(game.party.hero[s] - 1);
      return;
    }
}

void cmdherorank(int) {
  int rank = 0;
  for (int s = 0; s < ACTIVESLOTS; s++) {
    if (game.party.hero[s] <= 0) continue;
    if (game.party.hero[s] - 1 == arg(0)) {
      result(rank);
      return;
    }
    rank++;
  }
  result(-1);
}

void cmdrankhero(int) {
  if (arg(0) < 0 || arg(0) > 3) return;
  int rank = 0;
  for (int s = 0; s < ACTIVESLOTS; s++) {
    if (game.party.hero[s] <= 0) continue;
    if (rank++ == arg(0)) {
      result(game.party.hero[s] - 1);
      return;
    }
  }
  result(-1);
}

// ---- Camera ----

void cmdcamera(int id) {
  IntArray& g = game.gen;
  switch (id) {
    case CMD_CAMERAHERO:
      g[45] = 0;
      g[46] = clampint(arg(0), 0, 3) * 5;
      break;
    case CMD_CAMERANPC: {
      int i = npcof(arg(0));
      if (i < 0) return;
      g[45] = 1;
      g[46] = i;
      break;
    }
    case CMD_CAMERAPAN: {
      int speed = arg(2), distance = arg(1);
      g[45] = 2;
      g[46] = clampint(arg(0), 0, 3);
      double ticks = std::nearbyint(20.0 / std::max(speed, 1) * std::max(distance, 0));
      g[47] = ticks >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(ticks);
      g[48] = clampint(speed, 0, WORLDLIMIT);
      break;
    }
    case CMD_CAMERAFOCUS:
      g[45] = 3;
      g[46] = static_cast<int32_t>(static_cast<uint32_t>(pixels(arg(0))) - 150u);
      g[47] = static_cast<int32_t>(static_cast<uint32_t>(pixels(arg(1))) - 90u);
      g[48] = arg(2) == INT32_MIN ? WORLDLIMIT : std::min(std::abs(arg(2)), WORLDLIMIT);
      g[49] = g[48];
      break;
    case CMD_CAMERAPIXSET:
      g[45] = -1;
      world.caravan.camx = worldpixels(arg(0));
      world.caravan.camy = worldpixels(arg(1));
      break;
    case CMD_CAMERAPIXX: result(world.caravan.camx); break;
    case CMD_CAMERAPIXY: result(world.caravan.camy); break;
  }
}

// ---- NPCs ----

// The copy-th instance (from 0) that passes the test; copy -1 counts them.
// The result is the instance's reference, 0 when there is none.
template <typename Test>
int32_t findnpc(int copy, Test test) {
  int found = 0;
  for (int i = 0; i < NPCCOUNT; i++) {
    if (!test(world.map.npcs[i])) continue;
    if (found == copy) return -(i + 1);
    found++;
  }
  return copy == -1 ? found : 0;
}

void cmdnpcref(int) {
  if (!validdef(arg(0)) || arg(1) < 0) return;
  int d = arg(0);
  result(findnpc(arg(1), [d](const NPCInst& n) { return n.id == d + 1; }));
}

void cmdnpcreftile(int) {
  int x = arg(0), y = arg(1);
  result(findnpc(arg(2), [x, y](const NPCInst& n) {
    return n.id > 0 && floordiv(n.x, 20) == x && floordiv(n.y, 20) == y;
  }));
}

void cmdnpcrefpixel(int) {
  int x = arg(0), y = arg(1);
  result(findnpc(arg(2), [x, y](const NPCInst& n) {
    return n.id > 0 && x >= n.x && x < n.x + 20 && y >= n.y && y < n.y + 20;
  }));
}

void cmdnpcdefof(int) {
  NPCInst* n = npcat(arg(0));
  result(n != nullptr && n->id != 0 ? std::abs(n->id) - 1 : -1);
}

void cmdnpcdefcount(int) {
  if (validdef(arg(0))) result(findnpc(-1, [d = arg(0)](const NPCInst& n) { return n.id == d + 1; }));
}

void cmdnpcdefchange(int) {
  NPCInst* n = npcat(arg(0));
  if (n == nullptr || !validdef(arg(1))) return;
  // A hidden instance stays hidden until the next visibility refresh.
  n->id = n->id < 0 ? -(arg(1) + 1) : arg(1) + 1;
}

void cmdnpcspawn(int) {
  if (!validdef(arg(0))) return;
  for (int i = NPCCOUNT - 1; i >= 0; i--) {
    NPCInst& n = world.map.npcs[i];
    if (n.id != 0) continue;
    n = NPCInst{};
    n.id = arg(0) + 1;
    n.x = pixels(arg(1));
    n.y = pixels(arg(2));
    n.dir = std::abs(arg(3) % 4);
    result(-(i + 1));
    return;
  }
}

void cmdnpcremove(int) {
  if (NPCInst* n = npcat(arg(0))) *n = NPCInst{};
}

void cmdnpcs(int id) {
  NPCInst* p = npcat(arg(0));
  if (p == nullptr) return;
  NPCInst& n = *p;
  switch (id) {
    case CMD_NPCTILEX: result(floordiv(n.x, 20)); break;
    case CMD_NPCTILEY: result(floordiv(n.y, 20)); break;
    case CMD_NPCPIXX: result(n.x); break;
    case CMD_NPCPIXY: result(n.y); break;
    case CMD_NPCTILESET:
      n.x = pixels(arg(1));
      n.y = pixels(arg(2));
      break;
    case CMD_NPCPIXSET:
      n.x = worldpixels(arg(1));
      n.y = worldpixels(arg(2));
      break;
    case CMD_NPCSTEP:
      if (!validdir(arg(1))) return;
      n.dir = arg(1);
      setstep(arg(1), arg(2), n.xleft, n.yleft);
      break;
    case CMD_NPCFACINGSET: n.dir = std::abs(arg(1) % 4); break;
    case CMD_NPCFACING: result(n.dir); break;
    case CMD_NPCFRAMESET: n.frame = clampint(arg(1), 0, 1) * 2; break;
    case CMD_NPCFRAMEGET: result(n.frame / 2); break;
    case CMD_NPCIDLE: result(truthof(n.xleft == 0 && n.yleft == 0)); break;
    case CMD_NPCMOVING: result(truthof(n.xleft != 0 || n.yleft != 0)); break;
    case CMD_NPCEXTRAGET:
      if (arg(1) % 2 == 0) result(n.extra1);
      if (arg(1) % 2 == 1) result(n.extra2);
      break;
    case CMD_NPCEXTRASET:
      if (arg(1) % 2 == 0) n.extra1 = arg(2);
      if (arg(1) % 2 == 1) n.extra2 = arg(2);
      break;
    case CMD_NPCWALLBLOCKED:
      if (validdir(arg(1))) result(truthof(wallblocks(floordiv(n.x, 20), floordiv(n.y, 20), arg(1))));
      break;
  }
}

// The definition named by a definition number 0..35, or by the instance of
// a negative NPC reference; -1 none.
int defof(int a) {
  if (a >= 0) return validdef(a) ? a : -1;
  NPCInst* n = npcat(a);
  return n != nullptr && n->id != 0 ? std::abs(n->id) - 1 : -1;
}

void cmdnpcdeffield(int) {
  int d = defof(arg(0));
  if (d >= 0) result(readnpcdef(d, arg(1)));
}

void cmdnpcdeffieldset(int) {
  int d = defof(arg(0));
  if (d < 0) return;
  writenpcdef(d, arg(1), arg(2));
  if (arg(1) == 0 || arg(1) == 1) loadwalkaboutslot(4 + d, readnpcdef(d, 0), readnpcdef(d, 1));
}

// ---- Tags and the map's general data ----

void cmdtagtest(int) { result(truthof(tagcondition(arg(0), false))); }

void cmdtagassign(int) {
  if (arg(0) < 2) return;
  settag(arg(0), arg(1) != 0 ? 1 : 0);
  refreshnpcvisibility();
}

void cmdmapgeneralget(int) {
  if (arg(0) >= 0 && arg(0) <= 19) result(gmapword(arg(0)));
}

void cmdmapgeneralset(int) {
  if (arg(0) < 0 || arg(0) > 19) return;
  world.map.gmap[arg(0)] = arg(1);
  if (arg(0) == 5) setmapedge(-1);
  if (arg(0) == 6 && gmapword(5) == 2) setmapedge(arg(1));
}

// ---- The map, its tiles and its saved states ----

int mapw() { return mapwidth(world.map.tilemap); }
int maph() { return mapheight(world.map.tilemap); }
int clampx(int x) { return clampint(x, 0, mapw() - 1); }
int clampy(int y) { return clampint(y, 0, maph() - 1); }

void cmdmapnumber(int) { result(world.loop.curmap); }
void cmdmapwide(int) { result(mapw()); }
void cmdmaphigh(int) { result(maph()); }

void cmdtileget(int) {
  int layer = argcount() >= 3 ? clampint(arg(2), 0, 2) : 0;
  result(maptileat(world.map.tilemap, clampx(arg(0)), clampy(arg(1)), layer));
}

void cmdtileput(int) {
  int layer = argcount() >= 4 ? clampint(arg(3), 0, 2) : 0;
  setmaptileat(world.map.tilemap, clampx(arg(0)), clampy(arg(1)), layer, clampint(arg(2), 0, 255));
}

void cmdpassget(int) {
  result(maptileat(world.map.passmap, clampint(arg(0), 0, mapwidth(world.map.passmap) - 1),
                   clampint(arg(1), 0, mapheight(world.map.passmap) - 1), 0));
}

void cmdpassput(int) {
  setmaptileat(world.map.passmap, clampint(arg(0), 0, mapwidth(world.map.passmap) - 1),
               clampint(arg(1), 0, mapheight(world.map.passmap) - 1), 0, clampint(arg(2), 0, 255));
}

void cmdtilesetswap(int) {
  if (arg(0) < -1) return;
  int tileset = arg(0) == -1 ? gmapword(0) : arg(0);
  pageload(world.session.gamebase + ".til", tileset, 3);
  loadrecord(world.map.tap, world.session.gamebase + ".tap", 40, tileset);
  world.map.anim[0] = TileAnim{};
  world.map.anim[1] = TileAnim{};
}

void cmdtileanimset(int) {
  if (arg(0) == 0 || arg(0) == 1) world.map.anim[arg(0)].offset = arg(1) % 160;
}

void cmdtileanimget(int) {
  if (arg(0) == 0 || arg(0) == 1) result(world.map.anim[arg(0)].offset);
}

void cmdtileanimbase(int) {
  int t = arg(0);
  if (t < 160)
    result(t);
  else if (t <= 255)
    result(world.map.tap[static_cast<size_t>(20 * ((t - 160) / 48))] + (t - 160) % 48);
}

void cmdmapstatestore(int) {
  int parts = arg(0), slot = arg(1);
  if (slot >= 0 && slot <= 31)
    storemapstate(slot, parts, "state");
  else if (slot == -1)
    storemapstate(world.loop.curmap, parts, "map");
}

// The width and height words of a layered map file; false when it is
// missing or too short to hold them.
bool layeredsize(const std::string& file, int& w, int& h) {
  std::vector<uint8_t> head;
  return readfilestart(file, 11, head) && layeredmapsize(head, w, h);
}

// A kept tile map or passability map of a numbered state: used when its
// size is that of the current map's own lump, else the map stays as it is.
void restorestatelayer(int slot, const char* suffix, char letter, IntArray& dest, int layers) {
  std::string file = world.session.workingfolder + "state" + std::to_string(slot) + suffix;
  int sw, sh, lw, lh;
  if (layeredsize(file, sw, sh) && layeredsize(maplump(world.loop.curmap, letter), lw, lh) && sw == lw && sh == lh)
    loadlayeredmap(file, dest, layers);
}

void cmdmapstaterestore(int) {
  int parts = arg(0), slot = arg(1);
  if (slot >= 0 && slot <= 31) {
    // The general data and NPC parts; the layers are checked against the
    // current map here, since a state's number is not a map number.
    restoremapstate(slot, parts & (MAPPART_GMAP | MAPPART_NPCS | MAPPART_NPCDEFS), "state", 1);
    if (parts & MAPPART_TILES) restorestatelayer(slot, "_t.tmp", 't', world.map.tilemap, 3);
    if (parts & MAPPART_PASS) restorestatelayer(slot, "_p.tmp", 'p', world.map.passmap, 1);
  } else if (slot == -1) {
    restoremapstate(world.loop.curmap, parts, "map", 0);
  } else {
    return;
  }
  if (parts & MAPPART_NPCDEFS) loadnpcwalkabouts();
}

void cmdmapstatereload(int) {
  loadmapparts(world.loop.curmap, arg(0));
  if (arg(0) & MAPPART_NPCDEFS) loadnpcwalkabouts();
}

void cmdmapstatedrop(int) { dropmapstate("map" + std::to_string(world.loop.curmap), arg(0)); }

void cmdbackdropshow(int) {
  game.gen[GEN_SCRIPTBACKDROP] = clampint(std::min(arg(0), INT32_MAX - 1) + 1, 0, genword(GEN_MAXBACKDROP));
  refreshpage3();
}

void cmdbackdrophide(int) {
  game.gen[GEN_SCRIPTBACKDROP] = 0;
  refreshpage3();
}

// ---- Screens and world actions ----

void cmdvehicleleave(int) { forcedismount(); }
// Only a box on screen is advanced: the words of the last one are still
// kept, and advancing them again would repeat its actions (money, items, a
// battle).
void cmdtextboxadvance(int) {
  if (world.loop.showbox > 0) advancetextbox();
}
void cmdminimaprun(int) { minimap(); }

void cmdmainmenurun(int) {
  mainmenu();
  refreshpage3();
  loadwalkabouts();
  refreshnpcvisibility();
}

void cmdshoprun(int) {
  if (arg(0) < 0) return;
  shopmenu(arg(0), world.loop.fadecountdown, game.party.partystats);
  pageload(world.session.gamebase + ".til", gmapword(0), 3);
}

void cmdslotlastused(int) { result(world.loop.lastslot); }

// The save screen; a chosen slot is saved when `save` (a failed save shows
// its notice and the script goes on). The result is the slot + 1, 0 none.
void runsavescreen(bool save) {
  int slot = saveloadscreen(0);
  if (slot >= 0 && save) savegame(slot);
  loadwalkabouts();
  result(slot + 1);
}
void cmdsavescreenrun(int) { runsavescreen(true); }
void cmdsavescreenoptional(int) { runsavescreen(arg(0) != 0); }

bool scriptslot(int32_t slot) { return slot >= 1 && slot <= QUICKSAVESLOT; }

void cmdslotsave(int) {
  if (scriptslot(arg(0))) savegame(arg(0) - 1);
}

// The load goes through the main loop, which clears the play-through (and
// with it every script) before it loads.
void requestload(int slot) {
  world.loop.pendingload = slot + 1;
  enterwait(slot + 1);
}

void cmdslotloadrequest(int) {
  if (scriptslot(arg(0)) && saveslotinuse(arg(0) - 1)) requestload(arg(0) - 1);
}

void cmdloadscreenrun(int) {
  int slot = saveloadscreen(1);
  result(slot >= 0 ? slot + 1 : 0);
  if (arg(0) == 0) return;
  if (slot == -2) {
    world.session.quitstate = 2;
    fadeoutcolor(0, 0, 0);
    enterwait(0);
  } else if (slot >= 0) {
    requestload(slot);
  }
}

void cmdpartyorderrun(int) { teamscreen(false); }
void cmdpartyteamrun(int) { teamscreen(true); }
void cmdheropickerrun(int) { result(heropicker(globaltext(GT_WHICHHERO, "Which Hero?", 20), true)); }
void cmdheronamingrun(int) {
  if (validpartyslot(arg(0)) && slotoccupied(game.party, arg(0))) heronaming(arg(0));
}

// The note of a script that runs long: on the status line, drawn at once
// over the picture shown (the frame is not redrawn while the script runs).
void shownote(const std::string& text) {
  world.loop.statusline = text;
  int page = shownpage();
  boxfill(0, 190, PAGEW, PAGEH - 190, 0, page);
  drawtextedged(text, 0, 190, uicolour(UI_TEXT), page);
  pageshow(page);
}

}  // namespace

void registerworldcommands() {
  scripts.hooks.npcinstance = npcof;
  scripts.hooks.shownote = shownote;
  scripts.hooks.reentryallowed = [] { return genbit(GEN_OPTIONS, OPT_SCRIPTREENTRY); };
  registercommand(CMD_CARAVANON, cmdcaravanon);
  registercommand(CMD_CARAVANON_119, cmdcaravanon);
  registercommand(CMD_ENCOUNTERSON, cmdencounterson);
  registercommand(CMD_ENCOUNTERSON_169, cmdencounterson);

  registercommand(CMD_HEROSTEP, cmdherostep);
  for (int id : {CMD_HEROFACINGSET, CMD_HEROFACING, CMD_HEROFRAMESET, CMD_HEROFRAMEGET, CMD_HEROSPEEDSET, CMD_HEROTILEX,
                 CMD_HEROTILEY, CMD_HEROPIXX, CMD_HEROPIXY, CMD_HEROPIXSET, CMD_HEROTILESET, CMD_HEROMOVING,
                 CMD_HEROWALLBLOCKED})
    registercommand(id, cmdheroes);
  registercommand(CMD_HEROHEIGHTSET, cmdheroheightset);
  registercommand(CMD_PARTYFIRSTHERO, cmdpartyfirsthero);
  registercommand(CMD_HERORANK, cmdherorank);
  registercommand(CMD_RANKHERO, cmdrankhero);

  for (int id : {CMD_CAMERAHERO, CMD_CAMERANPC, CMD_CAMERAPAN, CMD_CAMERAFOCUS, CMD_CAMERAPIXSET, CMD_CAMERAPIXX,
                 CMD_CAMERAPIXY})
    registercommand(id, cmdcamera);

  registercommand(CMD_NPCREF, cmdnpcref);
  registercommand(CMD_NPCREFTILE, cmdnpcreftile);
  registercommand(CMD_NPCREFPIXEL, cmdnpcrefpixel);
  registercommand(CMD_NPCDEFOF, cmdnpcdefof);
  registercommand(CMD_NPCDEFCOUNT, cmdnpcdefcount);
  registercommand(CMD_NPCDEFCHANGE, cmdnpcdefchange);
  registercommand(CMD_NPCSPAWN, cmdnpcspawn);
  registercommand(CMD_NPCREMOVE, cmdnpcremove);
  for (int id : {CMD_NPCTILEX, CMD_NPCTILEY, CMD_NPCPIXX, CMD_NPCPIXY, CMD_NPCTILESET, CMD_NPCPIXSET, CMD_NPCSTEP,
                 CMD_NPCFACINGSET, CMD_NPCFACING, CMD_NPCFRAMESET, CMD_NPCFRAMEGET, CMD_NPCIDLE, CMD_NPCMOVING,
                 CMD_NPCEXTRAGET, CMD_NPCEXTRASET, CMD_NPCWALLBLOCKED})
    registercommand(id, cmdnpcs);
  registercommand(CMD_NPCDEFFIELD, cmdnpcdeffield);
  registercommand(CMD_NPCDEFFIELDSET, cmdnpcdeffieldset);

  registercommand(CMD_TAGTEST, cmdtagtest);
  registercommand(CMD_TAGASSIGN, cmdtagassign);
  registercommand(CMD_MAPGENERALGET, cmdmapgeneralget);
  registercommand(CMD_MAPGENERALSET, cmdmapgeneralset);

  registercommand(CMD_MAPNUMBER, cmdmapnumber);
  registercommand(CMD_MAPWIDE, cmdmapwide);
  registercommand(CMD_MAPHIGH, cmdmaphigh);
  registercommand(CMD_TILEGET, cmdtileget);
  registercommand(CMD_TILEPUT, cmdtileput);
  registercommand(CMD_PASSGET, cmdpassget);
  registercommand(CMD_PASSPUT, cmdpassput);
  registercommand(CMD_TILESETSWAP, cmdtilesetswap);
  registercommand(CMD_TILEANIMSET, cmdtileanimset);
  registercommand(CMD_TILEANIMGET, cmdtileanimget);
  registercommand(CMD_TILEANIMBASE, cmdtileanimbase);
  registercommand(CMD_MAPSTATESTORE, cmdmapstatestore);
  registercommand(CMD_MAPSTATERESTORE, cmdmapstaterestore);
  registercommand(CMD_MAPSTATERELOAD, cmdmapstatereload);
  registercommand(CMD_MAPSTATEDROP, cmdmapstatedrop);
  registercommand(CMD_BACKDROPSHOW, cmdbackdropshow);
  registercommand(CMD_BACKDROPHIDE, cmdbackdrophide);

  registercommand(CMD_VEHICLELEAVE, cmdvehicleleave);
  registercommand(CMD_SHOPRUN, cmdshoprun);
  registercommand(CMD_TEXTBOXADVANCE, cmdtextboxadvance);
  registercommand(CMD_MINIMAPRUN, cmdminimaprun);
  registercommand(CMD_MAINMENURUN, cmdmainmenurun);
  registercommand(CMD_SLOTLASTUSED, cmdslotlastused);
  registercommand(CMD_SAVESCREENRUN, cmdsavescreenrun);
  registercommand(CMD_SAVESCREENOPTIONAL, cmdsavescreenoptional);
  registercommand(CMD_SLOTSAVE, cmdslotsave);
  registercommand(CMD_SLOTLOADREQUEST, cmdslotloadrequest);
  registercommand(CMD_LOADSCREENRUN, cmdloadscreenrun);
  registercommand(CMD_PARTYORDERRUN, cmdpartyorderrun);
  registercommand(CMD_PARTYTEAMRUN, cmdpartyteamrun);
  registercommand(CMD_HEROPICKERRUN, cmdheropickerrun);
  registercommand(CMD_HERONAMINGRUN, cmdheronamingrun);
}
