// The script interpreter: an explicit state machine over the top slot, with
// the value stack standing in for recursion over the node tree.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "platform/platform.h"
#include "engine/debuglog.h"
#include "engine/input.h"
#include "engine/records.h"
#include "script/debugger.h"
#include "script/script.h"

namespace {

// A script that runs long without waiting holds the world still, as it
// should, but not the program: every BUSYSTEPS steps the platform is looked
// at (the close button, the quick-exit keys, signals and the run limit end
// the program; headless the clock moves on by 1 ms), and after ten seconds
// the script is named once in the log and on the status line.
constexpr int BUSYSHIFT = 12;
constexpr int64_t BUSYSTEPS = int64_t(1) << BUSYSHIFT;
constexpr int64_t BUSYNOTEMS = 10000;

void busypoll() {
  pollbusy(1);
  if (scripts.busyreported || scripts.currentscript < 0) return;
  if (plat::ticksms() - scripts.busysince < BUSYNOTEMS) return;
  scripts.busyreported = true;
  int id = scripts.slots[scripts.currentscript].id;
  std::string note = "script " + scriptnamefor(id, 0) + " has run ten seconds without waiting";
  logdebug(note);
  if (scripts.hooks.shownote) scripts.hooks.shownote(note);
}

inline void countstep() {
  if ((++scripts.steps & (BUSYSTEPS - 1)) == 0) busypoll();
}

}  // namespace

namespace {

// Deeper nesting than any real script has: a node tree whose arguments lead
// back to an ancestor would otherwise descend until memory runs out.
constexpr int MAXNODEDEPTH = 16384;

void fault(const std::string& message) {
  showscripterror(message);
  stopallscripts();
}

// The fault of a script that ran past the step limit.
void faultsteps() { fault("script ran for more than " + std::to_string(scripts.steplimit) + " steps without waiting"); }

ScriptSlot& top() { return scripts.slots[scripts.currentscript]; }
const ScriptCode& codeof(const ScriptSlot& s) { return scripts.cache[s.codeslot]; }

// The current node's argument list lies inside the code; every code read of
// the interpreter goes through a node checked this way.
bool nodeinside(const ScriptSlot& s) {
  const ScriptCode& c = codeof(s);
  int64_t end = int64_t(s.ptr) + 3 + s.argc;
  if (s.ptr >= 0 && s.argc >= 0 && s.argn >= 0 && end <= c.size) return true;
  fault("script " + std::to_string(s.id) + " has a node at " + std::to_string(s.ptr) + " outside its code");
  return false;
}

void pushcontext(const ScriptSlot& s) {
  stackpush32(s.ptr);
  stackpush32(s.kind);
  stackpush32(s.value);
  stackpush32(s.argc);
  stackpush32(s.argn);
}

void popcontext(ScriptSlot& s) {
  s.argn = stackpop32();
  s.argc = stackpop32();
  s.value = stackpop32();
  s.kind = stackpop32();
  s.ptr = stackpop32();
}

void discard(int n) {
  for (int i = 0; i < n; i++) stackpop32();
}

bool isflow(const ScriptSlot& s, int id) { return s.kind == NODE_FLOW && s.value == id; }

int32_t wrapadd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t wrapsub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

int32_t toint32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}


// Math function id on a and b (scriptargs 0 and 1).
int32_t mathop(int id, int32_t a, int32_t b) {
  int32_t r = 0;
  switch (id) {
    case MATH_RANDOM:
      r = toint32(std::floor(plat::randomreal() * (double(b) - double(a) + 1.0)) + double(a));
      break;
    case MATH_EXPONENT:
      r = toint32(std::nearbyint(std::pow(double(a), double(b))));
      break;
    case MATH_MOD:
      if (b == 0)
        showscripterror("division by zero");
      else
        r = (b == -1) ? 0 : a % b;
      break;
    case MATH_DIVIDE:
      if (b == 0)
        showscripterror("division by zero");
      else
        r = (b == -1) ? wrapsub(0, a) : a / b;
      break;
    case MATH_MULTIPLY:
      r = static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
      break;
    case MATH_SUBTRACT: r = wrapsub(a, b); break;
    case MATH_ADD: r = wrapadd(a, b); break;
    case MATH_XOR: r = a ^ b; break;
    case MATH_OR: r = a | b; break;
    case MATH_AND: r = a & b; break;
    case MATH_EQUAL: r = a == b; break;
    case MATH_NOTEQUAL: r = a != b; break;
    case MATH_LESS: r = a < b; break;
    case MATH_GREATER: r = a > b; break;
    case MATH_LESSEQUAL: r = a <= b; break;
    case MATH_GREATEREQUAL: r = a >= b; break;
    case MATH_SETVAR: setscriptvar(a, b); break;
    case MATH_INC: setscriptvar(a, wrapadd(getscriptvar(a), b)); break;
    case MATH_DEC: setscriptvar(a, wrapsub(getscriptvar(a), b)); break;
    case MATH_NOT: r = a == 0; break;
    case MATH_LOGAND: r = b != 0; break;
    case MATH_LOGOR: r = b != 0; break;
    case MATH_LOGXOR: r = (a == 0) != (b == 0); break;
    default:
      showscripterror("unsupported math");
      break;
  }
  return r;
}


// ---- Subtrees evaluated in one go ----
//
// A subtree of numbers, variables, math functions and the blocks, ifs,
// whiles, fors and returns over them can neither wait nor leave its blocks
// early, so walking it step by step would only push and pop its own values.
// It is evaluated recursively instead, with the same order of evaluation,
// the same variable writes, scriptargs, messages and results.

constexpr uint16_t DIRECTUNKNOWN = 0;  // not analysed yet
constexpr uint16_t STEPWISE = 1;       // walked step by step
constexpr uint16_t ANALYSING = 0xFFFF;
constexpr uint16_t HASCALL = 0x4000;     // the direct subtree holds a script call
constexpr uint16_t EXITS = 0x2000;       // it holds an exit or exitreturn statement
constexpr uint16_t CMDS = 0x1000;        // it holds a command (a plain one, below)
constexpr uint16_t HEIGHTMASK = 0x0FFF;  // the rest of a direct mark: its height + 2
constexpr int DIRECTMAXHEIGHT = 512;  // levels below a directly evaluated node
// Levels below the root of a script that is called in one go. With at most
// 128 running slots this bounds the nesting of a recursion evaluated in one
// go (and so the C++ stack it takes) to 512 + 127 * 48 levels.
constexpr int CALLEEMAXHEIGHT = 48;

bool isdirectmark(uint16_t m) { return m >= 2 && m != ANALYSING; }
int heightofmark(uint16_t m) { return (m & HEIGHTMASK) - 2; }

// The commands a subtree evaluated in one go may hold: they neither wait,
// nor start, stop or suspend scripts, nor load or evict script code, nor run
// a screen (whose textboxes and battles may start scripts or use the value
// stack); they read and write the world's and the scripts' tables only.
constexpr int PLAINCOMMANDS[] = {
    CMD_TAGTEST, CMD_TAGASSIGN, CMD_GLOBALGET, CMD_GLOBALSET, CMD_GENERALGET, CMD_GENERALSET, CMD_MAPGENERALGET,
    CMD_STATUSNUMBER, CMD_STATUSCLEAR, CMD_STATUSTEXT, CMD_STRINGLOG, CMD_GAMEOVERSCRIPTSET,
    // Heroes and NPCs on the map.
    CMD_HEROFACINGSET, CMD_HEROFACING, CMD_HEROFRAMESET, CMD_HEROFRAMEGET, CMD_HEROSPEEDSET, CMD_HEROTILEX,
    CMD_HEROTILEY, CMD_HEROPIXX, CMD_HEROPIXY, CMD_HEROPIXSET, CMD_HEROTILESET, CMD_HEROMOVING, CMD_HEROSTEP,
    CMD_PARTYFIRSTHERO, CMD_HERORANK, CMD_RANKHERO, CMD_NPCREF, CMD_NPCREFTILE, CMD_NPCREFPIXEL, CMD_NPCDEFOF,
    CMD_NPCDEFCOUNT, CMD_NPCTILEX, CMD_NPCTILEY, CMD_NPCPIXX, CMD_NPCPIXY, CMD_NPCTILESET, CMD_NPCPIXSET,
    CMD_NPCSTEP, CMD_NPCFACINGSET, CMD_NPCFACING, CMD_NPCFRAMESET, CMD_NPCFRAMEGET, CMD_NPCIDLE, CMD_NPCMOVING,
    CMD_NPCEXTRAGET, CMD_NPCEXTRASET, CMD_NPCDEFFIELD,
    // The map's size and tiles.
    CMD_MAPNUMBER, CMD_MAPWIDE, CMD_MAPHIGH, CMD_TILEGET, CMD_TILEPUT, CMD_PASSGET, CMD_PASSPUT, CMD_TILEANIMGET,
    CMD_TILEANIMBASE,
    // Money, items held, stats.
    CMD_MONEYGET, CMD_MONEYSET, CMD_MONEYADD, CMD_MONEYSUB, CMD_MONEYSPEND, CMD_ITEMHELD, CMD_STATGET, CMD_STATSET,
    // The script strings.
    CMD_STRINGCLEAR, CMD_STRINGADDCHAR, CMD_STRINGADDNUMBER, CMD_STRINGCOPY, CMD_STRINGJOIN, CMD_STRINGLEN,
    CMD_STRINGCUT, CMD_STRINGPOKE, CMD_STRINGPEEK, CMD_STRINGPLACE, CMD_STRINGSTYLESET, CMD_STRINGSTYLEGET,
    CMD_STRINGCOLORS, CMD_STRINGPOSX, CMD_STRINGPOSY, CMD_STRINGSAME, CMD_STRINGFIND, CMD_STRINGTRIM,
    CMD_STRINGLITERAL, CMD_STRINGADDLITERAL};

struct PlainTable {
  bool plain[COMMANDCOUNT] = {};
  constexpr PlainTable() {
    for (int id : PLAINCOMMANDS) plain[id] = true;
  }
};
constexpr PlainTable PLAIN;

bool plaincommand(int32_t id) { return id >= 0 && id < COMMANDCOUNT && PLAIN.plain[id]; }

// The argument count a flow statement must have to be evaluated directly;
// -1 for any count, -2 for statements that are always walked.
int directflowargs(int id) {
  switch (id) {
    case FLOW_DO:
    case FLOW_THEN:
    case FLOW_ELSE: return -1;
    case FLOW_RETURN: return 1;
    case FLOW_IF: return 3;
    case FLOW_WHILE: return 2;
    case FLOW_FOR: return 5;
    case FLOW_EXIT: return 0;
    case FLOW_EXITRETURN: return 1;
    default: return -2;
  }
}

// How a direct node is evaluated: the leaves, the frequent math functions
// of two arguments each in place, any other math node, the statements.
enum DirectOp : uint8_t {
  DOP_NUMBER, DOP_GLOBAL, DOP_LOCAL, DOP_MATH, DOP_ADD, DOP_SUBTRACT, DOP_EQUAL, DOP_NOTEQUAL, DOP_LESS,
  DOP_GREATER, DOP_LESSEQUAL, DOP_GREATEREQUAL, DOP_SETVAR, DOP_INC, DOP_DEC, DOP_BLOCK, DOP_IF, DOP_WHILE,
  DOP_FOR, DOP_RETURN,
  // setvar, inc and dec whose variable is a number naming a local (the form
  // the compiler gives every assignment to a local).
  DOP_SETLOCAL, DOP_INCLOCAL, DOP_DECLOCAL,
  // A call of a script whose code, and that of every script it may call,
  // can be evaluated in one go.
  DOP_CALL,
  // exit and exitreturn in the statements of blocks, ifs and loops: they
  // end the evaluation of the script's whole root block.
  DOP_EXIT, DOP_EXITRETURN,
  // mod, divide and multiply of two arguments.
  DOP_MOD, DOP_DIVIDE, DOP_MULTIPLY,
  // Math of two leaves, the first a local of the script, the second a
  // number or such a local (FASTFUNCS by function, then the two kinds):
  // read without the checks of directarg.
  DOP_FASTBIN,
  DOP_FASTBINLAST = DOP_FASTBIN + 2 * 8 - 1,
  // setvar, inc and dec of a local of the script (the FASTASSIGNS), the
  // value a number or a local of the script; then setvar of the sum or
  // difference of such a local and a number or local.
  DOP_FASTASSIGN,
  DOP_FASTASSIGNLAST = DOP_FASTASSIGN + 2 * 3 - 1,
  DOP_FASTSETSUM,
  DOP_FASTSETSUMLAST = DOP_FASTSETSUM + 2 * 2 - 1,
  // Nodes whose subtree holds a command: evaluated by cmdnode, which counts
  // the steps the walk takes for them.
  DOP_C_COMMAND, DOP_C_MATH, DOP_C_BLOCK, DOP_C_IF, DOP_C_WHILE, DOP_C_FOR, DOP_C_RETURN,
  // A script call whose script holds a command, or calls one that does
  // (never stored: the form cmdnode gives such a call, see steppedop).
  DOP_C_CALL,
};

constexpr int32_t FASTFUNCS[8] = {MATH_ADD,  MATH_SUBTRACT,     MATH_LESS,  MATH_GREATER,
                                   MATH_LESSEQUAL, MATH_GREATEREQUAL, MATH_EQUAL, MATH_NOTEQUAL};
constexpr int32_t FASTASSIGNS[3] = {MATH_SETVAR, MATH_INC, MATH_DEC};

int fastindex(const int32_t* table, int count, int32_t id) {
  for (int k = 0; k < count; k++)
    if (table[k] == id) return k;
  return -1;
}

// A local of the script itself: inside the heap wherever the script runs.
bool ownlocal(const ScriptCode& c, int32_t p) {
  return c.code[p] == NODE_LOCAL && c.code[p + 1] >= 0 && c.code[p + 1] < c.varcount;
}
// The second leaf of a fast node: 0 a number, 1 a local of the script, -1
// neither.
int fastkind(const ScriptCode& c, int32_t p) {
  if (c.code[p] == NODE_NUMBER) return 0;
  return ownlocal(c, p) ? 1 : -1;
}

// The fast form of the direct math node at p (two arguments, analysed), or
// op itself.
DirectOp fastop(const ScriptCode& c, const int32_t* n, DirectOp op) {
  int32_t id = n[1], a0 = n[3], a1 = n[4];
  int f = fastindex(FASTFUNCS, 8, id);
  if (f >= 0 && ownlocal(c, a0) && fastkind(c, a1) >= 0) return static_cast<DirectOp>(DOP_FASTBIN + 2 * f + fastkind(c, a1));
  int g = fastindex(FASTASSIGNS, 3, id);
  if (g < 0 || c.code[a0] != NODE_NUMBER || c.code[a0 + 1] >= 0) return op;
  if (-(int64_t(c.code[a0 + 1]) + 1) >= c.varcount) return op;
  if (fastkind(c, a1) >= 0) return static_cast<DirectOp>(DOP_FASTASSIGN + 2 * g + fastkind(c, a1));
  const int32_t* v = c.code.data() + a1;
  if (g == 0 && v[0] == NODE_MATH && v[2] == 2 && (v[1] == MATH_ADD || v[1] == MATH_SUBTRACT) && ownlocal(c, v[3]) &&
      fastkind(c, v[4]) >= 0)
    return static_cast<DirectOp>(DOP_FASTSETSUM + 2 * (v[1] == MATH_SUBTRACT) + fastkind(c, v[4]));
  return op;
}

DirectOp cmdopof(int32_t kind, int32_t value) {
  if (kind == NODE_COMMAND) return DOP_C_COMMAND;
  if (kind == NODE_MATH) return DOP_C_MATH;
  switch (value) {
    case FLOW_IF: return DOP_C_IF;
    case FLOW_WHILE: return DOP_C_WHILE;
    case FLOW_FOR: return DOP_C_FOR;
    case FLOW_RETURN: return DOP_C_RETURN;
    default: return DOP_C_BLOCK;
  }
}

DirectOp directopof(int32_t kind, int32_t value, int32_t argc) {
  switch (kind) {
    case NODE_NUMBER: return DOP_NUMBER;
    case NODE_GLOBAL: return DOP_GLOBAL;
    case NODE_LOCAL: return DOP_LOCAL;
    case NODE_SCRIPT: return DOP_CALL;
    case NODE_MATH:
      if (argc != 2) return DOP_MATH;
      switch (value) {
        case MATH_ADD: return DOP_ADD;
        case MATH_SUBTRACT: return DOP_SUBTRACT;
        case MATH_MOD: return DOP_MOD;
        case MATH_DIVIDE: return DOP_DIVIDE;
        case MATH_MULTIPLY: return DOP_MULTIPLY;
        case MATH_EQUAL: return DOP_EQUAL;
        case MATH_NOTEQUAL: return DOP_NOTEQUAL;
        case MATH_LESS: return DOP_LESS;
        case MATH_GREATER: return DOP_GREATER;
        case MATH_LESSEQUAL: return DOP_LESSEQUAL;
        case MATH_GREATEREQUAL: return DOP_GREATEREQUAL;
        case MATH_SETVAR: return DOP_SETVAR;
        case MATH_INC: return DOP_INC;
        case MATH_DEC: return DOP_DEC;
        default: return DOP_MATH;
      }
    default:
      switch (value) {
        case FLOW_IF: return DOP_IF;
        case FLOW_WHILE: return DOP_WHILE;
        case FLOW_FOR: return DOP_FOR;
        case FLOW_RETURN: return DOP_RETURN;
        case FLOW_EXIT: return DOP_EXIT;
        case FLOW_EXITRETURN: return DOP_EXITRETURN;
        default: return DOP_BLOCK;
      }
  }
}

// The mark of node p (see ScriptCode::direct), analysing its subtree as far
// as `levels` more levels; deeper nodes are left for a later analysis.
uint16_t analysenode(ScriptCode& c, int32_t p, int levels) {
  if (p < 0 || int64_t(p) + 3 > c.size) return STEPWISE;
  uint16_t& mark = c.direct[p];
  if (mark == ANALYSING) return STEPWISE;  // the tree loops back here
  if (mark != DIRECTUNKNOWN) return mark;
  if (levels <= 0) return STEPWISE;
  const int32_t* n = c.code.data() + p;
  int32_t kind = n[0], value = n[1], argc = n[2];
  if (kind == NODE_NUMBER || kind == NODE_GLOBAL || kind == NODE_LOCAL) {
    c.directop[p] = directopof(kind, value, argc);
    return mark = 2;
  }
  if (kind != NODE_FLOW && kind != NODE_MATH && kind != NODE_COMMAND && kind != NODE_SCRIPT) return mark = STEPWISE;
  if (argc < 0 || int64_t(p) + 3 + argc > c.size) return mark = STEPWISE;
  // A short circuit with more than two arguments leaves the values before
  // it on the stack when it stops; such nodes are walked as they are.
  bool direct = kind == NODE_MATH ? argc <= SCRIPTARGCOUNT && (argc <= 2 || (value != MATH_LOGAND && value != MATH_LOGOR))
                                  : kind == NODE_FLOW || (kind == NODE_SCRIPT && argc <= SCRIPTARGCOUNT) ||
                                        (kind == NODE_COMMAND && argc <= SCRIPTARGCOUNT && plaincommand(value));
  if (kind == NODE_FLOW) {
    int want = directflowargs(value);
    direct = want == -1 || want == argc;
  }
  mark = ANALYSING;
  int height = 0;
  uint16_t calls = kind == NODE_SCRIPT ? HASCALL : (kind == NODE_COMMAND ? CMDS : 0);
  if (kind == NODE_FLOW && (value == FLOW_EXIT || value == FLOW_EXITRETURN)) calls |= EXITS;
  for (int k = 0; k < argc; k++) {
    uint16_t m = analysenode(c, n[3 + k], levels - 1);
    if (!isdirectmark(m)) {
      direct = false;
    } else {
      height = std::max(height, heightofmark(m) + 1);
      calls |= m & (HASCALL | EXITS | CMDS);
      // An exit may only stand where a statement of a block, an if or a
      // loop body stands, so that nothing is evaluated after it.
      if ((m & EXITS) && !(kind == NODE_FLOW && (value == FLOW_DO || value == FLOW_THEN || value == FLOW_ELSE ||
                                                 (value == FLOW_IF && k >= 1) || (value == FLOW_WHILE && k == 1) ||
                                                 (value == FLOW_FOR && k == 4))))
        direct = false;
    }
  }
  if (height > DIRECTMAXHEIGHT) direct = false;
  // Commands go in one go only beside blocks, ifs, loops, returns and math:
  // a script call whose arguments hold one, and an exit beside one, are
  // walked (an exit ends the script with the walk's own unwinding).
  if ((calls & CMDS) && (kind == NODE_SCRIPT || (calls & EXITS))) direct = false;
  if (direct && (calls & CMDS)) {
    c.directop[p] = cmdopof(kind, value);
  } else if (direct) {
    DirectOp op = directopof(kind, value, argc);
    if ((op == DOP_SETVAR || op == DOP_INC || op == DOP_DEC) && c.code[n[3]] == NODE_NUMBER && c.code[n[3] + 1] < 0)
      op = static_cast<DirectOp>(DOP_SETLOCAL + (op - DOP_SETVAR));
    if (kind == NODE_MATH && argc == 2) op = fastop(c, n, op);
    c.directop[p] = op;
  }
  return mark = direct ? static_cast<uint16_t>((height + 2) | calls) : STEPWISE;
}

enum : uint8_t { HALT_NONE, HALT_STEPS, HALT_EXIT };

// How the calls of a direct subtree go (see calleeclass), lowest first.
enum : int { CALLWALK, CALLSTEPPED, CALLDIRECT };

struct Direct {
  const int32_t* code;
  const uint8_t* ops;  // DirectOp by node offset
  ScriptSlot* slot;
  int32_t* locals;     // the slot's first variable on the heap
  uint32_t localroom;  // heap entries from there to the end of the heap
  uint8_t halt;        // HALT_*: why the evaluation stops early
  int32_t exitresult = 0;  // scriptresult as the walk leaves it after an exit
  int64_t pollmark = 0;    // steps >> BUSYSHIFT when the platform was last polled
  int64_t steplimit;  // scripts.steplimit, INT64_MAX for none
  // The cache entry that held the script called last; tried first by the
  // next call (nothing evicts code while a subtree is evaluated in one go).
  int calleeentry = 0;
  ScriptCode* sc = nullptr;          // the code's cache entry
  const uint16_t* marks = nullptr;  // its direct marks
};

// The evaluation of slot s running code c (its cache entry e), under the
// step limit of a direct evaluation around it (INT64_MAX for none).
[[gnu::always_inline]] inline Direct directof(ScriptCode& c, ScriptSlot& s, int e, int64_t steplimit) {
  return Direct{c.code.data(), c.directop.data(), &s, scripts.heap + s.heapbase,
                static_cast<uint32_t>(std::max(SCRIPTHEAPSIZE - s.heapbase, 0)), HALT_NONE, 0, 0, steplimit, e, &c,
                c.direct.data()};
}

int32_t directnode(Direct& d, int32_t p);
[[gnu::noinline]] int32_t directcall(Direct& d, const int32_t* n);

// The variable a reference names, when it is inside its table; nullptr
// sends the access to getscriptvar/setscriptvar for their messages.
[[gnu::always_inline]] inline int32_t* directvar(const Direct& d, int32_t ref) {
  if (ref < 0) {
    uint32_t local = static_cast<uint32_t>(-(ref + 1));  // no overflow for any negative ref
    return local < d.localroom ? d.locals + local : nullptr;
  }
  return ref < GLOBALCOUNT ? &scripts.globals[ref] : nullptr;
}

// An argument: numbers and locals in place, anything else by directnode
// (CALLS: script calls by directcall, for the operands of math functions,
// which are script calls often enough, in recursion, to be worth the test).
template <bool CALLS = false>
[[gnu::always_inline]] inline int32_t directarg(Direct& d, int32_t p) {
  uint8_t op = d.ops[p];
  if (op == DOP_NUMBER) return d.code[p + 1];
  if (op == DOP_LOCAL) {
    uint32_t local = static_cast<uint32_t>(d.code[p + 1]);  // a negative one fails the test
    if (local < d.localroom) return d.locals[local];
  }
  if (CALLS && op == DOP_CALL) return directcall(d, d.code + p);
  return directnode(d, p);
}

// mathop with the frequent functions in place.
[[gnu::always_inline]] inline int32_t directop(const Direct& d, int32_t id, int32_t a, int32_t b) {
  switch (id) {
    case MATH_ADD: return wrapadd(a, b);
    case MATH_SUBTRACT: return wrapsub(a, b);
    case MATH_EQUAL: return a == b;
    case MATH_NOTEQUAL: return a != b;
    case MATH_LESS: return a < b;
    case MATH_GREATER: return a > b;
    case MATH_LESSEQUAL: return a <= b;
    case MATH_GREATEREQUAL: return a >= b;
    case MATH_SETVAR:
      if (int32_t* v = directvar(d, a)) {
        *v = b;
        return 0;
      }
      break;
    case MATH_INC:
      if (int32_t* v = directvar(d, a)) {
        *v = wrapadd(*v, b);
        return 0;
      }
      break;
    case MATH_DEC:
      if (int32_t* v = directvar(d, a)) {
        *v = wrapsub(*v, b);
        return 0;
      }
      break;
  }
  return mathop(id, a, b);
}

[[gnu::noinline]] int32_t directmath(Direct& d, const int32_t* n) {
  int32_t id = n[1], argc = n[2];
  int32_t* args = scripts.scriptargs;
  if (argc == 2 && id != MATH_LOGAND && id != MATH_LOGOR) {
    int32_t a = directarg(d, n[3]);
    int32_t b = directarg(d, n[4]);
    args[0] = a;
    args[1] = b;
    return directop(d, id, a, b);
  }
  int32_t v[SCRIPTARGCOUNT];
  for (int k = 0; k < argc; k++) {
    if (k >= 1 && id == MATH_LOGAND && v[k - 1] == 0) return 0;
    if (k >= 1 && id == MATH_LOGOR && v[k - 1] != 0) return 1;
    v[k] = directarg(d, n[3 + k]);
  }
  for (int k = 0; k < argc; k++) args[k] = v[k];
  return directop(d, id, args[0], args[1]);
}

// The step of a direct evaluation: every turn of a loop and every script
// call counts as one step of the running interpretloop.
[[gnu::always_inline]] inline bool steplimitreached(Direct& d) {
  countstep();
  if (scripts.steps > d.steplimit) d.halt = HALT_STEPS;
  return d.halt != HALT_NONE;
}

const std::string INDIRECT = "indirect";

void directstatement(Direct& d, int32_t p);

// The statements of the root block at 0 (a do block); the number of them
// the walk would count as evaluated: all, or the one an exit left from.
[[gnu::always_inline]] inline int32_t directroot(Direct& d) {
  const int32_t* n = d.code;
  int32_t argc = n[2];
  int32_t k = 0;
  for (; k < argc && d.halt == HALT_NONE; k++) directstatement(d, n[3 + k]);
  return d.halt == HALT_EXIT ? k - 1 : argc;
}

// A script call in one go, as the walk does it: the arguments in order, the
// start in the next slot (with the loader's messages when it fails, and then
// the call yields the last argument's value, the walk's scriptresult), the
// arguments handed over, the callee's root block, and the end of the callee
// as endscript does it. Only called when the callee and every script it may
// call are cached and direct (callsclass), so no start loads or evicts code.
int32_t directhere(Direct& d, int32_t p);

// The cache entry holding script id; -1 when it is not cached.
[[gnu::always_inline]] inline int cachedentry(int32_t id) {
  for (int e = 0; e < SCRIPTCACHESIZE; e++)
    if (scripts.cache[e].id == id) return e;
  return -1;
}

[[gnu::noinline]] bool startbyroutine(int32_t id, int slot, const int32_t* v, int argc) {
  if (startscript(id, slot, false, INDIRECT, 0) != 1) return false;
  for (int i = argc - 1; i >= 0; i--) setscriptarg(i, v[i]);
  return true;
}

// The cache entry holding script id (not 0); -1 when it is not cached.
[[gnu::always_inline]] inline int calleeentryof(Direct& d, int32_t id) {
  if (scripts.cache[d.calleeentry].id == id) return d.calleeentry;
  int e = cachedentry(id);
  if (e >= 0) d.calleeentry = e;
  return e;
}

// startscript(id, slot, newcall false, "indirect", table 0) followed by
// setscriptarg for every argument, done in place when the start cannot fail
// (a free slot, the code cached, room on the heap), with the same counts,
// slot fields and cleared variables; otherwise by those routines, with
// their messages. The cache entry of the script started; -1 when it was
// not started.
[[gnu::always_inline]] inline int directstart(Direct& d, int32_t id, int slot, const int32_t* v, int argc) {
  int e = id != 0 && slot < SCRIPTSLOTCOUNT - 1 ? calleeentryof(d, id) : -1;
  ScriptSlot& s = scripts.slots[slot];
  ScriptCode* code = e >= 0 ? &scripts.cache[e] : nullptr;
  int32_t varcount = code ? code->varcount : 0;
  if (!code || s.heapbase + varcount > SCRIPTHEAPSIZE - 1) return startbyroutine(id, slot, v, argc) ? s.codeslot : -1;
  code->timesrun += 1;
  code->lastused = ++scripts.usecounter;
  s.codeslot = e;
  s.state = STATE_READ;
  s.ptr = 0;
  s.retval = 0;
  s.depth = 0;
  s.id = id;
  s.kind = s.value = s.argc = s.argn = s.waitarg = 0;
  int32_t* vars = scripts.heap + s.heapbase;
  scripts.slots[slot + 1].heapbase = s.heapbase + varcount;
  code->users += 1;
  scripts.currentscript = slot;
  // The arguments handed over, the other variables cleared.
  int32_t passed = code->argcount == 999 ? argc : std::min(argc, code->argcount);
  passed = std::max(std::min(passed, varcount), 0);
  for (int i = 0; i < passed; i++) vars[i] = v[i];
  for (int k = passed; k < varcount; k++) vars[k] = 0;
  return e;
}

// The end of a script called in one go (its slot cs, its code cc) as
// endscript leaves it: the slot as the walk leaves it, the root block's
// last step done (done statements evaluated: all, or up to the one that
// held an exit), the caller the current script again.
[[gnu::always_inline]] inline void directend(int caller, ScriptSlot& cs, ScriptCode& cc, int32_t done) {
  cs.ptr = 0;
  cs.kind = cc.code[0];
  cs.value = cc.code[1];
  cs.argc = cc.code[2];
  cs.argn = done;
  cs.depth = -1;
  cs.state = STATE_DONE;
  cc.users -= 1;
  scripts.currentscript = caller;
  // ensurescriptcode(caller, true); nothing evicts code while a subtree is
  // evaluated in one go, so the caller's code is still cached.
  if (int ce = scripts.slots[caller].codeslot; ce >= 0) {
    scripts.cache[ce].lastused = ++scripts.usecounter;
  } else {
    ensurescriptcode(caller, true);
  }
}

[[gnu::noinline]] int32_t directcall(Direct& d, const int32_t* n) {
  int32_t id = n[1], argc = n[2];
  int32_t v[SCRIPTARGCOUNT];
  for (int k = 0; k < argc; k++) v[k] = directhere(d, n[3 + k]);
  if (d.halt != HALT_NONE || steplimitreached(d)) return 0;
  int caller = scripts.currentscript;
  int e = directstart(d, id, caller + 1, v, argc);
  if (e < 0) return argc > 0 ? v[argc - 1] : 0;
  ScriptSlot& cs = scripts.slots[caller + 1];
  ScriptCode& cc = scripts.cache[e];
  Direct cd = directof(cc, cs, e, d.steplimit);
  int32_t done = directroot(cd);
  if (cd.halt == HALT_STEPS) {  // every slot stays as it is for the fault
    d.halt = HALT_STEPS;
    return 0;
  }
  directend(caller, cs, cc, done);
  return cs.retval;
}

// The value assigned by setvar, inc and dec: leaves and the sum or
// difference of two of them in place.
[[gnu::always_inline]] inline int32_t directhereleaf(Direct& d, int32_t p) {
  const int32_t* n = d.code + p;
  uint8_t op = d.ops[p];
  if (op == DOP_ADD || op == DOP_SUBTRACT) {
    int32_t x = directarg(d, n[3]);
    int32_t y = directarg(d, n[4]);
    scripts.scriptargs[0] = x;
    scripts.scriptargs[1] = y;
    return op == DOP_ADD ? wrapadd(x, y) : wrapsub(x, y);
  }
  return directarg(d, p);
}

// setvar, inc or dec (id) in place.
[[gnu::always_inline]] inline int32_t directassign(Direct& d, const int32_t* n, int32_t id) {
  int32_t ref = directarg(d, n[3]);
  int32_t v = directhereleaf(d, n[4]);
  scripts.scriptargs[0] = ref;
  scripts.scriptargs[1] = v;
  return directop(d, id, ref, v);
}

// setvar, inc or dec (id) of the local that the number argument names, in
// place; outside the heap the access goes to mathop for its message.
template <int ID>
[[gnu::always_inline]] inline int32_t directlocalassign(Direct& d, const int32_t* n) {
  int32_t ref = d.code[n[3] + 1];
  int32_t v = directhereleaf(d, n[4]);
  scripts.scriptargs[0] = ref;
  scripts.scriptargs[1] = v;
  uint32_t local = static_cast<uint32_t>(-(ref + 1));
  if (local >= d.localroom) return mathop(ID, ref, v);
  int32_t& x = d.locals[local];
  x = ID == MATH_SETVAR ? v : (ID == MATH_INC ? wrapadd(x, v) : wrapsub(x, v));
  return 0;
}

// A math function of two arguments in place: both arguments evaluated in
// order, stored as scriptargs as the walk would leave them, then f.
template <typename F>
[[gnu::always_inline]] inline int32_t directbinary(Direct& d, const int32_t* n, F f) {
  int32_t a = directarg<true>(d, n[3]);
  int32_t b = directarg<true>(d, n[4]);
  scripts.scriptargs[0] = a;
  scripts.scriptargs[1] = b;
  return f(a, b);
}

// The fast forms (DOP_FASTBIN, DOP_FASTASSIGN, DOP_FASTSETSUM): the same
// values and scriptargs as directbinary and directlocalassign.
[[gnu::always_inline]] inline int32_t fastleaf(const Direct& d, int32_t p, int kind) {
  int32_t v = d.code[p + 1];
  return kind ? d.locals[v] : v;
}

template <int F>
[[gnu::always_inline]] inline int32_t fastfunc(int32_t x, int32_t y) {
  switch (FASTFUNCS[F]) {
    case MATH_ADD: return wrapadd(x, y);
    case MATH_SUBTRACT: return wrapsub(x, y);
    case MATH_LESS: return x < y;
    case MATH_GREATER: return x > y;
    case MATH_LESSEQUAL: return x <= y;
    case MATH_GREATEREQUAL: return x >= y;
    case MATH_EQUAL: return x == y;
    default: return x != y;
  }
}

template <int F, int K>
[[gnu::always_inline]] inline int32_t fastbin(const Direct& d, const int32_t* n) {
  int32_t x = d.locals[d.code[n[3] + 1]];
  int32_t y = fastleaf(d, n[4], K);
  scripts.scriptargs[0] = x;
  scripts.scriptargs[1] = y;
  return fastfunc<F>(x, y);
}

template <int G, int K>
[[gnu::always_inline]] inline int32_t fastassign(const Direct& d, const int32_t* n) {
  int32_t ref = d.code[n[3] + 1];
  int32_t v = fastleaf(d, n[4], K);
  scripts.scriptargs[0] = ref;
  scripts.scriptargs[1] = v;
  int32_t& x = d.locals[-(ref + 1)];
  x = G == 0 ? v : (G == 1 ? wrapadd(x, v) : wrapsub(x, v));
  return 0;
}

template <int SUB, int K>
[[gnu::always_inline]] inline int32_t fastsetsum(const Direct& d, const int32_t* n) {
  int32_t ref = d.code[n[3] + 1];
  const int32_t* m = d.code + n[4];
  int32_t x = d.locals[d.code[m[3] + 1]];
  int32_t y = fastleaf(d, m[4], K);
  int32_t v = SUB ? wrapsub(x, y) : wrapadd(x, y);
  scripts.scriptargs[0] = ref;
  scripts.scriptargs[1] = v;
  d.locals[-(ref + 1)] = v;
  return 0;
}

[[gnu::always_inline]] inline bool isfastop(uint8_t op) { return op >= DOP_FASTBIN && op <= DOP_FASTSETSUMLAST; }

[[gnu::always_inline]] inline int32_t directfast(const Direct& d, const int32_t* n, uint8_t op) {
  switch (op) {
#define FASTBINCASES(F)                                       \
  case DOP_FASTBIN + 2 * (F): return fastbin<F, 0>(d, n); \
  case DOP_FASTBIN + 2 * (F) + 1: return fastbin<F, 1>(d, n);
    FASTBINCASES(0)
    FASTBINCASES(1)
    FASTBINCASES(2)
    FASTBINCASES(3)
    FASTBINCASES(4)
    FASTBINCASES(5)
    FASTBINCASES(6)
    FASTBINCASES(7)
#undef FASTBINCASES
    case DOP_FASTASSIGN: return fastassign<0, 0>(d, n);
    case DOP_FASTASSIGN + 1: return fastassign<0, 1>(d, n);
    case DOP_FASTASSIGN + 2: return fastassign<1, 0>(d, n);
    case DOP_FASTASSIGN + 3: return fastassign<1, 1>(d, n);
    case DOP_FASTASSIGN + 4: return fastassign<2, 0>(d, n);
    case DOP_FASTASSIGN + 5: return fastassign<2, 1>(d, n);
    case DOP_FASTSETSUM: return fastsetsum<0, 0>(d, n);
    case DOP_FASTSETSUM + 1: return fastsetsum<0, 1>(d, n);
    case DOP_FASTSETSUM + 2: return fastsetsum<1, 0>(d, n);
    default: return fastsetsum<1, 1>(d, n);
  }
}

// The frequent nodes once more, in place at the sites that evaluate the
// conditions, blocks and assigned values of loops: each site then has a
// dispatch of its own, which the processor predicts far better than the one
// shared by every node.
[[gnu::always_inline]] inline int32_t directhere(Direct& d, int32_t p) {
  const int32_t* n = d.code + p;
  if (isfastop(d.ops[p])) return directfast(d, n, d.ops[p]);
  switch (static_cast<DirectOp>(d.ops[p])) {
    case DOP_NUMBER:
      return n[1];
    case DOP_ADD:
      return directbinary(d, n, [](int32_t x, int32_t y) { return wrapadd(x, y); });
    case DOP_SUBTRACT:
      return directbinary(d, n, [](int32_t x, int32_t y) { return wrapsub(x, y); });
    case DOP_LESS:
      return directbinary(d, n, [](int32_t x, int32_t y) { return int32_t(x < y); });
    case DOP_GREATER:
      return directbinary(d, n, [](int32_t x, int32_t y) { return int32_t(x > y); });
    case DOP_LESSEQUAL:
      return directbinary(d, n, [](int32_t x, int32_t y) { return int32_t(x <= y); });
    case DOP_GREATEREQUAL:
      return directbinary(d, n, [](int32_t x, int32_t y) { return int32_t(x >= y); });
    case DOP_SETVAR:
      return directassign(d, n, MATH_SETVAR);
    case DOP_INC:
      return directassign(d, n, MATH_INC);
    case DOP_DEC:
      return directassign(d, n, MATH_DEC);
    case DOP_SETLOCAL:
      return directlocalassign<MATH_SETVAR>(d, n);
    case DOP_INCLOCAL:
      return directlocalassign<MATH_INC>(d, n);
    case DOP_DECLOCAL:
      return directlocalassign<MATH_DEC>(d, n);
    case DOP_EXITRETURN: {
      int32_t v = directarg(d, n[3]);
      if (d.halt != HALT_NONE) return 0;
      d.slot->retval = v;
      d.halt = HALT_EXIT;
      d.exitresult = v;
      return 0;
    }
    case DOP_CALL:
      return directcall(d, n);
    default:
      return directnode(d, p);
  }
}

// A block's statements in place, or any other node.
[[gnu::always_inline]] inline void directbody(Direct& d, int32_t p) {
  if (d.ops[p] != DOP_BLOCK) {
    directnode(d, p);
    return;
  }
  const int32_t* n = d.code + p;
  int32_t argc = n[2];
  for (int k = 0; k < argc && d.halt == HALT_NONE; k++) directhere(d, n[3 + k]);
}

// True when node p is a block whose statements are all fast forms.
bool fastbody(const Direct& d, int32_t p) {
  if (d.ops[p] != DOP_BLOCK) return false;
  const int32_t* n = d.code + p;
  for (int k = 0; k < n[2]; k++)
    if (!isfastop(d.ops[n[3 + k]])) return false;
  return true;
}

// A statement of a block: ifs and returns too in place.
[[gnu::always_inline]] inline void directstatement(Direct& d, int32_t p) {
  const int32_t* n = d.code + p;
  uint8_t op = d.ops[p];
  if (isfastop(op)) {
    directfast(d, n, op);
    return;
  }
  switch (static_cast<DirectOp>(op)) {
    case DOP_IF:
      if (directhere(d, n[3]) != 0)
        directbody(d, n[4]);
      else
        directbody(d, n[5]);
      return;
    case DOP_RETURN:
      d.slot->retval = directhere(d, n[3]);
      return;
    default:
      directhere(d, p);
      return;
  }
}

int32_t directnode(Direct& d, int32_t p) {
  const int32_t* n = d.code + p;
  const int32_t* a = n + 3;
  if (isfastop(d.ops[p])) return directfast(d, n, d.ops[p]);
  switch (static_cast<DirectOp>(d.ops[p])) {
    case DOP_NUMBER:
      return n[1];
    case DOP_GLOBAL:
      return scripts.globals[n[1] < 0 ? 0 : (n[1] > GLOBALCOUNT - 1 ? GLOBALCOUNT - 1 : n[1])];
    case DOP_LOCAL:
      if (static_cast<uint32_t>(n[1]) >= d.localroom) {
        showscripterror("Cannot read local" + spacednumber(n[1]) + ". out of range");
        return 0;
      }
      return d.locals[n[1]];
    case DOP_MATH:
      return directmath(d, n);
    case DOP_ADD:
      return directbinary(d, n, [](int32_t x, int32_t y) { return wrapadd(x, y); });
    case DOP_SUBTRACT:
      return directbinary(d, n, [](int32_t x, int32_t y) { return wrapsub(x, y); });
    case DOP_MOD:
      return directbinary(d, n, [](int32_t x, int32_t y) {
        return y == 0 ? mathop(MATH_MOD, x, y) : (y == -1 ? 0 : x % y);
      });
    case DOP_DIVIDE:
      return directbinary(d, n, [](int32_t x, int32_t y) {
        return y == 0 ? mathop(MATH_DIVIDE, x, y) : (y == -1 ? wrapsub(0, x) : x / y);
      });
    case DOP_MULTIPLY:
      return directbinary(d, n, [](int32_t x, int32_t y) {
        return static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(y));
      });
    case DOP_EQUAL:
      return directbinary(d, n, [](int32_t x, int32_t y) { return int32_t(x == y); });
    case DOP_NOTEQUAL:
      return directbinary(d, n, [](int32_t x, int32_t y) { return int32_t(x != y); });
    case DOP_LESS:
      return directbinary(d, n, [](int32_t x, int32_t y) { return int32_t(x < y); });
    case DOP_GREATER:
      return directbinary(d, n, [](int32_t x, int32_t y) { return int32_t(x > y); });
    case DOP_LESSEQUAL:
      return directbinary(d, n, [](int32_t x, int32_t y) { return int32_t(x <= y); });
    case DOP_GREATEREQUAL:
      return directbinary(d, n, [](int32_t x, int32_t y) { return int32_t(x >= y); });
    case DOP_SETVAR:
    case DOP_INC:
    case DOP_DEC: {
      int32_t ref = directarg(d, a[0]);
      int32_t v = directarg(d, a[1]);
      scripts.scriptargs[0] = ref;
      scripts.scriptargs[1] = v;
      return directop(d, n[1], ref, v);
    }
    case DOP_BLOCK: {
      int32_t argc = n[2];
      for (int k = 0; k < argc && d.halt == HALT_NONE; k++) directstatement(d, a[k]);
      return 0;
    }
    case DOP_IF:
      if (directhere(d, a[0]) != 0)
        directbody(d, a[1]);
      else
        directbody(d, a[2]);
      return 0;
    case DOP_WHILE: {
      // A condition and a body of fast forms only, which can neither halt
      // nor be anything else while the loop runs: one dispatch a node.
      if (isfastop(d.ops[a[0]]) && fastbody(d, a[1])) {
        const int32_t* cond = d.code + a[0];
        uint8_t condop = d.ops[a[0]];
        const int32_t* body = d.code + a[1];
        int32_t count = body[2];
        while (!steplimitreached(d) && directfast(d, cond, condop) != 0)
          for (int k = 0; k < count; k++) directfast(d, d.code + body[3 + k], d.ops[body[3 + k]]);
        return 0;
      }
      while (!steplimitreached(d) && directhere(d, a[0]) != 0) directbody(d, a[1]);
      return 0;
    }
    case DOP_FOR: {
      int32_t ref = directnode(d, a[0]);
      setscriptvar(ref, directnode(d, a[1]));
      int32_t end = directnode(d, a[2]);
      int32_t step = directnode(d, a[3]);
      while (!steplimitreached(d)) {
        int32_t var = getscriptvar(ref);
        if ((var > end && step > 0) || (var < end && step < 0)) break;
        directbody(d, a[4]);
        setscriptvar(ref, wrapadd(getscriptvar(ref), step));
      }
      return 0;
    }
    case DOP_SETLOCAL:
      return directlocalassign<MATH_SETVAR>(d, n);
    case DOP_INCLOCAL:
      return directlocalassign<MATH_INC>(d, n);
    case DOP_DECLOCAL:
      return directlocalassign<MATH_DEC>(d, n);
    case DOP_RETURN: {
      int32_t v = directhere(d, a[0]);
      d.slot->retval = v;
      return v;
    }
    case DOP_CALL:
      return directcall(d, n);
    case DOP_EXIT:
      d.halt = HALT_EXIT;
      d.exitresult = 0;
      return 0;
    case DOP_EXITRETURN: {
      int32_t v = directarg(d, a[0]);
      if (d.halt != HALT_NONE) return 0;
      d.slot->retval = v;
      d.halt = HALT_EXIT;
      d.exitresult = v;
      return 0;
    }
    case DOP_C_COMMAND:
    case DOP_C_MATH:
    case DOP_C_BLOCK:
    case DOP_C_IF:
    case DOP_C_WHILE:
    case DOP_C_FOR:
    case DOP_C_RETURN:
    case DOP_C_CALL:
      break;  // evaluated by cmdnode only
    case DOP_FASTBIN:
    case DOP_FASTBINLAST:
    case DOP_FASTASSIGN:
    case DOP_FASTASSIGNLAST:
    case DOP_FASTSETSUM:
    case DOP_FASTSETSUMLAST:
      break;  // directfast, above
  }
  return 0;
}

// ---- Subtrees with commands, in one go ----
//
// A subtree that holds plain commands is evaluated recursively as well, but
// it takes the steps the walk takes for it (a node's read, the step before
// and the descent into each argument, the step after them, the return), so
// that the platform is polled as often and the clock moves on as far while
// such a script runs without waiting. The polls due are made before each
// command and at the end, so that they fall between the same commands as in
// the walk. Before a command runs, the slot holds what the walk's slot holds
// then (the command node, its depth, the state next); its subtrees without
// commands are evaluated as the walk evaluates them, by directnode.
//
// Under a step limit the evaluation halts where the walk stops: every write,
// message and command of the walk's step past the limit, and of every step
// after it, is left undone, and the steps taken are the walk's (the limit
// and one). Each node below is evaluated from its read up to the step before
// its return; the return is the caller's step.

// Each routine below comes in two forms: LIMIT for a step limit, the other
// (no limit, the game's case) without a test at each step.

// Takes k steps of the walk at once; false, the evaluation halted, when the
// walk stops at one of them. Whatever the walk does at the last of the k
// steps may only be done after a true.
template <bool LIMIT>
[[gnu::always_inline]] inline bool advance(Direct& d, int k) {
  scripts.steps += k;
  if (!LIMIT || scripts.steps <= d.steplimit) [[likely]]
    return true;
  scripts.steps = d.steplimit + 1;
  d.halt = HALT_STEPS;
  return false;
}

// Whether the evaluation halted.
template <bool LIMIT>
[[gnu::always_inline]] inline bool halted(const Direct& d) {
  return LIMIT && d.halt != HALT_NONE;
}

// The polls due for the steps taken so far.
[[gnu::always_inline]] inline void pollsdue(Direct& d) {
  int64_t due = scripts.steps >> BUSYSHIFT;
  while (d.pollmark < due) {
    d.pollmark += 1;
    busypoll();
  }
}

int callsclass(ScriptCode& c, int32_t p);

// callsclass as found for node p in this cache generation; -1 when it is
// not known.
[[gnu::always_inline]] inline int knowncallsclass(const ScriptCode& c, int32_t p) {
  if (c.callcheck.size() != c.code.size()) return -1;
  const uint32_t m = c.callcheck[p];
  return (m >> 2) == (scripts.cachegeneration & 0x3FFFFFFFu) ? static_cast<int>(m & 3) : -1;
}

// Whether the node at p, evaluated in one go on its own (not a command
// node), calls a script that takes the walk's steps: the node is then
// evaluated as the walk goes through it (see cmdcall).
[[gnu::always_inline]] inline bool callsstepped(const Direct& d, int32_t p) {
  if (!(d.marks[p] & HASCALL)) return false;
  const int known = knowncallsclass(*d.sc, p);
  return (known >= 0 ? known : callsclass(*d.sc, p)) == CALLSTEPPED;
}

// The node's form as one with commands (DOP_C_CALL for a script call).
DirectOp steppedop(const Direct& d, int32_t p) {
  return d.code[p] == NODE_SCRIPT ? DOP_C_CALL : cmdopof(d.code[p], d.code[p + 1]);
}

template <bool LIMIT>
int32_t cmdnode(Direct& d, int32_t p, int32_t depth);
template <bool LIMIT>
int32_t cmdnodeas(Direct& d, int32_t p, int32_t depth, uint8_t op);
template <bool LIMIT>
int32_t cmdcall(Direct& d, const int32_t* n, int32_t depth);
template <bool LIMIT>
int32_t cmdcommand(Direct& d, const int32_t* n, int32_t p, int32_t depth);
template <bool LIMIT>
int32_t cmdmath(Direct& d, const int32_t* n, int32_t depth);

template <bool LIMIT, int NEXT>
int32_t cmdcallingarg(Direct& d, int32_t p, int32_t depth);

// An argument without commands (nor calls of scripts with them), evaluated
// as the walk's evaldirect does it at its read: the steps before it, the
// read, the argument in one go, its return.
template <bool LIMIT, int NEXT>
[[gnu::always_inline]] inline int32_t cmdoneargo(Direct& d, int32_t p) {
  if (!advance<LIMIT>(d, NEXT + 2)) return 0;
  pollsdue(d);
  int32_t v = directhere(d, p);
  d.pollmark = scripts.steps >> BUSYSHIFT;
  return !halted<LIMIT>(d) && advance<LIMIT>(d, 1) ? v : 0;
}

// An argument of a node with commands: the step before it (NEXT of them:
// 0 when the caller took it), the descent into it, the argument itself and
// its return. Leaves and subtrees without commands are taken here; a
// subtree without commands is evaluated as the walk's evaldirect does it,
// at its read.
template <bool LIMIT, int NEXT = 1>
[[gnu::always_inline]] inline int32_t cmdarg(Direct& d, int32_t p, int32_t depth) {
  uint8_t op = d.ops[p];
  if (op <= DOP_LOCAL) {
    // The read is the third step of the four.
    if (!LIMIT || scripts.steps + NEXT + 3 <= d.steplimit) [[likely]] {
      scripts.steps += NEXT + 3;
      return directarg(d, p);
    }
    if (!advance<LIMIT>(d, NEXT + 2)) return 0;
    int32_t v = directarg(d, p);
    return advance<LIMIT>(d, 1) ? v : 0;
  }
  if (op < DOP_C_COMMAND) {
    if (d.marks[p] & HASCALL) [[unlikely]]
      return cmdcallingarg<LIMIT, NEXT>(d, p, depth);
    return cmdoneargo<LIMIT, NEXT>(d, p);
  }
  if (!advance<LIMIT>(d, NEXT + 1)) return 0;
  int32_t v = op == DOP_C_COMMAND ? cmdcommand<LIMIT>(d, d.code + p, p, depth)
                                  : (op == DOP_C_MATH ? cmdmath<LIMIT>(d, d.code + p, depth) : cmdnodeas<LIMIT>(d, p, depth, op));
  return !halted<LIMIT>(d) && advance<LIMIT>(d, 1) ? v : 0;
}

// cmdarg for an argument without commands of its own that holds a script
// call: taken as the walk takes it when the call's script takes the walk's
// steps, else in one go at its read.
template <bool LIMIT, int NEXT>
[[gnu::noinline]] int32_t cmdcallingarg(Direct& d, int32_t p, int32_t depth) {
  if (callsstepped(d, p)) {
    if (!advance<LIMIT>(d, NEXT + 1)) return 0;
    int32_t v = d.ops[p] == DOP_CALL ? cmdcall<LIMIT>(d, d.code + p, depth) : cmdnodeas<LIMIT>(d, p, depth, steppedop(d, p));
    return !halted<LIMIT>(d) && advance<LIMIT>(d, 1) ? v : 0;
  }
  return cmdoneargo<LIMIT, NEXT>(d, p);
}

// The arguments of a command or math node with commands, then the step
// that finds them all and puts them into scriptargs; false when halted.
template <bool LIMIT>
[[gnu::noinline]] bool cmdmanyargs(Direct& d, const int32_t* n, int32_t argc, int32_t depth) {
  int32_t v[SCRIPTARGCOUNT];
  for (int k = 0; k < argc; k++) {
    v[k] = cmdarg<LIMIT>(d, n[3 + k], depth);
    if (halted<LIMIT>(d)) return false;
  }
  if (!advance<LIMIT>(d, 1)) return false;
  for (int k = 0; k < argc; k++) scripts.scriptargs[k] = v[k];
  return true;
}

template <bool LIMIT>
[[gnu::always_inline]] inline bool cmdargs(Direct& d, const int32_t* n, int32_t argc, int32_t depth) {
  int32_t* args = scripts.scriptargs;
  switch (argc) {
    case 0:
      return advance<LIMIT>(d, 1);
    case 1: {
      int32_t a0 = cmdarg<LIMIT>(d, n[3], depth);
      if (halted<LIMIT>(d) || !advance<LIMIT>(d, 1)) return false;
      args[0] = a0;
      return true;
    }
    case 2: {
      int32_t a0 = cmdarg<LIMIT>(d, n[3], depth);
      if (halted<LIMIT>(d)) return false;
      int32_t a1 = cmdarg<LIMIT>(d, n[4], depth);
      if (halted<LIMIT>(d) || !advance<LIMIT>(d, 1)) return false;
      args[0] = a0;
      args[1] = a1;
      return true;
    }
    case 3: {
      int32_t a0 = cmdarg<LIMIT>(d, n[3], depth);
      if (halted<LIMIT>(d)) return false;
      int32_t a1 = cmdarg<LIMIT>(d, n[4], depth);
      if (halted<LIMIT>(d)) return false;
      int32_t a2 = cmdarg<LIMIT>(d, n[5], depth);
      if (halted<LIMIT>(d) || !advance<LIMIT>(d, 1)) return false;
      args[0] = a0;
      args[1] = a1;
      args[2] = a2;
      return true;
    }
    default:
      return cmdmanyargs<LIMIT>(d, n, argc, depth);
  }
}

template <bool LIMIT>
[[gnu::noinline]] int32_t cmdcommand(Direct& d, const int32_t* n, int32_t p, int32_t depth) {
  int32_t id = n[1], argc = n[2];
  if (!advance<LIMIT>(d, 1) || !cmdargs<LIMIT>(d, n, argc, depth + 1)) return 0;
  pollsdue(d);
  scripts.scriptresult = 0;
  ScriptSlot& s = *d.slot;
  s.ptr = p;
  s.kind = NODE_COMMAND;
  s.value = id;
  s.argc = argc;
  s.argn = argc;
  s.depth = depth;
  s.state = STATE_NEXT;
  if (CommandHandler h = scripts.commands[id]) h(id);
  return scripts.scriptresult;
}

template <bool LIMIT>
[[gnu::noinline]] int32_t cmdmath(Direct& d, const int32_t* n, int32_t depth) {
  int32_t id = n[1], argc = n[2];
  if (!advance<LIMIT>(d, 1)) return 0;
  if ((id == MATH_LOGAND || id == MATH_LOGOR) && argc == 2) {
    // A short circuit ends with the step that finds the outcome.
    int32_t a0 = cmdarg<LIMIT>(d, n[3], depth + 1);
    if (halted<LIMIT>(d)) return 0;
    if ((a0 == 0) == (id == MATH_LOGAND)) return advance<LIMIT>(d, 1) && id == MATH_LOGOR ? 1 : 0;
    int32_t a1 = cmdarg<LIMIT>(d, n[4], depth + 1);
    if (halted<LIMIT>(d) || !advance<LIMIT>(d, 1)) return 0;
    scripts.scriptargs[0] = a0;
    scripts.scriptargs[1] = a1;
  } else if (!cmdargs<LIMIT>(d, n, argc, depth + 1)) {
    return 0;
  }
  return directop(d, id, scripts.scriptargs[0], scripts.scriptargs[1]);
}

// A block's statements: its read, each statement, the step after them.
template <bool LIMIT>
[[gnu::always_inline]] inline void cmdblock(Direct& d, const int32_t* n, int32_t depth) {
  if (!advance<LIMIT>(d, 1)) return;
  int32_t argc = n[2];
  for (int k = 0; k < argc; k++) {
    cmdarg<LIMIT>(d, n[3 + k], depth + 1);
    if (halted<LIMIT>(d)) return;
  }
  advance<LIMIT>(d, 1);
}

// A loop's body: a block's statements in place, or any other node.
template <bool LIMIT>
[[gnu::always_inline]] inline void cmdbody(Direct& d, int32_t p, int32_t depth) {
  const uint8_t op = d.ops[p];
  if (op == DOP_C_BLOCK || (op == DOP_BLOCK && callsstepped(d, p)))
    cmdblock<LIMIT>(d, d.code + p, depth);
  else
    cmdnode<LIMIT>(d, p, depth);
}


// The turns of a while loop (its arguments a, at depth) from its condition,
// or (tested) from the descent into its body after a test that held, to the
// test that ends it.
template <bool LIMIT>
void cmdwhile(Direct& d, const int32_t* a, int32_t depth, bool tested) {
  for (;;) {
    if (!tested) {
      int32_t cond = cmdarg<LIMIT>(d, a[0], depth + 1);
      if (halted<LIMIT>(d) || !advance<LIMIT>(d, 1)) return;  // the test
      if (cond == 0) return;
    }
    tested = false;
    if (!advance<LIMIT>(d, 1)) return;  // the descent into the body
    cmdbody<LIMIT>(d, a[1], depth + 1);
    // The body's return, the step after it.
    if (halted<LIMIT>(d) || !advance<LIMIT>(d, 2)) return;
  }
}

// The turns of a for loop (its arguments a, at depth) from its end test to
// the test that ends it.
template <bool LIMIT>
void cmdfor(Direct& d, const int32_t* a, int32_t depth, int32_t ref, int32_t end, int32_t step) {
  // Plain commands never move the heap: a variable inside its table stays
  // where it is.
  int32_t* var = directvar(d, ref);
  for (;;) {
    if (!advance<LIMIT>(d, 1)) return;  // the end test
    int32_t x = var ? *var : getscriptvar(ref);
    if ((x > end && step > 0) || (x < end && step < 0)) return;
    if (!advance<LIMIT>(d, 1)) return;  // the descent into the body
    cmdbody<LIMIT>(d, a[4], depth + 1);
    // The body's return, the step after it, which moves the variable on.
    if (halted<LIMIT>(d) || !advance<LIMIT>(d, 2)) return;
    if (var)
      *var = wrapadd(*var, step);
    else
      setscriptvar(ref, wrapadd(getscriptvar(ref), step));
  }
}

template <bool LIMIT>
int32_t cmdnode(Direct& d, int32_t p, int32_t depth) {
  uint8_t op = d.ops[p];
  if (op > DOP_LOCAL && op < DOP_C_COMMAND && callsstepped(d, p)) op = steppedop(d, p);
  return cmdnodeas<LIMIT>(d, p, depth, op);
}

// The node at p evaluated in the form op.
template <bool LIMIT>
int32_t cmdnodeas(Direct& d, int32_t p, int32_t depth, uint8_t op) {
  const int32_t* n = d.code + p;
  const int32_t* a = n + 3;
  switch (static_cast<DirectOp>(op)) {
    case DOP_NUMBER:
    case DOP_GLOBAL:
    case DOP_LOCAL:
      return advance<LIMIT>(d, 1) ? directarg(d, p) : 0;
    case DOP_C_COMMAND:
      return cmdcommand<LIMIT>(d, n, p, depth);
    case DOP_C_MATH:
      return cmdmath<LIMIT>(d, n, depth);
    case DOP_C_CALL:
      return cmdcall<LIMIT>(d, n, depth);
    case DOP_C_BLOCK:
      cmdblock<LIMIT>(d, n, depth);
      return 0;
    case DOP_C_IF: {
      if (!advance<LIMIT>(d, 1)) return 0;
      int32_t cond = cmdarg<LIMIT>(d, a[0], depth + 1);
      if (halted<LIMIT>(d)) return 0;
      cmdarg<LIMIT>(d, cond != 0 ? a[1] : a[2], depth + 1);
      if (!halted<LIMIT>(d)) advance<LIMIT>(d, 1);
      return 0;
    }
    case DOP_C_WHILE:
      if (!advance<LIMIT>(d, 1)) return 0;
      cmdwhile<LIMIT>(d, a, depth, false);
      return 0;
    case DOP_C_FOR: {
      if (!advance<LIMIT>(d, 1)) return 0;
      int32_t ref = cmdarg<LIMIT>(d, a[0], depth + 1);
      if (halted<LIMIT>(d)) return 0;
      int32_t start = cmdarg<LIMIT>(d, a[1], depth + 1);
      // The variable is set at the step before the end is evaluated.
      if (halted<LIMIT>(d) || !advance<LIMIT>(d, 1)) return 0;
      setscriptvar(ref, start);
      int32_t end = cmdarg<LIMIT, 0>(d, a[2], depth + 1);
      if (halted<LIMIT>(d)) return 0;
      int32_t step = cmdarg<LIMIT>(d, a[3], depth + 1);
      if (halted<LIMIT>(d)) return 0;
      cmdfor<LIMIT>(d, a, depth, ref, end, step);
      return 0;
    }
    case DOP_C_RETURN: {
      if (!advance<LIMIT>(d, 1)) return 0;
      int32_t v = cmdarg<LIMIT>(d, a[0], depth + 1);
      if (halted<LIMIT>(d) || !advance<LIMIT>(d, 1)) return 0;
      d.slot->retval = v;
      return v;
    }
    default: {
      // A subtree without commands: directnode's own steps, as evaldirect
      // takes them at its read.
      if (!advance<LIMIT>(d, 1)) return 0;
      pollsdue(d);
      int32_t v = directnode(d, p);
      d.pollmark = scripts.steps >> BUSYSHIFT;
      return v;
    }
  }
}

// A script call that takes the walk's steps: the call's read, its
// arguments, the step that starts the script in the next slot (with the
// loader's messages when it fails, and then the call yields the last
// argument's value, as walked), the read of the script's root block and
// the root in one go as evaldirect evaluates it (by cmdnode, or by
// directnode when neither it nor what it calls holds a command), the
// root's return and the end of the script, as endscript does it. The
// polls due are made before the start and at the end of the script, so
// that each names the script that was running at its step.
template <bool LIMIT>
[[gnu::noinline]] int32_t cmdcall(Direct& d, const int32_t* n, int32_t depth) {
  int32_t id = n[1], argc = n[2];
  if (!advance<LIMIT>(d, 1)) return 0;
  int32_t v[SCRIPTARGCOUNT];
  for (int k = 0; k < argc; k++) {
    v[k] = cmdarg<LIMIT>(d, n[3 + k], depth + 1);
    if (halted<LIMIT>(d)) return 0;
  }
  if (!advance<LIMIT>(d, 1)) return 0;
  pollsdue(d);
  const int caller = scripts.currentscript;
  const int e = directstart(d, id, caller + 1, v, argc);
  if (e < 0) return argc > 0 ? v[argc - 1] : 0;
  ScriptSlot& cs = scripts.slots[caller + 1];
  ScriptCode& cc = scripts.cache[e];
  Direct cd = directof(cc, cs, e, d.steplimit);
  cd.pollmark = d.pollmark;
  // The root's read, as readnode leaves the slot.
  if (!advance<LIMIT>(cd, 1)) {
    d.halt = HALT_STEPS;
    return 0;
  }
  cs.kind = cd.code[0];
  cs.value = cd.code[1];
  cs.argc = cd.code[2];
  cs.argn = 0;
  scripts.scriptresult = 0;
  const uint16_t mark = cc.direct[0];
  int32_t done = cs.argc;
  if ((mark & CMDS) || callsclass(cc, 0) == CALLSTEPPED) {
    scripts.steps -= 1;  // the read again, as cmdblock counts it
    cmdblock<LIMIT>(cd, cd.code, 0);  // the root is a do block (calleeclass)
  } else {
    pollsdue(cd);
    if (mark & EXITS)
      done = directroot(cd);
    else
      directnode(cd, 0);
    cd.pollmark = scripts.steps >> BUSYSHIFT;
  }
  d.pollmark = cd.pollmark;
  if (cd.halt == HALT_STEPS) {
    d.halt = HALT_STEPS;
    return 0;
  }
  // The root's return (none after an exit, which leaves the script done),
  // then the end of the script.
  if (!advance<LIMIT>(cd, cd.halt == HALT_EXIT ? 1 : 2)) {
    d.halt = HALT_STEPS;
    return 0;
  }
  pollsdue(cd);
  d.pollmark = cd.pollmark;
  directend(caller, cs, cc, done);  // a command in the root moved the slot on
  scripts.scriptresult = cs.retval;
  return cs.retval;
}

// The slot's place in its code back as it was at (the commands evaluated in
// one go moved it on, as each needs it).
void restoreplace(ScriptSlot& s, const ScriptSlot& at) {
  s.ptr = at.ptr;
  s.kind = at.kind;
  s.value = at.value;
  s.argc = at.argc;
  s.argn = at.argn;
  s.depth = at.depth;
}

// The top slot's node at ptr, whose subtree holds commands, in one go; false
// when the step limit stopped it (the walk's fault is then shown).
bool evalcommands(Direct& d, ScriptSlot& s) {
  ScriptSlot at = s;
  // The read of the node is counted already, and its return is counted
  // after this.
  d.pollmark = scripts.steps >> BUSYSHIFT;
  scripts.steps -= 1;
  int32_t v = scripts.steplimit > 0 ? cmdnode<true>(d, s.ptr, s.depth) : cmdnode<false>(d, s.ptr, s.depth);
  pollsdue(d);
  if (d.halt == HALT_STEPS) {
    faultsteps();
    return false;
  }
  restoreplace(s, at);
  scripts.scriptresult = v;
  return true;
}

int callsclass(ScriptCode& c, int32_t p);

// How a script can be called from a subtree evaluated in one go: its root a
// do block, direct and shallow enough; CALLDIRECT when neither it nor what it
// calls holds a command (its call is evaluated by directcall), CALLSTEPPED
// when it or what it calls holds one (its call takes the walk's steps, by
// cmdcall), CALLWALK when the call must be walked.
int calleeclass(int32_t id) {
  const int e = id != 0 ? cachedentry(id) : -1;
  if (e < 0) return CALLWALK;
  ScriptCode& c = scripts.cache[e];
  if (c.size < 3 || static_cast<size_t>(c.size) > c.code.size()) return CALLWALK;
  if (c.direct.size() != c.code.size() || c.directop.size() != c.code.size()) analysescriptcode(c);
  if (c.code[0] != NODE_FLOW || c.code[1] != FLOW_DO) return CALLWALK;
  uint16_t mark = c.direct[0];
  if (mark == DIRECTUNKNOWN) mark = analysenode(c, 0, DIRECTMAXHEIGHT + 1);
  if (!isdirectmark(mark) || heightofmark(mark) > CALLEEMAXHEIGHT) return CALLWALK;
  const int calls = callsclass(c, 0);
  if (calls == CALLWALK) return CALLWALK;
  const bool stepped = (mark & CMDS) || calls == CALLSTEPPED;
  // An exit beside steps taken as the walk's is walked (see analysenode).
  if (stepped && (mark & EXITS)) return CALLWALK;
  return stepped ? CALLSTEPPED : CALLDIRECT;
}

// The script calls in the direct subtree at p.
void collectcalls(const ScriptCode& c, int32_t p, std::vector<uint8_t>& seen, std::vector<int32_t>& ids) {
  if (seen[p]) return;
  seen[p] = 1;
  if (!(c.direct[p] & HASCALL)) return;
  const int32_t* n = c.code.data() + p;
  if (n[0] == NODE_SCRIPT) ids.push_back(n[1]);
  for (int k = 0; k < n[2]; k++) collectcalls(c, n[3 + k], seen, ids);
}

// The lowest calleeclass of the scripts that the direct subtree at p may
// call, CALLDIRECT when it calls none. A script that calls itself (or a
// ring of scripts) is taken to be CALLDIRECT while it is looked at; when it
// turns out otherwise and other findings were made on that assumption
// meanwhile, the generation moves on, so that none of them outlives the
// check. A lower finding holds whatever was assumed, and is kept.
int callsclass(ScriptCode& c, int32_t p) {
  if (!(c.direct[p] & HASCALL)) return CALLDIRECT;
  if (const int known = knowncallsclass(c, p); known >= 0) return known;
  if (c.callcheck.size() != c.code.size()) c.callcheck.assign(c.code.size(), 0);
  uint32_t gen = scripts.cachegeneration;
  c.callcheck[p] = (gen << 2) | CALLDIRECT;
  const uint32_t marksbefore = scripts.assumedmarks++;
  std::vector<uint8_t> seen(c.code.size(), 0);
  std::vector<int32_t> ids;
  collectcalls(c, p, seen, ids);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  int found = CALLDIRECT;
  for (int32_t id : ids) {
    found = std::min(found, calleeclass(id));
    if (found == CALLWALK) break;
  }
  if (found != CALLDIRECT) {
    if (scripts.assumedmarks - marksbefore > 1 || scripts.cachegeneration != gen) scripts.cachegeneration += 1;
    if (c.callcheck.size() == c.code.size()) c.callcheck[p] = (scripts.cachegeneration << 2) | static_cast<uint32_t>(found);
  }
  return found;
}

// Evaluates the top slot's node at ptr in one go when its subtree allows it
// and fits below the nesting limit; false when it must be walked.
bool evaldirect(ScriptSlot& s) {
  ScriptCode& c = scripts.cache[s.codeslot];
  if (c.direct.size() != c.code.size() || c.directop.size() != c.code.size()) analysescriptcode(c);
  uint16_t mark = c.direct[s.ptr];
  if (mark == DIRECTUNKNOWN) mark = analysenode(c, s.ptr, DIRECTMAXHEIGHT + 1);
  if (!isdirectmark(mark) || s.depth + heightofmark(mark) > MAXNODEDEPTH) return false;
  // The fast forms read the script's own locals unchecked: they must lie on
  // the heap (they do, unless the code was reloaded with more variables).
  if (s.heapbase < 0 || int64_t(s.heapbase) + c.varcount > SCRIPTHEAPSIZE) return false;
  // An exit ends the script: in one go only from the root block, whose
  // end needs no walked ancestor unwound.
  bool root = s.depth == 0 && s.ptr == 0 && s.kind == NODE_FLOW && s.value == FLOW_DO;
  if ((mark & EXITS) && !root) return false;
  const int calls = callsclass(c, s.ptr);
  if (calls == CALLWALK) return false;
  // Commands here or in what is called take the walk's steps; an exit
  // beside them is walked.
  const bool stepped = (mark & CMDS) || calls == CALLSTEPPED;
  if (stepped && (!scripts.directcommands || (mark & EXITS))) return false;
  Direct d = directof(c, s, s.codeslot, scripts.steplimit > 0 ? scripts.steplimit : INT64_MAX);
  if (stepped) {
    if (!evalcommands(d, s)) return true;
    // A root block ends, as walked, with all its statements counted.
    if (root) s.argn = s.argc;
    s.state = STATE_RETURN;
    return true;
  }
  int32_t v = 0, done = s.argc;
  if (mark & EXITS)
    done = directroot(d);
  else
    v = directnode(d, s.ptr);
  if (d.halt == HALT_STEPS) {
    faultsteps();
    return true;
  }
  if (d.halt == HALT_EXIT) {  // the slot as the walk's unwinding leaves it
    scripts.scriptresult = d.exitresult;
    s.argn = done;
    s.depth = -1;
    s.state = STATE_DONE;
    return true;
  }
  scripts.scriptresult = v;
  // A root block ends, as walked, with all its statements counted.
  if (root) s.argn = s.argc;
  s.state = STATE_RETURN;
  return true;
}

// A loop that was walked because a script it calls was not loaded yet goes
// on in one go once the script is, from the test the walk makes at this
// step (a for loop's end test; a while loop's test that held) to the test
// that ends it (true): its turns take the walk's steps, and what the walk
// evaluates in one go at its read (a body without commands, say) is
// evaluated so here too; the same steps, polls, writes and messages as
// walked, and the loop is left as the walk leaves it, finished. False when
// it goes on walked.
void finish(ScriptSlot& s, int32_t result);

bool resumeloop(ScriptSlot& s, bool isfor) {
  if (!scripts.directeval || !scripts.directcommands || (scripts.debug.level & DEBUGPOINTS)) return false;
  ScriptCode& c = scripts.cache[s.codeslot];
  if (c.direct.size() != c.code.size() || c.directop.size() != c.code.size()) return false;
  const uint16_t mark = c.direct[s.ptr];
  if (!isdirectmark(mark) || !(mark & HASCALL) || (mark & EXITS) || s.depth + heightofmark(mark) > MAXNODEDEPTH)
    return false;
  if (s.heapbase < 0 || int64_t(s.heapbase) + c.varcount > SCRIPTHEAPSIZE) return false;
  if (callsclass(c, s.ptr) == CALLWALK) return false;
  Direct d = directof(c, s, s.codeslot, scripts.steplimit > 0 ? scripts.steplimit : INT64_MAX);
  const ScriptSlot at = s;
  const int32_t* a = c.code.data() + s.ptr + 3;
  d.pollmark = scripts.steps >> BUSYSHIFT;
  const bool limit = scripts.steplimit > 0;
  if (isfor) {
    const int32_t ref = stackpeek32(-4), end = stackpeek32(-2), step = stackpeek32(-1);
    scripts.steps -= 1;  // the end test, again as cmdfor counts it
    if (limit)
      cmdfor<true>(d, a, s.depth, ref, end, step);
    else
      cmdfor<false>(d, a, s.depth, ref, end, step);
  } else if (limit) {
    cmdwhile<true>(d, a, s.depth, true);
  } else {
    cmdwhile<false>(d, a, s.depth, true);
  }
  pollsdue(d);
  if (d.halt == HALT_STEPS) {
    faultsteps();
    return true;
  }
  restoreplace(s, at);
  if (isfor) discard(4);
  finish(s, 0);
  return true;
}

void readnode(ScriptSlot& s) {
  const ScriptCode& c = codeof(s);
  if (s.ptr < 0 || int64_t(s.ptr) + 3 > c.size) {
    fault("script " + std::to_string(s.id) + " has a node at " + std::to_string(s.ptr) + " outside its code");
    return;
  }
  s.kind = c.code[s.ptr];
  s.value = c.code[s.ptr + 1];
  s.argc = c.code[s.ptr + 2];
  s.argn = 0;
  scripts.scriptresult = 0;
  switch (s.kind) {
    case NODE_NUMBER:
      scripts.scriptresult = s.value;
      s.state = STATE_RETURN;
      break;
    case NODE_GLOBAL:
      scripts.scriptresult = scripts.globals[s.value < 0 ? 0 : (s.value > GLOBALCOUNT - 1 ? GLOBALCOUNT - 1 : s.value)];
      s.state = STATE_RETURN;
      break;
    case NODE_LOCAL: {
      int64_t at = int64_t(s.heapbase) + s.value;
      if (s.value < 0 || at >= SCRIPTHEAPSIZE)
        showscripterror("Cannot read local" + spacednumber(s.value) + ". out of range");
      else
        scripts.scriptresult = scripts.heap[at];
      s.state = STATE_RETURN;
      break;
    }
    case NODE_FLOW:
    case NODE_MATH:
    case NODE_SCRIPT:
    case NODE_COMMAND:
      // The debugger's points stop between the steps of a subtree.
      if (scripts.directeval && !(scripts.debug.level & DEBUGPOINTS) && evaldirect(s)) return;
      if (!nodeinside(s)) return;
      if ((s.kind == NODE_MATH || s.kind == NODE_COMMAND) && s.argc > SCRIPTARGCOUNT) {
        fault("script " + std::to_string(s.id) + " has a node at " + std::to_string(s.ptr) + " with more than " +
              std::to_string(SCRIPTARGCOUNT) + " arguments");
        return;
      }
      s.state = STATE_NEXT;
      break;
    case NODE_NOOP:
      fault("interpretloop encountered noop");
      break;
    default:
      fault("Illegal statement type" + spacednumber(s.kind));
      break;
  }
}

void descendarg(ScriptSlot& s) {
  if (!nodeinside(s)) return;
  if (s.argn >= s.argc) {
    fault("script " + std::to_string(s.id) + " steps past the arguments of the node at " + std::to_string(s.ptr));
    return;
  }
  if (s.depth >= MAXNODEDEPTH) {
    fault("script " + std::to_string(s.id) + " nests deeper than " + std::to_string(MAXNODEDEPTH) +
          " nodes (its node tree loops back on itself)");
    return;
  }
  s.depth += 1;
  pushcontext(s);
  s.ptr = codeof(s).code[s.ptr + 3 + s.argn];
  s.state = STATE_READ;
}

void ascendreturn(ScriptSlot& s) {
  s.depth -= 1;
  if (s.depth < 0) {
    s.state = STATE_DONE;
    return;
  }
  popcontext(s);
  stackpush32(scripts.scriptresult);
  s.argn += 1;
  s.state = STATE_NEXT;
}

void unwindblocks(ScriptSlot& s, int n) {
  while (n > 0) {
    s.depth -= 1;
    if (s.depth < 0) {
      s.state = STATE_DONE;
      return;
    }
    popcontext(s);
    if (isflow(s, FLOW_DO)) n -= 1;
    discard(isflow(s, FLOW_SWITCH) ? 2 : s.argn);
  }
  ascendreturn(s);
}

void finish(ScriptSlot& s, int32_t result) {
  scripts.scriptresult = result;
  s.state = STATE_RETURN;
}

// The switch statement between two arguments (argn >= 1, arguments remain).
void switchnext(ScriptSlot& s) {
  int32_t match = 0;
  if (s.argn > 1) {
    int32_t last = stackpop32();
    match = stackpop32();
    if (match == 0) {
      int32_t v = stackpop32();
      if (v == last) match = 1;
      stackpush32(v);
    } else if (match == 1) {
      stackpop32();
      finish(s, 0);
      return;
    } else {
      match = 1;
    }
  }
  const ScriptCode& c = codeof(s);
  for (; s.argn < s.argc; s.argn++) {
    int32_t child = c.code[s.ptr + 3 + s.argn];
    if (child < 0 || int64_t(child) + 3 > c.size) {
      fault("script " + std::to_string(s.id) + " has a node at " + std::to_string(child) + " outside its code");
      return;
    }
    bool flow = c.code[child] == NODE_FLOW;
    if (match == 1 ? flow : (!flow || s.argn == s.argc - 1)) break;
  }
  if (s.argn >= s.argc) {
    stackpop32();
    finish(s, 0);
    return;
  }
  stackpush32(match);
  s.state = STATE_DOARG;
}

void flowremaining(ScriptSlot& s) {
  switch (s.value) {
    case FLOW_IF:
      if (s.argn == 1) {
        int32_t cond = stackpop32();
        stackpush32(cond);
        if (cond == 0) {
          s.argn = 2;
          stackpush32(0);
        }
        s.state = STATE_DOARG;
      } else if (s.argn == 2) {
        discard(s.argn);
        finish(s, 0);
      } else {
        fault("if statement overstepped bounds");
      }
      return;
    case FLOW_WHILE:
      if (s.argn == 1) {
        if (stackpop32() != 0) {
          if (resumeloop(s, false)) return;
          stackpush32(0);
          s.state = STATE_DOARG;
        } else {
          finish(s, 0);
        }
      } else {
        fault("while statement has jumped the curb");
      }
      return;
    case FLOW_FOR:
      if (s.argn == 2) {
        setscriptvar(stackpeek32(-2), stackpeek32(-1));
        s.state = STATE_DOARG;
      } else if (s.argn == 4) {
        if (scripts.debug.level & DEBUGPOINT_FOR) scriptdebugpoint(scripts.debug.level, POINT_FORTEST);
        if (resumeloop(s, true)) return;
        int32_t var = getscriptvar(stackpeek32(-4));
        int32_t end = stackpeek32(-2);
        int32_t step = stackpeek32(-1);
        if ((var > end && step > 0) || (var < end && step < 0)) {
          discard(4);
          finish(s, 0);
        } else {
          s.state = STATE_DOARG;
        }
      } else if (s.argn == 1 || s.argn == 3) {
        s.state = STATE_DOARG;
      } else {
        fault("for statement is being difficult");
      }
      return;
    case FLOW_SWITCH:
      switchnext(s);
      return;
    default:
      s.state = STATE_DOARG;
      return;
  }
}

void flowdone(ScriptSlot& s) {
  switch (s.value) {
    case FLOW_WHILE:
      if (s.argn == 2) {
        discard(2);
        s.argn = 0;
      } else {
        fault("while fell out of bounds, landed on " + std::to_string(s.argn));
      }
      return;
    case FLOW_FOR:
      if (s.argn == 5) {
        discard(1);
        int32_t ref = stackpeek32(-4);
        int32_t step = stackpeek32(-1);
        setscriptvar(ref, static_cast<int32_t>(static_cast<uint32_t>(getscriptvar(ref)) + static_cast<uint32_t>(step)));
        s.argn = 4;
      } else {
        fault("for fell out of bounds, landed on " + std::to_string(s.argn));
      }
      return;
    case FLOW_RETURN:
      s.retval = stackpop32();
      s.state = STATE_RETURN;
      return;
    case FLOW_BREAK: {
      int32_t n = stackpop32();
      unwindblocks(s, n);
      if (s.state == STATE_NEXT && (isflow(s, FLOW_FOR) || isflow(s, FLOW_WHILE))) {
        discard(s.argn);
        finish(s, 0);
      }
      return;
    }
    case FLOW_CONTINUE: {
      int32_t n = stackpop32();
      unwindblocks(s, n);
      if (s.state != STATE_NEXT) return;
      if (isflow(s, FLOW_SWITCH)) {
        stackpop32();
        stackpop32();
        stackpush32(2);
        stackpush32(0);
      } else if (!isflow(s, FLOW_FOR) && !isflow(s, FLOW_WHILE)) {
        stackpop32();
        s.argn -= 1;
      }
      return;
    }
    case FLOW_EXIT:
      unwindblocks(s, 9999);
      return;
    case FLOW_EXITRETURN:
      s.retval = stackpop32();
      unwindblocks(s, 9999);
      return;
    case FLOW_SWITCH:
      discard(3);
      finish(s, 0);
      return;
    default:
      discard(s.argn);
      finish(s, 0);
      return;
  }
}

void popargs(int argc) {
  for (int i = argc - 1; i >= 0; i--) scripts.scriptargs[i] = stackpop32();
}

void stnext(ScriptSlot& s) {
  if (!nodeinside(s)) return;
  if (s.argn < s.argc) {
    if (s.argn == 0) {
      s.state = STATE_DOARG;
    } else if (s.kind == NODE_MATH && s.value == MATH_LOGAND) {
      int32_t a = stackpop32();
      if (a == 0) {
        finish(s, 0);
      } else {
        stackpush32(a);
        s.state = STATE_DOARG;
      }
    } else if (s.kind == NODE_MATH && s.value == MATH_LOGOR) {
      int32_t a = stackpop32();
      if (a != 0) {
        finish(s, 1);
      } else {
        stackpush32(a);
        s.state = STATE_DOARG;
      }
    } else if (s.kind == NODE_FLOW) {
      flowremaining(s);
    } else {
      s.state = STATE_DOARG;
    }
    return;
  }
  switch (s.kind) {
    case NODE_MATH:
    case NODE_COMMAND: {
      if (s.argc > SCRIPTARGCOUNT) {
        fault("script " + std::to_string(s.id) + " has a node at " + std::to_string(s.ptr) + " with more than " +
              std::to_string(SCRIPTARGCOUNT) + " arguments");
        return;
      }
      popargs(s.argc);
      scripts.scriptresult = 0;
      int slot = scripts.currentscript;
      if (s.kind == NODE_MATH)
        evalmath();
      else
        runcommand(s.value);
      if (scripts.currentscript >= slot) {
        int32_t& state = scripts.slots[slot].state;
        if (state == STATE_NEXT) state = STATE_RETURN;
        // A script that the command's screen started (a textbox's instead or
        // next script, the after-battle script) suspended this one: it goes
        // on after the command when that script ends, not into it again.
        if (state == -STATE_NEXT) state = -STATE_RETURN;
      }
      return;
    }
    case NODE_SCRIPT: {
      int argc = s.argc;
      int slot = scripts.currentscript;
      if (startscript(s.value, slot + 1, false, "indirect", 0) == 1) {
        for (int i = argc - 1; i >= 0; i--) setscriptarg(i, stackpop32());
      } else {
        discard(argc);
        scripts.slots[slot].state = STATE_RETURN;
      }
      return;
    }
    case NODE_FLOW:
      flowdone(s);
      return;
    case NODE_NOOP:
      fault("stnext encountered noop " + std::to_string(s.value) + " at " + std::to_string(s.ptr) + " in " +
            std::to_string(scripts.currentscript));
      return;
    default:
      fault("illegal kind " + std::to_string(s.kind) + " " + std::to_string(s.value) + " in stnext");
      return;
  }
}

void endscript() {
  ScriptSlot& finished = top();
  if (finished.codeslot >= 0) scripts.cache[finished.codeslot].users -= 1;
  int32_t retval = finished.retval;
  scripts.currentscript -= 1;
  if (scripts.currentscript < 0) return;
  ensurescriptcode(scripts.currentscript, true);
  if (scripts.currentscript < 0) return;
  ScriptSlot& s = top();
  if (s.state < 0) {
    s.state = -s.state;
    scripts.resumed = true;
  } else {
    scripts.scriptresult = retval;
    s.state = STATE_RETURN;
  }
}

}  // namespace

void analysescriptcode(ScriptCode& code) {
  code.direct.assign(code.code.size(), DIRECTUNKNOWN);
  code.directop.assign(code.code.size(), DOP_BLOCK);
  code.callcheck.clear();
  if (code.size > 0 && static_cast<size_t>(code.size) <= code.code.size()) analysenode(code, 0, DIRECTMAXHEIGHT + 1);
}

const char* scriptstatename(int state) {
  static const char* const names[] = {"none", "wait", "read", "return", "next", "doarg", "done"};
  return state >= 0 && state <= 6 ? names[state] : "suspended";
}

int32_t getscriptvar(int32_t ref) {
  if (ref < 0) {
    int64_t local = -int64_t(ref) - 1;
    int64_t at = scripts.currentscript >= 0 ? top().heapbase + local : -1;
    if (at < 0 || at >= SCRIPTHEAPSIZE) {
      showscripterror("Cannot read local" + spacednumber(local) + ". out of range");
      return 0;
    }
    return scripts.heap[at];
  }
  if (ref < GLOBALCOUNT) return scripts.globals[ref];
  showscripterror("Cannot read global" + spacednumber(ref) + ". out of range");
  return 0;
}

void setscriptvar(int32_t ref, int32_t value) {
  if (ref < 0) {
    int64_t local = -int64_t(ref) - 1;
    int64_t at = scripts.currentscript >= 0 ? top().heapbase + local : -1;
    if (at < 0 || at >= SCRIPTHEAPSIZE) {
      showscripterror("Cannot write local" + spacednumber(local) + ". out of range");
      return;
    }
    scripts.heap[at] = value;
    return;
  }
  if (ref < GLOBALCOUNT) {
    scripts.globals[ref] = value;
    return;
  }
  showscripterror("Cannot write global" + spacednumber(ref) + ". out of range");
}

void evalmath() { scripts.scriptresult = mathop(top().value, scripts.scriptargs[0], scripts.scriptargs[1]); }

void registercommand(int id, CommandHandler handler) {
  if (id >= 0 && id < COMMANDCOUNT) scripts.commands[id] = handler;
}

void runcommand(int id) {
  if (id < 0 || id >= COMMANDCOUNT) return;
  if (CommandHandler h = scripts.commands[id]) h(id);
}

void interpretloop() {
  if (scripts.currentscript < 0) return;
  ensurescriptcode(scripts.currentscript, true);
  scripts.steps = 0;
  scripts.busysince = plat::ticksms();
  scripts.busyreported = false;
  while (scripts.currentscript >= 0) {
    countstep();
    if (scripts.steplimit > 0 && scripts.steps > scripts.steplimit) {
      faultsteps();
      return;
    }
    ScriptSlot& s = top();
    // A failed script call may have evicted the code of the script that goes
    // on; it is reloaded before another node is read.
    if (s.codeslot < 0) {
      ensurescriptcode(scripts.currentscript, true);
      continue;
    }
    switch (s.state) {
      case STATE_WAIT:
        return;
      case STATE_DOARG:
        descendarg(s);
        break;
      case STATE_READ:
        readnode(s);
        if (scripts.debug.level & DEBUGPOINT_READ) scriptdebugpoint(scripts.debug.level, POINT_READ);
        break;
      case STATE_RETURN:
        ascendreturn(s);
        break;
      case STATE_NEXT:
        if (scripts.debug.level & DEBUGPOINT_NEXT) scriptdebugpoint(scripts.debug.level, POINT_NEXT);
        stnext(s);
        break;
      case STATE_DONE:
        endscript();
        if (scripts.debug.level & DEBUGPOINT_NEXT) scriptdebugpoint(scripts.debug.level, POINT_DONE);
        break;
      default:  // stateless or suspended at the top: scripttick reports it
        return;
    }
  }
}

void scripttick() {
  for (;;) {
    if (scripts.currentscript < 0) return;
    ScriptSlot& s = top();
    if (s.state < 0) {
      showscripterror("illegally suspended script");
      s.state = -s.state;
      return;
    }
    if (s.state == STATE_NONE) {
      showscripterror("script" + spacednumber(scripts.currentscript) + " became stateless");
      return;
    }
    if (s.state == STATE_WAIT) {
      if (scripts.commandhooks.waitconditionmet && !scripts.commandhooks.waitconditionmet(s)) return;
      s.state = STATE_RETURN;
      continue;
    }
    scripts.resumed = false;
    interpretloop();
    if (!scripts.resumed) return;
  }
}
