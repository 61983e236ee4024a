// Hero movement, the caravan trail and the camera.
#include "world/heroes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/records.h"
#include "engine/sprites.h"
#include "engine/video.h"
#include "game/game.h"
#include "script/script.h"
#include "world/triggers.h"
#include "world/maps.h"
#include "world/npcs.h"
#include "world/vehicles.h"
#include "world/world.h"


namespace {

// A harm tile under caravan slot h: the (h+1)-th filled party slot loses
// gmap(9) HP, the screen flashes, and the party may die.
void harmtile(int h) {
  Party& p = game.party;
  // With party slots 0 and 2 filled, h = 1 passes over the empty slot 1 and ends at slot 2. When
  // the party has fewer than h + 1 heroes, slot stays -1 and nobody is harmed.
  int filled = -1, slot = -1;
  for (int s = 0; s < 4 && slot < 0; s++)
    if (slotoccupied(p, s) && ++filled == h) slot = s;
  if (slot < 0) return;
  int32_t* cur = p.partystats.stat[slot][ROW_CURRENT];
  int maxhp = p.partystats.stat[slot][ROW_MAXIMUM][STAT_HP];
  // The inner max keeps the bounds in order for std::clamp even if the maximum is negative. HP
  // above the maximum is also cut down to it here.
  cur[STAT_HP] = std::clamp(cur[STAT_HP] - gmapword(9), 0, std::max(maxhp, 0));
  if (gmapword(10) != 0) {
    // A one-frame flash of the whole shown page.
    int shown = shownpage();
    if (uint8_t* px = pagepixels(shown)) std::memset(px, gmapword(10), PAGESIZE);
    pageshow(shown);
  }
  if (partydead()) world.session.gameover = 1;
}

}  // namespace

// A hero counts as dead only with current HP at or below 0 and a maximum of at least 1, so one
// hero whose maximum is 0 keeps the party from being dead. An empty party is not dead either.
bool partydead() {
  const Party& p = game.party;
  bool alldead = true, any = false;
  for (int s = 0; s < 4; s++) {
    if (!slotoccupied(p, s)) continue;
    any = true;
    if (!(p.partystats.stat[s][ROW_CURRENT][STAT_HP] <= 0 && p.partystats.stat[s][ROW_MAXIMUM][STAT_HP] >= 1))
      alldead = false;
  }
  return any && alldead;
}



bool clampmove(int& x, int& y, int& xleft, int& yleft) {
  return clampmove(x, y, xleft, yleft, wrapmode(), mapw() * 20, maph() * 20);
}

// Wrapping only brings the position back into the map and leaves the remaining distance alone.
// Otherwise the last valid position is one tile short of the edge: with w = 200, x = 184 becomes
// 180 and xleft drops to 0, which ends the move on that axis. The result is true only when
// something was clamped.
bool clampmove(int& x, int& y, int& xleft, int& yleft, bool wrap, int w, int h) {
  if (wrap) {
    x = positivemod(x, w);
    y = positivemod(y, h);
    return false;
  }
  bool clamped = false;
  int maxx = std::max(0, w - 20), maxy = std::max(0, h - 20);
  if (x < 0 || x > maxx) {
    x = std::clamp(x, 0, maxx);
    xleft = 0;
    clamped = true;
  }
  if (y < 0 || y > maxy) {
    y = std::clamp(y, 0, maxy);
    yleft = 0;
    clamped = true;
  }
  return clamped;
}

// Tests the walls just as a step starts and cancels only the axis that is blocked, so a diagonal
// move can go on along the other one. Positive distances lead up or left, because updateheroes
// subtracts them from the position. The passability bits are 1 up, 2 right, 4 down and 8 left.
bool blockstep(int tx, int ty, int& xleft, int& yleft, bool ridingnow) {
  int here = passabilityat(tx, ty);
  auto neighbour = [&](int dir) {
    int x = tx * 20, y = ty * 20;
    stepcoords(x, y, dir, 20);
    return passabilityat(floordiv(x, 20), floordiv(y, 20));
  };
  auto vehicleblocks = [&](int pass) { return ridingnow && vehicletiletest(world.ridestate[18], pass, false); };
  bool blocked = false;
  if (multipleof20(yleft)) {
    if (yleft > 0) {
      int n = neighbour(0);
      // A wall between two tiles may be stored on either side of the edge, so this tile's up bit
      // and the upper neighbour's down bit both count.
      if ((here & 1) || (n & 4) || vehicleblocks(n)) blocked = true;
    } else {
      int n = neighbour(2);
      if ((here & 4) || (n & 1) || vehicleblocks(n)) blocked = true;
    }
    if (blocked) yleft = 0;
  }
  if (multipleof20(xleft)) {
    // Kept apart from blocked, so that a wall found on the vertical axis does not cancel the
    // horizontal move as well.
    bool b = false;
    if (xleft > 0) {
      int n = neighbour(3);
      if ((here & 8) || (n & 2) || vehicleblocks(n)) b = true;
    } else {
      int n = neighbour(1);
      if ((here & 2) || (n & 8) || vehicleblocks(n)) b = true;
    }
    if (b) xleft = 0;
    blocked = blocked || b;
  }
  return blocked;
}

void destinationtile(int x, int y, int xleft, int yleft, int& tx, int& ty) {
  destinationtile(x, y, xleft, yleft, tx, ty, wrapmode(), mapw() * 20, maph() * 20);
}

void destinationtile(int x, int y, int xleft, int yleft, int& tx, int& ty, bool wrap, int w, int h) {
  // The clamp looks one tile ahead at most: x = 100 with xleft = 60 gives tile 4, not tile 2. In
  // mid-step, x = 92 with xleft = 12 gives 80, also tile 4.
  int dx = x - std::clamp(xleft, -20, 20);
  int dy = y - std::clamp(yleft, -20, 20);
  if (wrap) {
    dx = positivemod(dx, w);
    dy = positivemod(dy, h);
  }
  tx = floordiv(dx, 20);
  ty = floordiv(dy, 20);
}

void startleaderstep(int dir) {
  Caravan& c = world.caravan;
  switch (dir) {
    case 0: c.yleft[0] = 20; break;
    case 2: c.yleft[0] = -20; break;
    case 3: c.xleft[0] = 20; break;
    case 1: c.xleft[0] = -20; break;
  }
  c.traildir[0] = dir;
}

void encountercountdown() {
  Caravan& c = world.caravan;
  int set = foemapvalue(floordiv(c.trailx[0], 20), floordiv(c.traily[0], 20));
  if (riding() && world.ridestate[11] > 0) set = world.ridestate[11];
  // Set numbers start at 1 and the rate table at 0; the upper bound keeps the index within its 255
  // entries. A set of 0 leaves the countdown as it is.
  if (set > 0 && set <= 255)
    world.loop.stepcount = std::max(world.loop.stepcount - world.session.formationrates[set - 1], 0);
}

void updateheroes() {
  Caravan& c = world.caravan;
  LoopState& l = world.loop;
  bool ride = riding();
  // 1. Walls and NPCs at the start of a step.
  for (int h = 0; h < 4; h++) {
    // Caravan slot h stands at trail entry 5 * h. At speed 4 a tile takes five frames, and the
    // trail shifts one entry a frame, so followers walk one tile apart.
    int e = 5 * h;
    int tx = floordiv(c.trailx[e], 20), ty = floordiv(c.traily[e], 20);
    // Walls and NPCs are tested only with whole tiles left to go; a step under way is not tested
    // again.
    if (!(multipleof20(c.xleft[h]) || multipleof20(c.yleft[h]))) continue;
    if (l.wallsoff) continue;
    if (ride && (world.ridestate[9] & 1)) continue;
    if (ride && vehicletiletest(world.ridestate[17], passabilityat(tx, ty), false)) continue;
    if (!genbit(GEN_SUSPEND, SUSPEND_HEROWALLS) && ridephase() == 0) blockstep(tx, ty, c.xleft[h], c.yleft[h], ride);
    if (!genbit(GEN_SUSPEND, SUSPEND_OBSTRUCTION) && ridephase() == 0) {
      int hx, hy;
      destinationtile(c.trailx[e], c.traily[e], c.xleft[h], c.yleft[h], hx, hy);
      bool wrap = wrapmode();
      int width = mapw() * 20, height = maph() * 20;
      for (int i = 0; i < NPCCOUNT; i++) {
        NPCInst& n = world.map.npcs[i];
        if (n.id <= 0) continue;
        int nx, ny;
        // The NPC's destination is compared, not its present place: one walking off the tile does
        // not block, while one arriving there does.
        destinationtile(n.x, n.y, n.xleft, n.yleft, nx, ny, wrap, width, height);
        if (nx != hx || ny != hy) continue;
        int d = n.id - 1;
        // NPCs with value 2 here are stepped on rather than bumped into; the end of the leader's
        // step handles them.
        if (readnpcdef(d, 8) == 2) continue;
        c.xleft[h] = c.yleft[h] = 0;
        if (n.xleft == 0 && n.yleft == 0) pushnpc(i, c.traildir[e]);
        if (h == 0 && readnpcdef(d, 8) == 1 && nearleader(n.x, n.y)) {
          l.talknpc = i;
          activatenpc(1);
          // Read again after the activation, since the loop goes on to the remaining NPCs with
          // these cached values.
          wrap = wrapmode();
          width = mapw() * 20;
          height = maph() * 20;
        }
      }
    }
  }
  // 2. Trail and walking frames.
  if (genbit(GEN_SUSPEND, SUSPEND_CARAVAN)) {
    for (int h = 0; h < 4; h++)
      if (c.xleft[h] || c.yleft[h]) c.herowalk[h] = (c.herowalk[h] + 1) & 3;
  } else if (c.xleft[0] || c.yleft[0]) {
    // Runs from the tail forward so that each entry is copied before it is overwritten. Entry 0 is
    // moved later, which leaves the old position in entry 1.
    for (int i = TRAILLEN - 1; i >= 1; i--) {
      c.trailx[i] = c.trailx[i - 1];
      c.traily[i] = c.traily[i - 1];
      c.traildir[i] = c.traildir[i - 1];
    }
    for (int h = 0; h < 4; h++) c.herowalk[h] = (c.herowalk[h] + 1) & 3;
  }
  // 3. Moving, 4. harm tiles, then the edge clamp.
  for (int h = 0; h < 4; h++) {
    int e = 5 * h;
    c.moved[h] = false;
    // A step ends when the distance reaches exactly 0, so the speed has to divide it: 20 pixels at
    // speed 4 take five frames.
    int sp = c.herospeed[h];
    if (c.xleft[h] > 0) {
      c.xleft[h] -= sp;
      c.trailx[e] -= sp;
      c.moved[h] = true;
    } else if (c.xleft[h] < 0) {
      c.xleft[h] += sp;
      c.trailx[e] += sp;
      c.moved[h] = true;
    }
    if (c.yleft[h] > 0) {
      c.yleft[h] -= sp;
      c.traily[e] -= sp;
      c.moved[h] = true;
    } else if (c.yleft[h] < 0) {
      c.yleft[h] += sp;
      c.traily[e] += sp;
      c.moved[h] = true;
    }
    if (h == 0 || genbit(GEN_OPTIONS, OPT_CARAVAN)) {
      // In a caravan the followers' steps end with the leader's, so slot 0 is asked; with the
      // caravan suspended each hero has a distance of its own.
      int k = genbit(GEN_SUSPEND, SUSPEND_CARAVAN) ? h : 0;
      if (c.moved[k] && c.xleft[k] == 0 && c.yleft[k] == 0 &&
          (passabilityat(floordiv(c.trailx[e], 20), floordiv(c.traily[e], 20)) & 64))
        harmtile(h);
    }
    clampmove(c.trailx[e], c.traily[e], c.xleft[h], c.yleft[h]);
  }
  // 5. The end of the leader's step.
  if (c.xleft[0] % 20 == 0 && c.yleft[0] % 20 == 0 && (c.moved[0] || c.steprequest)) {
    c.steprequest = false;
    if (!genbit(GEN_SUSPEND, SUSPEND_OBSTRUCTION)) {
      for (int i = 0; i < NPCCOUNT; i++) {
        NPCInst& n = world.map.npcs[i];
        if (n.id <= 0 || readnpcdef(n.id - 1, 8) != 2) continue;
        if (n.x != c.trailx[0] || n.y != c.traily[0]) continue;
        // While riding, step-on NPCs fire only when the vehicle lets them
        // (option bit 2), and never the vehicle's own NPC, which stands
        // under the party all the time.
        if (ride && (!(world.ridestate[9] & 4) || i == world.ridestate[5])) continue;
        l.talknpc = i;
        activatenpc(1);
      }
    }
    doorcheck(0);
    // A pending fade holds back the encounter countdown and mapreaderon, but not the each-step
    // script.
    if (l.fadecountdown == 0) {
      encountercountdown();
      mapreaderon();
    }
    if (gmapword(14) > 0)
      triggerscript(gmapword(14), "eachstep", {floordiv(c.trailx[0], 20), floordiv(c.traily[0], 20), c.traildir[0]});
  }
  updatecamera();
}

// The camera stays within +-CAMERALIMIT pixels (positions the world takes
// from scripts are within 1 << 24).
constexpr int CAMERALIMIT = 1 << 26;

void updatecamera() {
  Caravan& c = world.caravan;
  World& w = world;
  int mode = genword(GEN_CAMERAMODE);
  auto edgeclamp = [&] {
    if (gmapword(5) != 0) return;
    // The far limit keeps the 320-pixel view inside the map: 30 tiles are 600 pixels, so camx
    // stops at 280.
    c.camx = clampint(c.camx, 0, mapw() * 20 - 320);
    c.camy = clampint(c.camy, 0, maph() * 20 - 200);
  };
  if (mode == 0) {
    int e = std::clamp(genword(GEN_CAMERAARG1), 0, TRAILLEN - 1);
    // Puts the middle of the 20-pixel tile at the middle of the 320 by 200 screen: 150 + 10 = 160,
    // and 90 + 10 = 100 below.
    c.camx = c.trailx[e] - 150;
    c.camy = c.traily[e] - 90;
    edgeclamp();
  } else if (mode == 1) {
    int i = genword(GEN_CAMERAARG1);
    if (i >= 0 && i < NPCCOUNT) {
      c.camx = w.map.npcs[i].x - 150;
      c.camy = w.map.npcs[i].y - 90;
    }
    edgeclamp();
  } else if (mode == 2) {
    if (genword(GEN_CAMERAARG2) >= 1) {
      int d = genword(GEN_CAMERAARG3);
      switch (genword(GEN_CAMERAARG1)) {
        case 0: c.camy -= d; break;
        case 1: c.camx += d; break;
        case 2: c.camy += d; break;
        case 3: c.camx -= d; break;
      }
      // Counts the frames left: 4 frames of 5 pixels pan by 20. At 0 the mode becomes -1, which no
      // branch handles, so the camera stays where it is.
      game.gen[GEN_CAMERAARG2]--;
      if (game.gen[GEN_CAMERAARG2] == 0) game.gen[GEN_CAMERAMODE] = -1;
    }
  } else if (mode == 3) {
    int tx = genword(GEN_CAMERAARG1), ty = genword(GEN_CAMERAARG2);
    if (c.camx < tx) c.camx += game.gen[GEN_CAMERAARG3];
    else if (c.camx > tx) c.camx -= game.gen[GEN_CAMERAARG3];
    if (c.camy < ty) c.camy += game.gen[GEN_CAMERAARG4];
    else if (c.camy > ty) c.camy -= game.gen[GEN_CAMERAARG4];
    auto settle = [](int cam, int target, int32_t& speed) {
      // Slows down near the target so that the camera can land on it exactly. From 90 to 100 at
      // speed 4 it goes 94, 98, 101, 99, 100, with the speed falling to 3, 2 and 1 before it is
      // set to 0.
      if (std::abs(cam - target) < std::abs(speed) && std::abs(speed) > 1) speed += speed > 0 ? -1 : 1;
      if (cam == target) speed = 0;
    };
    settle(c.camx, tx, game.gen[GEN_CAMERAARG3]);
    settle(c.camy, ty, game.gen[GEN_CAMERAARG4]);
    if (game.gen[GEN_CAMERAARG3] == 0 && game.gen[GEN_CAMERAARG4] == 0) game.gen[GEN_CAMERAMODE] = -1;
    if (c.camx < -320 || c.camx > mapw() * 20 || c.camy < -200 || c.camy > maph() * 20) game.gen[GEN_CAMERAMODE] = -1;
  }
  // A pan that never ends cannot carry the camera past what its arithmetic
  // holds.
  c.camx = clampint(c.camx, -CAMERALIMIT, CAMERALIMIT);
  c.camy = clampint(c.camy, -CAMERALIMIT, CAMERALIMIT);
}

void fillcaravan() {
  Caravan& c = world.caravan;
  for (int s = 0; s < 3; s++) {
    int a = 5 * s, b = 5 * (s + 1);
    // Four equal parts lead from one hero's stored position to the next: from 100 to 80 the
    // entries between become 95, 90, 85 and 80, and entry b stays at 80.
    double qx = (c.trailx[b] - c.trailx[a]) / 4.0, qy = (c.traily[b] - c.traily[a]) / 4.0;
    for (int k = 1; k <= 4; k++) {  // entry b keeps its stored position
      c.trailx[a + k] = c.trailx[a + k - 1] + static_cast<int>(std::nearbyint(qx));
      c.traily[a + k] = c.traily[a + k - 1] + static_cast<int>(std::nearbyint(qy));
      c.traildir[a + k] = c.traildir[a];
    }
  }
}

bool onscreencopy(int x, int y, int& sx, int& sy) {
  return onscreencopy(x, y, sx, sy, wrapmode(), mapw() * 20, maph() * 20);
}

bool onscreencopy(int x, int y, int& sx, int& sy, bool wrap, int W, int H) {
  const Caravan& c = world.caravan;
  auto visible = [&](int px, int py) {
    return px >= c.camx - 20 && px <= c.camx + 340 && py >= c.camy - 20 && py <= c.camy + 200;
  };
  static constexpr int OFFS[9][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  // Without wrapping only the place itself can be on screen (most calls:
  // every NPC of the map is tried each frame).
  if (!wrap) {
    if (!visible(x, y)) return false;
    sx = x - c.camx;
    sy = y - c.camy;
    return true;
  }
  int tries = 9;
  for (int t = 0; t < tries; t++) {
    // Tries the place itself first, then its copies one map size away. With W = 600 and camx =
    // 500, x = 20 is out of view, but its copy at 620 is drawn at sx = 120.
    int px = x + OFFS[t][0] * W, py = y + OFFS[t][1] * H;
    if (visible(px, py)) {
      sx = px - c.camx;
      sy = py - c.camy;
      return true;
    }
  }
  return false;
}

void drawheroes(int page) {
  const Caravan& c = world.caravan;
  int bits = world.ridestate[9];
  if (riding() && (ridephase() & (1 | 16 | 32)) == 0 && (bits & (16 | 32)) == 0) return;
  auto drawslot = [&](int h, bool search) {
    int e = 5 * h;
    int sx, sy;
    if (search) {
      if (!onscreencopy(c.trailx[e], c.traily[e], sx, sy)) return;
    } else {
      sx = c.trailx[e] - c.camx;
      sy = c.traily[e] - c.camy;
    }
    sy += gmapword(11) - c.trailz[e];
    // Each direction has two pictures, each held for two counts of herowalk: direction 2 with
    // herowalk 3 gives frame 5.
    int frame = c.traildir[e] * 2 + c.herowalk[h] / 2;
    drawwalkabout(h, frame, h, sx, sy, page);
  };
  if (genbit(GEN_OPTIONS, OPT_CARAVAN) && (!riding() || (bits & 16) == 0)) {
    bool drawn[4] = {};
    for (int pick = 0; pick < 4; pick++) {
      int cand = -1;
      // Heroes higher on the screen are drawn first, so that lower ones overlap them. Starting
      // from the last undrawn slot and replacing it only on a strictly smaller y draws a level row
      // as 3, 2, 1, 0, with the leader on top.
      for (int h = 3; h >= 0; h--)
        if (!drawn[h]) {
          cand = h;
          break;
        }
      for (int h = 0; h < 4; h++)
        if (!drawn[h] && c.traily[5 * h] - c.camy < c.traily[5 * cand] - c.camy) cand = h;
      drawn[cand] = true;
      drawslot(cand, true);
    }
  } else {
    drawslot(0, false);
  }
}
