// A private scratch folder for a fuzz target's files: made on the first call
// (mode 0700, under the temporary folder) and removed with everything in it
// when the process exits. The debug log goes nowhere while fuzzing.
#pragma once

#include <cstdlib>
#include <string>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/workfolder.h"
#include "platform/platform.h"

struct FuzzScratch {
  std::string folder;  // ends in "/"
};

inline FuzzScratch fuzzscratch;

inline const std::string& scratchfolder() {
  if (fuzzscratch.folder.empty()) {
    std::string made = plat::makeprivatedir(tempfolder() + "veltamor-fuzz-");
    if (made.empty()) std::abort();
    fuzzscratch.folder = made + "/";
    setdebuglogpath("/dev/null");
    std::atexit([] { removetree(fuzzscratch.folder.substr(0, fuzzscratch.folder.size() - 1)); });
  }
  return fuzzscratch.folder;
}
