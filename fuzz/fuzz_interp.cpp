// The interpreter on arbitrary code words: byte 0 gives the variable count,
// the rest are 32-bit little-endian code words run as one script for a few
// ticks. Faults must end in a message, never in a read outside the code.
// Then the same bytes, six at a time, pick commands and their arguments
// from the extremes (the ends of the 32-bit range, -1, 0, the first numbers
// past every table) and run each as the command node of a waiting slot, with
// a tick after it: no command may read or write outside a table, crash or
// hang on any argument.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "battle/battle.h"
#include "commands/commands.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "game/game.h"
#include "script/commandids.h"
#include "script/script.h"
#include "session/gamestate.h"
#include "world/world.h"

namespace {

constexpr int32_t EXTREMES[] = {INT32_MIN, INT32_MIN + 1, -32769, -32768, -301, -300, -299, -2, -1, 0, 1, 2, 3,
                                4, 5, 7, 8, 12, 13, 15, 16, 19, 20, 23, 24, 31, 32, 33, 35, 36, 37, 38, 39, 40,
                                41, 63, 64, 99, 100, 127, 128, 143, 144, 147, 148, 159, 160, 199, 200, 254, 255,
                                256, 299, 300, 1000, 1024, 1025, 2031, 2032, 2048, 16383, 16384, 32767, 32768,
                                65535, 65536, INT32_MAX - 1, INT32_MAX};
constexpr size_t EXTREMECOUNT = sizeof(EXTREMES) / sizeof(EXTREMES[0]);
constexpr size_t PICKBYTES = 6;
constexpr size_t MOSTPICKS = 4096;

// The commands that open a modal screen wait for keys no fuzz input gives;
// they are left out.
bool opensascreen(int id) {
  switch (id) {
    case CMD_SHOPRUN:
    case CMD_HEROPICKERRUN:
    case CMD_HERONAMINGRUN:
    case CMD_STATUSSCREENRUN:
    case CMD_MINIMAPRUN:
    case CMD_SPELLSCREENRUN:
    case CMD_ITEMSCREENRUN:
    case CMD_EQUIPSCREENRUN:
    case CMD_SAVESCREENRUN:
    case CMD_PARTYORDERRUN:
    case CMD_PARTYTEAMRUN:
    case CMD_SAVESCREENOPTIONAL:
    case CMD_LOADSCREENRUN:
    case CMD_MAINMENURUN:
      return true;
    default:
      return false;
  }
}

// A scratch folder for everything the commands write (save file, record
// copies, map states), removed when the process ends.
std::string scratchfolder;
void removescratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratchfolder, ec);
}
const std::string& scratch() {
  if (scratchfolder.empty()) {
    char name[] = "/tmp/veltamor-fuzz-XXXXXX";
    scratchfolder = std::string(::mkdtemp(name) ? name : "/tmp") + "/";
    std::atexit(removescratch);
    ::setenv("XDG_DATA_HOME", scratchfolder.c_str(), 1);
  }
  return scratchfolder;
}

// Runs command `id` with `argc` arguments as the node of slot 0.
void runpicked(int id, int argc, const int32_t* args) {
  if (opensascreen(id)) return;
  scripts.currentscript = 0;
  ScriptSlot& s = scripts.slots[0];
  s.state = STATE_NEXT;
  s.kind = NODE_COMMAND;
  s.value = id;
  s.argc = argc;
  s.argn = argc;
  for (int i = 0; i < SCRIPTARGCOUNT; i++) scripts.scriptargs[i] = i < argc ? args[i] : 0;
  scripts.scriptresult = 0;
  runcommand(id);
  if (scripts.currentscript >= 0 && scripts.slots[scripts.currentscript].state == STATE_WAIT)
    waitconditionmet(scripts.slots[scripts.currentscript]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setdebuglogpath("/dev/null");
  installcommands();
  clearscriptstate();
  scripts.folder = "/nonexistent-veltamor-fuzz/";
  scripts.steplimit = 200000;
  if (size < 1) return 0;
  ScriptCode& c = scripts.cache[0];
  c.id = 1;
  c.varcount = data[0] % 40;
  c.argcount = 999;
  size_t words = (size - 1) / 4;
  c.code.resize(words);
  for (size_t i = 0; i < words; i++) std::memcpy(&c.code[i], data + 1 + 4 * i, 4);
  c.size = static_cast<int32_t>(words);
  scripts.loadedcount = 1;
  scripts.loadedwords = c.size;
  ScriptSlot& s = scripts.slots[0];
  s = ScriptSlot{};
  s.codeslot = 0;
  s.state = STATE_READ;
  s.id = 1;
  scripts.slots[1].heapbase = c.varcount;
  c.users = 1;
  scripts.currentscript = 0;
  for (int tick = 0; tick < 8 && scripts.currentscript >= 0; tick++) scripttick();

  // Commands with extreme arguments. Every path a command may write to
  // lies in the scratch folder; the game's lumps are not there.
  stopallscripts();
  resetplaythrough();
  world.session.gamebase = scratch() + "game";
  world.session.workingfolder = scratch();
  world.session.savefile = scratch() + "game.sav";
  game.paths.gamebase = world.session.gamebase;
  game.paths.workingfolder = world.session.workingfolder;
  eng.palette.gamebase = world.session.gamebase;
  ScriptCode& host = scripts.cache[0];
  host = ScriptCode{};
  host.id = 1;
  host.code.assign(8, 0);
  host.size = 8;
  host.argcount = 999;
  host.users = 1;
  scripts.slots[0] = ScriptSlot{};
  scripts.slots[1].heapbase = 0;
  for (size_t p = 0; p + PICKBYTES <= size && p / PICKBYTES < MOSTPICKS; p += PICKBYTES) {
    int id = (data[p] | (data[p + 1] << 8)) % (COMMANDCOUNT + 2);
    int argc = data[p + 2] % 7;
    int32_t args[6];
    for (int i = 0; i < 6; i++) args[i] = EXTREMES[data[p + (i % 3) + 3] * (i + 1) % EXTREMECOUNT];
    runpicked(id, argc, args);
  }
  stopallscripts();
  clearscriptstate();
  resetplaythrough();
  return 0;
}
