// The installation of the commands into the interpreter's table, by the
// code that owns each group of commands; the waiting commands and their wait
// conditions; the requests to the main loop, the suspend switches and the
// commands on variables, scripts and the status line.
#include "commands/commands.h"

#include <algorithm>

#include "commands/commandkit.h"
#include "commands/mediacommands.h"
#include "commands/partycommands.h"
#include "commands/slotcommands.h"
#include "commands/stringcommands.h"
#include "commands/worldcommands.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/records.h"
#include "game/game.h"
#include "script/script.h"
#include "world/world.h"

namespace {

// Implements script commands as handlers that read their arguments through arg and either act at
// once or make the running script wait. A request handler leaves its order in world.loop or
// world.session for the main loop and calls enterwait, which marks the script's slot as waiting.
// waitconditionmet then decides, from the command id in the slot, when the script may go on, and
// setwaitresult can first put an outcome into the slot. registerscriptcommands ties the ids to the
// handlers, here and in the other command groups.
bool heromoving(int h) { return world.caravan.xleft[h] != 0 || world.caravan.yleft[h] != 0; }
bool npcmoving(int i) { return world.map.npcs[i].xleft != 0 || world.map.npcs[i].yleft != 0; }
bool camerabusy() { return genword(GEN_CAMERAMODE) == 2 || genword(GEN_CAMERAMODE) == 3; }
// Turns a missing hook or an out-of-range answer into -1, so callers may index the NPC array with
// any result that isn't negative.
int npcinstance(int ref) {
  if (scripts.hooks.npcinstance == nullptr) return -1;
  int i = scripts.hooks.npcinstance(ref);
  return i >= 0 && i < NPCCOUNT ? i : -1;
}

void setsuspendbit(int bit, bool on) {
  if (on)
    game.gen[GEN_SUSPEND] |= 1 << bit;
  else
    game.gen[GEN_SUSPEND] &= ~(1 << bit);
}

// ---- Waiting commands ----

void cmdwait(int) {
  // Anything below 1 goes on without waiting.
  if (arg(0) >= 1) enterwait(arg(0));
}
void cmdwaitalways(int) { enterwait(arg(0)); }
void cmdwaitforhero(int) {
  if (arg(0) >= 0 && arg(0) <= 3) enterwait(arg(0));
}
void cmdwaitfornpc(int) {
  // The reference itself is stored, not the instance; waitconditionmet looks the instance up anew
  // at each check.
  if (arg(0) >= -300 && arg(0) <= 35) enterwait(arg(0));
}
void cmdwaitfortextbox(int) {
  // With the box-advance bit set the wait isn't even entered, matching waitconditionmet, which
  // counts that bit as the end of the wait.
  if (!genbit(GEN_SUSPEND, SUSPEND_BOXADVANCE)) enterwait(arg(0));
}

// ---- Suspend switches ----

struct SuspendSwitch {
  int id, bit;
  bool on;
};
// Each row says which bit of the suspend word an id changes and whether it sets or clears it. Two
// ids may share a row's effect, as both caravan-off ids set bit 5. registerscriptcommands walks
// this table too, so a new row is registered without further code.
constexpr SuspendSwitch SWITCHES[] = {
    {CMD_NPCSFREEZE, 0, true},      {CMD_NPCSUNFREEZE, 0, false},     {CMD_PLAYERFREEZE, 1, true},
    {CMD_PLAYERUNFREEZE, 1, false}, {CMD_OBSTRUCTIONOFF, 2, true},    {CMD_OBSTRUCTIONON, 2, false},
    {CMD_HEROWALLSOFF, 3, true},    {CMD_HEROWALLSON, 3, false},      {CMD_NPCWALLSOFF, 4, true},
    {CMD_NPCWALLSON, 4, false},     {CMD_CARAVANOFF, 5, true},        {CMD_CARAVANOFF_118, 5, true},
    {CMD_ENCOUNTERSOFF, 6, true},   {CMD_ENCOUNTERSOFF_168, 6, true}, {CMD_BOXADVANCEOFF, 7, true},
    {CMD_BOXADVANCEON, 7, false},   {CMD_OVERLAYOFF, 8, true},        {CMD_OVERLAYON, 8, false},
    {CMD_MAPMUSICOFF, 9, true},     {CMD_MAPMUSICON, 9, false}};

void cmdsuspend(int id) {
  for (const SuspendSwitch& s : SWITCHES)
    if (s.id == id) setsuspendbit(s.bit, s.on);
}

// ---- Requests to the main loop ----

void cmdtextboxrequest(int) { world.loop.pendingbox = arg(0); }
void cmddoorrequest(int) {
  // Stored plus one, so door 0 becomes 1 and -1 becomes 0. Clamping first keeps the sum at 32767
  // or less.
  world.loop.pendingdoor = clampint(arg(0), -1, 32766) + 1;  // no door past the 16-bit numbers
  enterwait(arg(0));
}
void cmdbattlerequest(int) {
  // A formation past the last one yields -1 at once, with no request and no wait.
  if (arg(0) > genword(GEN_MAXFORMATION)) {
    scripts.scriptresult = -1;
    return;
  }
  world.loop.pendingbattle = arg(0) + 1;
  enterwait(0);  // what the wait yields; the main loop puts the battle's result here
}
void cmdnpcuserequest(int) {
  int i = npcinstance(arg(0));
  // An NPC that can't be found leaves neither a request nor a wait behind.
  if (i < 0) return;
  world.loop.pendingnpc = i + 1;
  enterwait(arg(0));
}
void cmdmaprequest(int) {
  // The inner max keeps the upper bound from falling below the lower one if the stored map count
  // is negative.
  world.loop.curmap = clampint(arg(0), 0, std::max(genword(GEN_MAXMAP), 0));
  // The whole trail is filled with the target position, so no step of it still points to a place
  // on the old map.
  for (int k = 0; k < TRAILLEN; k++) {
    world.caravan.trailx[k] = worldtiles(arg(1));
    world.caravan.traily[k] = worldtiles(arg(2));
  }
  world.loop.pendingteleport = 1;
  enterwait(arg(0));
}
void cmdgamequit(int) {
  world.session.quitstate = 1;
  // The condition for this id is never met, so the script doesn't run past the quit command.
  enterwait(arg(0));
}

// ---- Variables, general data, scripts, status line ----

void cmdnoop(int) { showscripterror("encountered clean noop"); }
void cmdglobalget(int) {
  if (arg(0) >= 0 && arg(0) < GLOBALCOUNT)
    scripts.scriptresult = scripts.globals[arg(0)];
  else
    showscripterror("Cannot read global" + spacednumber(arg(0)) + ". out of range");
}
void cmdglobalset(int) {
  if (arg(0) >= 0 && arg(0) < GLOBALCOUNT)
    scripts.globals[arg(0)] = arg(1);
  else
    showscripterror("Cannot write global" + spacednumber(arg(0)) + ". out of range");
}
void cmdgeneralget(int) {
  if (arg(0) >= 0 && arg(0) <= 104) scripts.scriptresult = genword(arg(0));
}
void cmdgeneralset(int) {
  // The camera words among them feed the camera's arithmetic.
  if (arg(0) >= 0 && arg(0) <= 104) game.gen[arg(0)] = worldpixels(arg(1));
}
void cmdgameoverscriptset(int) { game.gen[GEN_DEATHSCRIPT] = std::max(arg(0), 0); }

void cmdscriptcallbyid(int) {
  int id = arg(0);
  // The number is first taken as a script's own id; only when that has no file is it resolved as a
  // trigger.
  if (scriptfilefor(id).empty()) id = resolvetrigger(id, 1);
  if (id == 0 || scriptfilefor(id).empty()) {
    scripts.scriptresult = -1;
    return;
  }
  int argc = argcount();
  // The arguments are copied first: the start may show error screens, but
  // nothing else touches scriptargs before the new slot takes them.
  int32_t passed[SCRIPTARGCOUNT];
  // Argument 0 is the id of the script to call, so copying starts at 1 and passed[0] is never
  // read.
  for (int i = 1; i < argc && i < SCRIPTARGCOUNT; i++) passed[i] = arg(i);
  if (startscript(id, scripts.currentscript + 1, false, "indirect", 0) != 1) return;
  // Arguments move down by one: the caller's argument 1 becomes the new script's argument 0.
  for (int i = 1; i < argc && i < SCRIPTARGCOUNT; i++) setscriptarg(i - 1, passed[i]);
}

void cmdstatusnumber(int) { world.loop.statusline = std::to_string(arg(0)); }
void cmdstatusclear(int) { world.loop.statusline.clear(); }
void cmdstatustext(int) {
  if (arg(0) >= 0 && arg(0) < SCRIPTSTRINGCOUNT) world.loop.statusline = scripts.strings[arg(0)].text;
}
// A bad index is clamped instead of refused, so -5 logs string 0.
void cmdstringlog(int) { logdebug("TRACE: " + scripts.strings[clampint(arg(0), 0, SCRIPTSTRINGCOUNT - 1)].text); }

}  // namespace

void installcommands() {
  scripts.commandhooks.registercommands = registerscriptcommands;
  scripts.commandhooks.waitconditionmet = waitconditionmet;
  registerscriptcommands();
}

void registerscriptcommands() {
  registercommand(CMD_NOOPCOMMAND, cmdnoop);
  registercommand(CMD_WAIT, cmdwait);
  registercommand(CMD_WAITFORALL, cmdwaitalways);
  registercommand(CMD_WAITFORHERO, cmdwaitforhero);
  registercommand(CMD_WAITFORNPC, cmdwaitfornpc);
  registercommand(CMD_WAITFORKEY, cmdwaitalways);
  registercommand(CMD_WAITFORCAMERA, cmdwaitalways);
  registercommand(CMD_WAITFORTEXTBOX, cmdwaitfortextbox);
  registercommand(CMD_WAITSCANCODE, cmdwaitalways);
  for (const SuspendSwitch& s : SWITCHES) registercommand(s.id, cmdsuspend);
  registercommand(CMD_TEXTBOXREQUEST, cmdtextboxrequest);
  registercommand(CMD_DOORREQUEST, cmddoorrequest);
  registercommand(CMD_BATTLEREQUEST, cmdbattlerequest);
  registercommand(CMD_NPCUSEREQUEST, cmdnpcuserequest);
  registercommand(CMD_MAPREQUEST, cmdmaprequest);
  registercommand(CMD_GAMEQUIT, cmdgamequit);
  registercommand(CMD_GAMEOVERSCRIPTSET, cmdgameoverscriptset);
  registercommand(CMD_STATUSNUMBER, cmdstatusnumber);
  registercommand(CMD_STATUSCLEAR, cmdstatusclear);
  registercommand(CMD_GLOBALGET, cmdglobalget);
  registercommand(CMD_GLOBALSET, cmdglobalset);
  registercommand(CMD_GENERALGET, cmdgeneralget);
  registercommand(CMD_GENERALSET, cmdgeneralset);
  registercommand(CMD_SCRIPTCALLBYID, cmdscriptcallbyid);
  registercommand(CMD_STATUSTEXT, cmdstatustext);
  registercommand(CMD_STRINGLOG, cmdstringlog);
  registerworldcommands();
  registerpartycommands();
  registermediacommands();
  registerstringcommands();
  registerslotcommands();
}

void enterwait(int32_t a) {
  // With no script running the index is negative and there is no slot to mark.
  if (scripts.currentscript < 0) return;
  ScriptSlot& s = scripts.slots[scripts.currentscript];
  s.waitarg = a;
  s.state = STATE_WAIT;
}

void setwaitresult(int id, int32_t result) {
  for (int i = scripts.currentscript; i >= 0; i--) {
    ScriptSlot& s = scripts.slots[i];
    // Both signs of the wait state count, the negative one being a waiting slot suspended under
    // another script. The search goes from the top down and stops at the first match; without a
    // match the result is dropped.
    if ((s.state == STATE_WAIT || s.state == -STATE_WAIT) && s.value == id) {
      s.waitarg = result;
      return;
    }
  }
}

bool waitconditionmet(ScriptSlot& s) {
  switch (s.value) {
    case CMD_WAIT:
      // The slot's argument is itself the countdown: a wait of 3 goes to 2, 1, 0 and is met on the
      // third check.
      s.waitarg -= 1;
      return s.waitarg < 1;
    case CMD_WAITFORALL: {
      for (int h = 0; h < 4; h++)
        if (heromoving(h)) return false;
      // NPCs hold up this wait only while their suspend bit is set; otherwise just the heroes and
      // the camera count.
      if (genbit(GEN_SUSPEND, SUSPEND_NPCS))
        for (int i = 0; i < NPCCOUNT; i++)
          if (world.map.npcs[i].id > 0 && npcmoving(i)) return false;
      return !camerabusy();
    }
    case CMD_WAITFORHERO:
      if (s.waitarg < 0 || s.waitarg > 3) {
        showscripterror("waiting for nonexistant hero" + spacednumber(s.waitarg));
        return true;
      }
      return !heromoving(s.waitarg);
    case CMD_WAITFORNPC: {
      int i = npcinstance(s.waitarg);
      // An NPC that no longer resolves to an instance ends the wait, since nothing is left to stop
      // moving.
      return i < 0 || !npcmoving(i);
    }
    case CMD_WAITFORKEY: {
      // An argument in the control range waits for that control alone and leaves scriptresult
      // untouched; any other value accepts whatever is pressed.
      if (s.waitarg >= 0 && s.waitarg <= CTRL_CANCEL) return controlstate(s.waitarg) > 1;
      bool pressed = false;
      for (int c = 0; c <= CTRL_CANCEL; c++)
        if (controlstate(c) > 1) {
          pressed = true;
          scripts.scriptresult = controlkey(c);  // the control's first key, as assigned
        }
      // This scan runs after the controls, so a pressed key's own code replaces the one they
      // stored. With several keys down the highest code remains.
      for (int k = 1; k <= 127; k++)
        if (keystate(k) > 1) {
          pressed = true;
          scripts.scriptresult = k;
        }
      return pressed;
    }
    case CMD_WAITSCANCODE:
      return s.waitarg >= 1 && s.waitarg <= 127 && keystate(s.waitarg) > 1;
    case CMD_WAITFORCAMERA:
      return !camerabusy();
    case CMD_WAITFORTEXTBOX:
      return world.loop.textboxshown < 0 || genbit(GEN_SUSPEND, SUSPEND_BOXADVANCE);
    case CMD_BATTLEREQUEST:
      scripts.scriptresult = s.waitarg;  // the battle's result (setwaitresult)
      return true;
    case CMD_DOORREQUEST:
    case CMD_NPCUSEREQUEST:
    case CMD_MAPREQUEST:
      // The request was handed over when the wait began, so the first check ends it.
      return true;
    case CMD_GAMEQUIT:
    case CMD_SLOTLOADREQUEST:
    case CMD_LOADSCREENRUN:
      return false;
    default:
      showscripterror("illegal wait substate" + spacednumber(s.value));
      // An unknown id is reported and released, so the script doesn't hang.
      return true;
  }
}

int32_t worldpixels(int32_t v) { return clampint(v, -WORLDLIMIT, WORLDLIMIT); }
// Clamped before multiplying, so the product can't overflow: the bound is 16777216 / 20 = 838860
// tiles, or 16777200 pixels.
int32_t worldtiles(int32_t tiles) { return clampint(tiles, -WORLDLIMIT / 20, WORLDLIMIT / 20) * 20; }
