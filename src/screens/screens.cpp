/*
 * Holds the one shared screens state, with its reset and its dump, and steps between the heroes of
 * the active party.
 */
#include "screens/screens.h"

#include <nlohmann/json.hpp>

#include "engine/input.h"
#include "game/game.h"
#include "game/party.h"

Screens screens;

void stepheroslot(int& slot, const std::function<void()>& moved) {
  for (int step : {-1, 1}) {
    if (controlstate(step < 0 ? CTRL_LEFT : CTRL_RIGHT) <= 1) continue;
    // A lone hero is found again on the fourth step, and moved() still runs although the slot is
    // unchanged.
    for (int k = 0; k < ACTIVESLOTS; k++) {
      slot = (slot + step + ACTIVESLOTS) % ACTIVESLOTS;
      if (slotoccupied(game.party, slot)) break;
    }
    moved();
  }
}

void resetscreens() { screens = Screens{}; }

void dumpscreensstate(nlohmann::json& j) {
  const ScreensView& v = screens.open;
  if (v.name.empty()) return;
  j["charscreen"] = {{"name", v.name}, {"page", v.page}, {"cursor", v.cursor}, {"hero", v.hero}};
}
