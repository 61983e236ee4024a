// The debug log "g_debug.txt" in the current folder: one line an entry,
// appended and closed each time so that it survives a crash.
#pragma once

#include <string>

void logdebug(const std::string& text);
// Where the log goes (tests point it elsewhere); "g_debug.txt" by default.
void setdebuglogpath(const std::string& path);
const std::string& debuglogpath();
