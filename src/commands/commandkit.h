// What every script command reads and gives back: its arguments, its result
// and the script's truth values (1 true, 0 false).
#pragma once

#include <algorithm>
#include <cstdint>

#include "script/script.h"

// Argument i of the running command.
inline int32_t arg(int i) { return scripts.scriptargs[i]; }
// How many arguments the running script was called with.
inline int argcount() { return scripts.currentscript >= 0 ? scripts.slots[scripts.currentscript].argc : 0; }
// The command's result, handed back to the script.
inline void result(int32_t v) { scripts.scriptresult = v; }
inline int truthof(bool b) { return b ? 1 : 0; }
// A wide value cut to the script's 32 bits at either end.
inline int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
