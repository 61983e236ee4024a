// Subtrees evaluated in one go against the step-by-step walk: the same
// programs run both ways must leave the same globals, locals, return values,
// scriptargs and messages.
#include <gtest/gtest.h>

#include <cstring>

#include "scripttest.h"

namespace {

struct Outcome {
  std::vector<int32_t> globals;
  std::vector<int32_t> args;
  std::vector<std::string> errors;
  int32_t result = 0;
};

class DirectEval : public ScriptTest {
 protected:
  Outcome runboth(bool direct, const std::string& source) {
    clearscriptstate();
    scripts.folder = dir.path();
    scripts.directeval = direct;
    compiled = CompiledScripts{};
    build(source);
    EXPECT_EQ(start("main"), 1);
    runticks(20);
    return outcome();
  }
  // Runs hand-made code words as script 1 in slot 0.
  Outcome runwords(bool direct, const std::vector<int32_t>& words, int varcount) {
    clearscriptstate();
    scripts.directeval = direct;
    for (int i = 0; i < SCRIPTARGCOUNT; i++) scripts.scriptargs[i] = 1000 + i;
    ScriptCode& c = scripts.cache[0];
    c.id = 1;
    c.varcount = varcount;
    c.argcount = 999;
    c.code = words;
    c.size = static_cast<int32_t>(words.size());
    c.users = 1;
    scripts.loadedcount = 1;
    scripts.loadedwords = c.size;
    ScriptSlot& s = scripts.slots[0];
    s = ScriptSlot{};
    s.state = STATE_READ;
    s.id = 1;
    scripts.slots[1].heapbase = varcount;
    scripts.currentscript = 0;
    for (int t = 0; t < 5 && scripts.currentscript >= 0; t++) scripttick();
    return outcome();
  }
  Outcome outcome() const {
    Outcome o;
    o.globals.assign(scripts.globals, scripts.globals + GLOBALCOUNT);
    o.args.assign(scripts.scriptargs, scripts.scriptargs + SCRIPTARGCOUNT);
    o.errors = scripts.errors;
    o.result = scripts.scriptresult;
    return o;
  }
  void expectsame(const Outcome& a, const Outcome& b, const std::string& what) {
    EXPECT_EQ(a.globals, b.globals) << what;
    EXPECT_EQ(a.args, b.args) << what;
    EXPECT_EQ(a.errors, b.errors) << what;
    EXPECT_EQ(a.result, b.result) << what;
  }
};

const char* const PROGRAMS[] = {
    // Loops, nested, with every kind of step and a body that never runs.
    "global 1 a\nglobal 2 b\nglobal 3 c\nscript main {\n var i, j, k\n"
    " for (i, 1, 10, 3) { for (j, i, 0, -2) { a += i * j } }\n"
    " for (k, 5, 1) { b += 1 }\n c = i * 100 + j * 10 + k\n"
    " while (c > 7) { c = c / 2; b += c mod 3 }\n}\n",
    // Short circuits with side effects, and the other math functions.
    "global 1 a\nglobal 2 b\nscript main {\n"
    " a = (0 && setvar(b, 5)) + (1 || setvar(b, 6)) * 10 + (2 && setvar(b, 7) == 0) * 100\n"
    " b += (3 ^^ 0) + (7 xor 2) + (12 or 3) + (12 and 10) + (2 ^ 5) + not 0 + (-7 / 2) + (-7 mod 2)\n}\n",
    // Faults that go on: division by zero, globals out of range by reference.
    "global 1 a\nglobal 2 b\nscript main {\n a = 5 / 0 + 1\n b = 9 mod 0\n a += globalget(3)\n"
    " setvar(@2000, 4)\n inc(@-900, 1)\n b += a\n}\n",
    // Returns inside blocks and ifs, the call of another script.
    "global 1 a\nscript twice(x) {\n if (x > 3) { return x * 2 } else { return 0 - x }\n x = 99\n}\n"
    "script main {\n var i\n for (i, 0, 6) { a = a * 3 + twice(i) }\n}\n",
    // Every function of two locals or a local and a number, assignments of
    // locals from locals, numbers, sums and differences; loops made of them
    // only and loops that also touch a global.
    "global 1 a\nglobal 2 b\nglobal 3 c\nscript main {\n var i, j, k\n i = 3\n j = i\n k = 10\n"
    " while (i < 40) { i += 2; j = j + i; k = k - 1; j -= k; c = c + 1 }\n"
    " a = (i + 1) * 1000 + (i - j) + (i < j) + (i > j) * 2 + (i <= k) * 4 + (i >= k) * 8 + (i == 41) * 16"
    " + (i != j) * 32 + (k - i)\n"
    " while (k <= 20) { k += 1; j = k - i; i -= 1; j = j + k; i = k; k = k + 0; j -= i; i = i - j }\n"
    " b = (k + i) * 7 + (k < 3) + (j > i) + (j >= k) + (k == j) + (k != i) + (i <= j) + (j - k)\n}\n",
    // A command inside a loop: the loop is walked, its pure parts are not.
    "global 1 a\nglobal 2 b\nscript main {\n var i\n for (i, 1, 4) { wait(1); a += i; b = a * 2 }\n"
    " while (a < 100) { a = a * 2 + 1; if (a == 23) { break } }\n}\n",
};

TEST_F(DirectEval, CompiledProgramsGiveTheSameResultsBothWays) {
  for (const char* program : PROGRAMS) {
    Outcome stepwise = runboth(false, program);
    Outcome direct = runboth(true, program);
    expectsame(stepwise, direct, program);
  }
  // One outcome checked by value, so that both ways cannot be wrong alike.
  Outcome first = runboth(true, PROGRAMS[0]);
  int a = 0;
  for (int i = 1; i <= 10; i += 3)
    for (int j = i; j >= 0; j -= 2) a += i * j;
  EXPECT_EQ(first.globals[1], a);
  Outcome faults = runboth(true, PROGRAMS[2]);
  EXPECT_EQ(faults.errors,
            (std::vector<std::string>{"division by zero", "division by zero", "Cannot write global 2000. out of range"}));
}

// Hand-made node trees: the root do block at word 0, then its statements.
struct Tree {
  std::vector<int32_t> w;
  explicit Tree(int statements) {
    w = {NODE_FLOW, FLOW_DO, statements};
    w.resize(3 + statements, 0);
  }
  int leaf(int kind, int value) { return add(kind, value, {}); }
  int add(int kind, int value, std::vector<int> args) {
    int at = static_cast<int>(w.size());
    w.insert(w.end(), {kind, value, static_cast<int32_t>(args.size())});
    w.insert(w.end(), args.begin(), args.end());
    return at;
  }
  int num(int v) { return leaf(NODE_NUMBER, v); }
  int math(int id, std::vector<int> args) { return add(NODE_MATH, id, std::move(args)); }
  void statement(int k, int node) { w[3 + k] = node; }
};

TEST_F(DirectEval, OddArgumentCountsUseTheArgumentsLeftBehind) {
  // Math nodes with fewer than two arguments take the others from what
  // scriptargs held (the compiler never writes them; damaged code may).
  Tree t(4);
  t.statement(0, t.math(MATH_SETVAR, {t.num(1), t.math(MATH_ADD, {t.num(5)})}));
  t.statement(1, t.math(MATH_SETVAR, {t.num(2), t.math(MATH_MULTIPLY, {})}));
  t.statement(2, t.math(MATH_SETVAR, {t.num(3), t.math(MATH_LOGOR, {t.num(0)})}));
  t.statement(3, t.math(MATH_SETVAR, {t.num(4), t.math(MATH_LOGAND, {t.num(0), t.math(MATH_SETVAR, {t.num(5), t.num(9)})})}));
  Outcome stepwise = runwords(false, t.w, 0);
  Outcome direct = runwords(true, t.w, 0);
  expectsame(stepwise, direct, "hand-made code");
  EXPECT_EQ(direct.globals[1], 5 + 1001);  // add(5): the second argument left behind
  EXPECT_EQ(direct.globals[2], 1 * 1006);  // multiply(): both left behind by setvar(1, 1006)
  EXPECT_EQ(direct.globals[3], 1);         // 0 || (the 1006 left behind)
  EXPECT_EQ(direct.globals[4], 0);         // 0 && ... stops before its second argument
  EXPECT_EQ(direct.globals[5], 0);
  EXPECT_TRUE(direct.errors.empty());
}

TEST_F(DirectEval, LocalsBeyondTheScriptsOwnAreReadAndWrittenAsWalked) {
  // A script with one variable naming locals 2 and 3: they lie on the heap
  // beyond its own, where the walk reads and writes them.
  Tree t(4);
  int local3 = t.leaf(NODE_LOCAL, 3);
  t.statement(0, t.math(MATH_SETVAR, {t.num(-4), t.num(7)}));
  t.statement(1, t.math(MATH_SETVAR, {t.num(-3), t.math(MATH_ADD, {local3, t.num(2)})}));
  t.statement(2, t.math(MATH_SETVAR, {t.num(1), t.math(MATH_LESS, {t.leaf(NODE_LOCAL, 2), local3})}));
  t.statement(3, t.math(MATH_SETVAR, {t.num(2), t.math(MATH_SUBTRACT, {t.leaf(NODE_LOCAL, 0), t.leaf(NODE_LOCAL, 2)})}));
  Outcome stepwise = runwords(false, t.w, 1);
  Outcome direct = runwords(true, t.w, 1);
  expectsame(stepwise, direct, "locals beyond the script's own");
  EXPECT_EQ(direct.globals[1], 0);   // 9 < 7 is false
  EXPECT_EQ(direct.globals[2], -9);  // local 0 (0) - local 2 (9)
  EXPECT_EQ(scripts.heap[2], 9);
  EXPECT_EQ(scripts.heap[3], 7);
}

TEST_F(DirectEval, TreesThatLoopBackAreWalkedAndStopped) {
  // A do block whose second argument is the block itself: the walk nests
  // until its depth limit and stops every script with a message.
  const std::vector<int32_t> words = {2, 0, 2, 5, 0, 1, 7, 0};
  Outcome stepwise = runwords(false, words, 0);
  Outcome direct = runwords(true, words, 0);
  expectsame(stepwise, direct, "looping tree");
  ASSERT_EQ(direct.errors.size(), 1u);
  EXPECT_NE(direct.errors[0].find("nests deeper"), std::string::npos);
  EXPECT_EQ(scripts.currentscript, -1);
}

TEST_F(DirectEval, EndlessLoopStopsAtTheStepLimit) {
  for (bool direct : {false, true}) {
    clearscriptstate();
    scripts.folder = dir.path();
    scripts.directeval = direct;
    scripts.steplimit = 5000;
    compiled = CompiledScripts{};
    build("global 1 a\nscript main {\n while (1) { a += 1 }\n}\n");
    ASSERT_EQ(start("main"), 1);
    scripttick();
    EXPECT_EQ(scripts.currentscript, -1) << direct;
    ASSERT_EQ(scripts.errors.size(), 1u) << direct;
    EXPECT_EQ(scripts.errors[0], "script ran for more than 5000 steps without waiting");
    EXPECT_GT(scripts.globals[1], 0);
  }
}

}  // namespace
