// Script calls evaluated in one go against the walk: every program of the
// table runs both ways and must leave the same globals, heap, slots, cache
// bookkeeping, messages and results.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scripttest.h"

namespace {

// Takes snapshots of the interpreter so that two runs of one program can be held against each
// other. A CallCase goes into run, which builds, starts and ticks the program and copies the state
// it leaves into a CallOutcome; expectsame then compares two of those. The copy is needed because
// both runs work on the one global scripts object, which the second run clears first. Agreement
// alone would miss an error common to both ways, so a further test checks chosen outcomes against
// fixed numbers.
struct CallOutcome {
  std::vector<int32_t> globals;
  std::vector<int32_t> heap;
  std::vector<int32_t> args;
  std::vector<int32_t> slots;  // every field of every slot
  std::vector<int32_t> cache;  // id, users, timesrun, lastused, size of every entry
  std::vector<std::string> errors;
  int32_t result = 0, current = 0, usecounter = 0, loadedcount = 0, loadedwords = 0, stack = 0;
};

// A case without a patch gives just a name and a source, since both patch fields default to 0. The
// name does not affect the run; it labels failures.
struct CallCase {
  const char* name;
  std::string source;
  // The compiled member whose argument count is overwritten (0: none).
  int patchid = 0;
  // Stored through a single byte, with the byte after it zeroed, so it must lie in 0..255.
  int patchargs = 0;
};

class DirectCall : public ScriptTest {
 protected:
  // Clears the state before setting folder, mode and step limit, then builds and starts main. The
  // outcome is copied out after at most 50 ticks, so a new case has to finish within those to be
  // compared in its final state.
  CallOutcome run(bool direct, const CallCase& c, int64_t steplimit = 0) {
    clearscriptstate();
    scripts.folder = dir.path();
    scripts.directeval = direct;
    scripts.steplimit = steplimit;
    compiled = CompiledScripts{};
    build(c.source);
    // The patched member replaces the built file before main starts. The interpreter loads a
    // callee from the folder, so changing compiled.members alone would not reach it.
    if (c.patchid != 0) {
      for (const LumpEntry& m : compiled.members)
        if (m.name == std::to_string(c.patchid) + ".vkx") {
          std::vector<uint8_t> bytes = m.data;
          bytes[4] = static_cast<uint8_t>(c.patchargs);
          bytes[5] = 0;
          dir.write(m.name, bytes);
        }
    }
    // An EXPECT, as gtest's ASSERT macros return without a value and do not compile in a function
    // that returns a CallOutcome.
    EXPECT_EQ(start("main"), 1) << c.name;
    runticks(50);
    CallOutcome o;
    o.globals.assign(scripts.globals, scripts.globals + GLOBALCOUNT);
    o.heap.assign(scripts.heap, scripts.heap + SCRIPTHEAPSIZE);
    o.args.assign(scripts.scriptargs, scripts.scriptargs + SCRIPTARGCOUNT);
    for (const ScriptSlot& s : scripts.slots)
      o.slots.insert(o.slots.end(), {s.codeslot, s.heapbase, s.state, s.ptr, s.retval, s.kind, s.value, s.argc, s.argn,
                                     s.depth, s.id, s.waitarg});
    // Five values per entry, with users second: the step limit test steps through this list by 5
    // and reads offset 1, so a change of the order or number must be made there too.
    for (const ScriptCode& e : scripts.cache) o.cache.insert(o.cache.end(), {e.id, e.users, e.timesrun, e.lastused, e.size});
    o.errors = scripts.errors;
    o.result = scripts.scriptresult;
    o.current = scripts.currentscript;
    o.usecounter = scripts.usecounter;
    o.loadedcount = scripts.loadedcount;
    o.loadedwords = scripts.loadedwords;
    o.stack = stackdepth();
    return o;
  }
};

// EXPECT throughout, so a mismatch in one part still lets the others be reported; the label tells
// which program differed.
void expectsame(const CallOutcome& a, const CallOutcome& b, const std::string& what) {
  EXPECT_EQ(a.globals, b.globals) << what;
  EXPECT_EQ(a.heap, b.heap) << what;
  EXPECT_EQ(a.args, b.args) << what;
  EXPECT_EQ(a.slots, b.slots) << what;
  EXPECT_EQ(a.cache, b.cache) << what;
  EXPECT_EQ(a.errors, b.errors) << what;
  EXPECT_EQ(a.result, b.result) << what;
  EXPECT_EQ(a.current, b.current) << what;
  EXPECT_EQ(a.usecounter, b.usecounter) << what;
  EXPECT_EQ(a.loadedcount, b.loadedcount) << what;
  EXPECT_EQ(a.loadedwords, b.loadedwords) << what;
  EXPECT_EQ(a.stack, b.stack) << what;
}

// Declares v0 to v(n-1), as in manyvars(3), which gives " var v0, v1, v2". With n below 1 it still
// declares v0.
std::string manyvars(int n) {
  std::string s = " var v0";
  for (int i = 1; i < n; i++) s += ", v" + std::to_string(i);
  return s + "\n";
}

std::string evictsource() {
  // 130 distinct scripts called between two calls of f: the cache holds 128,
  // so f (and main) are evicted and loaded again.
  std::string s = "global 1 a\nglobal 2 b\nglobal 3 c\nscript f(x) { return x * 7 + 1 }\n";
  // Starting from 0 lets the calls be appended as " + sN()" with no special first term, and leaves
  // the sum unchanged.
  std::string sum = "0";
  for (int i = 0; i < 130; i++) {
    s += "script s" + std::to_string(i) + " { return " + std::to_string(i) + " }\n";
    sum += " + s" + std::to_string(i) + "()";
  }
  return s + "script main {\n a = f(1)\n b = " + sum + "\n c = f(a)\n}\n";
}

// The order matters: ResultsAreRightByValue picks programs by index, up to 8. Append new ones at
// the end, or adjust those indexes.
std::vector<CallCase> cases() {
  return {
      {"recursion",
       "global 1 a\nglobal 2 b\nscript fib(n) {\n if (n < 2) { return n } else { return fib(n - 1) + fib(n - 2) }\n}\n"
       "script main {\n var i\n a = fib(15)\n for (i, 0, 5) { b = b * 10 + fib(i) }\n}\n"},
      {"locals and arguments",
       "global 1 a\nglobal 2 b\nscript g(x, y, z) {\n var t\n t = x * 100 + y * 10 + z\n return t\n z = 9\n}\n"
       "script h(x) { var k\n for (k, 1, x) { b += g(k, x, 3) }\n return b }\n"
       "script main {\n var q\n q = h(4)\n a = q + g(1, 2, 3)\n}\n"},
      {"exitreturn and exit",
       "global 1 a\nglobal 2 b\nscript e(x) {\n if (x > 2) { exitreturn(x * 3) }\n return 5\n if (x == 1) { exit }\n"
       " return 6\n}\n"
       "script main {\n var i\n for (i, 0, 4) { a = a * 10 + e(i) }\n}\n"},
      {"runaway recursion",
       "global 1 a\nglobal 2 b\nscript down(n) {\n b = n\n return down(n + 1) + 1\n}\n"
       "script main {\n a = down(0)\n}\n"},
      {"heap overflow",
       "global 1 a\nscript big(n) {\n" + manyvars(100) + " v99 = n\n if (n < 40) { return big(n + 1) } else { return n }\n}\n"
       "script main {\n a = big(0)\n}\n"},
      {"more arguments than the callee takes",
       "global 1 a\nscript three(x, y, z) {\n return x * 100 + y * 10 + z\n}\nscript main {\n a = three(4, 5, 6)\n}\n",
       1, 1},
      {"a callee that waits",
       "global 1 a\nglobal 2 b\nscript w(x) {\n wait(1)\n return x * 2\n}\nscript p(x) { return x + 1 }\n"
       "script main {\n var i\n for (i, 1, 3) { a += w(i) + p(i) }\n b = p(a)\n}\n"},
      {"a waiting caller of a pure callee",
       "global 1 a\nscript p(x) { return x * x }\n"
       "script main {\n var i\n for (i, 1, 4) { wait(1)\n a += p(i) }\n}\n"},
      {"a callee evicted from the cache", evictsource()},
  };
}

TEST_F(DirectCall, CallProgramsLeaveTheSameStateBothWays) {
  for (const CallCase& c : cases()) {
    CallOutcome stepwise = run(false, c);
    CallOutcome direct = run(true, c);
    expectsame(stepwise, direct, c.name);
  }
}

// Only the direct way is run here; the walk is covered through the comparison in the test above.
TEST_F(DirectCall, ResultsAreRightByValue) {
  std::vector<CallCase> all = cases();
  CallOutcome fib = run(true, all[0]);
  EXPECT_EQ(fib.globals[1], 610);
  EXPECT_EQ(fib.globals[2], 11235);  // fib(0..5): 0 1 1 2 3 5
  EXPECT_TRUE(fib.errors.empty());
  CallOutcome ex = run(true, all[2]);
  // The digits build up as 6, 65, 656, 6569, and then 65690 + 12 = 65702, as the last value has
  // two digits.
  EXPECT_EQ(ex.globals[1], 65702);  // 6, 5 (exit), 6, 9, 12: return only sets the value
  CallOutcome runaway = run(true, all[3]);
  EXPECT_EQ(runaway.errors, (std::vector<std::string>{"interpreter overloaded", "failed to load indirect script 1"}));
  EXPECT_EQ(runaway.globals[2], 126);  // slots 1..127 ran down(0)..down(126)
  CallOutcome heap = run(true, all[4]);
  EXPECT_EQ(heap.errors, (std::vector<std::string>{"Script heap overflow", "failed to load indirect script 1"}));
  CallOutcome three = run(true, all[5]);
  // With the count patched to 1, x is 4 while y and z stay 0, so 4 * 100 + 0 + 0.
  EXPECT_EQ(three.globals[1], 400);  // only the first argument is passed
  CallOutcome evicted = run(true, all[8]);
  // f(1) gave a = 8 before the eviction, and f(8) after the reload gives 57.
  EXPECT_EQ(evicted.globals[3], 8 * 7 + 1);
  EXPECT_EQ(evicted.globals[2], 129 * 130 / 2);
  EXPECT_TRUE(evicted.errors.empty());
}

// Does the steps of run by hand, because the callee's file has to vanish between build and start.
TEST_F(DirectCall, MissingCalleeGivesTheLoadersMessagesBothWays) {
  CallCase c{"missing", "global 1 a\nscript gone(x) { return x }\nscript main {\n a = 3 + gone(4)\n}\n"};
  CallOutcome outcomes[2];
  for (bool direct : {false, true}) {
    clearscriptstate();
    scripts.folder = dir.path();
    scripts.directeval = direct;
    compiled = CompiledScripts{};
    build(c.source);
    std::remove(dir.file(std::to_string(idof("gone")) + ".vkx").c_str());
    ASSERT_EQ(start("main"), 1);
    runticks(5);
    outcomes[direct] = CallOutcome{};
    outcomes[direct].globals.assign(scripts.globals, scripts.globals + GLOBALCOUNT);
    outcomes[direct].errors = scripts.errors;
  }
  EXPECT_EQ(outcomes[0].globals, outcomes[1].globals);
  EXPECT_EQ(outcomes[0].errors, outcomes[1].errors);
  // 3 + 4, where 4 is the argument passed to gone.
  EXPECT_EQ(outcomes[1].globals[1], 7);  // the failed call yields its last argument
  ASSERT_EQ(outcomes[1].errors.size(), 2u);
  EXPECT_EQ(outcomes[1].errors[1], "Failed to load indirect script " + std::to_string(idof("gone")));
}

// r(0) finds n = 0 and returns at once, so the nesting stays shallow and the endless part is the
// loop in r(1). That makes the step limit, not a lack of slots, end the run.
TEST_F(DirectCall, RecursionWithoutWaitingStopsAtTheStepLimit) {
  CallCase c{"endless", "global 1 a\nscript r(n) {\n a += 1\n while (n) { r(0) }\n}\nscript main {\n r(1)\n}\n"};
  for (bool direct : {false, true}) {
    CallOutcome o = run(direct, c, 20000);
    EXPECT_EQ(o.current, -1) << direct;
    EXPECT_EQ(o.errors, (std::vector<std::string>{"script ran for more than 20000 steps without waiting"})) << direct;
    // Stopping in the middle of nested calls must still give back the cache entries; a count left
    // above 0 would mark a script as in use with none running.
    for (size_t e = 0; e < o.cache.size(); e += 5) EXPECT_EQ(o.cache[e + 1], 0) << "users of entry " << e / 5;
  }
}

}  // namespace
