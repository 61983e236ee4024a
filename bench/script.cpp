// The interpreter on a tight loop: 10 million iterations of a local addition
// and a comparison, against the same loop in Lua 5.4 (the lua5.4 program, run
// as a child process in the same run; skipped when it is not installed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "platform/platform.h"
#include "script/script.h"
#include "scriptcompiler.h"

namespace {

constexpr int ITERATIONS = 10000000;

const char* const SOURCE =
    "global 1 out\n"
    "script 1 loop {\n"
    "  var i = 0, s = 0\n"
    "  while (i < 10000000) {\n"
    "    i += 1\n"
    "    s = s + i\n"
    "  }\n"
    "  out = s\n"
    "}\n";

const char* const LUASOURCE =
    "local i, s = 0, 0\n"
    "while i < 10000000 do\n"
    "  i = i + 1\n"
    "  s = s + i\n"
    "end\n";

std::string folder;
double oursseconds = 0;
double stepwiseseconds = 0;
double luaseconds = -1;

bool preparescripts() {
  CompiledScripts compiled;
  if (!compilescripts({{"loop.vs", SOURCE}}, {}, compiled)) return false;
  folder = tempfolder() + "veltamor-bench-script/";
  plat::makedir(folder);
  for (const LumpEntry& m : compiled.members)
    if (!writewholefile(folder + m.name, m.data)) return false;
  return true;
}

void runloop() {
  startscript(1, 0, true, "bench", 0);
  while (scripts.currentscript >= 0) scripttick();
}

void BM_ScriptLoop(benchmark::State& state) {
  setdebuglogpath("/dev/null");
  clearscriptstate();
  if (!preparescripts()) {
    state.SkipWithError("the loop script does not compile");
    return;
  }
  scripts.folder = folder;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    runloop();
    oursseconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(scripts.globals[1]);
  }
  state.SetItemsProcessed(state.iterations() * ITERATIONS);
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same loop walked node by node, as the interpreter does for code that
// can wait (and the step debugger for all code).
void BM_ScriptLoopStepwise(benchmark::State& state) {
  setdebuglogpath("/dev/null");
  clearscriptstate();
  if (!preparescripts()) {
    state.SkipWithError("the loop script does not compile");
    return;
  }
  scripts.folder = folder;
  scripts.directeval = false;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    runloop();
    stepwiseseconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(scripts.globals[1]);
  }
  scripts.directeval = true;
  state.SetItemsProcessed(state.iterations() * ITERATIONS);
}
BENCHMARK(BM_ScriptLoopStepwise)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LuaLoop(benchmark::State& state) {
  if (std::system("command -v lua5.4 >/dev/null 2>&1") != 0) {
    state.SkipWithError("lua5.4 is not installed");
    return;
  }
  std::string script = tempfolder() + "veltamor-bench-loop.lua";
  std::FILE* f = std::fopen(script.c_str(), "w");
  if (!f) {
    state.SkipWithError("cannot write the Lua script");
    return;
  }
  std::fputs(LUASOURCE, f);
  std::fclose(f);
  // The start-up of the Lua program is measured alone and taken off.
  std::string empty = "lua5.4 -e '' ";
  std::string run = "lua5.4 " + script;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (std::system(empty.c_str()) != 0) state.SkipWithError("lua5.4 failed");
    auto t1 = std::chrono::steady_clock::now();
    if (std::system(run.c_str()) != 0) state.SkipWithError("lua5.4 failed");
    auto t2 = std::chrono::steady_clock::now();
    luaseconds = std::chrono::duration<double>((t2 - t1) - (t1 - t0)).count();
    state.SetIterationTime(luaseconds);
  }
  std::remove(script.c_str());
}
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (oursseconds > 0 && luaseconds > 0)
    std::printf("script loop: %.3f s, Lua 5.4: %.3f s, ratio (ours / Lua): %.2f (goal: at most 1.00)\n", oursseconds,
                luaseconds, oursseconds / luaseconds);
  else if (oursseconds > 0)
    std::printf("script loop: %.3f s; no Lua comparison (lua5.4 missing)\n", oursseconds);
  if (stepwiseseconds > 0 && luaseconds > 0)
    std::printf("walked node by node: %.3f s, ratio (walked / Lua): %.2f\n", stepwiseseconds,
                stepwiseseconds / luaseconds);
  return 0;
}
