// Walkabout pictures and palettes of the caravan (slots 0..3) and of the 36
// NPC definitions (slots 4..39).
#include "world/walkabouts.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/palette.h"
#include "engine/sprites.h"
#include "engine/video.h"
#include "game/game.h"
#include "world/maps.h"
#include "world/world.h"

namespace {

constexpr int FRAMEWORDS = 2 + 100;  // width, height, 200 bytes two a word
constexpr int FRAMES = 8;
constexpr int WALKABOUTRECORD = 1600;
constexpr int WALKABOUTTYPE = 4;  // the ".pt4" sprite type

int frameat(int slot, int frame) { return (slot * FRAMES + frame) * FRAMEWORDS; }

}  // namespace

void clearwalkaboutslot(int slot) {
  if (slot < 0 || slot >= WALKABOUTSLOTS) return;
  IntArray& pics = world.walkabouts.pictures;
  for (int f = 0; f < FRAMES; f++) {
    int at = frameat(slot, f);
    pics[at] = 20;
    pics[at + 1] = 20;
    // Every pixel takes interface colour 0 through the slot's palette.
    std::fill(pics.begin() + at + 2, pics.begin() + at + FRAMEWORDS, 0);
  }
  world.walkabouts.loaded[slot] = false;
  world.walkabouts.imaged[slot] = false;
}

void loadwalkaboutslot(int slot, int picture, int palette) {
  if (slot < 0 || slot >= WALKABOUTSLOTS) return;
  // The record goes onto page 2, used as a byte store, and the frames are
  // cut from there.
  selectrecordbuffer(nullptr, 0, WALKABOUTRECORD, 2);
  readbufferrecord(world.session.gamebase + ".pt4", picture, 0);
  for (int f = 0; f < FRAMES; f++) grabsprite(world.walkabouts.pictures, frameat(slot, f), f * 200, 0, 20, 20, 2);
  loadpalette16(world.walkabouts.palettes, slot, palette, WALKABOUTTYPE, picture);
  world.walkabouts.loaded[slot] = true;
  world.walkabouts.imaged[slot] = false;
}

void loadherowalkabouts() {
  int q = 0;
  for (int s = 0; s < 4; s++) {
    if (!slotoccupied(game.party, s)) continue;
    const auto& maxrow = game.party.partystats.stat[s][ROW_MAXIMUM];
    loadwalkaboutslot(q, maxrow[STAT_PICTURE], maxrow[STAT_PALETTE]);
    q++;
  }
  for (; q < 4; q++) clearwalkaboutslot(q);
}

void loadnpcwalkabouts() {
  for (int d = 0; d < NPCDEFCOUNT; d++) loadwalkaboutslot(4 + d, readnpcdef(d, 0), readnpcdef(d, 1));
}

void loadwalkabouts() {
  loadherowalkabouts();
  loadnpcwalkabouts();
}

void drawwalkabout(int slot, int frame, int palslot, int x, int y, int page) {
  if (slot < 0 || slot >= WALKABOUTSLOTS || !world.walkabouts.loaded[slot]) return;
  frame = std::clamp(frame, 0, FRAMES - 1);
  Walkabouts& w = world.walkabouts;
  if (palslot != slot) {
    spritedraw(w.pictures, frameat(slot, frame), w.palettes, 16 * palslot, x, y, page, true);
    return;
  }
  // A crowd draws the same few frames again and again: through the slot's
  // own palette they are page bytes made once.
  if (!w.imaged[slot]) {
    for (int f = 0; f < FRAMES; f++)
      makespriteimage(w.images[slot][f], w.pictures, frameat(slot, f), w.palettes, 16 * slot, true, false);
    w.imaged[slot] = true;
  }
  drawspriteimage(w.images[slot][frame], x, y, page);
}
