// The script commands' own part: the commands on waits, requests to the main
// loop, suspend switches, variables, scripts and the status line; the wait
// conditions; and the installation of every command group into the
// interpreter's command table.
#pragma once

#include <cstdint>

#include "script/script.h"

// Gives the interpreter its commands: sets scripts.commandhooks (the
// registration, which clearscriptstate runs again, and the wait check) and
// fills the command table. The program calls it once at start-up, before
// the first script runs.
void installcommands();
// Installs the handlers of every command group (these and those of the
// other command files).
void registerscriptcommands();
// The wait condition of the top slot's waiting command: true when it is met.
bool waitconditionmet(ScriptSlot& slot);
// Makes the running script wait in its command, with the wait's argument.
void enterwait(int32_t arg);
// The main loop has served the request of command `id` with `result`: the
// topmost slot waiting in that command (also when a script started since
// suspends it) yields the result when its wait ends, whatever the scripts
// that ran in between left in scriptresult.
void setwaitresult(int id, int32_t result);
// Positions, steps and speeds that scripts give the world are kept within
// +-WORLDLIMIT pixels, so that the world's own arithmetic on them (sums, the
// camera, tile division) cannot overflow.
constexpr int32_t WORLDLIMIT = 1 << 24;
int32_t worldpixels(int32_t v);
// A tile count in pixels (x 20), within the same limit.
int32_t worldtiles(int32_t tiles);
