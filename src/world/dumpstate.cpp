/*
 * Collects the program's state by passing one JSON object by reference through the subsystems in a
 * fixed order, then returns it by value.
 */
#include "world/dumpstate.h"

#include <nlohmann/json.hpp>

#include "audio/audio.h"
#include "battle/battle.h"
#include "engine/engine.h"
#include "items/inventory.h"
#include "screens/screens.h"
#include "script/script.h"
#include "world/world.h"

nlohmann::json dumpstate() {
  nlohmann::json j;
  dumpenginestate(j);
  dumpaudiostate(j);
  dumpworldstate(j);
  dumpbattlestate(j);
  dumpinventory(j);
  dumpscreensstate(j);
  dumpscriptstate(j);
  return j;
}
