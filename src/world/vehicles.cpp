// Doors and the vehicle life cycle.
#include "world/vehicles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/chance.h"
#include "engine/input.h"
#include "engine/records.h"
#include "game/game.h"
#include "script/script.h"
#include "world/triggers.h"
#include "world/heroes.h"
#include "world/maps.h"
#include "game/tags.h"
#include "world/textbox.h"
#include "world/world.h"

namespace {

// Phase bits of ridestate[6]. Several can be set at once, and 0 means plain riding, the one state
// in which vehiclestep reads the keys.
constexpr int BOARDING = 1, RISING = 2, DESCENDING = 4, DISMOUNTCHECK = 8, FINISH = 16, WALKOFF = 32;

// A speed of 3 does not divide a 20-pixel tile evenly and 10 does, so 3 is replaced; other speeds
// pass unchanged.
int fixspeed(int s) { return s == 3 ? 10 : s; }

// Half the distance left, kept within 1..4. Rising from 0 to 10 goes 4, 7, 9, 10. The descent
// passes the same top height as target, so it starts slowly and speeds up: 10, 9, 8, 7, 5, 3, then
// below 0.
int heightstep(int target, int height) {
  return std::max(1, std::min(4, static_cast<int>(std::nearbyint((target - height) / 2.0))));
}

// Walking the party to (tx, ty); true when every slot has arrived.
bool walktopoint(int tx, int ty, bool wrapped) {
  Caravan& c = world.caravan;
  int n = 0;
  for (int s = 0; s < 4; s++)
    if (slotoccupied(game.party, s)) n++;
  bool all = true;
  for (int h = 0; h < 4; h++) {
    // h counts the occupied slots packed together, so places past the party's size must not hold
    // up the arrival.
    if (h >= n) continue;
    int e = 5 * h;
    // A walker closer than one step is put on the point and its remaining movement dropped;
    // otherwise it could step past and turn back again and again.
    int near = std::max(c.herospeed[h], 4);
    if (std::abs(c.trailx[e] - tx) < near) {
      c.trailx[e] = tx;
      c.xleft[h] = 0;
    }
    if (std::abs(c.traily[e] - ty) < near) {
      c.traily[e] = ty;
      c.yleft[h] = 0;
    }
    // A point across the map edge is reached the other way round. Only a
    // step started here is turned: one already under way keeps its sign.
    int away = wrapped ? -20 : 20;
    if (c.trailx[e] != tx && c.xleft[h] == 0) c.xleft[h] = c.trailx[e] > tx ? away : -away;
    if (c.traily[e] != ty && c.yleft[h] == 0) c.yleft[h] = c.traily[e] > ty ? away : -away;
    if (c.trailx[e] != tx || c.traily[e] != ty) all = false;
  }
  return all;
}

// Turns an action word into vehiclestep's result. Textbox 7 becomes 8 because 1 already means the
// main menu; script -5 stays -5.
int actionresult(int word) {
  if (word < 0) return word;  // script -value
  if (word > 0) return word + 1;
  return 0;
}

// What boarding (and walking off) ends with.
int boardingdone() {
  Caravan& c = world.caravan;
  int* r = world.ridestate;
  r[6] &= ~BOARDING;
  int result = actionresult(r[15]);
  c.herospeed[0] = fixspeed(r[8]);
  for (int h = 0; h < 4; h++) c.xleft[h] = c.yleft[h] = 0;
  if (r[21] != 0) r[6] |= RISING;
  return result;
}

// Clears every ride word, so callers must read the saved speed, tag and dismount action first.
void endride() {
  Caravan& c = world.caravan;
  for (int& w : world.ridestate) w = 0;
  for (int i = 1; i < TRAILLEN; i++) {
    c.trailx[i] = c.trailx[0];
    c.traily[i] = c.traily[0];
  }
  world.loop.stepcount = varyvalue(100, 60);
}

}  // namespace

// Tests bits 16 and 32 of the passability byte. A byte of 48 passes tests 1 to 4, a byte of 0
// passes 5 to 7; a test outside 1..8 gives deflt.
bool vehicletiletest(int test, int pass, bool deflt) {
  bool a = pass & 16, b = pass & 32;
  switch (test) {
    case 1: return a;
    case 2: return b;
    case 3: return a && b;
    case 4: return a || b;
    case 5: return !a;
    case 6: return !b;
    case 7: return !a && !b;
    case 8: return true;
    default: return deflt;
  }
}

void boardvehicle(int vehicle) {
  Caravan& c = world.caravan;
  IntArray rec(40, 0);
  loadrecord(rec, world.session.gamebase + ".veh", 40, vehicle - 1);
  int pass = passabilityat(floordiv(c.trailx[0], 20), floordiv(c.traily[0], 20));
  // Checked before any ride word is written, so a refused boarding changes nothing.
  if (!vehicletiletest(rec[19], pass, true)) return;
  int* r = world.ridestate;
  // Words 0..7 are the ride's own state; 8..21 keep the numbers they have in the vehicle record.
  for (int i = 0; i < 8; i++) r[i] = 0;
  for (int i = 8; i <= 21; i++) r[i] = rec[i];
  r[0] = -1;
  r[5] = world.loop.talknpc;
  // The leader's speed is kept for the dismount, as boarding and the vehicle both replace it.
  r[7] = c.herospeed[0];
  c.herospeed[0] = 10;
  r[6] |= BOARDING;
  if (r[14] > 1) settag(r[14], 1);
}

// The order of the tests lets one call go from the end of the descent through the tile check to
// FINISH. WALKOFF is tested after FINISH, so the end of a walk-off is handled on the next call.
int vehiclestep() {
  int* r = world.ridestate;
  if (r[0] == 0) return 0;
  Caravan& c = world.caravan;
  LoopState& l = world.loop;
  // The target tile: the leader's, or the one ahead when walking off ahead.
  int tx = c.trailx[0], ty = c.traily[0];
  bool wrapped = false;
  // With bits 64 and 128 the party leaves for the tile ahead. With 64 alone it gathers on its own
  // tile and the leader steps forward at FINISH.
  if ((r[9] & 64) && (r[9] & 128)) {
    int ox = tx, oy = ty;
    stepcoords(tx, ty, c.traildir[0], 20);
    // One step covers 20 pixels, so a larger change means that the coordinates wrapped round the
    // map.
    wrapped = std::abs(tx - ox) > 20 || std::abs(ty - oy) > 20;
  }
  int result = 0;
  // talknpc may be -1, which would index before the table.
  int npc = std::clamp(r[5], 0, NPCCOUNT - 1);
  NPCInst& vn = world.map.npcs[npc];
  if ((r[6] & BOARDING) && vn.xleft == 0 && vn.yleft == 0) {
    if (walktopoint(vn.x, vn.y, false)) result = boardingdone();
    return result;
  }
  if (r[6] & BOARDING) return 0;
  if (r[6] & RISING) {
    bool all = true;
    for (int h = 0; h < 4; h++) {
      int& z = c.trailz[5 * h];
      if (z < r[21]) z = std::min(r[21], z + heightstep(r[21], z));
      if (z < r[21]) all = false;
    }
    if (all) r[6] &= ~RISING;
  }
  if (r[6] & DESCENDING) {
    bool all = true;
    for (int h = 0; h < 4; h++) {
      int& z = c.trailz[5 * h];
      if (z > 0) z -= heightstep(r[21], z);
      if (z > 0) all = false;
    }
    if (all) {
      // The last step can go below 0, so the heights are set level here.
      for (int h = 0; h < 4; h++) c.trailz[5 * h] = 0;
      r[6] &= ~DESCENDING;
      r[6] |= DISMOUNTCHECK;
    }
  }
  if (r[6] & DISMOUNTCHECK) {
    r[6] &= ~DISMOUNTCHECK;
    int pass = passabilityat(floordiv(tx, 20), floordiv(ty, 20));
    if (!vehicletiletest(r[20], pass, true)) {
      if (r[21] != 0) r[6] |= RISING;
    } else {
      for (int i = 1; i < TRAILLEN; i++) {
        c.trailx[i] = c.trailx[0];
        c.traily[i] = c.traily[0];
        c.traildir[i] = c.traildir[0];
      }
      for (int& z : c.trailz) z = 0;
      if (r[9] & 64) {
        // Stored once, rounded down to the tile corner (47 gives 40), because tx and ty are worked
        // out anew from the moving leader on each call.
        world.ride.walkx = floordiv(tx, 20) * 20;
        world.ride.walky = floordiv(ty, 20) * 20;
        world.ride.walkwrapped = wrapped;
        r[6] |= WALKOFF;
      } else {
        r[6] |= FINISH;
      }
    }
  }
  if (r[6] & FINISH) {
    result = actionresult(r[16]);
    if (r[14] > 1) settag(r[14], 0);
    if ((r[9] & 64) && !(r[9] & 128)) startleaderstep(c.traildir[0]);
    c.herospeed[0] = fixspeed(r[7]);
    vn.xleft = vn.yleft = 0;
    endride();
    // A walk-off ends through boardingdone, which can set RISING; that phase may have lifted the
    // party earlier in this call.
    for (int& z : c.trailz) z = 0;
    return result;
  }
  if (r[6] & WALKOFF) {
    if (walktopoint(world.ride.walkx, world.ride.walky, world.ride.walkwrapped)) {
      r[6] &= ~WALKOFF;
      result = boardingdone();
      r[6] |= FINISH;
    }
    return result;
  }
  if (r[6] == 0 && l.showbox == 0 && !genbit(GEN_SUSPEND, SUSPEND_PLAYER)) {
    const int keys[2] = {CTRL_USE, CTRL_CANCEL};
    const int words[2] = {12, 13};
    for (int k = 0; k < 2; k++) {
      if (controlstate(keys[k]) <= 1) continue;
      // Keys count only when the leader's remaining movement is a whole number of tiles.
      if (c.xleft[0] % 20 != 0 || c.yleft[0] % 20 != 0) continue;
      int w = r[words[k]];
      if (w == -2) continue;
      if (w == -1) return 1;
      if (w == 0) {
        c.xleft[0] = c.yleft[0] = 0;
        r[6] |= r[21] != 0 ? DESCENDING : DISMOUNTCHECK;
        return 0;
      }
      // A positive word is a script number: 7 returns -7, which starts script 7.
      return -w;
    }
  }
  return result;
}

// Ends the ride at once, with no descent, tile check or walk-off. It returns no result, so it
// shows the textbox or starts the script itself.
void forcedismount() {
  int* r = world.ridestate;
  if (r[0] == 0) return;
  Caravan& c = world.caravan;
  if ((r[9] & 64) && !(r[9] & 128)) startleaderstep(c.traildir[0]);
  if (r[16] > 0)
    showtextbox(r[16]);
  else if (r[16] < 0)
    triggerscript(-r[16], "dismount", {});
  if (r[14] > 1) settag(r[14], 0);
  c.herospeed[0] = fixspeed(r[7]);
  endride();
}
