// The character screens' process-wide state: one plain struct, one instance
// (`screens`): the screen open (for the state dump) and the links to the
// screens of other subsystems these open; and the hero stepping that the
// status, spells and equipment screens share.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <cstdlib>
#include <functional>
#include <string>

struct ScreensLinks {
  // The naming screen of a party slot (renames the hero); nullptr skips it.
  void (*heronaming)(int slot) = nullptr;
  // Draws the walking world on a page (drawworld), behind the main menu;
  // nullptr leaves the page as it is.
  void (*drawworld)(int page) = nullptr;
};

// The open screen: "status" or "spells", its page or mode, its cursor and
// the party slot shown. Empty name: none open.
struct ScreensView {
  std::string name;
  int page = 0;
  int cursor = 0;
  int hero = -1;
};

struct Screens {
  ScreensLinks links;
  ScreensView open;
};

extern Screens screens;

// A number without its sign, as the screens show HP and MP.
inline std::string magnitude(long long v) { return std::to_string(std::llabs(v)); }

// Left and right on the status, spells and equipment screens: slot moves to
// the previous or next occupied slot of the active party, wrapping, a step
// for each of the two keys pressed; moved() follows each step.
void stepheroslot(int& slot, const std::function<void()>& moved);

// Puts the state back to its start (the links too).
void resetscreens();
// Adds "charscreen" (the open status or spells screen) to the state dump.
void dumpscreensstate(nlohmann::json& j);
