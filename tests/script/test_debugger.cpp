// The script debugger: variable names, the one-line expression text of
// waiting and nested scripts, the halt decision of the step modes, the keys
// of the interactive debugger and the slot overlay.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/text.h"
#include "engine/video.h"
#include "platform/platform.h"
#include "script/debugger.h"
#include "scripttest.h"
#include "world/world.h"

namespace {

class Debugger : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    plat::setscriptedinput({});
    initvideo();
    world.session.gamebase = dir.path() + "game";
  }
  void TearDown() override {
    closevideo();
    ScriptTest::TearDown();
  }
  // Taps the keys one after another from now on. The keys of the last taps
  // are let go first: the debugger returns on a key's press, before its
  // release is due.
  void tapkeys(const std::vector<int>& keys) {
    std::vector<plat::InputEvent> events;
    int64_t t = plat::ticksms() + 100;
    for (int k : tapped) events.push_back({t - 90, k, false});
    tapped = keys;
    for (int k : keys) {
      events.push_back({t, k, true});
      events.push_back({t + 60, k, false});
      t += 200;
    }
    plat::setscriptedinput(events);
  }
  std::vector<int> tapped;
  // Interface colours that tell the debugger's colours apart.
  void distinctcolours() {
    int* ui = eng.video.uicolors;
    ui[0] = 0;
    ui[3] = 103;
    ui[4] = 104;
    ui[13] = 113;
    ui[14] = 114;
    ui[15] = 115;
  }
  // Whether outlined text drawn at (x, y) in that interface colour is on
  // the page: within the text's cells, exactly the ink of the text (drawn
  // one pixel right and down) has the colour.
  ::testing::AssertionResult shows(int page, const std::string& text, int x, int y, int colour) {
    int c = eng.video.uicolors[colour];
    pageclear(2);
    settextcolors(c, 0);
    drawtext(text, x + 1, y + 1, 2);
    for (int py = y + 1; py <= y + 8; py++)
      for (int px = x + 1; px <= x + 8 * static_cast<int>(text.size()); px++) {
        if (px < 0 || px >= 320 || py < 0 || py >= 200) continue;
        if ((pixelget(px, py, page) == c) != (pixelget(px, py, 2) == c))
          return ::testing::AssertionFailure() << "\"" << text << "\" at (" << x << ", " << y << ") in colour "
                                               << colour << ": pixel (" << px << ", " << py << ") differs";
      }
    return ::testing::AssertionSuccess();
  }
  // Starts main and runs it until it waits.
  void startmain() {
    ASSERT_EQ(start("main"), 1);
    scripttick();
  }
};

TEST_F(Debugger, VariableNames) {
  struct Case {
    int ref, argcount;
    const char* name;
  } cases[] = {{-1, 999, "local0"}, {-4, 999, "local3"}, {-1, 2, "arg0"},  {-2, 2, "arg1"},
               {-3, 2, "var0"},     {-5, 2, "var2"},     {0, 2, "global0"}, {1024, 999, "global1024"}};
  for (const Case& c : cases) EXPECT_EQ(varrefname(c.ref, c.argcount), c.name) << c.ref << " " << c.argcount;
  EXPECT_EQ(localvarname(4, 2), "var2");
}

TEST_F(Debugger, ExpressionTextOfAWaitingScript) {
  build("global 1 out\nscript main {\nout = add(3, wait(5))\n}\n");
  startmain();
  // The wait inside add, inside the assignment, inside the script's block.
  EXPECT_EQ(scriptstatetext(-1), "main: setvar:2/2 add:2/2 cmd1");
  EXPECT_TRUE(scripts.errors.empty());
}

TEST_F(Debugger, ExpressionTextOfNestedScripts) {
  build("global 1 out\n"
        "script inner(a, b) {\nvar c\nc = a\nwait(b)\n}\n"
        "script main {\nwait(1)\nout = multiply(2, inner(7, 3))\n}\n");
  startmain();
  EXPECT_EQ(scriptstatetext(-1), "main:1/2 cmd1");
  scripttick();  // the wait ends; inner is called and waits
  ASSERT_EQ(scripts.currentscript, 1);
  // The whole chain, the outer script first; then each slot alone.
  EXPECT_EQ(scriptstatetext(-1), "main:2/2 setvar:2/2 multiply:2/2 inner inner:2/2 cmd1");
  EXPECT_EQ(scriptstatetext(1), "inner:2/2 cmd1");
  EXPECT_EQ(scriptstatetext(0), "main:2/2 setvar:2/2 multiply:2/2 inner");
  EXPECT_TRUE(scripts.errors.empty());
}

// Each flow statement names itself around the node it is in: loops and
// if blocks as "for()", "while()", "if()" once their head is evaluated, a
// switch by the argument it is at, jumps with a colon.
TEST_F(Debugger, ExpressionTextOfFlowStatements) {
  build("global 1 g\n"
        "script m0 {\nfor (g, 1, 3) { wait(1) }\n}\n"
        "script m1 {\ng = 1\nif (g) { wait(1) }\n}\n"
        "script m2 {\ng = 0\nif (g) { wait(1) } else { wait(2) }\n}\n"
        "script m3 {\ng = 1\nwhile (g) { wait(1) }\n}\n"
        "script m4 {\ng = 1\nswitch (g) { case 1 { wait(1) } }\n}\n"
        "script m5 {\nreturn(wait(1))\n}\n"
        "script m6(x, y) {\nvar a\na = add(y, wait(1))\n}\n"
        "script m7 {\ng = 1\nswitch (add(g, wait(1))) { case 2 { g = 0 } }\n}\n");
  const char* expected[] = {
      "m0: for() do: cmd1",          "m1:2/2 if() then: cmd1",       "m2:2/2 if() else: cmd1",
      "m3:2/2 while() do: cmd1",     "m4:2/2 switch:3/4 do: cmd1",   "m5: return: cmd1",
      "m6: setvar:2/2 add:2/2 cmd1", "m7:2/2 switch:1/4 add:2/2 cmd1",
  };
  for (int i = 0; i < 8; i++) {
    ASSERT_EQ(start("m" + std::to_string(i)), 1);
    scripttick();
    EXPECT_EQ(scriptstatetext(-1), expected[i]) << "m" << i;
    stopallscripts();
  }
  EXPECT_TRUE(scripts.errors.empty());
}

TEST_F(Debugger, ExpressionTextShowsTheArgumentsOfANodeAboutToRun) {
  build("script main {\nwait(2)\n}\n");
  startmain();
  // Put the slot back to the moment before its command ran: the argument
  // is on the stack and the node is in state next.
  ScriptSlot& s = scripts.slots[0];
  s.state = STATE_NEXT;
  stackpush32(2);
  EXPECT_EQ(scriptstatetext(-1), "main: cmd1 (2)");
  stackpop32();
  // A slot whose depth says less than the stack holds: the saved context
  // of its block stays below the walk.
  s.state = STATE_WAIT;
  s.depth = 0;
  tapkeys({57});  // the error screen waits for a key
  EXPECT_EQ(scriptstatetext(-1), "cmd1");
  s.depth = 1;
  ASSERT_FALSE(scripts.errors.empty());
  EXPECT_EQ(scripts.errors.back(), "interpreter state corrupt; stack garbage");
}

// Stepping halts at every read, next, done and loop test, and each halt
// shows the expression: the walk of the stack must hold at all of them
// (a switch holds one, two or three values of its own depending on where
// it is).
TEST_F(Debugger, SteppingThroughEveryStatementWalksTheStackCleanly) {
  build("global 1 g\nglobal 2 h\n"
        "script helper(a, b) {\nvar c\nc = a * b\nif (c > 5 && a) { return(c) } else { return(0 - c) }\n}\n"
        "script main {\nvar i, j\n"
        "for (i, 1, 3) { g += helper(i, 3) }\n"
        "while (j < 4) { j += 1\nif (j == 2) { continue }\nif (j == 3) { break } }\n"
        "switch (g) { case 1 { h = 1 } case 12 { h = 2\ncontinue } default { h += 3 } }\n"
        "h = h || (g && 1)\n"
        "}\n");
  tapkeys(std::vector<int>(1500, 31));  // S at every halt
  ASSERT_EQ(start("main"), 1);
  scripts.debug.level = 2 | DEBUGPOINTS;
  scripts.debug.stepmode = STEP_STEP;
  for (int n = 0; n < 20 && scripts.currentscript >= 0; n++) scripttick();
  EXPECT_EQ(scripts.currentscript, -1);
  EXPECT_EQ(scripts.globals[1], 12);  // -3 + 6 + 9
  EXPECT_EQ(scripts.globals[2], 1);   // 2, then 5 by falling through, then 5 || 1
  EXPECT_TRUE(scripts.errors.empty()) << scripts.errors.front();
}

TEST_F(Debugger, StepModesDecideWhereToHalt) {
  build("script main {\nwait(5)\n}\n");
  startmain();
  ScriptDebug& d = scripts.debug;
  // No script running: modes 1..4 are dropped without a halt.
  struct Case {
    int stepmode, stepslot, stepdepth, current;
    bool halts;
    const char* what;
  } cases[] = {
      {STEP_UNTILSLOT, STEPNONE, STEPNONE, 0, true, "until slot 0 with slot 0 current"},
      {STEP_UNTILSLOT, 0, STEPNONE, 0, true, "the watched slot is current"},
      {STEP_OTHERSCRIPT, STEPNONE, STEPNONE, 0, false, "the same script is current"},
      {STEP_FINISHNODE, 0, 0, 0, false, "deeper than the watched depth"},
      {STEP_FINISHNODE, 0, 1, 0, true, "back at the watched depth"},
      {STEP_STEP, STEPNONE, STEPNONE, -1, false, "no script runs"},
      {STEP_OTHERSCRIPT, STEPNONE, STEPNONE, -1, true, "another script (none) is current"},
      {7, STEPNONE, STEPNONE, 0, false, "an unknown mode"},
  };
  for (const Case& c : cases) {
    d = ScriptDebug{};
    d.stepmode = c.stepmode;
    d.stepslot = c.stepslot;
    d.stepdepth = c.stepdepth;
    d.stepfrom = 0;
    int saved = scripts.currentscript;
    scripts.currentscript = c.current;
    int level = 2 | DEBUGPOINT_NEXT;
    if (c.halts) tapkeys({57});  // space: resume
    scriptdebugpoint(level, POINT_FRAME);
    scripts.currentscript = saved;
    EXPECT_EQ(level == 2, c.halts) << c.what;  // a halt clears the point bits
    if (c.halts) {
      EXPECT_EQ(d.stepmode, STEP_NONE) << c.what;
    }
  }
}

TEST_F(Debugger, KeysOfTheInteractiveDebugger) {
  build("script main {\nwait(5)\n}\n");
  startmain();
  ScriptDebug& d = scripts.debug;
  int level = 2;
  // V twice (globals view), plus scrolls the globals, then S steps.
  tapkeys({47, 47, 78, 78, 31});
  scriptdebugpoint(level, POINT_FRAME);
  EXPECT_EQ(d.debugview, 2);
  EXPECT_EQ(d.firstglobal, 24);
  EXPECT_EQ(d.stepmode, STEP_STEP);
  EXPECT_EQ(level, 2 | DEBUGPOINT_READ | DEBUGPOINT_NEXT | DEBUGPOINT_FOR);
  // The globals view stops at the first global 1005.
  d = ScriptDebug{};
  d.debugview = 2;
  d.firstglobal = 1000;
  level = 2;
  tapkeys({13, 57});
  scriptdebugpoint(level, POINT_FRAME);
  EXPECT_EQ(d.firstglobal, 1005);
  // F10 turns the debugger off.
  tapkeys({68});
  scriptdebugpoint(level, POINT_FRAME);
  EXPECT_EQ(level, 0);
}

TEST_F(Debugger, StepRunsToTheNextPointThroughTheInterpreter) {
  build("global 1 out\nscript main {\nout = 4\nout += 3\n}\n");
  ASSERT_EQ(start("main"), 1);
  scripts.debug.level = 2 | DEBUGPOINT_READ | DEBUGPOINT_NEXT;
  scripts.debug.stepmode = STEP_STEP;
  // The first point that satisfies the step halts; space resumes with no
  // step mode, so the script halts again at its next point, and so on.
  tapkeys({57, 57});
  scripttick();
  EXPECT_EQ(scripts.globals[1], 7);
  EXPECT_EQ(scripts.debug.level, 2);  // the halt cleared the point bits
}

// Two halts in one frame (a step halts at several points of one slice):
// the second display is drawn on a clean page, not over the first.
TEST_F(Debugger, EachHaltDrawsOnACleanPage) {
  build("script main {\nwait(5)\n}\n");
  startmain();
  distinctcolours();
  boxfill(0, 0, 320, 200, 7, drawpage());  // the frame's picture
  ScriptDebug& d = scripts.debug;
  int level = 2;
  d.debugview = 2;  // the globals: five rows of values above the header
  tapkeys({57});
  scriptdebugpoint(level, POINT_FRAME);
  d.debugview = 0;  // the expression: one line
  tapkeys({57});
  scriptdebugpoint(level, POINT_FRAME);
  const int page = drawpage();  // the page that holds the display
  EXPECT_TRUE(shows(page, scriptstatetext(0), 0, 191, 15));
  EXPECT_TRUE(shows(page, "# Name           Depth State CmdKn CmdID", 0, 182, 13));
  int left = 0;
  for (int y = 100; y < 182; y++)
    for (int x = 0; x < 320; x++) left += pixelget(x, y, page) == 115 || pixelget(x, y, page) == 7;
  EXPECT_EQ(left, 0);
}

TEST_F(Debugger, OverlayListsTheSlots) {
  build("script main {\nwait(5)\n}\n");
  startmain();
  pageclear(drawpage());
  scripts.loadedwords = 32768;  // half the cache
  int level = 1;
  scriptdebugger(level, true);
  // The bars across the top (the cache half full) and the header line above
  // the slot list.
  EXPECT_EQ(pixelget(100, 0, drawpage()), eng.video.uicolors[3]);
  EXPECT_EQ(pixelget(200, 0, drawpage()), eng.video.uicolors[0]);
  int drawn = 0;
  for (int y = 170; y < 200; y++)
    for (int x = 0; x < 320; x++) drawn += pixelget(x, y, drawpage()) != 0;
  EXPECT_GT(drawn, 50);
  EXPECT_EQ(scripts.debug.debugslot, 0);
}

// The status column of the slot list, one slot a line from the bottom up
// above the header, slot 0 lowest.
TEST_F(Debugger, SlotListSaysWhatEachSlotIsDoing) {
  build("script averylongscriptname {\nwait(5)\n}\n");
  ASSERT_EQ(start("averylongscriptname"), 1);
  scripttick();
  distinctcolours();
  struct Case {
    int state, kind, value, argc, argn, waitarg;
    const char* shown;
  } cases[] = {
      {-4, NODE_COMMAND, 1, 1, 1, 0, "Suspended"},
      {STATE_WAIT, NODE_COMMAND, 1, 1, 1, 5, "wait(5)"},
      {STATE_WAIT, NODE_COMMAND, 2, 0, 0, 0, "waitforall"},
      {STATE_WAIT, NODE_COMMAND, 3, 1, 1, 1, "waitforhero(1)"},
      {STATE_WAIT, NODE_COMMAND, 4, 1, 1, 2, "waitfornpc(2)"},
      {STATE_WAIT, NODE_COMMAND, 9, 1, 1, 99, "waitforkey(99)"},
      {STATE_WAIT, NODE_COMMAND, 244, 1, 1, 30, "waitscancode(30)"},
      {STATE_WAIT, NODE_COMMAND, 42, 0, 0, 0, "waitforcamera"},
      {STATE_WAIT, NODE_COMMAND, 59, 0, 0, 0, "waitfortextbox"},
      {STATE_WAIT, NODE_COMMAND, 15, 1, 1, 0, "Cmd 15 caused wait"},
      {STATE_NEXT, NODE_SCRIPT, 7, 2, 2, 0, "Called #11"},
      {STATE_NEXT, NODE_COMMAND, 176, 1, 1, 0, "Called #12 by ID"},
      {STATE_NEXT, NODE_SCRIPT, 7, 2, 1, 0, nullptr},  // still evaluating: the raw fields
      {STATE_NEXT, NODE_SCRIPT, 7, 2, 2, 0, nullptr},  // the current slot calls nothing yet
  };
  const int n = static_cast<int>(std::size(cases));
  for (int k = 0; k < n; k++) {
    ScriptSlot& s = scripts.slots[k];
    s = scripts.slots[0];
    s.state = cases[k].state;
    s.kind = cases[k].kind;
    s.value = cases[k].value;
    s.argc = cases[k].argc;
    s.argn = cases[k].argn;
    s.waitarg = cases[k].waitarg;
    s.depth = k % 3;
  }
  int running = scripts.currentscript;
  scripts.currentscript = n - 1;
  pageclear(drawpage());
  int level = 1;
  scriptdebugger(level, true);
  int page = drawpage();
  EXPECT_TRUE(shows(page, "# Name           Depth State CmdKn CmdID", 0, 191, 13));
  for (int k = 0; k < n; k++) {
    const Case& c = cases[k];
    int y = 182 - 9 * k;
    EXPECT_TRUE(shows(page, std::to_string(k), 0, y, 13));
    EXPECT_TRUE(shows(page, "averylongscrip", 16, y, 13));
    EXPECT_TRUE(shows(page, std::to_string(k % 3), 136, y, 13));
    if (c.shown) {
      EXPECT_TRUE(shows(page, c.shown, 184, y, 13));
    } else {
      EXPECT_TRUE(shows(page, std::to_string(c.state), 184, y, 13)) << k;
      EXPECT_TRUE(shows(page, std::to_string(c.kind), 232, y, 13)) << k;
      EXPECT_TRUE(shows(page, std::to_string(c.value), 280, y, 13)) << k;
    }
  }
  scripts.currentscript = running;
}

// The interactive views: the selected slot in colour 3, its variables by
// name with their values, the globals from the first one shown, and the
// expression broken into lines of 40 characters, the first on top.
TEST_F(Debugger, ViewsShowTheSelectedSlotsVariablesAndTheGlobals) {
  build("global 1 out\n"
        "script innerworkings(a, b) {\nvar c, d, e\nc = 30\ne = 50\nwait(b)\n}\n"
        "script mainroutine {\nwait(1)\nout = multiply(2, innerworkings(7, 3))\n}\n");
  ASSERT_EQ(start("mainroutine"), 1);
  scripttick();
  scripttick();
  ASSERT_EQ(scripts.currentscript, 1);
  distinctcolours();
  ScriptDebug& d = scripts.debug;
  int level = 2;
  auto draw = [&](int view) {
    d.debugview = view;
    pageclear(drawpage());
    scriptdebugger(level, true);
    return drawpage();  // the page with the display becomes the drawing page
  };
  // The locals of the called script, three to a row, the first row on top;
  // above them the count, the return value, the header and the slots, the
  // lowest slot first.
  d.debugslot = 1;
  int page = draw(1);
  EXPECT_TRUE(shows(page, "arg0=", 0, 182, 13));
  EXPECT_TRUE(shows(page, "7", 40, 182, 15));
  EXPECT_TRUE(shows(page, "arg1=", 96, 182, 13));
  EXPECT_TRUE(shows(page, "3", 136, 182, 15));
  EXPECT_TRUE(shows(page, "var0=", 192, 182, 13));
  EXPECT_TRUE(shows(page, "30", 232, 182, 15));
  EXPECT_TRUE(shows(page, "var1=", 0, 191, 13));
  EXPECT_TRUE(shows(page, "0", 40, 191, 15));
  EXPECT_TRUE(shows(page, "var2=", 96, 191, 13));
  EXPECT_TRUE(shows(page, "50", 136, 191, 15));
  EXPECT_TRUE(shows(page, "3 local variables and 2 arguments:", 0, 173, 13));
  EXPECT_TRUE(shows(page, "Return value = 0", 0, 164, 13));
  EXPECT_TRUE(shows(page, "# Name           Depth State CmdKn CmdID", 0, 155, 13));
  EXPECT_TRUE(shows(page, "mainroutine", 16, 146, 13));
  EXPECT_TRUE(shows(page, "innerworkings", 16, 137, 3));
  EXPECT_TRUE(shows(page, "wait(3)", 184, 137, 3));

  // Five rows of four globals; the last first global shown is 1005.
  scripts.globals[1005] = -8;
  scripts.globals[1024] = 77;
  d.firstglobal = 1005;
  page = draw(2);
  EXPECT_TRUE(shows(page, "1005=", 0, 155, 13));
  EXPECT_TRUE(shows(page, "-8", 40, 155, 15));
  EXPECT_TRUE(shows(page, "1008=", 216, 155, 13));
  EXPECT_TRUE(shows(page, "1024=", 216, 191, 13));
  EXPECT_TRUE(shows(page, "77", 256, 191, 15));
  EXPECT_TRUE(shows(page, "Global variables:", 0, 146, 13));

  // The expression of the calling slot, longer than a line.
  d.debugslot = 0;
  page = draw(0);
  std::string t = scriptstatetext(0);
  ASSERT_EQ(t, "mainroutine:2/2 setvar:2/2 multiply:2/2 innerworkings");
  EXPECT_TRUE(shows(page, t.substr(0, 40), 0, 182, 15));
  EXPECT_TRUE(shows(page, t.substr(40), 0, 191, 15));
  EXPECT_TRUE(shows(page, "mainroutine", 16, 164, 3));
  EXPECT_TRUE(shows(page, "Called #1", 184, 164, 3));
  EXPECT_TRUE(shows(page, "innerworkings", 16, 155, 13));
  EXPECT_TRUE(scripts.errors.empty());
}

}  // namespace
