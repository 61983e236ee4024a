// A fixture for script tests: sources compiled with the script compiler into
// a scratch working folder, a fresh script state, and a tick driver.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "scriptcompiler.h"
#include "script/script.h"
#include "testutil.h"
#include "world/world.h"

class ScriptTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    scripts.folder = dir.path();
  }
  void TearDown() override {
    clearscriptstate();
    EngineTest::TearDown();
  }
  // Compiles the sources (failing the test on errors) and writes the members.
  void build(const std::string& source, bool version0 = false) {
    ScriptCompileOptions options;
    options.version0 = version0;
    ASSERT_TRUE(compilescripts({{"test.vs", source}}, options, compiled)) << joinederrors();
    for (const LumpEntry& m : compiled.members) dir.write(m.name, m.data);
  }
  std::string joinederrors() const {
    std::string all;
    for (const std::string& e : compiled.errors) all += e + "\n";
    return all;
  }
  int idof(const std::string& name) const { return compiled.ids.at(name); }
  // Starts a script as a trigger would, with arguments.
  int start(const std::string& name, const std::vector<int>& args = {}) {
    int r = startscript(idof(name), scripts.currentscript + 1, true, "test", 0);
    if (r == 1)
      for (size_t i = 0; i < args.size(); i++) setscriptarg(static_cast<int>(i), args[i]);
    return r;
  }
  // Runs ticks until no script is left or the tick count is used up;
  // returns the ticks it took.
  int runticks(int most = 1000) {
    for (int t = 1; t <= most; t++) {
      scripttick();
      if (scripts.currentscript < 0) return t;
    }
    return most;
  }
  CompiledScripts compiled;
};
