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

// Shows the fatal screen; returns only when the user chooses to go on.
void fatalscreen(const std::string& message);
void debugwordeditor(IntArray& array, const std::string& name, int lastindex);
