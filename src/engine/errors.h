// The fatal-error screen and the debug word editor.
#pragma once

#include <string>
#include <vector>

#include "engine/records.h"
#include "engine/video.h"

struct ErrorState {
  // Fatal messages the user chose to go on after: shown once, then only
  // logged (a missing lump is met again for every sprite that needs it).
  std::vector<std::string> goneon;
};

// Thrown to end the process cleanly from anywhere (the quit keys, the fatal
// screen's Esc): the program's entry catches it, cleans up and exits with
// the code.
struct ProgramExit {
  int code;
};

// The exit code of a program ended on the fatal screen: Esc, the close
// button, a signal-free end of the run while it waits.
constexpr int FATALEXITCODE = 1;

// The fatal screen: Esc ends the program (throws ProgramExit{1}); any other
// key shows a second screen, where Esc ends the program after removing the
// program's temporary files and any other key returns, so that the caller
// goes on with whatever data it has. Before initvideo it only logs. Paths
// in the working folder are shown under the name of the game file; while
// the palette in effect cannot show the screen (none loaded yet, or faded
// to black) it draws with the default interface palette.
void fatalscreen(const std::string& message);
// A palette that shows the engine's screens with the default interface
// colours: entries 0..15 the 16-colour default, then sixteen grey ramps.
void defaultinterfacepalette(Palette& p);
// The debug screen for the 16-bit words array[0..lastindex]: pick an index,
// edit its value, toggle its bits with 0..9 and A..F; Esc leaves.
void debugwordeditor(IntArray& array, const std::string& name, int lastindex);
