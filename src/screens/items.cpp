/*
 * Defines the shared items state; resetting it clears the open view but carries the links across.
 */
#include "screens/items.h"

#include <nlohmann/json.hpp>

Items items;

void resetitems() {
  ItemsLinks links = items.links;
  items = Items{};
  items.links = links;
}

void dumpitemsscreen(nlohmann::json& j) {
  if (!items.open.name.empty())
    j["itemsscreen"] = {{"name", items.open.name}, {"cursor", items.open.cursor}, {"hero", items.open.hero}};
}
