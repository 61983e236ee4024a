#include "session/dumpstate.h"

#include <nlohmann/json.hpp>

#include "audio/audio.h"
#include "battle/battle.h"
#include "engine/engine.h"
#include "game/game.h"
#include "screens/items.h"
#include "screens/screens.h"
#include "script/script.h"
#include "world/world.h"

nlohmann::json dumpstate() {
  nlohmann::json j;
  dumpenginestate(j);
  dumpaudiostate(j);
  dumpworldstate(j);
  dumpgamedata(j);
  dumpbattlestate(j);
  dumpitemsscreen(j);
  dumpscreensstate(j);
  dumpscriptstate(j);
  return j;
}
