#include "world/dumpstate.h"

#include "audio/music.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "script/script.h"
#include "world/world.h"

nlohmann::json dumpstate() {
  nlohmann::json j;
  j["time_ms"] = plat::ticksms();
  j["frames"] = eng.video.framesshown;
  j["song"] = currentsong();
  j["volume"] = getvolume();
  j["textbox"] = world.loop.textboxshown;
  j["choice"] = world.loop.choicecursor;
  nlohmann::json globals = nlohmann::json::object();
  for (int g = 0; g < GLOBALCOUNT; g++)
    if (scripts.globals[g] != 0) globals[std::to_string(g)] = scripts.globals[g];
  j["globals"] = globals;
  nlohmann::json running = nlohmann::json::array();
  for (int s = 0; s <= scripts.currentscript && s < SCRIPTSLOTCOUNT; s++)
    running.push_back({{"id", scripts.slots[s].id}, {"state", scripts.slots[s].state}, {"depth", scripts.slots[s].depth}});
  j["scripts"] = running;
  return j;
}
