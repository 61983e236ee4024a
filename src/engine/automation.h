// Automation of a run (headless or real): screenshots at given times and the
// bookkeeping for the state dump. The options come from the command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/video.h"

struct Shot {
  int64_t ms = 0;
  std::string file;
  bool taken = false;
};

struct AutomationState {
  std::vector<Shot> shots;
  std::vector<uint8_t> lastshown;  // the page last shown (kept while shots wait)
  Palette lastpalette = {};
  bool anyshown = false;
};

// Adds a shot; arg is "MS:FILE". False with a message when malformed.
bool addshot(const std::string& arg, std::string& error);
// Called by pageshow around presenting a page.
void automationbeforeshow();
void automationaftershow(int page);
// Takes the shots that are due by now (at the end of a run). Returns the
// shots that were never due, for a warning.
std::vector<Shot> automationfinish();
void resetautomation();
