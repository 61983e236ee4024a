// NPC instances: movement by type, blocking, pushing, activation and drawing.
#include "world/npcs.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/video.h"
#include "game/game.h"
#include "game/inventory.h"
#include "platform/platform.h"
#include "script/script.h"
#include "world/triggers.h"
#include "world/heroes.h"
#include "world/maps.h"
#include "game/tags.h"
#include "world/textbox.h"
#include "world/vehicles.h"
#include "world/world.h"

namespace {

int randomdir() { return static_cast<int>(plat::randomreal() * 4); }

// The current map's wrap mode and size in pixels, read once for a pass over
// every NPC; only an activation inside the pass can change them, and the
// pass reads them again after one.
struct Grid {
  bool wrap;
  int tilesw, tilesh;  // in tiles
  int width, height;   // in pixels
};

Grid currentgrid() { return Grid{wrapmode(), mapw(), maph(), mapw() * 20, maph() * 20}; }

// The fields of NPC definition d (all zeros for d = -1, as readnpcdef
// gives them).
const int* defrow(int d) {
  static constexpr int NONE[NPCDEFWORDS] = {};
  return d >= 0 && d < NPCDEFCOUNT ? world.map.npcdefs[d] : NONE;
}

// The passability map as the wall check reads it (passabilityat's rules:
// tiles off the map, or past the end of its words, are 0).
struct Walls {
  const int32_t* words;
  size_t size;
  int w, h;
};

Walls currentwalls() {
  const IntArray& m = world.map.passmap;
  return Walls{m.data(), m.size(), mapwidth(m), mapheight(m)};
}

int passat(const Walls& m, int tx, int ty) {
  if (tx < 0 || ty < 0 || tx >= m.w || ty >= m.h) return 0;
  const int64_t i = int64_t(ty) * m.w + tx;
  const size_t e = 2 + static_cast<size_t>(i / 2);
  if (e >= m.size) return 0;
  return (m.words[e] >> (8 * (i & 1))) & 0xFF;
}

// The tile next to (tx, ty) in direction dir, as stepcoords moves a pixel.
int passnext(const Walls& m, const Grid& g, int tx, int ty, int dir) {
  int x = tx * 20, y = ty * 20;
  switch (dir) {
    case 0: y -= 20; break;
    case 1: x += 20; break;
    case 2: y += 20; break;
    default: x -= 20; break;
  }
  if (g.wrap) {
    x = positivemod(x, g.width);
    y = positivemod(y, g.height);
  }
  return passat(m, floordiv(x, 20), floordiv(y, 20));
}

// The walls' answer to a step of xleft, yleft from tile (tx, ty): what
// blockstep (not riding) returns, read straight from the passability map.
bool wallblocks(const Walls& m, const Grid& g, int tx, int ty, int xleft, int yleft) {
  const int here = passat(m, tx, ty);
  bool blocked = false;
  if (multipleof20(yleft)) {
    if (yleft > 0)
      blocked = (here & 1) || (passnext(m, g, tx, ty, 0) & 4);
    else
      blocked = (here & 4) || (passnext(m, g, tx, ty, 2) & 1);
  }
  if (multipleof20(xleft)) {
    if (xleft > 0)
      blocked = ((here & 8) || (passnext(m, g, tx, ty, 3) & 2)) || blocked;
    else
      blocked = ((here & 2) || (passnext(m, g, tx, ty, 1) & 8)) || blocked;
  }
  return blocked;
}

// What every NPC's update reads of the rest of the world, read once for the
// pass and again after an activation (nothing else in the pass changes it).
struct Pass {
  Grid g;
  Walls walls;
  int leadertx, leaderty;  // the leader's destination tile
  bool ride;
  int ridden;  // the instance being ridden while riding
  bool suspendnpcs, suspendwalls, suspendobstruction;
};

Pass currentpass() {
  const Caravan& c = world.caravan;
  Pass p{};
  p.g = currentgrid();
  p.walls = currentwalls();
  destinationtile(c.trailx[0], c.traily[0], c.xleft[0], c.yleft[0], p.leadertx, p.leaderty, p.g.wrap, p.g.width,
                  p.g.height);
  p.ride = riding();
  p.ridden = world.ridestate[5];
  p.suspendnpcs = genbit(GEN_SUSPEND, SUSPEND_NPCS);
  p.suspendwalls = genbit(GEN_SUSPEND, SUSPEND_NPCWALLS);
  p.suspendobstruction = genbit(GEN_SUSPEND, SUSPEND_OBSTRUCTION);
  return p;
}

bool nearleaderon(const Grid& g, int x, int y) {
  const Caravan& c = world.caravan;
  int dx = x - c.trailx[0], dy = y - c.traily[0];
  if (g.wrap) {
    int mx = g.width - 20, my = g.height - 20;
    if (mx != 0) dx %= mx;
    if (my != 0) dy %= my;
  }
  return std::abs(dx) <= 20 && std::abs(dy) <= 20;
}

// The definition an instance id names (id = definition + 1, negative when
// hidden); -1 for ids that name none of the 36, which read as all zeros.
int defof(int id) {
  if (id == 0 || id < -NPCDEFCOUNT || id > NPCDEFCOUNT) return -1;
  return std::abs(id) - 1;
}

// Up (0) and down (2) set the vertical remainder, left (3) and right (1)
// the horizontal one; the other is kept. Chosen without branches: a
// wanderer's direction is random.
void startstep(NPCInst& n, int dir) {
  static constexpr int LEFT[4] = {20, -20, -20, 20};  // yleft for 0 and 2, xleft for 1 and 3
  n.dir = dir & 3;
  const bool across = n.dir & 1;
  n.xleft = across ? LEFT[n.dir] : n.xleft;
  n.yleft = across ? n.yleft : LEFT[n.dir];
}

void turn(NPCInst& n, int type) {
  switch (type) {
    case 2: n.dir = (n.dir + 2) & 3; break;
    case 3: n.dir = (n.dir + 1) & 3; break;
    case 4: n.dir = (n.dir + 3) & 3; break;
    case 5: n.dir = randomdir(); break;
    default: break;
  }
}

// The direction towards the leader on one axis (chase and avoid).
int towards(int self, int leader, int size, int less, int more) {
  int dir;
  if (leader < self)
    dir = less;
  else if (leader > self)
    dir = more;
  else
    dir = randomdir();
  if (wrapmode()) {
    if (self < leader - size * 10) dir = less;
    if (self > leader + size * 10) dir = more;
  }
  return dir;
}

// The pixel n is at or stepping to (what its destination tile is taken from).
// It stays the same while a step is walked out, as x and xleft change together.
void destinationpixel(const NPCInst& n, int& dx, int& dy) {
  dx = n.x - std::clamp(n.xleft, -20, 20);
  dy = n.y - std::clamp(n.yleft, -20, 20);
}

// The destination tile of pixel (dx, dy) packed in one key, by the map size
// and wrap mode the table was built for (as destinationtile works it out).
int64_t tilekey(int dx, int dy) {
  const NPCOccupancy& o = world.occupancy;
  if (o.wrap) {
    dx = positivemod(dx, o.width);
    dy = positivemod(dy, o.height);
  }
  const int tx = floordiv(dx, 20), ty = floordiv(dy, 20);
  return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(tx)) << 32 | static_cast<uint32_t>(ty));
}

int homeslot(int64_t key) {
  const uint64_t h = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull;
  return static_cast<int>(h >> 54) & (OCCUPANCYSLOTS - 1);
}

// The slot holding key, or the empty slot where it would go.
int findslot(int64_t key) {
  const NPCOccupancy& o = world.occupancy;
  int s = homeslot(key);
  while (o.count[s] > 0 && o.key[s] != key) s = (s + 1) & (OCCUPANCYSLOTS - 1);
  return s;
}

void occupancyadd(int i, int64_t key) {
  NPCOccupancy& o = world.occupancy;
  const int s = findslot(key);
  o.key[s] = key;
  o.count[s]++;
  o.counted[i] = true;
  o.npckey[i] = key;
}

// Takes NPC i out of the table; a slot left empty is filled from further
// along its probe chain, so that no lookup stops short of its key.
void occupancyremove(int i) {
  NPCOccupancy& o = world.occupancy;
  if (!o.counted[i]) return;
  o.counted[i] = false;
  int s = findslot(o.npckey[i]);
  if (--o.count[s] > 0) return;
  for (int j = (s + 1) & (OCCUPANCYSLOTS - 1); o.count[j] > 0; j = (j + 1) & (OCCUPANCYSLOTS - 1)) {
    const int home = homeslot(o.key[j]);
    // j's key may fill s when its home is not cyclically within (s, j].
    const bool between = s <= j ? (home > s && home <= j) : (home > s || home <= j);
    if (between) continue;
    o.key[s] = o.key[j];
    o.count[s] = o.count[j];
    o.count[j] = 0;
    s = j;
  }
}

// Moves NPC i's count to the tile of destination pixel (dx, dy).
[[gnu::noinline]] void occupancymove(int i, int dx, int dy) {
  NPCOccupancy& o = world.occupancy;
  const int64_t key = tilekey(dx, dy);
  o.pixel[i][0] = dx;
  o.pixel[i][1] = dy;
  if (o.counted[i] && o.npckey[i] == key) return;
  occupancyremove(i);
  occupancyadd(i, key);
}

// Keeps NPC i's count at its present destination tile (none when hidden).
// Most calls find it where it was: that test is all they cost.
inline void occupancysync(int i) {
  const NPCOccupancy& o = world.occupancy;
  const NPCInst& n = world.map.npcs[i];
  if (n.id <= 0) {
    if (o.counted[i]) occupancyremove(i);
    return;
  }
  int dx, dy;
  destinationpixel(n, dx, dy);
  if (o.counted[i] && o.pixel[i][0] == dx && o.pixel[i][1] == dy) return;
  occupancymove(i, dx, dy);
}

// Brings the table up to date with every NPC: anything may have moved,
// appeared or vanished since the last update; a new map size or wrap mode
// starts it afresh.
void occupancyrefresh() {
  NPCOccupancy& o = world.occupancy;
  const bool wrap = wrapmode();
  const int width = mapw() * 20, height = maph() * 20;
  if (wrap != o.wrap || width != o.width || height != o.height) {
    o = NPCOccupancy{};
    o.wrap = wrap;
    o.width = width;
    o.height = height;
  }
  for (int i = 0; i < NPCCOUNT; i++) occupancysync(i);
}

// True when another visible NPC stands on or steps into NPC i's destination
// tile (i has just been synced).
bool tiletakenbyother(int i) {
  const NPCOccupancy& o = world.occupancy;
  return o.counted[i] && o.count[findslot(o.npckey[i])] > 1;
}

// True when NPC a's destination tile is tile (tx, ty).
bool ontile(const Grid& g, const NPCInst& a, int tx, int ty) {
  int ax, ay;
  destinationtile(a.x, a.y, a.xleft, a.yleft, ax, ay, g.wrap, g.width, g.height);
  return ax == tx && ay == ty;
}

}  // namespace

bool nearleader(int x, int y) { return nearleaderon(currentgrid(), x, y); }

void pushnpc(int npc, int dir) {
  if (npc < 0 || npc >= NPCCOUNT) return;
  NPCInst& n = world.map.npcs[npc];
  if (n.id <= 0 || n.xleft || n.yleft) return;
  int type = readnpcdef(n.id - 1, 7);
  switch (dir & 3) {
    case 0:
      if (type == 1 || type == 2 || type == 4) n.yleft = 20;
      break;
    case 2:
      if (type == 1 || type == 2 || type == 6) n.yleft = -20;
      break;
    case 3:
      if (type == 1 || type == 3 || type == 7) n.xleft = 20;
      break;
    case 1:
      if (type == 1 || type == 3 || type == 5) n.xleft = -20;
      break;
  }
}

void refreshnpcvisibility() {
  for (NPCInst& n : world.map.npcs) {
    if (n.id == 0 || n.id == INT_MIN) continue;  // INT_MIN has no positive twin
    int d = defof(n.id);
    bool present = tagcondition(readnpcdef(d, 9), true) && tagcondition(readnpcdef(d, 10), true);
    int once = readnpcdef(d, 11);
    if (once > 0 && istag(1000 + once)) present = false;
    n.id = present ? std::abs(n.id) : -std::abs(n.id);
  }
}

void updatenpcs() {
  World& w = world;
  const Caravan& c = w.caravan;
  occupancyrefresh();
  Pass p = currentpass();
  const Grid& g = p.g;
  for (int i = 0; i < NPCCOUNT; i++) {
    NPCInst& n = w.map.npcs[i];
    if (n.id <= 0) continue;
    const int* def = defrow(defof(n.id));
    int type = def[2], speed = def[3];
    // 1. The ridden vehicle goes with the leader and chooses no steps; a
    // step it had when boarded is still walked out (boarding waits for it).
    bool ridden = p.ride && i == p.ridden;
    if (ridden && (ridephase() & (1 | 16 | 32)) == 0) {
      n.x = c.trailx[0];
      n.y = c.traily[0];
      n.dir = c.traildir[0];
      n.frame = c.herowalk[0];
    }
    // 2. Choosing a step.
    if (!ridden && type > 0 && (speed > 0 || type == 8) && i != w.loop.talknpc && !p.suspendnpcs && n.xleft == 0 &&
        n.yleft == 0) {
      switch (type) {
        case 1: {
          int chance = nearleaderon(g, n.x, n.y) ? 5 : 25;
          if (static_cast<int>(plat::randomreal() * 100) < chance) startstep(n, randomdir());
          break;
        }
        case 2:
        case 3:
        case 4:
        case 5: startstep(n, n.dir); break;
        case 6:
        case 7: {
          int dir;
          if (static_cast<int>(plat::randomreal() * 100) >= 50)
            dir = towards(n.x, c.trailx[0], g.tilesw, 3, 1);
          else
            dir = towards(n.y, c.traily[0], g.tilesh, 0, 2);
          if (type == 7) dir = (dir + 2) & 3;
          startstep(n, dir);
          break;
        }
        case 8: n.frame = (n.frame + 1) & 3; break;
        default: break;
      }
    }
    // 3. Stepping.
    if (n.xleft == 0 && n.yleft == 0) {
      occupancysync(i);
      continue;
    }
    n.frame = (n.frame + 1) & 3;
    bool stop = false;
    if (multipleof20(n.xleft) || multipleof20(n.yleft)) {
      if (!p.suspendwalls) {
        if (wallblocks(p.walls, g, floordiv(n.x, 20), floordiv(n.y, 20), n.xleft, n.yleft)) {
          n.xleft = n.yleft = 0;
          turn(n, type);
          stop = true;
        }
      }
      if (!stop && !p.suspendobstruction) {
        occupancysync(i);
        if (tiletakenbyother(i)) {
          n.xleft = n.yleft = 0;
          turn(n, type);
          stop = true;
        }
      }
      if (!stop && def[8] != 2 && ontile(g, n, p.leadertx, p.leaderty)) {
        n.xleft = n.yleft = 0;
        if (n.frame == 3) {
          turn(n, type);
          stop = true;
        }
      }
    }
    if (!stop) {
      // Worked on in locals: the edge test reads them back at once.
      int x = n.x, y = n.y, xl = n.xleft, yl = n.yleft;
      if (speed == 0) {
        xl = yl = 0;
      } else {
        // speed pixels towards the remainders' zero on each axis, without
        // branches (the directions of a crowd follow no pattern): the
        // masks keep speed where a remainder is above or below zero.
        const int xdown = speed & -int(xl > 0), xup = speed & -int(xl < 0);
        const int ydown = speed & -int(yl > 0), yup = speed & -int(yl < 0);
        xl = xl - xdown + xup;
        x = x - xdown + xup;
        yl = yl - ydown + yup;
        y = y - ydown + yup;
      }
      n.x = x;
      n.y = y;
      n.xleft = xl;
      n.yleft = yl;
      // Off a plain map's edges, or on a wrapping map, clampmove puts it back.
      if ((g.wrap || x < 0 || x > g.width - 20 || y < 0 || y > g.height - 20) &&
          clampmove(n.x, n.y, n.xleft, n.yleft, g.wrap, g.width, g.height))
        turn(n, type);
    }
    occupancysync(i);
    // 6. Touch (not the vehicle being ridden: boarding it again would lose
    // the leader's own speed).
    if (!ridden && def[8] == 1 && w.loop.showbox == 0 && nearleaderon(g, n.x, n.y)) {
      w.loop.talknpc = i;
      activatenpc(1);
      occupancyrefresh();  // the activation may move or hide any NPC
      p = currentpass();
    }
  }
}

void activatenpc(int kind) {
  World& w = world;
  LoopState& l = w.loop;
  const Caravan& c = w.caravan;
  if (kind == 0 && l.talknpc < 0) {
    int tx = c.trailx[0], ty = c.traily[0];
    stepcoords(tx, ty, c.traildir[0], 20);
    for (int i = 0; i < NPCCOUNT && l.talknpc < 0; i++) {
      NPCInst& n = w.map.npcs[i];
      if (n.id < 1 || (riding() && i == w.ridestate[5])) continue;
      if (n.x == tx && n.y == ty) {
        l.talknpc = i;
        break;
      }
      bool xm = n.x % 20 == 0, ym = n.y % 20 == 0;
      if (xm != ym) {
        // Between tiles: its destination, then its origin, are tried too.
        int dx = n.x - n.xleft, dy = n.y - n.yleft;
        if (dx == tx && dy == ty) {
          l.talknpc = i;
          break;
        }
        int ox = dx + (n.xleft > 0 ? 20 : n.xleft < 0 ? -20 : 0);
        int oy = dy + (n.yleft > 0 ? 20 : n.yleft < 0 ? -20 : 0);
        if (ox == tx && oy == ty) {
          auto back = [](int r) { return r == 0 ? 0 : (r > 0 ? -1 : 1) * (20 - std::abs(r)); };
          n.xleft = back(n.xleft);
          n.yleft = back(n.yleft);
          l.talknpc = i;
          break;
        }
      }
    }
    if (l.talknpc < 0) return;
  }
  if (l.talknpc < 0) return;
  if (l.talknpc >= NPCCOUNT) {
    l.talknpc = -1;
    return;
  }
  int i = l.talknpc;
  NPCInst& n = w.map.npcs[i];
  if (n.id == 0) {
    l.talknpc = -1;
    return;
  }
  int d = defof(n.id);
  if (kind == 0 && readnpcdef(d, 8) == 2) {
    l.talknpc = -1;
    return;
  }
  if (readnpcdef(d, 6) != 0) getitem(readnpcdef(d, 6), 1);
  if (readnpcdef(d, 5) < 2) {
    l.talkerdir = n.dir;
    n.dir = (c.traildir[0] + 2) & 3;
  }
  if (readnpcdef(d, 11) > 0) settag(1000 + readnpcdef(d, 11), 1);
  if (readnpcdef(d, 12) > 0) triggerscript(readnpcdef(d, 12), "NPC", {readnpcdef(d, 13), -(i + 1)});
  if (readnpcdef(d, 14) > 0) boardvehicle(readnpcdef(d, 14));
  bool shown = false;
  if (readnpcdef(d, 4) == 0) {
    l.talknpc = -1;
  } else {
    showtextbox(readnpcdef(d, 4));
    shown = true;
  }
  refreshherotags();
  refreshitemtags();
  if (!shown) refreshnpcvisibility();
}

void drawnpcs(int page) {
  const World& w = world;
  const Caravan& c = w.caravan;
  const Grid g = currentgrid();
  const int lift = gmapword(11);
  for (int i = 0; i < NPCCOUNT; i++) {
    const NPCInst& n = w.map.npcs[i];
    int d = defof(n.id);
    if (n.id <= 0 || d < 0) continue;
    int sx, sy;
    // On a plain map an NPC is on screen only within a tile of the camera's
    // view (the test onscreencopy makes), the first test most NPCs fail.
    if (!g.wrap && (n.x < c.camx - 20 || n.x > c.camx + 340 || n.y + lift < c.camy - 20 || n.y + lift > c.camy + 200))
      continue;
    if (!onscreencopy(n.x, n.y + lift, sx, sy, g.wrap, g.width, g.height)) continue;
    int z = riding() && i == w.ridestate[5] ? c.trailz[0] : 0;
    if (z > 0 && (w.ridestate[9] & 256) == 0) {
      int shx = n.x - c.camx, shy = n.y - c.camy + gmapword(11);
      boxfill(shx + 6, shy + 13, 8, 5, uicolour(UI_BOXEDGE), page);
      boxfill(shx + 5, shy + 14, 10, 3, uicolour(UI_BOXEDGE), page);
    }
    drawwalkabout(4 + d, (n.dir & 3) * 2 + (n.frame & 3) / 2, 4 + d, sx, sy - z, page);
  }
}
