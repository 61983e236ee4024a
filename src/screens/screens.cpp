/*
 * Holds the character screens' shared state, resets it whole and dumps the open screen, if any.
 */
#include "screens/screens.h"

#include <nlohmann/json.hpp>

Screens screens;

void resetscreens() { screens = Screens{}; }

void dumpscreensstate(nlohmann::json& j) {
  const ScreensView& v = screens.open;
  if (v.name.empty()) return;
  j["charscreen"] = {{"name", v.name}, {"page", v.page}, {"cursor", v.cursor}, {"hero", v.hero}};
}
