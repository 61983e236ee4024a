/*
 * Puts shared state back at three depths: one play-through, one game and the whole program. Each
 * function assigns fresh values to globals such as world, scripts and eng, and leaves the rest to
 * the subsystems' own resets. resetgame copies out what must outlive a game before resetworld runs
 * and puts it back afterwards, so that order matters.
 */
#include "session/gamestate.h"

#include "audio/audio.h"
#include "battle/battle.h"
#include "browser/browser.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/records.h"
#include "engine/sprites.h"
#include "engine/text.h"
#include "game/game.h"
#include "screens/items.h"
#include "screens/screens.h"
#include "commands/commands.h"
#include "commands/mediacommands.h"
#include "script/script.h"
#include "commands/stringcommands.h"
#include "world/world.h"

void resetplaythrough() {
  World& w = world;
  w.loop.curmap = 0;
  w.caravan = Caravan{};
  w.loop.money = 0;
  w.loop.showbox = 0;
  // -1 means none here, because 0 is a valid NPC index: a request for NPC 1 sets talknpc to 0.
  w.loop.textboxshown = -1;
  w.loop.talknpc = -1;
  w.loop.statusline.clear();
  for (NPCInst& n : w.map.npcs) n = NPCInst{};
  game.tags.assign(TAGWORDS, 0);
  for (int& v : w.ridestate) v = 0;
  for (Timer& t : w.loop.timers) t = Timer{};
  resetbattle();
  clearparty(game.party);
  resetscripts();
  for (int32_t& g : scripts.globals) g = 0;
  resetscriptstrings();
  resetsoundslots();
  scripts.lastlevelslot = -1;
}

void resetgame() {
  // This has to be a copy, since a reference would show the values after resetworld. A session
  // field that is not copied back below keeps what resetworld gives it.
  const SessionState kept = world.session;
  const int formationcursor = world.loop.formationcursor;  // the run's, never reset
  resetworld();
  world.loop.formationcursor = formationcursor;
  SessionState& s = world.session;
  s.tempfolder = kept.tempfolder;
  s.exename = kept.exename;
  s.savefolder = kept.savefolder;
  s.musicvolume = kept.musicvolume;
  s.started = kept.started;
  s.displayopen = kept.displayopen;
  s.browsehook = kept.browsehook;
  resetgamedata();
  resetbattle();
  resetitems();
  resetscreens();
  clearscriptstate();
  eng.palette = PaletteState{};
  setglobaltextfile("");
  setbinsizefile("");
  eng.errors = ErrorState{};
  resettext();
  resetsprites();
  eng.video.workingfolder.clear();
  eng.input.gamefile.clear();
  eng.input.gamespeed = 80;
  // The bounds are inclusive, hence the minus one.
  mouseregion(0, PAGEW - 1, 0, PAGEH - 1);
  audio.paths = AudioPaths{};
  audio.music.song = -1;
}

void resetprogram() {
  resetengine();
  resetaudio();
  resetgamedata();
  resetworld();
  resetbattle();
  resetitems();
  resetscreens();
  installcommands();  // the interpreter's command table and wait check, kept by the script resets
  clearscriptstate();
  resetbrowser();
}
