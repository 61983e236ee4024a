// The program entry: the command line, the backend, start-up and the clean
// exit shared by every way a run can end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/errors.h"  // ProgramExit

struct ProgramOptions {
  bool headless = false;
  bool seedgiven = false;
  uint64_t seed = 0;
  std::string inputfile;
  int64_t runfor = -1;
  std::vector<std::string> shots;
  std::string dumpfile;
  std::string configfile;    // --config: the settings file to use
  std::string recordfile;    // --record: the key events of the run go here
  std::string savepath;      // --save-path: the folder saves go to ("" the usual place)
  std::string logfile;       // --log: the debug log ("" the usual place)
  std::string scaling;       // --scaling: "integer", "stretch" or "" (the settings file's)
  bool usesettings = false;  // the settings file is read and written
  std::vector<std::string> rest;  // display options and the game, in order
};

// The exit code of a run ended by an internal fault (an exception nothing
// below handled, such as memory running out); the clean-up still ran.
constexpr int INTERNALERROR = 70;

// Parses the program's own options; returns -1 to go on, or an exit code
// (after --help, --version or an error, already reported).
int parseprogramoptions(int argc, char** argv, ProgramOptions& out);
int veltamormain(int argc, char** argv);
