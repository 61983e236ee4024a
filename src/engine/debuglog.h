// The debug log "g_debug.txt": one line an entry, appended and closed each
// time so that it survives a crash. Real runs keep it in the user's state
// folder, headless runs in the current folder, --log FILE where it says.
#pragma once

#include <string>

void logdebug(const std::string& text);
// Where the log goes (tests point it elsewhere); "g_debug.txt" by default.
// With makefolder, the missing folders of path are made (private) when the
// first entry is written.
void setdebuglogpath(const std::string& path, bool makefolder = false);
const std::string& debuglogpath();
// The text with the private working folder's paths given under the game
// file's name: "<work>/quest.gen" reads "quest.rpg: quest.gen", the game's
// base "<work>/quest" reads "quest.rpg". logdebug writes it so.
std::string publicpaths(const std::string& text);
