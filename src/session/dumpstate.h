// The play-through state as JSON, for --dump-state. Each subsystem writes
// its own fields in its dump routine beside its state (dumpenginestate,
// dumpworldstate, ...); a new subsystem adds one call here.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

nlohmann::json dumpstate();

// Game texts are 8-bit codes and file names any bytes, but the dump is
// UTF-8: a text that is valid UTF-8 stays as it is; in any other text each
// byte that does not begin a valid sequence stands for itself read as
// Latin-1 (byte 0xFF becomes U+00FF).
std::string utf8text(const std::string& text);
// Makes every text of j (keys too) valid UTF-8 with utf8text.
void makeutf8(nlohmann::json& j);
