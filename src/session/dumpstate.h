// The play-through state as JSON, for --dump-state. Each subsystem writes
// its own fields in its dump routine beside its state (dumpenginestate,
// dumpworldstate, ...); a new subsystem adds one call here.
#pragma once

#include <nlohmann/json.hpp>

nlohmann::json dumpstate();
