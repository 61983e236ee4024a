// The script debugger: variable names, the one-line expression text of
// waiting and nested scripts, the halt decision of the step modes, the keys
// of the interactive debugger and the slot overlay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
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

}  // namespace
