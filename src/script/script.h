// The scripts subsystem's process-wide state: the cache of loaded script
// code, the running slots, the heap of their variables, the value stack, the
// globals, the interpreter's work registers, the command table and the
// script strings. One plain struct, one instance (`scripts`).
#pragma once

#include <cstdint>
#include <cstring>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "script/commandids.h"
#include "script/commandnames.h"

constexpr int SCRIPTCACHESIZE = 128;
constexpr int SCRIPTSLOTCOUNT = 129;  // 0..127 run; 128 only holds a heap base
constexpr int SCRIPTHEAPSIZE = 2049;  // heap indices 0..2048
constexpr int GLOBALCOUNT = 1025;     // globals 0..1024
constexpr int SCRIPTARGCOUNT = 33;
constexpr int SCRIPTSTRINGCOUNT = 32;
constexpr size_t SCRIPTSTRINGMAX = 4096;  // characters a script string holds at most
constexpr int SCRIPTNAMECACHE = 25;
constexpr int SOUNDSLOTCOUNT = 8;
constexpr int SCRIPTMAXWORDS = 65536;
constexpr int STACKCHUNK = 32768;
constexpr int TRIGGERBASE = 16384;
constexpr int SCRIPTERRORKEEP = 64;  // messages kept in `errors`

// Node kinds.
enum { NODE_NOOP = 0, NODE_NUMBER = 1, NODE_FLOW = 2, NODE_GLOBAL = 3, NODE_LOCAL = 4, NODE_MATH = 5,
       NODE_COMMAND = 6, NODE_SCRIPT = 7 };
// Flow statement ids.
enum { FLOW_DO = 0, FLOW_RETURN = 3, FLOW_IF = 4, FLOW_THEN = 5, FLOW_ELSE = 6, FLOW_FOR = 7, FLOW_WHILE = 10,
       FLOW_BREAK = 11, FLOW_CONTINUE = 12, FLOW_EXIT = 13, FLOW_EXITRETURN = 14, FLOW_SWITCH = 15 };
// Math function ids.
enum { MATH_RANDOM = 0, MATH_EXPONENT, MATH_MOD, MATH_DIVIDE, MATH_MULTIPLY, MATH_SUBTRACT, MATH_ADD, MATH_XOR,
       MATH_OR, MATH_AND, MATH_EQUAL, MATH_NOTEQUAL, MATH_LESS, MATH_GREATER, MATH_LESSEQUAL, MATH_GREATEREQUAL,
       MATH_SETVAR, MATH_INC, MATH_DEC, MATH_NOT, MATH_LOGAND, MATH_LOGOR, MATH_LOGXOR, MATHCOUNT };
// Slot states.
enum { STATE_NONE = 0, STATE_WAIT = 1, STATE_READ = 2, STATE_RETURN = 3, STATE_NEXT = 4, STATE_DOARG = 5,
       STATE_DONE = 6 };

struct ScriptCode {
  int32_t id = 0;  // 0 = free entry
  int32_t users = 0;
  int32_t timesrun = 0;
  int32_t lastused = 0;
  std::vector<int32_t> code;  // released on eviction
  int32_t size = 0;
  int32_t varcount = 0;
  int32_t argcount = 0;  // 999 = not recorded
  int32_t strtable = 0;  // word index of the string table, 0 = none
  // By node offset: 0 for a node not analysed yet, 1 for a node the
  // interpreter walks step by step; a larger mark for a node whose whole
  // subtree (its height in the low bits) can neither wait nor break out of
  // blocks, and holds only calls and plain commands that cannot either: it
  // is evaluated in one go. Filled from the code by analysescriptcode.
  std::vector<uint16_t> direct;
  std::vector<uint8_t> directop;  // by node offset: how a direct node is evaluated
  // By node offset: (cache generation << 1) | ok, memo of whether the
  // scripts that a direct node's subtree calls are cached and direct too.
  std::vector<uint32_t> callcheck;
};

struct ScriptSlot {
  int32_t codeslot = 0;  // -1: evicted, reload before running
  int32_t heapbase = 0;
  int32_t state = 0;  // negative: suspended
  int32_t ptr = 0;
  int32_t retval = 0;
  int32_t kind = 0;
  int32_t value = 0;
  int32_t argc = 0;
  int32_t argn = 0;
  int32_t depth = 0;
  int32_t id = 0;
  int32_t waitarg = 0;
};

// The value stack: a growable byte buffer of 16- and 32-bit values.
struct ValueStack {
  uint8_t* data = nullptr;
  int32_t top = 0;       // bytes in use
  int32_t capacity = 0;  // bytes allocated
};

struct ScriptString {
  std::string text;
  int x = 0, y = 0;
  int color = 15;
  int bgcolor = 0;
  int style = 0;  // bit 0 shown, bit 1 plain text on bgcolor
};

// The script debugger's step state (kept between halts) and its display
// state.
struct ScriptDebug {
  // 0 off, 1 the slot overlay, 2 the interactive debugger (DEBUGLEVELMASK),
  // with the DEBUGPOINT_* bits of the points a step key asked to stop at.
  int level = 0;
  int stepmode = 0;
  int stepslot = 999;   // slot watched by the finish, step-out and until-slot modes; 999 none
  int stepdepth = 999;  // depth watched by the finish and step-out modes; 999 none
  int stepfrom = 0;     // the slot current when "until another script" was chosen
  int debugslot = 0;    // the selected slot
  int debugtop = 0;     // the first slot listed
  int debugview = 0;    // 0 expression, 1 locals, 2 globals
  int firstlocal = 0;
  int firstglobal = 0;
  int lastcurrent = -1;  // currentscript at the previous display
};

// A command handler works on scripts.scriptargs (argc of the top slot) and
// may set scripts.scriptresult or make the top slot wait.
using CommandHandler = void (*)(int id);

// What the interpreter asks of the script commands, which live a layer
// above it: installed once by the program at start-up and kept by
// clearscriptstate. Left empty, no command has a handler and every wait
// ends at once.
struct ScriptCommandHooks {
  // Fills the command table (registercommand); clearscriptstate calls it
  // again after emptying the table.
  void (*registercommands)() = nullptr;
  // The wait condition of the top slot's waiting command: true when it is met.
  bool (*waitconditionmet)(ScriptSlot& slot) = nullptr;
};

// What the commands need from the NPC code that they cannot read from its
// tables directly; filled in by that code. Left empty, no NPC reference
// names an NPC.
struct ScriptWorldHooks {
  int (*npcinstance)(int ref) = nullptr;  // instance of an NPC reference, -1 none
  // Shows a note on the status line at once (the world is not drawn while
  // a script runs).
  void (*shownote)(const std::string& text) = nullptr;
  // Whether a trigger may start a script that is already running (the
  // game's option); left empty, it may not.
  bool (*reentryallowed)() = nullptr;
};

struct Scripts {
  std::string folder;  // the working folder holding the ".vkp" members; ends in "/"
  // The cache of loaded code.
  ScriptCode cache[SCRIPTCACHESIZE];
  int32_t loadedcount = 0;
  int32_t loadedwords = 0;
  int32_t usecounter = 0;
  // Running scripts.
  ScriptSlot slots[SCRIPTSLOTCOUNT];
  int32_t currentscript = -1;
  int32_t heap[SCRIPTHEAPSIZE] = {};
  ValueStack stack;
  // Interpreter registers.
  int32_t globals[GLOBALCOUNT] = {};
  int32_t scriptargs[SCRIPTARGCOUNT] = {};
  int32_t scriptresult = 0;
  bool resumed = false;  // endscript resumed a suspended slot in this loop
  // Steps one interpretloop may take before it stops every script; 0 (the
  // game's setting) is no limit. The fuzz targets set one, since a script
  // that loops without waiting would otherwise never give control back.
  int64_t steplimit = 0;
  int64_t steps = 0;  // steps taken by the running interpretloop
  // A script that runs without waiting: when the running interpretloop
  // began (ticksms) and whether the long run has been reported.
  int64_t busysince = 0;
  bool busyreported = false;
  // Subtrees that cannot wait are evaluated in one go (the same results,
  // variables, arguments and messages as the step-by-step walk). The step
  // debugger clears this, since it stops between the steps of such a tree.
  bool directeval = true;
  // Subtrees that hold plain commands (ones that neither wait, nor start or
  // stop scripts, nor run screens) go in one go too, taking the walk's steps.
  // Tests and the benchmark clear it to compare with the walk.
  bool directcommands = true;
  // Counts every load into and eviction from the cache (never reset), so
  // that what was found about the cached scripts can be known to be current.
  uint32_t cachegeneration = 1;
  // Counts the marks the check of a subtree's calls sets while it runs, on
  // the assumption that a script it is looking at can go in one go.
  uint32_t assumedmarks = 0;
  // Commands: handlers by number, filled in by the code that owns each group
  // through commandhooks.registercommands.
  CommandHandler commands[COMMANDCOUNT] = {};
  ScriptCommandHooks commandhooks;
  ScriptWorldHooks hooks;
  ScriptString strings[SCRIPTSTRINGCOUNT];
  ScriptDebug debug;
  // Sound slots: once one is loaded, the sound commands name slots 0..7,
  // each holding a sound effect + 1, instead of sound effects.
  int soundslots[SOUNDSLOTCOUNT] = {};
  bool soundslotson = false;
  // The party slot whose level the last levelset, expgive or expset changed.
  int lastlevelslot = -1;
  // Names by id: a ring of the last lookups, tied to one game.
  int32_t nameids[SCRIPTNAMECACHE] = {};
  std::string names[SCRIPTNAMECACHE];
  int namecount = 0;
  int namenext = 0;
  std::string namegame;  // the working folder whose names are cached
  // The last messages shown on the error screen, oldest first.
  std::vector<std::string> errors;
};

extern Scripts scripts;

// ---- Files, cache, slots, heap (scriptfiles.cpp) --------------------------
int loadscriptcode(int id);
void trimscriptcache(int target);
int resolvetrigger(int id, int table);
int startscript(int id, int slot, bool newcall, const std::string& kindname, int table);
void ensurescriptcode(int slot, bool counts);
void stopallscripts();
// Stops every script and empties the cache; the globals, strings and the
// command table stay.
void resetscripts();
// Everything back to the start-up values, including globals, strings, the
// name cache and the command table, which is filled in again through the
// installed commandhooks (tests and a new session).
void clearscriptstate();
// Adds the scripts' part of the --dump-state record: the non-zero globals
// and the running scripts (id, state, depth).
void dumpscriptstate(nlohmann::json& j);
void setscriptarg(int i, int32_t value);
std::string scriptnamefor(int id, int table);
int showscripterror(const std::string& message);
// The member file of a script id: folder + id + ".vkz", else ".vkx"; "" when
// neither exists.
std::string scriptfilefor(int id);
// Decodes a script file's bytes into entry (the loader's checks and
// messages, shown on the error screen); false when it is refused.
bool decodescriptfile(int id, const std::vector<uint8_t>& bytes, ScriptCode& entry);

// ---- Value stack ----------------------------------------------------------
void stackcreate();
void stackdestroy();
void stackpush16(int32_t v);
int32_t stackpop16();
int32_t stackdepth();
int32_t stackpeek32(int k);

// Makes room for a push of that many bytes (growing the buffer); false, with
// the log line, when it cannot grow.
bool stackroom(int bytes);
// A pop from an empty stack: logged, the stack stays empty, the pop yields 0.
int32_t stackunderflow();
// The 32-bit push and pop are the interpreter's busiest operations; they
// live here so that they are inlined into it.
inline void stackpush32(int32_t v) {
  ValueStack& st = scripts.stack;
  if (st.capacity - st.top < 4 && !stackroom(4)) return;
  std::memcpy(st.data + st.top, &v, 4);
  st.top += 4;
}
inline int32_t stackpop32() {
  ValueStack& st = scripts.stack;
  if (st.top < 4) return stackunderflow();
  st.top -= 4;
  int32_t v;
  std::memcpy(&v, st.data + st.top, 4);
  return v;
}

// ---- Interpreter (interpreter.cpp) ----------------------------------------
void scripttick();
void interpretloop();
int32_t getscriptvar(int32_t ref);
void setscriptvar(int32_t ref, int32_t value);
void evalmath();
// Marks the subtrees of the code that the interpreter may evaluate in one
// go (ScriptCode::direct).
void analysescriptcode(ScriptCode& code);
const char* scriptstatename(int state);

// ---- Command table (interpreter.cpp) --------------------------------------
// Sets the handler of command id; ids outside the table are ignored.
void registercommand(int id, CommandHandler handler);
// Runs the handler of command id; an id outside the table or without a
// handler does nothing.
void runcommand(int id);
