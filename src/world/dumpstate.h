// The play-through state as JSON, for --dump-state: at least time_ms and
// frames; every part of the game that keeps state adds its fields here.
#pragma once

#include <nlohmann/json.hpp>

nlohmann::json dumpstate();
