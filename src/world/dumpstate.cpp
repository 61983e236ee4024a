#include "world/dumpstate.h"

#include "audio/music.h"
#include "battle/battle.h"
#include "engine/engine.h"
#include "items/inventory.h"
#include "platform/platform.h"
#include "script/script.h"
#include "world/tags.h"
#include "world/world.h"

nlohmann::json dumpstate() {
  nlohmann::json j;
  j["time_ms"] = plat::ticksms();
  j["frames"] = eng.video.framesshown;
  j["song"] = currentsong();
  j["volume"] = getvolume();
  j["textbox"] = world.loop.textboxshown;
  j["choice"] = world.loop.choicecursor;
  j["showbox"] = world.loop.showbox;
  nlohmann::json globals = nlohmann::json::object();
  for (int g = 0; g < GLOBALCOUNT; g++)
    if (scripts.globals[g] != 0) globals[std::to_string(g)] = scripts.globals[g];
  j["globals"] = globals;
  nlohmann::json running = nlohmann::json::array();
  for (int s = 0; s <= scripts.currentscript && s < SCRIPTSLOTCOUNT; s++)
    running.push_back({{"id", scripts.slots[s].id}, {"state", scripts.slots[s].state}, {"depth", scripts.slots[s].depth}});
  j["scripts"] = running;
  const World& w = world;
  const Caravan& c = w.caravan;
  j["map"] = w.loop.curmap;
  j["x"] = c.trailx[0];
  j["y"] = c.traily[0];
  j["dir"] = c.traildir[0];
  j["gen"] = std::vector<int32_t>(w.gen.begin(), w.gen.end());
  nlohmann::json tags = nlohmann::json::array();
  for (int t = 0; t < TAGWORDS * 16; t++)
    if (istag(t)) tags.push_back(t);
  j["tags"] = tags;
  j["stepcount"] = w.loop.stepcount;
  nlohmann::json caravan = nlohmann::json::array();
  for (int i = 0; i < TRAILLEN; i++)
    caravan.push_back({{"x", c.trailx[i]}, {"y", c.traily[i]}, {"dir", c.traildir[i]}, {"z", c.trailz[i]}});
  j["caravan"] = caravan;
  j["camera"] = {{"camx", c.camx}, {"camy", c.camy}};
  nlohmann::json hp = nlohmann::json::array();
  for (int s = 0; s < 4; s++) hp.push_back(battle.party.partystats.stat[s][ROW_CURRENT][STAT_HP]);
  j["hp"] = hp;
  j["money"] = w.loop.money;
  j["quitstate"] = w.session.quitstate;
  j["gameover"] = w.session.gameover;
  nlohmann::json npcs = nlohmann::json::array();
  for (int i = 0; i < NPCCOUNT; i++) {
    const NPCInst& n = w.map.npcs[i];
    if (n.id == 0) continue;
    npcs.push_back({{"index", i}, {"id", n.id}, {"x", n.x}, {"y", n.y}, {"dir", n.dir}});
  }
  j["npcs"] = npcs;
  j["vehicle"] = std::vector<int>(std::begin(w.ridestate), std::end(w.ridestate));
  nlohmann::json items = nlohmann::json::array();
  for (const InventorySlot& s : inventory.slots)
    if (s.used & 1) items.push_back({s.item, s.count});
  j["inventory"] = items;
  return j;
}
