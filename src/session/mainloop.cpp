// The walking game's main loop.
#include "session/mainloop.h"
#include "world/tagdisplay.h"
#include "world/timers.h"

#include <cmath>

#include "audio/midiseq.h"
#include "audio/music.h"
#include "battle/battle.h"
#include "battle/battleloop.h"
#include "game/chance.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/input.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "engine/tilemap.h"
#include "engine/video.h"
#include "game/game.h"
#include "platform/platform.h"
#include "script/debugger.h"
#include "script/script.h"
#include "commands/commands.h"
#include "commands/stringcommands.h"
#include "world/triggers.h"
#include "world/heroes.h"
#include "screens/mainmenu.h"
#include "world/maps.h"
#include "world/npcs.h"
#include "world/savegame.h"
#include "session/session.h"
#include "game/tags.h"
#include "world/textbox.h"
#include "world/vehicles.h"
#include "world/world.h"

namespace {

// The running script waits in waitforkey (command 9): the on-key script
// must not take its key away.
bool scriptwaitingforkey() {
  // A negative currentscript means that no script is running, and it must not be used as an index
  // into slots.
  int cur = scripts.currentscript;
  return cur >= 0 && scripts.slots[cur].state == STATE_WAIT && scripts.slots[cur].value == 9;
}


// A state above 1 is a new press and one above 0 is any press, so a key that was just pressed also
// counts as held.
bool newlypressed(int control) { return controlstate(control) > 1; }
bool keynew(int code) { return keystate(code) > 1; }
bool keyheld(int code) { return keystate(code) > 0; }

void showmessage(const std::string& text, int frames) {
  world.loop.mapnametextshown = text;
  world.loop.mapnameframes = frames;
}

// The encounter set at the leader's tile, or the ridden vehicle's.
int encounterset() {
  // A tile is 20 units wide, so x 45 lies in column 2. floordiv rounds down, which puts -5 in
  // column -1 and not in column 0.
  const Caravan& c = world.caravan;
  int set = foemapvalue(floordiv(c.trailx[0], 20), floordiv(c.traily[0], 20));
  if (riding() && world.ridestate[11] > 0) set = world.ridestate[11];
  return set;
}

// Carries out what scripts and other code asked for since the last frame, in a fixed order: box,
// door, battle, teleport, NPC. The battle, door and NPC requests hold an index plus one, so that 0
// can mean no request.
void servependingrequests() {
  LoopState& l = world.loop;
  if (l.pendingbox > 0) {
    showtextbox(l.pendingbox);
    l.pendingbox = 0;
  }
  if (l.pendingdoor > 0) {
    int d = l.pendingdoor - 1;
    l.pendingdoor = 0;
    doorcheck(d + 1);
    if (l.fadecountdown == 0) encountercountdown();
    updatecamera();
  }
  if (l.pendingbattle > 0) {
    // Cleared before the fight, so that an old defeat is not taken for a new one when deathcheck
    // looks at it later in the frame.
    world.session.gameover = 0;
    l.prebattlesong = currentsong();
    int result = runbattle(l.pendingbattle - 1, game.party.partystats, world.session.gameover);
    setwaitresult(CMD_BATTLEREQUEST, result);  // what the waiting battle command yields
    l.pendingbattle = 0;
    world.map.afterbattle = true;
    world.map.battleresult = result;
    entermap();
    l.stepcount = varyvalue(100, 60);
    // Counted down once a frame at the end of mainloop, which fades in when it finds 1. From 3 it
    // goes to 2 in this frame and 1 in the next, and the fade comes at the end of the one after.
    // Until then the menu and walking are held back.
    l.fadecountdown = 3;
    pollkeys();
  }
  if (l.pendingteleport > 0) {
    l.pendingteleport = 0;
    world.map.afterbattle = false;
    entermap();
    l.stepcount = varyvalue(100, 60);
  }
  if (l.pendingnpc > 0) {
    l.talknpc = l.pendingnpc - 1;
    l.pendingnpc = 0;
    activatenpc(2);
  }
}

void debugkeys() {
  LoopState& l = world.loop;
  Caravan& c = world.caravan;
  World& w = world;
  if (genbit(GEN_OPTIONS, OPT_NODEBUGKEYS)) return;
  if (keynew(SC_F1)) {
    if (!keyheld(SC_BACKQUOTE)) {
      if (l.showbox == 0) minimap();
    } else {
      // Drops the leader onto the tile's corner and cancels the rest of the step: x 47 becomes 40.
      c.trailx[0] = floordiv(c.trailx[0], 20) * 20;
      c.traily[0] = floordiv(c.traily[0], 20) * 20;
      c.xleft[0] = c.yleft[0] = 0;
    }
  }
  if (keynew(SC_F2) && l.showbox == 0) quicksave();
  // The slot number plus one, as servependingload expects: 33 loads slot 32.
  if (keynew(SC_F3) && l.showbox == 0) l.pendingload = 33;
  if (keynew(SC_F4)) {
    l.showtags = !l.showtags;
    scripts.debug.level = 0;
  }
  if (keynew(SC_F5)) {
    if (game.gen[GEN_CAMERAMODE] != 0) {
      game.gen[GEN_CAMERAMODE] = 0;
      game.gen[GEN_CAMERAARG1] = 0;
    } else {
      // The first press only returns to mode 0 with argument 0. Later presses go 5, 10, 15 and
      // back to 0.
      game.gen[GEN_CAMERAARG1] = game.gen[GEN_CAMERAARG1] >= 15 ? 0 : game.gen[GEN_CAMERAARG1] + 5;
    }
  }
  // A pan that still has distance left in the second argument is not restarted. With several
  // arrows held, the last one tested below wins.
  if (keyheld(SC_F6) && !(game.gen[GEN_CAMERAMODE] == 2 && game.gen[GEN_CAMERAARG2] > 0)) {
    int dir = -1;
    if (keyheld(SC_UP)) dir = 0;
    if (keyheld(SC_RIGHT)) dir = 1;
    if (keyheld(SC_DOWN)) dir = 2;
    if (keyheld(SC_LEFT)) dir = 3;
    if (dir >= 0) {
      game.gen[GEN_CAMERAMODE] = 2;
      game.gen[GEN_CAMERAARG1] = dir;
      game.gen[GEN_CAMERAARG2] = 1;
      game.gen[GEN_CAMERAARG3] = 5;
    }
  }
  if (keynew(SC_F7)) {
    game.gen[GEN_OPTIONS] ^= 1 << OPT_LEVELUPCAPS;
    showmessage(genbit(GEN_OPTIONS, OPT_LEVELUPCAPS) ? "levelup bug enabled" : "levelup bug disabled", 15);
  }
  if (keynew(SC_F8)) debugwordeditor(game.gen, "gen", 104);
  if (keynew(SC_F9)) debugwordeditor(w.map.gmap, "gmap", 20);
  if (keynew(SC_F10)) {
    // Steps through levels 0, 1, 2 and back to 0. The mask drops any other bits of the level
    // first. The tag display goes off, just as F4 turns the debugger off.
    scripts.debug.level = ((scripts.debug.level & DEBUGLEVELMASK) + 1) % 3;
    l.showtags = 0;
  }
  if (keynew(SC_F11)) l.wallsoff = !l.wallsoff;
  if (keyheld(SC_CTRL)) {
    int& ft = eng.input.gamespeed;
    if (keynew(SC_PADMINUS)) {
      ft = std::max(10, ft - 1);
      l.statusline = spacednumber(ft);
    }
    if (keynew(SC_PADPLUS)) {
      ft = std::min(160, ft + 1);
      l.statusline = spacednumber(ft);
    }
    if (keyheld(SC_D)) l.statusline = scriptstatetext(-1);
  }
}

void servependingload() {
  LoopState& l = world.loop;
  if (l.pendingload <= 0) return;
  int slot = l.pendingload - 1;
  l.pendingload = 0;
  // A slot without a save to load (F3 before any quick save) changes nothing.
  IntArray words;
  // The version is read into a separate array first, while the current play-through is still
  // whole, because clearplaythrough below discards it.
  readsaveslotwords(slot, words);
  if (words[SAVE_VERSION] != 2 && words[SAVE_VERSION] != 3) return;
  // Carried over the clearing by hand, so that the load does not change which slot was used last.
  int lastslot = l.lastslot;
  clearplaythrough();
  initgamestate();
  l.lastslot = lastslot;
  fadevolume(0);
  stopsong();
  fadeoutcolor(0, 0, 0);
  l.fadecountdown = 1;
  world.caravan.steprequest = true;
  l.prevmap = -1;
  readsaveslot(slot);
  // The script gets the slot as its argument, or -1 for the quick save. It is triggered after
  // readsaveslot, so that the loaded state is not followed by a reset that would drop it.
  if (genword(GEN_LOADGAMESCRIPT) > 0) triggerscript(genword(GEN_LOADGAMESCRIPT), "loadgame", {slot == QUICKSAVESLOT ? -1 : slot});
  world.map.positionsrestored = true;
  world.map.samemap = true;
  entermap();
  loadherowalkabouts();
}

void deathcheck() {
  LoopState& l = world.loop;
  // gameover 1 is a defeat. If it is still 1 after this function, mainloop ends once the frame is
  // drawn. Without a death script the screen fades to red and the value stays. A death script that
  // triggerscript starts, shown by a result of 1, clears it, and play goes on.
  if (world.session.gameover != 1) return;
  l.showbox = 0;
  l.textboxshown = -1;  // no box is up now: waitfortextbox goes on
  if (genword(GEN_DEATHSCRIPT) < 1) {
    fadeoutcolor(255, 0, 0);
  } else if (triggerscript(genword(GEN_DEATHSCRIPT), "death", {}) == 1) {
    world.session.gameover = 0;
    l.fadecountdown = 2;
  }
}

}  // namespace

int pickformation(const IntArray& rec, int advances) {
  // The cursor is shared by all sets and kept between rolls, so the result depends on the earlier
  // ones. Word 0 of the record is not an entry; words 1 to 20 hold a formation plus one, or 0 when
  // blank. With the cursor at 19, one advance wraps to 0 and returns rec[1] - 1.
  int& cur = world.loop.formationcursor;
  // A word past the end of a short record counts as blank.
  auto entry = [&](int k) { return k + 1 < static_cast<int>(rec.size()) ? rec[k + 1] : 0; };
  for (int a = 0; a < advances; a++) {
    cur = (cur + 1) % 20;
    int skips = 0;
    bool giveup = false;
    while (entry(cur) == 0) {
      // Forty skips are two full rounds of the 20 entries, so a set with nothing in it ends the
      // search. The cursor then rests on a blank entry and the result is -1.
      if (++skips > 40) {
        giveup = true;
        break;
      }
      cur = (cur + 1) % 20;
    }
    if (giveup) break;
  }
  return entry(cur) - 1;
}

void encounterroll() {
  LoopState& l = world.loop;
  // Rolls only when the step count has run out. On a tile without a set the function returns with
  // the count still at 0, so the roll is tried again next frame and not put off by a new count.
  if (l.stepcount != 0 || genbit(GEN_SUSPEND, SUSPEND_RANDOMBATTLES)) return;
  // A vehicle's word 11 has three cases: negative stops encounters while riding, positive replaces
  // the tile's set, and 0 leaves the tile's set in force.
  if (riding() && world.ridestate[11] < 0) return;
  int set = encounterset();
  if (set <= 0) return;
  IntArray rec(25, 0);
  loadrecord(rec, world.session.gamebase + ".efs", 25, set - 1);
  double r = plat::randomreal();
  // The plus one below makes the cursor move even when n is 0. With r 0.5 and a varied value of
  // 20, n is 10 and the cursor advances 11 entries.
  int n = static_cast<int>(std::floor(r * varyvalue(19, 27)));
  int formation = pickformation(rec, n + 1);
  // A map with its own battle script gets the formation and set as arguments, and no battle is
  // started here. The step count is set anew either way.
  if (gmapword(13) > 0) {
    triggerscript(gmapword(13), "rand-battle", {formation, set});
  } else {
    world.session.gameover = 0;
    l.prebattlesong = currentsong();
    int result = runbattle(formation, game.party.partystats, world.session.gameover);
    rearmtimers();
    world.map.afterbattle = true;
    world.map.battleresult = result;
    entermap();
    l.fadecountdown = 2;
  }
  l.stepcount = varyvalue(100, 60);
}

void stepmapanimation() {
  // Each pattern takes 20 words of tap: the starting tile, the tag that holds it, nine operations
  // and their nine arguments. The second pattern begins at word 20.
  MapState& m = world.map;
  for (int p = 0; p < 2; p++) {
    TileAnim& a = m.anim[p];
    const int base = 20 * p;
    if (tagcondition(m.tap[base + 1], false)) continue;  // held while its tag is true
    // A wait of 3 skips the next three frames, and the operation after it runs in the fourth.
    if (a.wait > 0) {
      a.wait--;
      continue;
    }
    // Bounds the work of a frame, since a pattern with no wait in it would otherwise loop forever.
    for (int n = 0; n < 10; n++) {
      int op = m.tap[base + 2 + a.op], arg = m.tap[base + 11 + a.op];
      // Operation 0 ends the pattern and starts it over from the first slot. When it stands in the
      // first slot itself, the offset is left alone.
      if (op == 0) {
        if (a.op != 0) a.offset = 0;
        a.op = 0;
        continue;
      }
      bool waits = false;
      switch (op) {
        // Operations 1 and 2 move by 16 tiles per unit, 3 and 4 by single tiles: operation 2 with
        // 2 and then 3 with 3 gives an offset of 35.
        case 1: a.offset -= 16 * arg; break;
        case 2: a.offset += 16 * arg; break;
        case 3: a.offset += arg; break;
        case 4: a.offset -= arg; break;
        case 5:
          a.wait = arg;
          waits = true;
          break;
        case 6:
          // Goes on to the next operation only while the tag condition holds; otherwise the
          // pattern starts over within the same frame.
          if (!tagcondition(arg, false)) {
            a.op = 0;
            a.offset = 0;
            continue;
          }
          break;
        default: break;
      }
      a.op = wrapint(a.op, 0, 8, 1);
      if (waits) break;
    }
  }
}

void drawworld(int page) {
  World& w = world;
  LoopState& l = w.loop;
  const Caravan& c = w.caravan;
  // A backdrop takes the place of the whole map, heroes and NPCs, and the tile animation stands
  // still meanwhile.
  if (genword(GEN_TEXTBOXBACKDROP) != 0 || genword(GEN_SCRIPTBACKDROP) != 0) {
    pagecopy(3, page);
  } else {
    mapsetup(w.map.tilemap, w.map.passmap, 0, 0);
    // The offsets are relative, so the starting tile of each pattern is added here. They are
    // passed on before stepmapanimation changes them, and a change shows in the next frame.
    settileanimation(w.map.anim[0].offset + w.map.tap[0], w.map.anim[1].offset + w.map.tap[20]);
    stepmapanimation();
    bool overhead = genbit(GEN_SUSPEND, SUSPEND_OVERLAY);
    // Layer 0 is normally drawn in two passes, 1 before the heroes and NPCs and 2 after them, so
    // that overhead tiles cover them. With the overlay suspended, a single pass of 0 comes first
    // and nothing of this layer is drawn on top.
    drawmaplayer(c.camx, c.camy, 0, overhead ? 0 : 1, page, false);
    if (gmapword(19) & 1) drawmaplayer(c.camx, c.camy, 1, 0, page, true);
    if (gmapword(16) == 1) {
      drawheroes(page);
      drawnpcs(page);
    } else {
      drawnpcs(page);
      drawheroes(page);
    }
    if (gmapword(19) & 2) drawmaplayer(c.camx, c.camy, 2, 0, page, true);
    if (!overhead) drawmaplayer(c.camx, c.camy, 0, 2, page, false);
  }
  if (l.showbox > 0) drawtextbox(page);
  // Drawing also counts the message down. A count above the map's word 4 is not shown but set to
  // 0, so that word is the longest time a message can last, and 0 turns messages off.
  if (l.mapnameframes >= 1 && l.mapnameframes <= gmapword(4)) {
    l.mapnameframes--;
    drawtextedged(l.mapnametextshown, centertextx(l.mapnametextshown, 160), 180, uicolour(UI_TEXT), page);
  } else {
    l.mapnameframes = 0;
  }
  drawtextedged(l.statusline, 0, 190, uicolour(UI_TEXT), page);
  drawscriptstrings(page);
  if (l.showtags) drawtagdisplay(page);
  if (scripts.debug.level != 0) scriptdebugger(scripts.debug.level, true);
}

void mainloop() {
  World& w = world;
  LoopState& l = w.loop;
  Caravan& c = w.caravan;
  while (true) {
    // 1.
    setwait(eng.input.gamespeed);
    pollkeys();
    l.frameparity ^= 1;
    readcontrols();
    // 2. The on-key script.
    if (gmapword(15) > 0 && !scriptwaitingforkey()) {
      // Any control or key that is down counts, not just a new press, so the script is triggered
      // again in each frame while one is held.
      bool any = false;
      for (int k = 0; k <= CTRL_CANCEL; k++) any = any || controlstate(k) != 0;
      for (int k = 1; k < 128 && !any; k++) any = keystate(k) > 0;
      if (any) triggerscript(gmapword(15), "on-key", {});
    }
    // 3, 4. The debugger's step, the interpreter's slice, the requests.
    if (scripts.debug.level > 1) scriptdebugpoint(scripts.debug.level, POINT_FRAME);
    scripttick();
    servependingrequests();
    musicsync();  // the tags and globals the playing song tests
    // 5.
    updateplaytime();
    updatetimers(0);
    // 6. The main menu.
    bool between = c.xleft[0] != 0 || c.yleft[0] != 0;
    if (newlypressed(CTRL_CANCEL) && l.showbox == 0 && l.fadecountdown == 0 && !genbit(GEN_SUSPEND, SUSPEND_PLAYER) && !riding() && !between) {
      mainmenu();
      refreshitemtags();
      refreshnpcvisibility();
    }
    // 7. Walking or using.
    between = c.xleft[0] != 0 || c.yleft[0] != 0;
    // Only one direction is taken, in the order up, down, left, right. A direction also comes
    // before the use key, so using needs the arrows released.
    if (l.showbox == 0 && l.fadecountdown == 0 && !genbit(GEN_SUSPEND, SUSPEND_PLAYER) && ridephase() == 0 && !between) {
      int dir = -1;
      if (controlstate(CTRL_UP) > 0) dir = 0;
      else if (controlstate(CTRL_DOWN) > 0) dir = 2;
      else if (controlstate(CTRL_LEFT) > 0) dir = 3;
      else if (controlstate(CTRL_RIGHT) > 0) dir = 1;
      if (dir >= 0)
        startleaderstep(dir);
      else if (newlypressed(CTRL_USE) && !riding())
        activatenpc(0);
    }
    // 8. Textbox advance.
    if (newlypressed(CTRL_USE) && l.showbox == 1 && !genbit(GEN_SUSPEND, SUSPEND_BOXADVANCE)) advancetextbox();
    // 9. The vehicle.
    if (riding()) {
      // A negative result is a script number, 1 opens the menu and anything higher is a textbox
      // number plus one: 5 shows box 4. A result of 0 asks for nothing.
      int r = vehiclestep();
      if (r < 0)
        triggerscript(-r, "vehicle", {});
      else if (r == 1)
        mainmenu();
      else if (r > 1)
        showtextbox(r - 1);
    }
    // 10. The choice.
    if (l.showbox == 1) {
      if (newlypressed(CTRL_UP)) l.choicecursor = 0;
      if (newlypressed(CTRL_DOWN)) l.choicecursor = 1;
    }
    // 11. Heroes, camera, NPCs.
    mapreaderon();
    updateheroes();
    updatenpcs();
    // 12.
    debugkeys();
    // 13.
    servependingload();
    // 14.
    encounterroll();
    // 15.
    deathcheck();
    // 16.
    drawworld(drawpage());
    // 17.
    if (w.session.quitstate > 0 || w.session.gameover == 1) break;
    // 18.
    swappages();
    // Comes after the swap, so that the fade brings up the new picture and not the one before it.
    if (l.fadecountdown == 1 && w.session.gameover == 0) {
      l.fadecountdown = 0;
      fadevolume(w.session.musicvolume);
      fadeinmaster(eng.palette.master);
      pollkeys();
    } else if (l.fadecountdown > 1) {
      l.fadecountdown--;
    }
    // 19.
    dowait();
  }
}
