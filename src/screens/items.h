// The state of the items, equipment and shop screens: one plain struct, one
// instance (`items`): the screens they open and the screen that is open. The
// inventory and the shops' stock counters they show are the game's
// (game/game.h).
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

// Screens of other subsystems that the shop menu opens. Set by the session
// at start-up; nullptr skips the service (tests, tools).
struct ItemsLinks {
  void (*teamscreen)(bool teammode) = nullptr;
  // The hero picker captioned `caption`: a party slot, or -1 when cancelled.
  int (*heropicker)(const std::string& caption) = nullptr;
  // The save screen; the chosen slot is written.
  void (*savescreen)() = nullptr;
};

// The screen of this subsystem that is open (for the state dump): its
// name ("shop", "buy", "hire", "sell", "inn", "items", "equip"), its
// cursor, and the party slot it shows (-1 none). Empty name: none open.
struct ItemsScreenView {
  std::string name;
  int cursor = 0;
  int hero = -1;
};

struct Items {
  ItemsLinks links;
  ItemsScreenView open;
};

extern Items items;

// Closes the open screen's view; the links stay.
void resetitems();
// Adds "itemsscreen" (the open items, equipment or shop screen) to the state
// dump.
void dumpitemsscreen(nlohmann::json& j);
