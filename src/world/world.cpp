/*
 * Holds the single World instance, puts it back to its start values and copies a chosen part of it
 * into a JSON object. The reset first releases the two open files that the tables refer to, and
 * the dump only reads the tables.
 */
#include "world/world.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "world/maps.h"
#include "game/tags.h"

World world;

void resetworld() {
  closefoemap();
  // The save file kept open by the last save (see savefile.cpp).
  if (world.save.cache.fd >= 0) ::close(world.save.cache.fd);
  // Both handles must be closed by now, as the fresh World overwrites them. The menu links,
  // textbox links and hooks become null too, so they have to be set again.
  world = World{};
}

void dumpworldstate(nlohmann::json& j) {
  const World& w = world;
  const Caravan& c = w.caravan;
  j["game"] = w.session.gamefile;
  j["textbox"] = w.loop.textboxshown;
  j["choice"] = w.loop.choicecursor;
  j["showbox"] = w.loop.showbox;
  j["map"] = w.loop.curmap;
  j["x"] = c.trailx[0];
  j["y"] = c.traily[0];
  j["dir"] = c.traildir[0];
  j["stepcount"] = w.loop.stepcount;
  nlohmann::json caravan = nlohmann::json::array();
  for (int i = 0; i < TRAILLEN; i++)
    caravan.push_back({{"x", c.trailx[i]}, {"y", c.traily[i]}, {"dir", c.traildir[i]}, {"z", c.trailz[i]}});
  j["caravan"] = caravan;
  j["camera"] = {{"camx", c.camx}, {"camy", c.camy}};
  j["money"] = w.loop.money;
  j["quitstate"] = w.session.quitstate;
  j["gameover"] = w.session.gameover;
  nlohmann::json npcs = nlohmann::json::array();
  for (int i = 0; i < NPCCOUNT; i++) {
    const NPCInst& n = w.map.npcs[i];
    // Only unused entries are left out. NPCs hidden by their tags have a negative id and are
    // listed, and index keeps the place in the table.
    if (n.id == 0) continue;
    npcs.push_back({{"index", i}, {"id", n.id}, {"x", n.x}, {"y", n.y}, {"dir", n.dir}});
  }
  j["npcs"] = npcs;
  j["vehicle"] = std::vector<int>(std::begin(w.ridestate), std::end(w.ridestate));
  if (w.openscreen.name.empty())
    j["menu"] = nullptr;
  else
    j["menu"] = {{"screen", w.openscreen.name}, {"cursor", w.openscreen.cursor}};
  j["lastslot"] = w.loop.lastslot;
  nlohmann::json timers = nlohmann::json::array();
  for (const Timer& t : w.loop.timers)
    timers.push_back({{"count", t.count}, {"speed", t.speed}, {"ticks", t.ticks}, {"trigger", t.trigger},
                      {"flags", t.flags}, {"string", t.string}});
  j["timers"] = timers;
  j["statusline"] = w.loop.statusline;
}
