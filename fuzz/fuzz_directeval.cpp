// Evaluation in one go against the walk, on programs that always end: the
// bytes build a script of blocks, ifs, for loops over counters nothing else
// writes, while loops that count up, math of every function, assignments
// to locals and globals (some out of range), the commands whose state is
// the scripts' own (globals, script strings) and calls of a second script,
// built from the bytes first, of the same kinds but smaller (with commands
// or without, taking up to two arguments). Byte 0 gives the variable counts
// and the second script's argument count, bytes 1 and 2 a step limit (0
// none, at most 1535). The program runs three ways: everything in one go; subtrees with commands walked; and
// (without a limit) every node walked. The first two must leave the same
// globals, heap, strings, messages and steps, stopping at the same step
// under the limit; the third the same but for the steps, which the walk
// counts per node. A difference aborts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "engine/debuglog.h"
#include "platform/platform.h"
#include "script/commandids.h"
#include "script/script.h"

namespace {

constexpr int COUNTERS = 4;     // locals after the program's own, one per loop depth
constexpr int MOSTNODES = 300;  // nodes of one program
constexpr int MOSTDEPTH = 6;    // levels of expressions and statements
constexpr int MOSTTURNS = 170;  // turns of the innermost loop body in all (two levels)
constexpr int32_t CALLEE = 2;   // the second script's id (the program's is 1)
constexpr int CALLEENODES = 60;
constexpr int CALLEETURNS = 13;
constexpr int CALLEESTATEMENTS = 4;
constexpr int MOSTCALLS = 6;  // call nodes of the program, each in up to 170 turns

struct Builder {
  const uint8_t* data = nullptr;
  size_t size = 0, at = 3;
  int varcount = 1;
  int mostnodes = MOSTNODES, mostturns = MOSTTURNS;
  int calls = 0;  // call nodes the program may still hold
  std::vector<int32_t> code;
  int nodes = 0;
  int loops = 0;  // loops around the node being built (the next loop's counter)
  int turns = 1;  // the most turns the body of those loops can take in all

  int next() { return at < size ? data[at++] : 0; }
  // A node of kind and value with room for argc arguments; its offset.
  int32_t node(int32_t kind, int32_t value, int argc) {
    int32_t p = static_cast<int32_t>(code.size());
    code.insert(code.end(), {kind, value, argc});
    code.resize(code.size() + static_cast<size_t>(argc), 0);
    nodes++;
    return p;
  }
  int32_t number(int32_t v) { return node(NODE_NUMBER, v, 0); }
  void setarg(int32_t p, int k, int32_t child) { code[static_cast<size_t>(p) + 3 + static_cast<size_t>(k)] = child; }

  int32_t value() {
    static constexpr int32_t ODD[] = {INT32_MIN, -1, 0, 1, 2, 31, 32, 1024, 1025, 4095, INT32_MAX};
    int k = next();
    return k < 200 ? k % 21 - 10 : ODD[k % (sizeof(ODD) / sizeof(ODD[0]))];
  }
  // A variable reference: a local (of the program's own), a global, or one
  // out of range.
  int32_t reference() {
    int k = next() % 8;
    if (k < 4) return -(next() % varcount) - 1;
    if (k < 7) return next() % 8;
    return k == 7 && next() % 2 ? 2000 : -3000;
  }
  int32_t expression(int depth) {
    if (nodes >= mostnodes || depth >= MOSTDEPTH) return number(value());
    switch (next() % (calls > 0 ? 10 : 9)) {
      case 9: {
        calls--;
        int argc = next() % 3;
        int32_t p = node(NODE_SCRIPT, CALLEE, argc);
        for (int k = 0; k < argc; k++) setarg(p, k, expression(depth + 1));
        return p;
      }
      case 0: return number(value());
      case 1: return node(NODE_LOCAL, next() % (varcount + COUNTERS), 0);
      case 2: return node(NODE_GLOBAL, next() % 10, 0);
      case 3:
      case 4: return math(depth);
      case 5:
      case 6: return command(depth);
      case 7: return assignment(depth);
      default: {
        int32_t p = node(NODE_FLOW, FLOW_IF, 3);
        setarg(p, 0, expression(depth + 1));
        setarg(p, 1, block(FLOW_THEN, depth + 1));
        setarg(p, 2, block(FLOW_ELSE, depth + 1));
        return p;
      }
    }
  }
  int32_t math(int depth) {
    int id = next() % MATHCOUNT;
    if (id == MATH_SETVAR || id == MATH_INC || id == MATH_DEC) return assignment(depth);
    int argc = next() % 8 == 0 ? next() % 4 : 2;
    int32_t p = node(NODE_MATH, id, argc);
    for (int k = 0; k < argc; k++) setarg(p, k, expression(depth + 1));
    return p;
  }
  int32_t assignment(int depth) {
    static constexpr int32_t IDS[] = {MATH_SETVAR, MATH_INC, MATH_DEC};
    int32_t p = node(NODE_MATH, IDS[next() % 3], 2);
    setarg(p, 0, number(reference()));
    setarg(p, 1, expression(depth + 1));
    return p;
  }
  int32_t command(int depth) {
    struct Pick {
      int id, argc;
    };
    static constexpr Pick PICKS[] = {{CMD_GLOBALGET, 1},       {CMD_GLOBALSET, 2},   {CMD_STRINGCLEAR, 1},
                                     {CMD_STRINGADDNUMBER, 2}, {CMD_STRINGLEN, 1},   {CMD_STRINGJOIN, 2},
                                     {CMD_STRINGSAME, 2},      {CMD_STRINGPEEK, 2}};
    const Pick& c = PICKS[next() % (sizeof(PICKS) / sizeof(PICKS[0]))];
    int32_t p = node(NODE_COMMAND, c.id, c.argc);
    for (int k = 0; k < c.argc; k++) setarg(p, k, next() % 3 ? number(next() % 40) : expression(depth + 1));
    return p;
  }
  int32_t block(int32_t id, int depth) {
    int count = nodes >= mostnodes || depth >= MOSTDEPTH ? 0 : next() % 5;
    std::vector<int32_t> items;
    for (int k = 0; k < count; k++) items.push_back(statement(depth + 1));
    int32_t p = node(NODE_FLOW, id, count);
    for (int k = 0; k < count; k++) setarg(p, k, items[static_cast<size_t>(k)]);
    return p;
  }
  int32_t statement(int depth) {
    if (nodes >= mostnodes || depth >= MOSTDEPTH) return number(0);
    int k = next() % 8;
    if (k == 0 && loops < COUNTERS && turns * 13 <= mostturns) {
      // for (counter, start, end, step) over a counter of this depth.
      int32_t p = node(NODE_FLOW, FLOW_FOR, 5);
      int step = next() % 3 + 1;
      int32_t start = next() % 5, end = next() % 13;
      if (next() % 2) {
        step = -step;
        std::swap(start, end);
      }
      turns *= 13;
      setarg(p, 0, number(-(varcount + loops) - 1));
      setarg(p, 1, number(start));
      setarg(p, 2, number(end));
      setarg(p, 3, number(step));
      loops++;
      setarg(p, 4, block(FLOW_DO, depth + 1));
      loops--;
      turns /= 13;
      return p;
    }
    if (k == 1 && loops < COUNTERS && turns * 7 <= mostturns) {
      // do { counter = 0; while (counter < n) { counter += 1, ... } }
      int32_t counter = -(varcount + loops) - 1;
      int32_t reset = node(NODE_MATH, MATH_SETVAR, 2);
      setarg(reset, 0, number(counter));
      setarg(reset, 1, number(0));
      int32_t cond = node(NODE_MATH, MATH_LESS, 2);
      setarg(cond, 0, node(NODE_LOCAL, varcount + loops, 0));
      setarg(cond, 1, number(next() % 7));
      loops++;
      turns *= 7;
      int32_t body = block(FLOW_DO, depth + 1);
      turns /= 7;
      loops--;
      int32_t inc = node(NODE_MATH, MATH_INC, 2);
      setarg(inc, 0, number(counter));
      setarg(inc, 1, number(1));
      // The count goes first in the body.
      std::vector<int32_t> items = {inc};
      for (int i = 0; i < code[static_cast<size_t>(body) + 2]; i++) items.push_back(code[static_cast<size_t>(body) + 3 + i]);
      int32_t counted = node(NODE_FLOW, FLOW_DO, static_cast<int>(items.size()));
      for (size_t i = 0; i < items.size(); i++) setarg(counted, static_cast<int>(i), items[i]);
      int32_t loop = node(NODE_FLOW, FLOW_WHILE, 2);
      setarg(loop, 0, cond);
      setarg(loop, 1, counted);
      int32_t p = node(NODE_FLOW, FLOW_DO, 2);
      setarg(p, 0, reset);
      setarg(p, 1, loop);
      return p;
    }
    if (k == 2) {
      int32_t p = node(NODE_FLOW, FLOW_RETURN, 1);
      setarg(p, 0, expression(depth + 1));
      return p;
    }
    return expression(depth);
  }
};

// A do block at 0 holding root statements built by b from its bytes, the
// statements after it.
std::vector<int32_t> rootcode(Builder& b, size_t moststatements) {
  int32_t root = b.node(NODE_FLOW, FLOW_DO, 0);
  std::vector<int32_t> items;
  while (b.at < b.size && b.nodes < b.mostnodes && items.size() < moststatements) items.push_back(b.statement(1));
  // The root's statements, now that their count is known, follow it.
  std::vector<int32_t> code = b.code;
  code[static_cast<size_t>(root) + 2] = static_cast<int32_t>(items.size());
  code.insert(code.begin() + 3, items.size(), 0);
  for (size_t i = 3 + items.size(); i < code.size();) {
    // Every node after the root moved on by the inserted words.
    int32_t kind = code[i], argc = code[i + 2];
    if (kind == NODE_FLOW || kind == NODE_MATH || kind == NODE_COMMAND || kind == NODE_SCRIPT)
      for (int32_t k = 0; k < argc; k++) code[i + 3 + static_cast<size_t>(k)] += static_cast<int32_t>(items.size());
    i += 3 + static_cast<size_t>(argc);
  }
  for (size_t i = 0; i < items.size(); i++) code[3 + i] = items[i] + static_cast<int32_t>(items.size());
  return code;
}

struct Program {
  std::vector<int32_t> code, callee;
  int varcount = 1, calleevars = 1, calleeargs = 0;
};

struct Outcome {
  std::vector<int32_t> globals, heap;
  std::vector<std::string> strings, errors;
  int64_t steps = 0;
};

Outcome run(const Program& program, int64_t steplimit, bool directeval, bool directcommands) {
  clearscriptstate();
  plat::seedrandom(1);
  scripts.folder = "/nonexistent-veltamor-fuzz/";
  scripts.steplimit = steplimit;
  scripts.directeval = directeval;
  scripts.directcommands = directcommands;
  ScriptCode& c = scripts.cache[0];
  c.id = 1;
  c.varcount = program.varcount + COUNTERS;
  c.argcount = 999;
  c.code = program.code;
  c.size = static_cast<int32_t>(c.code.size());
  c.users = 1;
  ScriptCode& callee = scripts.cache[1];
  callee.id = CALLEE;
  callee.varcount = program.calleevars + COUNTERS;
  callee.argcount = program.calleeargs;
  callee.code = program.callee;
  callee.size = static_cast<int32_t>(callee.code.size());
  scripts.loadedcount = 2;
  scripts.loadedwords = c.size + callee.size;
  ScriptSlot& s = scripts.slots[0];
  s = ScriptSlot{};
  s.state = STATE_READ;
  s.id = 1;
  scripts.slots[1].heapbase = c.varcount;
  scripts.currentscript = 0;
  for (int tick = 0; tick < 4 && scripts.currentscript >= 0; tick++) scripttick();
  Outcome o;
  o.globals.assign(scripts.globals, scripts.globals + GLOBALCOUNT);
  o.heap.assign(scripts.heap, scripts.heap + SCRIPTHEAPSIZE);
  for (const ScriptString& t : scripts.strings) o.strings.push_back(t.text);
  o.errors = scripts.errors;
  o.steps = scripts.steps;
  return o;
}

void expectsame(const Outcome& a, const Outcome& b, bool steps, const char* what) {
  const char* differs = a.globals != b.globals   ? "globals"
                        : a.heap != b.heap       ? "heap"
                        : a.strings != b.strings ? "strings"
                        : a.errors != b.errors   ? "messages"
                        : steps && a.steps != b.steps ? "steps"
                                                      : nullptr;
  if (!differs) return;
  std::fprintf(stderr, "%s: the %s differ (steps %lld and %lld)\n", what, differs, static_cast<long long>(a.steps),
               static_cast<long long>(b.steps));
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  setdebuglogpath("/dev/null");
  installcommands();
  Program program;
  program.varcount = data[0] % 8 + 1;
  program.calleeargs = (data[0] >> 3) % 3;
  program.calleevars = std::max(program.calleeargs + (data[0] >> 5) % 3, 1);
  const int64_t steplimit = (data[1] | (data[2] << 8)) % 1536;
  // The second script first: its locals are its arguments and its own.
  Builder cb;
  cb.data = data;
  cb.size = size;
  cb.varcount = program.calleevars;
  cb.mostnodes = CALLEENODES;
  cb.mostturns = CALLEETURNS;
  program.callee = rootcode(cb, CALLEESTATEMENTS);
  Builder b;
  b.data = data;
  b.size = size;
  b.at = cb.at;
  b.varcount = program.varcount;
  b.calls = MOSTCALLS;
  program.code = rootcode(b, SCRIPTARGCOUNT);

  const Outcome direct = run(program, steplimit, true, true);
  const Outcome commandswalked = run(program, steplimit, true, false);
  expectsame(direct, commandswalked, true, "commands in one go and walked");
  if (steplimit == 0) {
    const Outcome walked = run(program, 0, false, false);
    expectsame(direct, walked, false, "in one go and walked");
  }
  clearscriptstate();
  return 0;
}
