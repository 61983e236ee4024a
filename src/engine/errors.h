// The fatal-error screen and the debug word editor.
#pragma once

#include <string>

#include "engine/records.h"

// Shows the fatal screen; returns only when the user chooses to go on.
void fatalscreen(const std::string& message);
void debugwordeditor(IntArray& array, const std::string& name, int lastindex);
