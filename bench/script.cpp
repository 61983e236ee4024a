// The interpreter against Lua 5.4 (the lua5.4 program, run as a child
// process in the same run) on the same programs:
//   a tight loop (10 million turns of a local addition and a comparison),
//   script calls (the recursive fib(25): 242,785 calls),
//   a loop that calls commands (a million globalget and globalset, against
//   a Lua table),
//   a loop that calls a script that calls those commands (a million calls,
//   against a Lua function),
//   string building (199,999 numbers and commas appended to a string that
//   is cleared past 200 characters).
// Both sides are timed in CPU seconds (Lua times itself with os.clock, so
// its start-up is not counted), in rounds that alternate between the two;
// the medians are compared. Each ratio is printed with its goal, and with
// MISSED when it is not met. The files the run writes are removed at its end.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "engine/archive.h"
#include "engine/debuglog.h"
#include "platform/platform.h"
#include "script/script.h"
#include "scriptcompiler.h"

namespace {

constexpr int ROUNDS = 7;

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
    "}\n"
    "script 4 commands {\n"
    "  var i\n"
    "  for (i, 1, 1000000) { globalset(200 + i mod 100, globalget(200 + i mod 100) + 1) }\n"
    "}\n"
    "script 6 bump(g) {\n"
    "  globalset(g, globalget(g) + 1)\n"
    "}\n"
    "script 7 callscommands {\n"
    "  var i\n"
    "  for (i, 1, 1000000) { bump(200 + i mod 100) }\n"
    "}\n"
    "script 5 strings {\n"
    "  var i\n"
    "  for (i, 1, 199999) {\n"
    "    stringaddnumber(0, i)\n"
    "    stringaddchar(0, 44)\n"
    "    if (stringlen(0) > 200) { stringclear(0) }\n"
    "  }\n"
    "}\n";

struct Workload {
  const char* name;
  int script;
  const char* lua;  // the same program; it prints the CPU seconds it took
  double goal;      // ours / Lua at most
};

const Workload WORKLOADS[] = {
    {"loop of 10,000,000 additions", 1,
     "local t0 = os.clock()\n"
     "local i, s = 0, 0\n"
     "while i < 10000000 do\n"
     "  i = i + 1\n"
     "  s = s + i\n"
     "end\n"
     "io.write(os.clock() - t0)\n",
     1.0},
    {"fib(25), 242,785 calls", 2,
     "local function fib(n)\n"
     "  if n < 2 then return n end\n"
     "  return fib(n - 1) + fib(n - 2)\n"
     "end\n"
     "local t0 = os.clock()\n"
     "assert(fib(25) == 75025)\n"
     "io.write(os.clock() - t0)\n",
     1.5},
    {"1,000,000 turns calling commands", 4,
     "local t = {}\n"
     "for k = 0, 1024 do t[k] = 0 end\n"
     "local t0 = os.clock()\n"
     "for i = 1, 1000000 do t[200 + i % 100] = t[200 + i % 100] + 1 end\n"
     "io.write(os.clock() - t0)\n"
     "assert(t[200] == 10000)\n",
     2.0},
    {"1,000,000 calls of a script with commands", 7,
     "local t = {}\n"
     "for k = 0, 1024 do t[k] = 0 end\n"
     "local function bump(g) t[g] = t[g] + 1 end\n"
     "local t0 = os.clock()\n"
     "for i = 1, 1000000 do bump(200 + i % 100) end\n"
     "io.write(os.clock() - t0)\n"
     "assert(t[200] == 10000)\n",
     2.0},
    {"string building, 199,999 numbers", 5,
     "local t0 = os.clock()\n"
     "local s = ''\n"
     "for i = 1, 199999 do\n"
     "  s = s .. i\n"
     "  s = s .. ','\n"
     "  if #s > 200 then s = '' end\n"
     "end\n"
     "io.write(os.clock() - t0)\n",
     1.2},
};

std::string folder;  // the compiled scripts and the Lua programs

double cpuseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool preparescripts() {
  CompiledScripts compiled;
  if (!compilescripts({{"bench.vs", SOURCE}}, {}, compiled)) return false;
  folder = plat::makeprivatedir(tempfolder() + "veltamor-bench-script-");
  if (folder.empty()) return false;
  folder += "/";
  for (const LumpEntry& m : compiled.members)
    if (!writewholefile(folder + m.name, m.data)) return false;
  return true;
}

// CPU seconds of one run of script id, false when it came out wrong.
bool runours(int id, bool direct, double& seconds) {
  clearscriptstate();
  scripts.folder = folder;
  scripts.directeval = direct;
  double t0 = cpuseconds();
  startscript(id, 0, true, "bench", 0);
  while (scripts.currentscript >= 0) scripttick();
  seconds = cpuseconds() - t0;
  scripts.directeval = true;
  switch (id) {
    case 1: return scripts.globals[1] == static_cast<int32_t>(50000005000000LL & 0xFFFFFFFF);
    case 2: return scripts.globals[1] == 75025;
    case 4:
    case 7:
      for (int g = 200; g < 300; g++)
        if (scripts.globals[g] != 10000) return false;
      return true;
    case 5: {
      std::string expect;
      for (int i = 1; i <= 199999; i++) {
        expect += std::to_string(i) + ",";
        if (expect.size() > 200) expect.clear();
      }
      return scripts.strings[0].text == expect;
    }
    default: return true;
  }
}

// CPU seconds lua5.4 reports for the program; -1 when it cannot be run.
double runlua(const std::string& program) {
  std::FILE* p = popen(("lua5.4 " + program).c_str(), "r");
  if (p == nullptr) return -1;
  char line[64] = {};
  bool got = std::fgets(line, sizeof line, p) != nullptr;
  int status = pclose(p);
  if (!got || status != 0) return -1;
  return std::atof(line);
}

void report(const char* what, double ours, double lua, double goal) {
  double ratio = ours / lua;
  std::printf("%-40s ours %7.4f s, Lua 5.4 %7.4f s: %5.2f (goal: at most %.2f)%s\n", what, ours, lua, ratio, goal,
              ratio <= goal ? "" : "  MISSED");
}

}  // namespace

// With an argument, only the workloads whose name holds it run (for a
// profiler).
int main(int argc, char** argv) {
  std::string only = argc > 1 ? argv[1] : "";
  setdebuglogpath("/dev/null");
  installcommands();
  if (!preparescripts()) {
    std::printf("the bench scripts do not compile or cannot be written\n");
    return 1;
  }
  bool haslua = std::system("command -v lua5.4 >/dev/null 2>&1") == 0;
  if (!haslua) std::printf("lua5.4 is not installed: no comparison, every goal MISSED\n");
  int failures = 0;
  std::printf("CPU seconds, median of %d rounds:\n", ROUNDS);
  for (const Workload& w : WORKLOADS) {
    if (std::string(w.name).find(only) == std::string::npos) continue;
    std::string program = folder + "bench" + std::to_string(w.script) + ".lua";
    if (!writewholefile(program, std::vector<uint8_t>(w.lua, w.lua + std::char_traits<char>::length(w.lua)))) {
      std::printf("cannot write %s\n", program.c_str());
      failures++;
      continue;
    }
    std::vector<double> ours, lua;
    bool right = true;
    for (int r = 0; r < ROUNDS; r++) {
      double s = 0;
      right = runours(w.script, true, s) && right;
      ours.push_back(s);
      if (haslua) {
        double l = runlua(program);
        if (l > 0) lua.push_back(l);
      }
    }
    if (!right) {
      std::printf("%-40s came out wrong  MISSED\n", w.name);
      failures++;
    } else if (lua.empty()) {
      std::printf("%-40s ours %7.4f s; no Lua time  MISSED\n", w.name, median(ours));
    } else {
      report(w.name, median(ours), median(lua), w.goal);
    }
  }
  // The command loop walked node by node, as the interpreter walks code
  // that can wait (and the step debugger all code): for comparison only.
  double walked = 0;
  if (only.empty() && runours(4, false, walked)) std::printf("%-40s %7.4f s (no goal)\n", "the command loop walked node by node", walked);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return failures == 0 ? 0 : 1;
}
