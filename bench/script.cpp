// The interpreter on a tight loop (10 million iterations of a local addition
// and a comparison) and on script calls (the recursive fib(25): 242,785
// calls), each against the same program in Lua 5.4 (the lua5.4 program, run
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
    "}\n"
    "script 2 fibmain {\n"
    "  out = fib(25)\n"
    "}\n"
    "script 3 fib(n) {\n"
    "  if (n < 2) { exitreturn(n) }\n"
    "  return fib(n - 1) + fib(n - 2)\n"
    "}\n";

const char* const LUASOURCE =
    "local i, s = 0, 0\n"
    "while i < 10000000 do\n"
    "  i = i + 1\n"
    "  s = s + i\n"
    "end\n";

const char* const LUAFIB =
    "local function fib(n)\n"
    "  if n < 2 then return n end\n"
    "  return fib(n - 1) + fib(n - 2)\n"
    "end\n"
    "assert(fib(25) == 75025)\n";

std::string folder;
double oursseconds = 0;
double stepwiseseconds = 0;
double luaseconds = -1;
double fibseconds = 0;
double luafibseconds = -1;

bool preparescripts() {
  CompiledScripts compiled;
  if (!compilescripts({{"loop.vs", SOURCE}}, {}, compiled)) return false;
  folder = tempfolder() + "veltamor-bench-script/";
  plat::makedir(folder);
  for (const LumpEntry& m : compiled.members)
    if (!writewholefile(folder + m.name, m.data)) return false;
  return true;
}

void runscript(int id) {
  startscript(id, 0, true, "bench", 0);
  while (scripts.currentscript >= 0) scripttick();
}

// Runs script id once a benchmark iteration, keeping the time of the last
// run in seconds; direct = false walks every node step by step. False when
// the scripts could not be prepared.
bool timescript(benchmark::State& state, int id, bool direct, double& seconds) {
  setdebuglogpath("/dev/null");
  clearscriptstate();
  if (!preparescripts()) {
    state.SkipWithError("the scripts do not compile");
    return false;
  }
  scripts.folder = folder;
  scripts.directeval = direct;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    runscript(id);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(scripts.globals[1]);
  }
  scripts.directeval = true;
  return true;
}

void BM_ScriptLoop(benchmark::State& state) {
  if (timescript(state, 1, true, oursseconds)) state.SetItemsProcessed(state.iterations() * ITERATIONS);
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same loop walked node by node, as the interpreter does for code that
// can wait (and the step debugger for all code).
void BM_ScriptLoopStepwise(benchmark::State& state) {
  if (timescript(state, 1, false, stepwiseseconds)) state.SetItemsProcessed(state.iterations() * ITERATIONS);
}
BENCHMARK(BM_ScriptLoopStepwise)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScriptFib(benchmark::State& state) {
  if (timescript(state, 2, true, fibseconds) && scripts.globals[1] != 75025)
    state.SkipWithError("fib(25) came out wrong");
}
BENCHMARK(BM_ScriptFib)->Unit(benchmark::kMillisecond)->Iterations(3);

// Seconds lua5.4 takes for source, less its own start-up; -1 when it cannot
// be run.
double luarun(benchmark::State& state, const char* name, const char* source) {
  if (std::system("command -v lua5.4 >/dev/null 2>&1") != 0) {
    state.SkipWithError("lua5.4 is not installed");
    return -1;
  }
  std::string script = tempfolder() + "veltamor-bench-" + name + ".lua";
  std::FILE* f = std::fopen(script.c_str(), "w");
  if (!f) {
    state.SkipWithError("cannot write the Lua script");
    return -1;
  }
  std::fputs(source, f);
  std::fclose(f);
  // The start-up of the Lua program is measured alone and taken off.
  std::string empty = "lua5.4 -e '' ";
  std::string run = "lua5.4 " + script;
  double seconds = -1;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (std::system(empty.c_str()) != 0) state.SkipWithError("lua5.4 failed");
    auto t1 = std::chrono::steady_clock::now();
    if (std::system(run.c_str()) != 0) state.SkipWithError("lua5.4 failed");
    auto t2 = std::chrono::steady_clock::now();
    seconds = std::chrono::duration<double>((t2 - t1) - (t1 - t0)).count();
    state.SetIterationTime(seconds);
  }
  std::remove(script.c_str());
  return seconds;
}

void BM_LuaLoop(benchmark::State& state) { luaseconds = luarun(state, "loop", LUASOURCE); }
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_LuaFib(benchmark::State& state) { luafibseconds = luarun(state, "fib", LUAFIB); }
BENCHMARK(BM_LuaFib)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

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
  if (fibseconds > 0 && luafibseconds > 0)
    std::printf("fib(25): %.3f s, Lua 5.4: %.3f s, ratio (ours / Lua): %.2f (goal: at most 2.00)\n", fibseconds,
                luafibseconds, fibseconds / luafibseconds);
  return 0;
}
