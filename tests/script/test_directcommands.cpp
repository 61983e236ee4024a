// Subtrees that hold plain commands, evaluated in one go, against the walk
// they replace: every program runs both ways and must leave the same
// globals, heap, slots, cache bookkeeping, script strings, messages and
// results, and take the same steps in every tick (the steps are the clock
// of a script that runs without waiting: the platform is polled every 4096).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripttest.h"

namespace {

constexpr size_t SLOTFIELDS = 12;  // the fields of a slot in Outcome::slots

struct Outcome {
  std::vector<int32_t> globals, heap, args, slots, cache;
  std::vector<int64_t> steps;  // after each tick
  std::vector<std::string> errors, strings;
  int32_t result = 0, current = 0, usecounter = 0, stack = 0;
};

class DirectCommands : public ScriptTest {
 protected:
  // Runs the program (built again unless it is the one built last) under
  // the step limit (0 none).
  Outcome run(bool incommands, const std::string& source, int64_t steplimit = 0) {
    clearscriptstate();
    scripts.folder = dir.path();
    scripts.directcommands = incommands;
    scripts.steplimit = steplimit;
    if (source != built) {
      compiled = CompiledScripts{};
      build(source);
      built = source;
    }
    EXPECT_EQ(start("main"), 1) << source;
    Outcome o;
    for (int t = 0; t < 20 && scripts.currentscript >= 0; t++) {
      scripttick();
      o.steps.push_back(scripts.steps);
    }
    o.globals.assign(scripts.globals, scripts.globals + GLOBALCOUNT);
    o.heap.assign(scripts.heap, scripts.heap + SCRIPTHEAPSIZE);
    o.args.assign(scripts.scriptargs, scripts.scriptargs + SCRIPTARGCOUNT);
    for (const ScriptSlot& s : scripts.slots)
      o.slots.insert(o.slots.end(), {s.codeslot, s.heapbase, s.state, s.ptr, s.retval, s.kind, s.value, s.argc, s.argn,
                                     s.depth, s.id, s.waitarg});
    for (const ScriptCode& e : scripts.cache) o.cache.insert(o.cache.end(), {e.id, e.users, e.timesrun, e.lastused, e.size});
    for (const ScriptString& s : scripts.strings) o.strings.push_back(s.text);
    o.errors = scripts.errors;
    o.result = scripts.scriptresult;
    o.current = scripts.currentscript;
    o.usecounter = scripts.usecounter;
    o.stack = stackdepth();
    scripts.directcommands = true;
    scripts.steplimit = 0;
    return o;
  }
  std::string built;
};

void expectsame(const Outcome& a, const Outcome& b, const std::string& what) {
  EXPECT_EQ(a.globals, b.globals) << what;
  EXPECT_EQ(a.heap, b.heap) << what;
  EXPECT_EQ(a.args, b.args) << what;
  EXPECT_EQ(a.slots, b.slots) << what;
  EXPECT_EQ(a.cache, b.cache) << what;
  EXPECT_EQ(a.steps, b.steps) << what;
  EXPECT_EQ(a.strings, b.strings) << what;
  EXPECT_EQ(a.errors, b.errors) << what;
  EXPECT_EQ(a.result, b.result) << what;
  EXPECT_EQ(a.current, b.current) << what;
  EXPECT_EQ(a.usecounter, b.usecounter) << what;
  EXPECT_EQ(a.stack, b.stack) << what;
}

const char* const HEAD = "global 1 a\nglobal 2 b\nglobal 3 c\n";

const std::vector<std::string> PROGRAMS = {
    // Commands in a for body, in an if's condition and in math; loops
    // without commands beside them.
    "script main {\n var i, j\n for (i, 1, 60) {\n  globalset(200 + i mod 7, globalget(200 + i mod 7) + i)\n"
    "  if (globalget(200) > 20) { a += 1 } else { b = b + tagtest(-1) * 3 }\n"
    "  for (j, 0, i mod 4) { c += j }\n }\n}\n",
    // A while whose condition calls a command, past several polls a tick.
    "script main {\n while (globalget(3) < 6000) { globalset(3, globalget(3) + 1) }\n a = globalget(3) * 2\n}\n",
    // Short circuits around commands, the for variable set by a command,
    // a negative step.
    "script main {\n var i\n a = (globalget(9) && globalset(8, 4)) + (0 || globalget(2) + 5) * 10\n"
    " b = (1 && globalget(8)) + (globalset(7, 1) || 3)\n"
    " for (i, 20, 1, -3) { globalset(10, i); c += i }\n for (a, 1, 40) { globalset(1, globalget(1) + 4) }\n}\n",
    // Messages from commands and from variable references, both kept.
    "script main {\n var i\n for (i, 1, 3) { a += globalget(2000 + i); globalset(-i, 7); setvar(@-900, 4) }\n"
    " b = globalget(1024)\n}\n",
    // Loops calling a script with commands and one without.
    "script f(x) { globalset(10, x)\n return globalget(10) * 2 }\nscript g(x) { return x * x }\n"
    "script main {\n var i\n for (i, 1, 5) { a += f(i) }\n for (i, 1, 5) { globalset(11, globalget(11) + g(i)) }\n"
    " b = f(3) + g(globalget(11))\n}\n",
    // Strings built from literals (read from the running script's code) and
    // numbers.
    "script main {\n var i\n $0 = \"abc\"\n for (i, 1, 30) { stringaddnumber(0, i); $1 = \"x\"; stringjoin(0, 1)\n"
    "  if (stringlen(0) > 40) { stringclear(0) }\n  a += stringlen(0) }\n"
    " b = stringfind(0, 1, 1)\n}\n",
    // An exit beside commands, and a wait: those loops are walked, their
    // parts without either are not.
    "script main {\n var i\n for (i, 1, 3) { wait(1); globalset(6, i); a += globalget(6) }\n"
    " for (i, 1, 10) { globalset(5, i); if (i == 4) { exit } }\n b = 99\n}\n",
    // A return with a command inside a called script's if, the root block
    // entirely in one go.
    "script h(x) { if (x > 2) { return globalget(x) } else { return globalset(x, 5) }\n}\n"
    "script main {\n globalset(4, 12)\n a = h(4) + h(1)\n b = globalget(1)\n}\n",
    // Scripts with commands calling each other: nested loops of calls,
    // the first turns walked until the callee is loaded, long enough for
    // several polls.
    "script inner(x) { globalset(20, globalget(20) + x)\n return x * 2 }\n"
    "script outer(x) { var k\n for (k, 1, x) { a += inner(k) }\n return inner(x) + 1 }\n"
    "script sq(x) { return x * x }\n"
    "script main {\n var i\n for (i, 1, 40) { b += outer(i mod 9) }\n c = outer(3)\n"
    " for (i, 1, 30) { a += sq(i) }\n}\n",
    // Recursion with a command at each level, and a while loop of calls.
    "script down(n) { globalset(30, globalget(30) + 1)\n if (n > 0) { return down(n - 1) + n } else { return 0 } }\n"
    "script up(n) { globalset(31, globalget(31) + n)\n return globalget(31) mod 7 }\n"
    "script main {\n var i\n for (i, 0, 12) { a += down(i) }\n i = 0\n"
    " while (i < 15) { i += 1\n b += up(i) + down(i mod 4) }\n}\n",
    // A script with commands in the arguments of one with an exitreturn,
    // and in a command's argument; an exit beside such calls is walked.
    "script e(x) { if (x > 3) { exitreturn(x * 5) }\n return x }\n"
    "script s(x) { globalset(40, x)\n return globalget(40) + 1 }\n"
    "script main {\n var i\n for (i, 1, 6) { a += e(s(i))\n globalset(41, s(i) + globalget(41)) }\n"
    " b = e(s(9))\n for (i, 1, 5) { c += s(i)\n if (i == 3) { exit } }\n}\n",
    // Calls that cannot start: the slots run out in a recursion with
    // commands; the heap runs out in another.
    "script deep(n) { globalset(60, n)\n return deep(n + 1) + 1 }\n"
    "script big(n) {\n var v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16, v17, v18, v19\n"
    " v19 = globalget(61) + n\n globalset(61, v19)\n if (n < 150) { return big(n + 1) } else { return n }\n}\n"
    "script main {\n a = deep(0)\n b = big(0)\n}\n",
    // A switch and a break beside commands are walked.
    "script main {\n var i\n for (i, 1, 9) {\n  switch (i mod 3) { case 0 { globalset(12, globalget(12) + 1) }\n"
    "   case 1 { a += globalget(12) }\n   default { b += 1 } }\n  if (globalget(12) > 2) { break }\n }\n}\n",
};

TEST_F(DirectCommands, ProgramsLeaveTheSameStateAndStepsAsTheWalk) {
  for (const std::string& body : PROGRAMS) {
    std::string source = HEAD + body;
    Outcome walked = run(false, source);
    Outcome direct = run(true, source);
    expectsame(walked, direct, body);
  }
}

TEST_F(DirectCommands, ResultsAreRightByValue) {
  Outcome first = run(true, HEAD + PROGRAMS[0]);
  int g[7] = {}, a = 0, b = 0, c = 0;
  for (int i = 1; i <= 60; i++) {
    g[i % 7] += i;
    if (g[0] > 20)
      a += 1;
    else
      b += 3;
    for (int j = 0; j <= i % 4; j++) c += j;
  }
  for (int k = 0; k < 7; k++) EXPECT_EQ(first.globals[200 + k], g[k]) << k;
  EXPECT_EQ(first.globals[1], a);
  EXPECT_EQ(first.globals[2], b);
  EXPECT_EQ(first.globals[3], c);
  Outcome counted = run(true, HEAD + PROGRAMS[1]);
  EXPECT_EQ(counted.globals[1], 12000);
  ASSERT_EQ(counted.steps.size(), 1u);
  EXPECT_GT(counted.steps[0], 6000 * 20);  // the walk's steps, not one a turn
  Outcome messages = run(true, HEAD + PROGRAMS[3]);
  EXPECT_EQ(messages.errors.size(), 6u);
  EXPECT_EQ(messages.errors[0], "Cannot read global 2001. out of range");
  Outcome strings = run(true, HEAD + PROGRAMS[5]);
  std::string s = "abc";
  int len = 0;
  for (int i = 1; i <= 30; i++) {
    s += std::to_string(i) + "x";
    if (s.size() > 40) s.clear();
    len += static_cast<int>(s.size());
  }
  EXPECT_EQ(strings.strings[0], s);
  EXPECT_EQ(strings.globals[1], len);
}

// Under a step limit the walk stops at the first step past it, before that
// step's write, message or command; so does the evaluation in one go, with
// the same state left behind and the same steps taken. Every limit through
// the first few hundred steps (each kind of step of the first turns of the
// loops), then limits a prime apart to the end, each run both ways.
TEST_F(DirectCommands, AStepLimitStopsBothWaysAtTheSameStep) {
  for (const std::string& body : PROGRAMS) {
    const std::string source = HEAD + body;
    const Outcome whole = run(false, source);
    int64_t total = 0;
    for (int64_t s : whole.steps) total = std::max(total, s);
    std::vector<int64_t> limits;
    for (int64_t l = 1; l <= std::min<int64_t>(total + 2, 400); l++) limits.push_back(l);
    const int64_t stride = std::max<int64_t>(97, total / 150 | 1);
    for (int64_t l = 401; l <= total + 2; l += stride) limits.push_back(l);
    int faulted = 0;
    for (int64_t limit : limits) {
      Outcome walked = run(false, source, limit);
      Outcome direct = run(true, source, limit);
      if (!walked.errors.empty() && walked.errors.back().find("without waiting") != std::string::npos) {
        // The stopped scripts' places in their code and the last result are
        // left as each way had them: every start sets them anew.
        faulted++;
        for (Outcome* o : {&walked, &direct}) {
          for (size_t k = 0; k < o->slots.size(); k += SLOTFIELDS)
            for (size_t f : {2, 3, 4, 5, 6, 7, 8, 9}) o->slots[k + f] = 0;
          o->result = 0;
        }
      }
      expectsame(walked, direct, body + " under a limit of " + std::to_string(limit));
      if (HasFailure()) return;
    }
    EXPECT_GT(faulted, 0) << body;  // the limits did stop it
  }
}

}  // namespace
