/*
 * Clears a play-through by writing start values straight into world and scripts and by calling the
 * battle, script and sound resets; the program-wide reset only calls each subsystem's own reset.
 */
#include "world/gamestate.h"

#include "audio/audio.h"
#include "battle/battle.h"
#include "browser/browser.h"
#include "engine/engine.h"
#include "items/inventory.h"
#include "screens/screens.h"
#include "script/mediacommands.h"
#include "script/script.h"
#include "script/stringcommands.h"
#include "world/world.h"

void resetplaythrough() {
  World& w = world;
  w.loop.curmap = 0;
  w.caravan = Caravan{};
  w.loop.money = 0;
  w.loop.showbox = 0;
  w.loop.textboxshown = -1;
  // An index into world.map.npcs, where 0 is a real NPC, so -1 stands for none.
  w.loop.talknpc = -1;
  w.loop.statusline.clear();
  for (NPCInst& n : w.map.npcs) n = NPCInst{};
  w.tags.assign(TAGWORDS, 0);
  for (int& v : w.ridestate) v = 0;
  for (Timer& t : w.loop.timers) t = Timer{};
  resetbattle();
  resetscripts();
  for (int32_t& g : scripts.globals) g = 0;
  resetscriptstrings();
  resetsoundslots();
  scripts.lastlevelslot = -1;
}

void resetprogram() {
  resetengine();
  resetaudio();
  resetworld();
  resetbattle();
  resetitems();
  resetscreens();
  clearscriptstate();
  resetbrowser();
}
