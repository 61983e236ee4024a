// The engine library's process-wide state: one plain struct, one instance
// (`eng`), so that a test can reset it with resetengine().
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/automation.h"
#include "engine/display.h"
#include "engine/errors.h"
#include "engine/input.h"
#include "engine/palette.h"
#include "engine/records.h"
#include "engine/screenkit.h"
#include "engine/settings.h"
#include "engine/sprites.h"
#include "engine/text.h"
#include "engine/video.h"

struct LogState {
  std::string path = "g_debug.txt";
  bool makefolder = false;  // the log's folder is made when it is first written
  bool warned = false;      // a log that cannot be written was said on stderr
};

struct Engine {
  LogState log;
  RecordsState records;
  VideoState video;
  DisplayState display;
  PaletteState palette;
  InputState input;
  SpriteState sprites;
  TextState text;
  AutomationState automation;
  ScreenKitState screens;
  SettingsState settings;
  ErrorState errors;
};

extern Engine eng;

// Puts every engine table back to its start-up value (frees the pages).
void resetengine();
// Adds the engine's part of the --dump-state record: time_ms, frames.
void dumpenginestate(nlohmann::json& j);
