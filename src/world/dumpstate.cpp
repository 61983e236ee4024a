#include "world/dumpstate.h"

#include "audio/music.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "world/world.h"

nlohmann::json dumpstate() {
  nlohmann::json j;
  j["time_ms"] = plat::ticksms();
  j["frames"] = eng.video.framesshown;
  j["song"] = currentsong();
  j["volume"] = getvolume();
  j["textbox"] = world.loop.textboxshown;
  j["choice"] = world.loop.choicecursor;
  return j;
}
