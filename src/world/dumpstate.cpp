#include "world/dumpstate.h"

#include "audio/music.h"
#include "engine/engine.h"
#include "platform/platform.h"

nlohmann::json dumpstate() {
  nlohmann::json j;
  j["time_ms"] = plat::ticksms();
  j["frames"] = eng.video.framesshown;
  j["song"] = currentsong();
  j["volume"] = getvolume();
  return j;
}
