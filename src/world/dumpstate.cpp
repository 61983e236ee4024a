#include "world/dumpstate.h"

#include "engine/engine.h"
#include "platform/platform.h"

nlohmann::json dumpstate() {
  nlohmann::json j;
  j["time_ms"] = plat::ticksms();
  j["frames"] = eng.video.framesshown;
  return j;
}
