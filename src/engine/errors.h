// The fatal-error screen and the debug word editor.
#pragma once

#include <string>

#include "engine/records.h"

// Thrown to end the process cleanly from anywhere (the quit keys, the fatal
// screen's Esc): the program's entry catches it, cleans up and exits with
// the code.
struct ProgramExit {
  int code;
};

// The fatal screen: Esc ends the program (throws ProgramExit{0}); any other
// key shows a second screen, where Esc ends the program after removing the
// program's temporary files and any other key returns, so that the caller
// goes on with whatever data it has. Before initvideo it only logs.
void fatalscreen(const std::string& message);
// The debug screen for the 16-bit words array[0..lastindex]: pick an index,
// edit its value, toggle its bits with 0..9 and A..F; Esc leaves.
void debugwordeditor(IntArray& array, const std::string& name, int lastindex);
