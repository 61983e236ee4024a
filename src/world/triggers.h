// Starting trigger scripts from the game's events.
#pragma once

#include <initializer_list>

// Starts script id (a trigger number when table is 1) for the event named
// kind, suspending the running script, and hands it args. Nothing is started
// for id 0. Returns startscript's result: 1 started, 0 failed, 2 nothing run.
int triggerscript(int id, const char* kind, std::initializer_list<int> args, int table = 1);
