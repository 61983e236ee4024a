/*
 * Holds the one engine instance, puts it back to its start-up state and writes a few of its live
 * values into a JSON record.
 */
#include "engine/engine.h"

#include <nlohmann/json.hpp>

#include "engine/errors.h"
#include "platform/platform.h"

Engine eng;

void resetengine() {
  freepages();
  eng.log = LogState{};
  eng.records = RecordsState{};
  // The assignment above replaced the whole struct, hook included, so the hook is set after it.
  eng.records.fatalhook = fatalscreen;
  // VideoState, DisplayState and PaletteState are plain values.
  eng.video = VideoState{};
  eng.display = DisplayState{};
  eng.palette = PaletteState{};
  eng.automation = AutomationState{};
  eng.screens = ScreenKitState{};
  eng.settings = SettingsState{};
  eng.errors = ErrorState{};
  resettext();
  resetsprites();
  // InputState holds a mutex and cannot be assigned, so resetinput sets its fields one by one.
  resetinput();
  defaultuicolors(eng.video.uicolors);
}

void dumpenginestate(nlohmann::json& j) {
  j["time_ms"] = plat::ticksms();
  j["frames"] = eng.video.framesshown;
  j["fastforward"] = fastforwarding();
  j["focus_paused"] = eng.input.focuspaused;
  j["pad_present"] = eng.input.padpresent;  // a game controller (or a scripted pad) is there
  const DisplayState& d = eng.display;
  j["display"] = {{"windowed", d.windowed}, {"zoom", d.zoom}, {"width", d.outw}, {"height", d.outh},
                  {"caption", d.caption}};
}
