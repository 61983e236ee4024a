// The script debugger: halts at interpreter events, the slot overlay with
// the expression, locals and globals views, the step keys, and the
// expression text built by walking the saved node contexts on the value
// stack.
#include "script/debugger.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/text.h"
#include "engine/video.h"
#include "script/script.h"

namespace {

ScriptDebug& dbg() { return scripts.debug; }

// Returns 999, the value localvarname takes as not recorded, when the slot's code is not in the
// cache, so its variables still get neutral names such as local3.
int argcountof(const ScriptSlot& s) {
  if (s.codeslot < 0 || s.codeslot >= SCRIPTCACHESIZE || scripts.cache[s.codeslot].id == 0) return 999;
  return scripts.cache[s.codeslot].argcount;
}

int varcountof(const ScriptSlot& s) {
  // A slot whose code is not in the cache reports 0 variables, so the locals view then shows the
  // same text as for a script without variables.
  if (s.codeslot < 0 || s.codeslot >= SCRIPTCACHESIZE || scripts.cache[s.codeslot].id == 0) return 0;
  return scripts.cache[s.codeslot].varcount;
}

// ---- Expression text ----

struct FlowName {
  int id;
  const char* name;
  int style;  // 0 blocks, 1 jumps, 2 loops, 3 if and switch
};
// The ids have gaps, so flowname searches the table instead of indexing it. The style column
// decides in describe how the position within the arguments is shown.
constexpr FlowName FLOWNAMES[] = {{0, "do", 0},     {3, "return", 1},    {4, "if", 3},        {5, "then", 0},
                                  {6, "else", 0},   {7, "for", 2},       {10, "while", 2},    {11, "break", 1},
                                  {12, "continue", 1}, {13, "exit", 1},  {14, "exitreturn", 1}, {15, "switch", 3}};
// Indexed directly by math function id, so the order must be that of the MATH_ constants. A name
// missing at the end would still compile and leave a null pointer, which describe does not test
// for. "<<" and ">>" are the comparisons less and greater; mathop has no shifts.
constexpr const char* MATHNAMES[MATHCOUNT] = {"random", "exponent", "mod", "divide", "multiply", "subtract",
                                              "add",    "xor",      "or",  "and",    "equal",    "!equal",
                                              "<<",     ">>",       "<=",  ">=",     "setvar",   "inc",
                                              "dec",    "not",      "&&",  "||",     "^^"};

const FlowName* flowname(int id) {
  for (const FlowName& f : FLOWNAMES)
    if (f.id == id) return &f;
  return nullptr;
}

// The walk's view of one node: the fields a slot holds and a saved context
// restores.
struct Node {
  // The fields stand in the order in which the interpreter's pushcontext saves them, so
  // scriptstatetext can fill a Node from five consecutive stack values.
  int32_t ptr = 0, kind = 0, value = 0, argc = 0, argn = 0;
};

// 32-bit values of the value stack by byte position.
int32_t stackat(int32_t h) {
  int32_t v = 0;
  // A position outside the used part of the stack reads as 0, so a damaged context gives odd text
  // instead of a read out of bounds.
  if (h >= 0 && h + 4 <= scripts.stack.top) std::memcpy(&v, scripts.stack.data + h, 4);
  return v;
}

// "(" + the parts separated by "," + ")".
std::string argumentlist(const std::vector<std::string>& parts) {
  std::string t = "(";
  for (size_t i = 0; i < parts.size(); i++) {
    if (i > 0) t += ',';
    t += parts[i];
  }
  t += ')';
  return t;
}

std::string trimmed(const std::string& t) {
  size_t b = t.find_first_not_of(' ');
  // Text of spaces only ends here; substr would throw on a start of npos.
  if (b == std::string::npos) return "";
  size_t e = t.find_last_not_of(' ');
  return t.substr(b, e - b + 1);
}

// Step 4: the node's own description wrapped around the text so far.
void describe(const Node& n, int depth, int scriptid, int argcount, std::string& text) {
  // Numbers, globals and locals have no arguments, so they can only be the innermost node: they
  // replace the text instead of wrapping it.
  if (n.kind == NODE_NUMBER) {
    text = std::to_string(n.value);
    return;
  }
  if (n.kind == NODE_GLOBAL) {
    text = "global" + std::to_string(n.value);
    return;
  }
  if (n.kind == NODE_LOCAL) {
    text = localvarname(n.value, argcount);
    return;
  }
  std::string head;
  // Set when the form of the head already tells which part is running, or when the position would
  // add nothing; the "n/argc" mark is then left out.
  bool suppressed = false;
  if (n.kind == NODE_FLOW) {
    const FlowName* f = flowname(n.value);
    // The flow node at depth 0 is the script's root block, so the script's name stands in for
    // "do", as in "name:3/7 ..." while its third of seven statements runs.
    if (depth == 0)
      head = scriptnamefor(scriptid, 0);
    else
      head = f ? f->name : "flow" + std::to_string(n.value);
    int style = f ? f->style : -1;
    if (style == 0 && n.argc == 0) {
      head += "()";
      suppressed = true;
    } else if (style == 1) {
      head += ":";
      suppressed = true;
    } else if (style == 2 && n.argn == n.argc - 1) {
      // The last argument of a loop is its body: argn 1 of 2 for while, 4 of 5 for for. The empty
      // brackets stand for the finished condition or range.
      head += "()";
      suppressed = true;
    } else if (n.value == FLOW_IF && n.argn > 0 && n.argn < n.argc) {
      // With argn 1 or 2 of 3 the condition is done and a branch is running, shown as "if()".
      // While the condition itself is evaluated the head stays a plain "if".
      head += "()";
      suppressed = true;
    }
    if ((n.value == FLOW_WHILE && n.argn == 0) || n.value == FLOW_IF) suppressed = true;
  } else if (n.kind == NODE_MATH) {
    head = n.value >= 0 && n.value < MATHCOUNT ? MATHNAMES[n.value] : "math" + std::to_string(n.value);
  } else if (n.kind == NODE_COMMAND) {
    head = "cmd" + std::to_string(n.value);
  } else if (n.kind == NODE_SCRIPT) {
    head = scriptnamefor(n.value, 0);
  } else {
    head = "kind" + std::to_string(n.kind);
  }
  // argn counts the finished arguments, so the running one is argn + 1: an add on its second
  // argument, global5, gives "add:2/2 global5". With both values in and the text "(3,4)" it
  // becomes "add (3,4)".
  if (text.empty())
    text = head;
  else if (n.argc == 1 && n.argn == 0 && !suppressed)
    text = head + ": " + text;
  else if (n.argn < n.argc && !suppressed)
    text = head + ":" + std::to_string(n.argn + 1) + "/" + std::to_string(n.argc) + " " + text;
  else
    text = head + " " + text;
}

// The values a node holds on the stack: its evaluated arguments, except for
// a switch. A switch holds nothing before its value is evaluated, the value
// alone once it returns, the value and the match state while it evaluates a
// case or a block (and so whenever it is an ancestor), and the last result
// on top of those two when that argument has just returned.
int heldvalues(const Node& n, bool next) {
  // The interpreter keeps argn equal to the number of values even when it skips an argument: an if
  // whose condition is 0 pushes a 0 for the skipped then block before it moves argn to 2.
  if (n.kind != NODE_FLOW || n.value != FLOW_SWITCH) return std::max(n.argn, 0);
  if (n.argn <= 0) return 0;
  if (!next) return 2;
  // switchnext pushes the match state only after the value has returned, so at argn 1 the value is
  // alone; from argn 2 on the result, the match state and the value are all there.
  return n.argn == 1 ? 1 : 3;
}

// Step 3: drops the node's values from h (next: the node is in state next,
// an argument has just returned); false on underflow.
bool dropvalues(const Node& n, bool next, int32_t& h) {
  // h is a byte position and each value takes 4 bytes.
  h -= 4 * heldvalues(n, next);
  if (h >= 0) return true;
  showscripterror("interpreter state corrupt; stack underflow");
  return false;
}

// ---- Display ----

// Text lines from the bottom up, outlined at x.
struct Lines {
  // y only moves up, so callers put the last line of a block first: rows run from the highest
  // index down to 0 and the heading follows them.
  int y = 191;
  int page = 0;
  void put(const std::string& t, int x, int colour) { drawtextedged(t, x, y, uicolour(colour), page); }
  void next() { y -= 9; }
};

// While a slot waits, its node is the command that caused the wait, so value is the command
// number. Numbers not listed here give the general text.
std::string waittext(const ScriptSlot& s) {
  std::string arg = std::to_string(s.waitarg);
  switch (s.value) {
    case 1: return "wait(" + arg + ")";
    case 2: return "waitforall";
    case 3: return "waitforhero(" + arg + ")";
    case 4: return "waitfornpc(" + arg + ")";
    case 9: return "waitforkey(" + arg + ")";
    case 244: return "waitscancode(" + arg + ")";
    case 42: return "waitforcamera";
    case 59: return "waitfortextbox";
    default: return "Cmd " + std::to_string(s.value) + " caused wait";
  }
}

void drawview(int level, Lines& out) {
  ScriptDebug& d = dbg();
  // The overlay of level 1 has no view; its lines all go to the slot list.
  if (level < 2) return;
  if (d.debugview == 0) {
    if (scripts.currentscript < 0) {
      out.put("Advanced debug mode: no scripts", 0, UI_DESCRIPTION);
      out.next();
      return;
    }
    std::string t = scriptstatetext(d.debugslot);
    // Rows of 40 characters, rounded up: 95 characters take (95 + 39) / 40 = 3 rows. Text past six
    // rows, 240 characters, is not shown.
    int n = std::min<int>(6, static_cast<int>((t.size() + 39) / 40));
    for (int k = n - 1; k >= 0; k--) {
      out.put(t.substr(static_cast<size_t>(40 * k), 40), 0, UI_DESCRIPTION);
      out.next();
    }
  } else if (d.debugview == 1) {
    if (scripts.currentscript < 0) return;
    const ScriptSlot& s = scripts.slots[d.debugslot];
    int vars = varcountof(s), args = argcountof(s);
    if (vars <= 0) {
      out.put("Has no variables", 0, UI_TEXT);
      out.next();
    } else {
      // Three variables a row, rounded up: 7 variables from the first on give 9 / 3 = 3 rows, the
      // last with one cell. A firstlocal past the end gives no rows.
      int rows = std::min(4, (vars - d.firstlocal + 2) / 3);
      for (int r = rows - 1; r >= 0; r--) {
        for (int c = 0; c < 3; c++) {
          int i = d.firstlocal + r * 3 + c;
          if (i >= vars) break;
          std::string name = localvarname(i, args) + "=";
          int x = c * 96;
          out.put(name, x, UI_TEXT);
          // Locals are heap entries counted from the slot's heapbase; one outside the heap is
          // shown as 0.
          int at = s.heapbase + i;
          int32_t v = at >= 0 && at < SCRIPTHEAPSIZE ? scripts.heap[at] : 0;
          out.put(std::to_string(v), x + 8 * static_cast<int>(name.size()), UI_DESCRIPTION);
        }
        out.next();
      }
      // Without a recorded argument count the total cannot be split into arguments and other
      // locals.
      if (args == 999)
        out.put(std::to_string(vars) + " local variables and arguments:", 0, UI_TEXT);
      else
        out.put(std::to_string(vars - args) + " local variables and " + std::to_string(args) + " arguments:", 0,
                UI_TEXT);
      out.next();
    }
    out.put("Return value = " + std::to_string(s.retval), 0, UI_TEXT);
    out.next();
  } else {
    for (int r = 4; r >= 0; r--) {
      for (int c = 0; c < 4; c++) {
        int g = d.firstglobal + r * 4 + c;
        if (g >= GLOBALCOUNT) break;
        std::string name = std::to_string(g) + "=";
        out.put(name, c * 72, UI_TEXT);
        out.put(std::to_string(scripts.globals[g]), c * 72 + 8 * static_cast<int>(name.size()), UI_DESCRIPTION);
      }
      out.next();
    }
    out.put("Global variables:", 0, UI_TEXT);
    out.next();
  }
}

void drawslotlist(int level, Lines& out) {
  ScriptDebug& d = dbg();
  int cur = scripts.currentscript;
  // The lines that fit between y and 6 at 9 pixels each: from 182 that is 176 / 9 + 1 = 20.
  int fit = out.y >= 6 ? (out.y - 6) / 9 + 1 : 0;
  if (level == 1) {
    d.debugslot = cur;
    // The overlay shows the newest slots: with slot 24 current and 20 lines the list starts at 5.
    // With few slots this goes negative, which the loop below raises to 0.
    d.debugtop = cur - fit + 1;
  } else {
    // The list scrolls only as far as needed to keep the selected slot in sight.
    if (d.debugslot < d.debugtop) d.debugtop = d.debugslot;
    if (d.debugslot > d.debugtop + fit - 1) d.debugtop = d.debugslot - fit + 1;
  }
  for (int k = std::max(d.debugtop, 0); k <= cur && out.y >= 6; k++) {
    const ScriptSlot& s = scripts.slots[k];
    int colour = level >= 2 && k == d.debugslot ? UI_SELECTED : UI_TEXT;
    out.put(std::to_string(k), 0, colour);
    out.put(scriptnamefor(s.id, 0).substr(0, 14), 16, colour);
    out.put(std::to_string(s.depth), 136, colour);
    if (s.state < 0) {
      out.put("Suspended", 184, colour);
    } else if (s.state == STATE_WAIT) {
      out.put(waittext(s), 184, colour);
    } else if (s.state == STATE_NEXT && k != cur && s.argn >= s.argc && s.kind == NODE_SCRIPT) {
      // A script call leaves the caller in the state next with its arguments counted until the
      // script above it ends, so the callee is the slot one higher.
      out.put("Called #" + std::to_string(k + 1), 184, colour);
    } else if (s.state == STATE_NEXT && k != cur && s.argn >= s.argc && s.kind == NODE_COMMAND && s.value == 176) {
      out.put("Called #" + std::to_string(k + 1) + " by ID", 184, colour);
    } else {
      out.put(std::to_string(s.state), 184, colour);
      out.put(std::to_string(s.kind), 232, colour);
      out.put(std::to_string(s.value), 280, colour);
    }
    out.next();
  }
}

// Draws the whole display on the page.
void drawdisplay(int level, int page) {
  ScriptDebug& d = dbg();
  int cur = scripts.currentscript;
  // The selection follows the current script as long as it stood on it at the last display; a slot
  // picked by hand stays selected while scripts come and go above it.
  if (d.debugslot == d.lastcurrent) d.debugslot = cur;
  d.debugslot = std::clamp(d.debugslot, 0, std::max(cur, 0));
  d.lastcurrent = cur;
  boxfill(0, 0, 320, 4, uicolour(UI_BACKGROUND), page);
  // Upper bar: loaded code words, with 65536 filling the 320 pixels, so 16384 words give 80.
  boxfill(0, 0, static_cast<int>(std::nearbyint(scripts.loadedwords * 320.0 / 65536)), 2, uicolour(UI_SELECTED), page);
  // The heap base of the slot after the current one is the first heap entry the running scripts do
  // not use, and so their total. The clamp covers the last slot and, with no script running, reads
  // slot 0.
  int used = scripts.slots[std::clamp(cur + 1, 0, SCRIPTSLOTCOUNT - 1)].heapbase;
  boxfill(0, 2, static_cast<int>(std::nearbyint(used * 320.0 / 2048)), 2, uicolour(UI_SELECTEDBLINK), page);
  Lines out;
  out.page = page;
  drawview(level, out);
  // The headings must match the x positions in drawslotlist at 8 pixels a character: Depth starts
  // at character 17, x 136, and State at 23, x 184. Names are cut to 14 characters to stay clear
  // of Depth.
  out.put("# Name           Depth State CmdKn CmdID", 0, UI_TEXT);
  out.next();
  drawslotlist(level, out);
}

// The node of the current slot: a number, a global or a local.
bool leafnode(const ScriptSlot& s) { return s.kind == NODE_NUMBER || s.kind == NODE_GLOBAL || s.kind == NODE_LOCAL; }

// One key of the interactive debugger; true when the display is redrawn
// (the debugger stays), false when the game resumes.
bool debugkey(int key, int& level) {
  ScriptDebug& d = dbg();
  int cur = scripts.currentscript;
  const ScriptSlot* sel = cur >= 0 ? &scripts.slots[std::clamp(d.debugslot, 0, cur)] : nullptr;
  switch (key) {
    case SC_V:
      d.debugview = (d.debugview + 1) % 3;
      return true;
    case SC_PAGEUP:
      d.debugslot = std::min(d.debugslot + 1, std::max(cur, 0));
      // Another slot has other variables, so the locals view starts again at its first one.
      d.firstlocal = 0;
      return true;
    case SC_PAGEDOWN:
      d.debugslot = std::max(d.debugslot - 1, 0);
      d.firstlocal = 0;
      return true;
    case SC_MINUS:
    case SC_PADMINUS:
      if (d.debugview == 1) d.firstlocal = std::max(d.firstlocal - 4, 0);
      if (d.debugview == 2) d.firstglobal = std::max(d.firstglobal - 12, 0);
      // The expression view has nothing to scroll, so there this key resumes the game like an
      // unknown one.
      return d.debugview != 0;
    case SC_EQUALS:
    case SC_PADPLUS:
      // The view holds 12 cells, and the limit leaves at least one free at the end: 20 variables
      // scroll to 9 at most, showing 9 to 19.
      if (d.debugview == 1 && sel) d.firstlocal = std::min(d.firstlocal + 4, std::max(varcountof(*sel) - 11, 0));
      if (d.debugview == 2) d.firstglobal = std::min(d.firstglobal + 12, 1005);
      return d.debugview != 0;
    case SC_F10:
      level = 0;
      clearkeystate(SC_F10);
      return false;
    case SC_S:
      // The point bits make the interpreter call scriptdebugpoint and also stop it from evaluating
      // whole subtrees in one go, so that there are single steps to halt at.
      level |= DEBUGPOINT_READ | DEBUGPOINT_NEXT | DEBUGPOINT_FOR;
      d.stepmode = STEP_STEP;
      return false;
    case SC_F:
      level |= DEBUGPOINT_NEXT | DEBUGPOINT_FOR;
      d.stepmode = STEP_FINISHNODE;
      d.stepslot = cur;
      d.stepdepth = sel ? sel->depth : 0;
      // A leaf never reaches the state next itself; it returns straight to its parent. The watch
      // is therefore set one level higher, from depth 3 to 2.
      if (cur >= 0 && leafnode(scripts.slots[cur])) d.stepdepth -= 1;
      return false;
    case SC_U:
      level |= DEBUGPOINT_NEXT;
      d.stepmode = STEP_OUT;
      // From depth 0 this gives -1, which no node of the script satisfies while it runs; the halt
      // then comes when the script has ended and a lower slot is current.
      d.stepdepth = (sel ? sel->depth : 0) - 1;
      d.stepslot = cur;
      return false;
    case SC_W:
      level |= DEBUGPOINT_NEXT;
      // No depth is set, so scriptdebugpoint waits only until this slot, or a lower one, is
      // current.
      d.stepslot = d.debugslot;
      d.stepmode = STEP_UNTILSLOT;
      return false;
    case SC_N:
      level |= DEBUGPOINT_NEXT;
      d.stepmode = STEP_OTHERSCRIPT;
      d.stepfrom = cur;
      return false;
    default:
      return false;
  }
}

}  // namespace

std::string localvarname(int i, int argcount) {
  if (argcount == 999) return "local" + std::to_string(i);
  if (i < argcount) return "arg" + std::to_string(i);
  return "var" + std::to_string(i - argcount);
}

std::string varrefname(int ref, int argcount) {
  if (ref >= 0) return "global" + std::to_string(ref);
  // Reference -1 is local 0 and -3 is local 2. Adding 1 before negating keeps the lowest int from
  // overflowing.
  return localvarname(-(ref + 1), argcount);
}

std::string scriptstatetext(int limit) {
  // The walk repeats the interpreter's pops on h, a copy of the stack top, so the running script
  // is not disturbed. It has to start at the current slot even for a lower limit, because where a
  // slot's contexts lie follows only from what lies above them.
  int slot = scripts.currentscript;
  if (slot < 0) return "";
  bool full = limit == -1 || limit == slot;
  ensurescriptcode(slot, false);
  const ScriptSlot& top = scripts.slots[slot];
  int argcount = argcountof(top);
  Node n{top.ptr, top.kind, top.value, top.argc, top.argn};
  int depth = top.depth;
  int state = top.state;
  int32_t h = scripts.stack.top;
  std::string text;
  // Step 2: the arguments of the current node.
  if (state == STATE_NEXT && full && n.argn > 0) {
    auto num = [&](int32_t at) { return std::to_string(stackat(at)); };
    if (n.kind == NODE_FLOW && n.value == FLOW_FOR && n.argn == 4) {
      // The first value of a for is a reference, so it is shown by name: -1, 1, 10, 1 becomes
      // "(arg0,1,10,1)" in a script with arguments.
      text = argumentlist({varrefname(stackat(h - 16), argcount), num(h - 12), num(h - 8), num(h - 4)});
    } else if (n.kind != NODE_FLOW && n.argn >= n.argc) {
      std::vector<std::string> parts;
      if (n.kind == NODE_MATH && n.value >= MATH_SETVAR && n.value <= MATH_DEC && n.argn >= 2) {
        parts = {varrefname(stackat(h - 4 * n.argn), argcount), num(h - 4 * n.argn + 4)};
      } else {
        // The values were pushed in order, so with three of them the first lies at h - 12 and the
        // last at h - 4.
        for (int k = 0; k < n.argn; k++) parts.push_back(num(h - 4 * (n.argn - k)));
      }
      text = argumentlist(parts);
    }
  }
  // Only in these two states are the current node's values still on the stack; a node being read
  // has pushed none, and one that returns has had them popped.
  bool dropfirst = state == STATE_NEXT || state == STATE_DOARG;
  bool next = state == STATE_NEXT;
  while (true) {
    // Step 3, then 4 and 5 for this node and its ancestors.
    if (dropfirst && !dropvalues(n, next, h)) return trimmed(text);
    next = false;
    describe(n, depth, scripts.slots[slot].id, argcount, text);
    depth -= 1;
    if (depth >= 0) {
      // A saved context is five 32-bit values, 20 bytes, one for each level of depth. ptr was
      // pushed first and so lies lowest.
      h -= 20;
      if (h < 0) {
        showscripterror("interpreter state corrupt; stack underflow");
        return trimmed(text);
      }
      n = Node{stackat(h), stackat(h + 4), stackat(h + 8), stackat(h + 12), stackat(h + 16)};
      dropfirst = true;
      continue;
    }
    // Step 6: the slot below.
    slot -= 1;
    // The text so far belongs to the scripts above the wanted slot; they were walked only to bring
    // h down to it.
    if (slot == limit && limit >= 0) text.clear();
    if (slot < limit || slot < 0) break;
    const ScriptSlot& s = scripts.slots[slot];
    argcount = argcountof(s);
    n = Node{s.ptr, s.kind, s.value, s.argc, s.argn};
    depth = s.depth;
    // A slot below handed its arguments to the script it called, which popped them, so its node
    // holds none although its state is still next.
    dropfirst = false;
  }
  // Once slot 0 is done, the contexts and values must account for the whole stack; anything left
  // over is reported.
  if (slot < 0 && h > 0) showscripterror("interpreter state corrupt; stack garbage");
  return trimmed(text);
}

void resetscriptdebugger() { scripts.debug = ScriptDebug{}; }

void scriptdebugpoint(int& level, int point) {
  ScriptDebug& d = dbg();
  int cur = scripts.currentscript;
  if (d.stepmode != STEP_NONE) {
    // With no script left there is nothing to step through, so the step is dropped. Only the wait
    // for another script outlives this, as the next script may start later.
    if (cur < 0 && d.stepmode != STEP_OTHERSCRIPT) {
      d.stepmode = STEP_NONE;
      d.stepslot = d.stepdepth = STEPNONE;
      return;
    }
    if (d.stepslot != STEPNONE) {
      // Scripts called from the watched slot run through without a halt.
      if (cur > d.stepslot) return;
      if (cur < d.stepslot) {
        d.stepslot = d.stepdepth = STEPNONE;
      } else if (d.stepdepth == STEPNONE) {
        d.stepslot = STEPNONE;
      }
      // Still inside the node being finished; the watch stays for the next point.
      if (cur >= 0 && scripts.slots[cur].depth > d.stepdepth) return;
      d.stepslot = d.stepdepth = STEPNONE;
    }
    switch (d.stepmode) {
      case STEP_UNTILSLOT:
        break;
      case STEP_OTHERSCRIPT:
        if (cur == d.stepfrom) return;
        break;
      case STEP_STEP:
      case STEP_FINISHNODE:
      case STEP_OUT:
        if (point == POINT_NEXT && cur >= 0) {
          const ScriptSlot& s = scripts.slots[cur];
          // Halts only where a node has all its arguments and is about to act: an add is passed
          // over at argn 0 and 1 and halts at 2. Nodes without arguments and ifs are passed over
          // too, and the step mode stays set.
          if (s.argn < s.argc || s.argn == 0 || (s.kind == NODE_FLOW && s.value == FLOW_IF)) return;
        }
        break;
      default:
        return;
    }
  }
  // Each halt uses up the point bits and the step mode, so a key that does not step lets the
  // script run on; a step key sets both again.
  level &= DEBUGLEVELMASK;
  d.stepmode = STEP_NONE;
  scriptdebugger(level, false);
}

void scriptdebugger(int& level, bool fromdraw) {
  int lv = level & DEBUGLEVELMASK;
  ScriptDebug& d = dbg();
  if (lv == 1) {
    d.stepmode = STEP_NONE;
    d.stepslot = d.stepdepth = STEPNONE;
  }
  // The overlay goes straight onto the page the main loop is drawing; the other cases draw on the
  // shown page.
  bool onshown = !(lv == 1 && fromdraw);
  // A halt draws on a cleared page: the drawing page may already hold the
  // display of an earlier halt in the same frame (a step halts at several
  // points of one slice), and two displays over each other cannot be read.
  bool halt = lv >= 2 && !fromdraw;
  while (true) {
    int page = drawpage();
    if (halt) {
      pageclear(shownpage());
      page = shownpage();
    } else if (onshown) {
      pagecopy(drawpage(), shownpage());
      page = shownpage();
    }
    drawdisplay(lv, page);
    if (lv == 1 || fromdraw) break;
    pageshow(page);
    int key = waitanykey();
    if (!debugkey(key, level)) break;
  }
  // The page that holds the display becomes the drawing page, which the
  // main loop shows next.
  if (onshown && lv >= 2) eng.video.drawpage = shownpage();
  // The caller goes on with the current script, so its code is requested again before control
  // returns.
  if (scripts.currentscript >= 0) ensurescriptcode(scripts.currentscript, false);
}
