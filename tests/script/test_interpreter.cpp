// The interpreter on compiled programs: math, flow statements, waits, calls,
// suspension of a script by a triggered one, and its failure messages.
#include <gtest/gtest.h>

#include "commands/commands.h"
#include "scripttest.h"
#include "game/game.h"

namespace {

// outof() covers the tests that need just one number from a program. Tests that look at single
// ticks, slots or several globals build and run their scripts themselves.
class Interpreter : public ScriptTest {
 protected:
  // Runs `body` as a script of its own and returns global 1 ("out").
  int32_t outof(const std::string& body, const std::string& extra = "") {
    // One test calls this many times, so what the last program left must go first. The folder is
    // set after the reset, where the reset cannot undo it.
    clearscriptstate();
    scripts.folder = dir.path();
    // The extra scripts stand between the globals and main, so they can use out and side, and the
    // body can call them.
    build("global 1 out\nglobal 2 side\n" + extra + "\nscript main {\n" + body + "\n}\n");
    // This has to be an EXPECT: gtest's ASSERT macros return without a value and do not compile in
    // a function that returns one.
    EXPECT_EQ(start("main"), 1);
    runticks();
    return scripts.globals[1];
  }
};

// The text goes to the right of "out = ", so the expected value is what global 1 holds after the
// run.
struct MathCase {
  const char* expr;
  int32_t expected;
};

TEST_F(Interpreter, MathFunctionsAndOperators) {
  // Division cuts toward zero and the remainder keeps the sign of the dividend: -7 / 2 is -3, and
  // -7 - (-3 * 2) leaves -1. Results wrap at 32 bits, so 65536 * 65536 (2 to the 32nd) is 0. The
  // lowest integer is written as -2147483647 - 1 because its positive digits alone do not fit an
  // int. Logical operators yield 1 or 0, not an operand. In 1 || 0 && 0 the && binds first; from
  // left to right the result would be 0.
  const MathCase cases[] = {
      {"2 + 3", 5},           {"2 - 7", -5},          {"6 * 7", 42},         {"-7 / 2", -3},
      {"-7 mod 2", -1},       {"7 mod -2", 1},        {"7 / 2", 3},          {"2 ^ 10", 1024},
      {"2 ^ -1", 0},          {"3 ^ 0", 1},           {"12 xor 10", 6},      {"12 or 3", 15},
      {"12 and 10", 8},       {"4 == 4", 1},          {"4 == 5", 0},         {"4 <> 5", 1},
      {"4 != 4", 0},          {"3 < 4", 1},           {"4 < 4", 0},          {"5 > 4", 1},
      {"4 <= 4", 1},          {"5 <= 4", 0},          {"4 >= 5", 0},         {"4 >= 4", 1},
      {"not 0", 1},           {"not 7", 0},           {"3 && 4", 1},         {"0 && 4", 0},
      {"3 && 0", 0},          {"0 || 0", 0},          {"0 || 9", 1},         {"5 || 0", 1},
      {"3 ^^ 0", 1},          {"0 ^^ 3", 1},          {"3 ^^ 3", 0},         {"0 ^^ 0", 0},
      {"random(5, 5)", 5},    {"65536 * 65536", 0},   {"2147483647 + 1", -2147483647 - 1},
      {"1 + 2 * 3", 7},       {"(1 + 2) * 3", 9},     {"2 + 3 == 5", 1},     {"-(2 + 3)", -5},
      {"exponent(2, 3)", 8},  {"divide(9, 2)", 4},    {"multiply(3, 3)", 9}, {"subtract(1, 2)", -1},
      {"add(1, 2)", 3},       {"equal(2, 2)", 1},     {"1 || 0 && 0", 1},
  };
  for (const MathCase& c : cases) {
    clearscriptstate();
    scripts.folder = dir.path();
    EXPECT_EQ(outof(std::string("out = ") + c.expr), c.expected) << c.expr;
    // The message is only put together when the check fails, so front() is called only on a list
    // that has an entry.
    EXPECT_TRUE(scripts.errors.empty()) << c.expr << ": " << scripts.errors.front();
  }
}

TEST_F(Interpreter, RandomStaysInRange) {
  // Both start outside the range on the wrong side, so the first draw replaces both.
  int32_t lo = 100, hi = -100;
  build("global 1 out\nscript main { out = random(-3, 4) }\n");
  // Both ends belong to the range, which makes eight values. If they are equally likely, the
  // chance that 400 draws miss a given end is (7/8)^400, about 1 in 10^23.
  for (int i = 0; i < 400; i++) {
    start("main");
    runticks();
    lo = std::min(lo, scripts.globals[1]);
    hi = std::max(hi, scripts.globals[1]);
  }
  EXPECT_EQ(lo, -3);
  EXPECT_EQ(hi, 4);
}

TEST_F(Interpreter, DivisionByZeroYieldsZeroAndGoesOn) {
  for (const char* op : {"/", "mod"}) {
    clearscriptstate();
    scripts.folder = dir.path();
    // The failed division stores 0 in side, so out becomes 0 + 1. A script stopped by the fault
    // would leave out at 0.
    EXPECT_EQ(outof(std::string("side = 7 ") + op + " 0\nout = side + 1"), 1) << op;
    // An ASSERT, since the next line indexes the list and must not run when it is empty.
    ASSERT_EQ(scripts.errors.size(), 1u);
    EXPECT_EQ(scripts.errors[0], "division by zero");
  }
}

TEST_F(Interpreter, VariablesAndAssignments) {
  // b goes 10, 13, 12.
  EXPECT_EQ(outof("var a = 5, b\nb = a * 2\nb += 3\nb -= 1\nout = b"), 12);
  EXPECT_EQ(outof("setvar(out, 4)\ninc(out, 3)\ndec(out, 1)"), 6);
  EXPECT_EQ(outof("var a\nsetvar(@-1, 9)\nout = a"), 9);  // a reference to local 0
}

struct FlowCase {
  const char* name;
  const char* body;
  int32_t expected;
};

TEST_F(Interpreter, FlowStatements) {
  // Each loop variable keeps the value that ended the loop: 4 after 1 to 3, and 5 when the body
  // never runs. The stepped loop takes 10, 7, 4, 1, so out grows 10, 107, 1074, 10741. A step of 0
  // repeats until a break. The number after break or continue counts the loops it reaches, so
  // "continue 2" leaves one addition for each i. In a switch, continue enters the next case
  // without testing it, and that case then ends the switch: 1 + 10 = 11.
  const FlowCase cases[] = {
      {"if true", "if (1) { out = 1 } else { out = 2 }", 1},
      {"if false", "if (0) { out = 1 } else { out = 2 }", 2},
      {"if without else", "out = 3\nif (0) { out = 1 }", 3},
      {"else if", "var a = 2\nif (a == 1) { out = 1 } else if (a == 2) { out = 2 } else { out = 3 }", 2},
      {"while", "var i = 0\nwhile (i < 10) { i += 1\nout += i }", 55},
      {"for up", "var i\nfor (i, 1, 10) { out += i }", 55},
      {"for step", "var i\nfor (i, 10, 1, -3) { out = out * 10 + i }", 10741},
      {"for zero times", "var i\nfor (i, 5, 1) { out = 99 }\nout += i", 5},
      {"for var after", "var i\nfor (i, 1, 3) { }\nout = i", 4},
      {"for step 0", "var i\nfor (i, 1, 2, 0) { out += 1\nif (out == 50) { break } }", 50},
      {"for global", "for (side, 1, 4) { out += side }", 10},
      {"break 1", "var i = 0\nwhile (1) { i += 1\nif (i == 7) { break } }\nout = i", 7},
      {"break 2", "var i, j\nfor (i, 1, 5) { for (j, 1, 5) { out += 1\nif (j == 2) { break 2 } } }", 2},
      {"continue while", "var i = 0\nwhile (i < 10) { i += 1\nif (i mod 2) { continue }\nout += i }", 30},
      {"continue for", "var i\nfor (i, 1, 10) { if (i > 3) { continue }\nout += i }", 6},
      {"continue 2", "var i, j\nfor (i, 1, 3) { for (j, 1, 3) { if (j == 2) { continue 2 }\nout += 1 } }", 3},
      {"do", "do { out = 1\ndo { out += 1 } }", 2},
      {"break do", "do { out = 1\nbreak\nout = 5 }\nout += 10", 11},
      {"switch match", "switch (2) { case 1 { out = 10 } case 2 { out = 20 } case 3 { out = 30 } }", 20},
      {"switch default", "switch (9) { case 1 { out = 10 } default { out = 99 } }", 99},
      {"switch no match", "out = 4\nswitch (9) { case 1 { out = 10 } case 2 { out = 20 } }", 4},
      {"switch first match", "switch (1) { case 1 { out += 1 } case 1 { out += 10 } }", 1},
      {"switch fall through",
       "switch (1) { case 1 { out += 1\ncontinue } case 2 { out += 10 } case 3 { out += 100 } }", 11},
      {"switch expression", "var a = 3\nswitch (a + 1) { case 2 * 2 { out = 4 } default { out = -1 } }", 4},
      {"exit", "out = 1\nexit\nout = 2", 1},
      {"short circuit and", "out = 0 && inc(side, 1)\nout = side", 0},
      {"short circuit or", "out = 1 || inc(side, 1)\nout = side", 0},
      {"no short circuit", "out = 1 && setvar(side, 5)\nout += side", 5},
      {"nested loops", "var i, j\nfor (i, 1, 3) { j = 0\nwhile (j < i) { j += 1\nout += 1 } }", 6},
  };
  for (const FlowCase& c : cases) {
    clearscriptstate();
    scripts.folder = dir.path();
    EXPECT_EQ(outof(c.body), c.expected) << c.name;
    EXPECT_TRUE(scripts.errors.empty()) << c.name << ": " << (scripts.errors.empty() ? "" : scripts.errors[0]);
    // Leaving by break 2, continue 2 or exit skips the normal end of the inner blocks, so this
    // checks that whatever they had stacked is gone too.
    EXPECT_EQ(stackdepth(), 0) << c.name;
  }
}

TEST_F(Interpreter, CallsReturnValuesAndRecursion) {
  const char* extra =
      "script twice(a) { return a * 2 }\n"
      "script early(a) { exitreturn(5)\nreturn 9 }\n"
      "script quits(a) { return 7\nexit\nreturn 8 }\n"
      "script plain { out = 1 }\n"
      "script fact(n) { if (n <= 1) { return 1 } else { return n * fact(n - 1) } }\n"
      "script sum3(a, b, c) { return a * 100 + b * 10 + c }\n";
  EXPECT_EQ(outof("out = twice(21)", extra), 42);
  // exitreturn ends the script at once; if it went on, the return after it would make the result
  // 9.
  EXPECT_EQ(outof("out = early(0)", extra), 5);
  // exit keeps the value an earlier return has set.
  EXPECT_EQ(outof("out = quits(0)", extra), 7);
  // A script that returns nothing counts as 0. The 1 that plain writes to out is overwritten when
  // the caller's assignment completes.
  EXPECT_EQ(outof("out = 3 + plain()", extra), 3);
  // Each level multiplies by its own n after the inner call has come back, so the levels must not
  // share their locals.
  EXPECT_EQ(outof("out = fact(10)", extra), 3628800);
  // 123 from sum3 plus 4 from the nested calls; the inner twice must finish before the outer one
  // gets its argument.
  EXPECT_EQ(outof("out = sum3(1, 2, 3) + twice(twice(1))", extra), 127);
  EXPECT_EQ(outof("var a = 4\nout = twice(a) + a", extra), 12);  // the caller's locals survive
  EXPECT_TRUE(scripts.errors.empty());
}

TEST_F(Interpreter, CallOfMissingScriptGoesOn) {
  build("global 1 out\nscript gone { }\nscript main { out = 1\nout += gone()\nout += 2 }\n");
  // main is compiled while gone still exists, so its code holds a call to an id whose file is
  // missing at run time.
  dir.write(std::to_string(idof("gone")) + ".vkx", std::string());  // then removed
  std::remove(dir.file(std::to_string(idof("gone")) + ".vkx").c_str());
  start("main");
  runticks();
  // The failed call counts as 0 and main goes on: 1 + 0 + 2.
  EXPECT_EQ(scripts.globals[1], 3);
  ASSERT_EQ(scripts.errors.size(), 2u);
  EXPECT_EQ(scripts.errors[0], "script id " + std::to_string(idof("gone")) + " does not exist");
  EXPECT_EQ(scripts.errors[1], "Failed to load indirect script " + std::to_string(idof("gone")));
}

TEST_F(Interpreter, WaitResumesAtTheNthTick) {
  build("global 1 out\nscript w(n) { out = 1\nwait(n)\nout = 2 }\n");
  struct {
    int ticks, done;
  } cases[] = {{0, 1}, {1, 2}, {3, 4}};
  for (auto c : cases) {
    start("w", {c.ticks});
    // The tick that reaches the wait counts as well, so wait(n) ends in tick n + 1, and wait(0)
    // does not cost an extra tick.
    EXPECT_EQ(runticks(), c.done) << c.ticks;
    EXPECT_EQ(scripts.globals[1], 2);
  }
  start("w", {1});
  scripttick();
  EXPECT_EQ(scripts.globals[1], 1);
  EXPECT_EQ(scripts.slots[0].state, STATE_WAIT);
  scripttick();  // resumes and finishes in the same tick
  EXPECT_EQ(scripts.globals[1], 2);
  EXPECT_EQ(scripts.currentscript, -1);
}

// The command table is the interpreter's; what fills it and the wait check
// are hooks the program installs once, and the script reset keeps them.
int hookchecks = 0;
// A command makes its script wait by changing the state of the current slot; the wait check is
// then asked in later ticks whether the script may go on.
void hookwait(int) { scripts.slots[scripts.currentscript].state = STATE_WAIT; }
// The script reset calls this to fill the command table.
void hookregistration() { registercommand(CMD_WAIT, hookwait); }
// Counts before it compares, so the first two calls refuse and the third lets the script go on.
bool hookcheck(ScriptSlot&) { return ++hookchecks >= 3; }

TEST_F(Interpreter, InstalledCommandHooksOutliveTheReset) {
  build("global 1 out\nscript w { out = 1\nwait(1)\nout = 2 }\n");
  struct {
    ScriptCommandHooks hooks;
    // With the check, tick 1 runs up to the wait, ticks 2 and 3 are refused and tick 4 finishes:
    // four ticks, three checks.
    int ticks, checks;
  } cases[] = {{{hookregistration, hookcheck}, 4, 3}, {{hookregistration, nullptr}, 2, 0}};
  for (const auto& c : cases) {
    // The hooks must be in place before the reset, which rebuilds the table from them.
    scripts.commandhooks = c.hooks;
    clearscriptstate();
    scripts.folder = dir.path();
    EXPECT_EQ(scripts.commandhooks.registercommands, c.hooks.registercommands);
    EXPECT_EQ(scripts.commandhooks.waitconditionmet, c.hooks.waitconditionmet);
    for (int id = 0; id < COMMANDCOUNT; id++)
      EXPECT_EQ(scripts.commands[id], id == CMD_WAIT ? hookwait : nullptr) << id;
    // The check compares a running total, so a count left from the case before would end the wait
    // too early.
    hookchecks = 0;
    ASSERT_EQ(start("w"), 1);
    EXPECT_EQ(runticks(), c.ticks);  // no check installed: the wait ends at the next tick
    EXPECT_EQ(hookchecks, c.checks);
    EXPECT_EQ(scripts.globals[1], 2);
  }
  scripts.commandhooks = {};
  clearscriptstate();
  for (CommandHandler h : scripts.commands) EXPECT_EQ(h, nullptr);
  runcommand(CMD_WAIT);  // nothing to run, and ids off the table are ignored
  runcommand(-1);
  runcommand(COMMANDCOUNT);
  // The two ids just outside the table, one at each end; the loop below shows that neither
  // registration changed an entry.
  registercommand(COMMANDCOUNT, hookwait);
  registercommand(-1, hookwait);
  for (CommandHandler h : scripts.commands) EXPECT_EQ(h, nullptr);
}

TEST_F(Interpreter, TriggeredScriptSuspendsAndResumes) {
  // Each script appends a digit to log, so its decimal digits give the order in which the parts
  // ran.
  build(
      "global 1 out\nglobal 2 log\n"
      "script slow { log = log * 10 + 1\nwait(2)\nlog = log * 10 + 2 }\n"
      "script fast { log = log * 10 + 3\nwait(1)\nlog = log * 10 + 4 }\n");
  start("slow");
  scripttick();  // slow waits
  EXPECT_EQ(start("fast"), 1);
  // The negated state marks a suspended script and still tells what it was doing, so it can take
  // up its wait again.
  EXPECT_EQ(scripts.slots[0].state, -STATE_WAIT);
  EXPECT_EQ(scripts.currentscript, 1);
  scripttick();  // fast runs to its wait
  EXPECT_EQ(scripts.globals[2], 13);
  scripttick();  // fast ends; slow resumes and its wait is tested in the same tick
  EXPECT_EQ(scripts.globals[2], 134);
  EXPECT_EQ(scripts.currentscript, 0);
  // Ticks spent suspended do not count toward the wait. Had the tick of fast counted, wait(2)
  // would be over here and log would already end in 2.
  EXPECT_EQ(scripts.slots[0].state, STATE_WAIT);
  runticks();
  EXPECT_EQ(scripts.globals[2], 1342);
  EXPECT_TRUE(scripts.errors.empty());
}

TEST_F(Interpreter, DoubleStartOfATriggerIsRefused) {
  build("script loop { wait(5) }\nscript self(n) { if (n > 0) { self(n - 1) } }\n");
  EXPECT_EQ(start("loop"), 1);
  // 2 is the answer to a refused start: no slot is taken and no message is left.
  EXPECT_EQ(start("loop"), 2);
  EXPECT_EQ(scripts.currentscript, 0);
  // With this bit set, a trigger may start a script that is already running.
  game.gen[101] = 1 << 10;
  EXPECT_EQ(start("loop"), 1);
  // Two copies of loop are still waiting at this point and would otherwise stay below the next
  // script.
  stopallscripts();
  // Four copies are active at the deepest point, with n from 3 down to 0.
  start("self", {3});  // a script calling itself is not a trigger
  runticks();
  EXPECT_TRUE(scripts.errors.empty());
}

TEST_F(Interpreter, GlobalsOutOfRange) {
  // 1024 is the last valid global, so this write must succeed while 1025 below is refused.
  build("global 1024 last\nscript main { last = 7 }\n");
  start("main");
  runticks();
  EXPECT_EQ(getscriptvar(2000), 0);
  ASSERT_EQ(scripts.errors.size(), 1u);
  EXPECT_EQ(scripts.errors[0], "Cannot read global 2000. out of range");
  setscriptvar(1025, 5);
  EXPECT_EQ(scripts.errors.back(), "Cannot write global 1025. out of range");
  EXPECT_EQ(getscriptvar(1024), 7);
  // A kind-3 node with value 2000 reads global 1024 without a message.
  std::vector<uint8_t> file = {12, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0};
  // Appends a word with its low byte first. The cast to unsigned comes before the shift so that
  // negative words are split by their bit pattern.
  auto word = [&](int32_t w) {
    for (int k = 0; k < 4; k++) file.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * k)));
  };
  // Node positions count words after the twelve bytes in front: the setvar node at 0 names its
  // arguments at 5 (the number 1) and 8 (the global read).
  for (int32_t w : std::initializer_list<int32_t>{5, MATH_SETVAR, 2, 5, 8, 1, 1, 0, 3, 2000, 0}) word(w);  // global 1 = global 2000
  dir.write("77.vkx", file);
  scripts.errors.clear();
  ASSERT_EQ(startscript(77, 0, true, "test", 0), 1);
  runticks();
  // The 7 is what main stored in global 1024; starting another script leaves the globals as they
  // are.
  EXPECT_EQ(scripts.globals[1], 7);
  EXPECT_TRUE(scripts.errors.empty());
}

TEST_F(Interpreter, WaitingCommandsAndRequests) {
  build(
      "global 1 out\n"
      "script hero { waitforhero(1)\nout = 1 }\n"
      "script camera { waitforcamera()\nout = 2 }\n"
      "script box { waitfortextbox()\nout = 3 }\n"
      "script door { doorrequest(4)\nout = 4 }\n"
      "script fight { out = battlerequest(9) }\n"
      "script key { out = waitscancode(30) }\n");
  // The hero counts as moving while this is not zero, so the script is held for as long as the
  // test leaves it set.
  world.caravan.xleft[1] = 20;
  start("hero");
  runticks(3);
  EXPECT_EQ(scripts.globals[1], 0);
  world.caravan.xleft[1] = 0;
  runticks(1);
  EXPECT_EQ(scripts.globals[1], 1);

  game.gen[45] = 2;
  start("camera");
  runticks(3);
  EXPECT_EQ(scripts.globals[1], 1);
  game.gen[45] = 0;
  runticks(1);
  EXPECT_EQ(scripts.globals[1], 2);

  world.loop.textboxshown = 3;
  start("box");
  runticks(2);
  EXPECT_EQ(scripts.globals[1], 2);
  game.gen[44] = 1 << 7;  // the use key does not advance boxes: no wait
  runticks(1);
  EXPECT_EQ(scripts.globals[1], 3);

  start("door");
  scripttick();
  // The request is stored one higher than the door's number, so door 0 can be told from no
  // request.
  EXPECT_EQ(world.loop.pendingdoor, 5);
  EXPECT_EQ(scripts.globals[1], 3);
  // The script goes on in the next tick although the pending door has not been taken.
  scripttick();
  EXPECT_EQ(scripts.globals[1], 4);

  // A formation that is too high is answered with -1 in the same tick, with no wait and no pending
  // battle.
  game.gen[37] = 5;  // formation 9 is above the last one
  start("fight");
  runticks(1);
  EXPECT_EQ(scripts.globals[1], -1);
  EXPECT_EQ(world.loop.pendingbattle, 0);
  EXPECT_TRUE(scripts.errors.empty());
}

// The battle's result reaches the waiting script whatever scriptresult holds
// when it goes on; a request that names no formation yields 0.
TEST_F(Interpreter, BattleRequestYieldsTheResultTheMainLoopLeft) {
  build("global 1 out\nscript fight { out = battlerequest(2) }\nscript none { out = battlerequest(-3) }\n");
  game.gen[37] = 5;
  start("fight");
  scripttick();
  EXPECT_EQ(world.loop.pendingbattle, 3);
  // Plays the part of the main loop, which hands the outcome to the script waiting in this
  // command.
  setwaitresult(CMD_BATTLEREQUEST, 1);
  scripts.scriptresult = 77;  // left by a script that ran in between
  scripttick();
  EXPECT_EQ(scripts.globals[1], 1);
  // Nothing here takes the first request, so its 3 would still be standing when the next script is
  // checked.
  world.loop.pendingbattle = 0;
  start("none");
  runticks(2);
  EXPECT_LE(world.loop.pendingbattle, 0);  // the main loop fights nothing
  EXPECT_EQ(scripts.globals[1], 0);
}

// A command whose screen starts a script (a textbox's instead script from
// the main menu's items) is done once: when that script ends, the caller
// goes on after the command instead of running it again.
int screenruns = 0;
// Starts script 7 in the slot above the caller while the caller's command is still being carried
// out, which suspends the caller in the middle of it.
void screenstartingascript(int) {
  screenruns++;
  startscript(7, scripts.currentscript + 1, true, "textbox", 0);
}

TEST_F(Interpreter, ACommandWhoseScreenStartsAScriptRunsOnce) {
  build("global 1 out\nglobal 2 side\nscript main { mainmenurun()\nout = 5 }\nscript 7 other { side += 1 }\n");
  registercommand(CMD_MAINMENURUN, screenstartingascript);
  // The counter is a global and keeps its value if the test is repeated in one process.
  screenruns = 0;
  start("main");
  runticks(5);
  EXPECT_EQ(screenruns, 1);
  EXPECT_EQ(scripts.globals[2], 1);
  EXPECT_EQ(scripts.globals[1], 5);
  EXPECT_TRUE(scripts.errors.empty());
}

TEST_F(Interpreter, SuspendSwitchesSetAndClearTheirBits) {
  build("script on { npcsfreeze()\nplayerfreeze()\nmapmusicoff() }\nscript off { playerunfreeze() }\n");
  start("on");
  runticks();
  // 1 + 2 + 512 = 515. Each command sets its own bit and keeps the others; playerunfreeze below
  // then clears only the 2.
  EXPECT_EQ(game.gen[44], 1 | 2 | (1 << 9));
  start("off");
  runticks();
  EXPECT_EQ(game.gen[44], 1 | (1 << 9));
}

TEST_F(Interpreter, UnknownAndUnregisteredCommandsYieldZero) {
  // 14 has no command; 272 is not registered by this subsystem.
  std::vector<uint8_t> file = {12, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0};
  auto word = [&](int32_t w) {
    for (int k = 0; k < 4; k++) file.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * k)));
  };
  // do { global1 = cmd14() + cmd272() + 5 }
  for (int32_t w : std::initializer_list<int32_t>{2, 0, 1, 4, 5, MATH_SETVAR, 2, 9, 12, 1, 1, 0, 5, MATH_ADD, 2, 17, 28,
                    5, MATH_ADD, 2, 22, 25, 6, 14, 0, 6, 272, 0, 1, 5, 0})
    word(w);
  // The do block at word 0 points to the setvar at 4, whose arguments are the number 1 at 9 and
  // the outer add at 12. That one adds the inner add at 17, which holds both commands, and the
  // number 5 at 28.
  dir.write("3.vkx", file);
  ASSERT_EQ(startscript(3, 0, true, "test", 0), 1);
  runticks();
  EXPECT_EQ(scripts.globals[1], 5);
  EXPECT_TRUE(scripts.errors.empty()) << scripts.errors[0];
}

TEST_F(Interpreter, ScriptCallByIdPassesArguments) {
  build("global 1 out\nglobal 2 after\nscript 40 target(a, b) { return a * 10 + b }\n"
        "script main { out = scriptcallbyid(40, 4, 2)\nafter = out + 1 }\n"
        "script missing { out = scriptcallbyid(9999, 1) }\n");
  start("main");
  runticks();
  // The first argument picks the script and the rest become its own: a = 4 and b = 2 give 42.
  EXPECT_EQ(scripts.globals[1], 42);
  EXPECT_EQ(scripts.globals[2], 43);
  start("missing");
  runticks();
  // An unknown id yields -1 without a message here, while a direct call of a missing script counts
  // as 0 and leaves two.
  EXPECT_EQ(scripts.globals[1], -1);
  EXPECT_TRUE(scripts.errors.empty());
}

}  // namespace
