#include "battle/battle.h"

#include <nlohmann/json.hpp>

#include "game/game.h"
#include "game/records.h"

Battle battle;

void resetbattle() {
  resetbattlestate(battle.fight);
  closeattackstore();
}

namespace {

// The battle being fought, or null between battles.
nlohmann::json fightdump() {
  const BattleState& b = battle.fight;
  // A null pointer becomes a JSON null, which keeps the "battle" key present.
  if (!b.running) return nullptr;
  nlohmann::json fighters = nlohmann::json::array();
  for (int s = 0; s < FIGHTERS; s++) {
    // Poison is written as the distance below the register's maximum: 70 of 100 gives 30, and 0
    // means not poisoned.
    const BattleStat& st = b.stat[s];
    fighters.push_back({{"slot", s},
                        {"hp", st.cur[STAT_HP]},
                        {"hpmax", st.max[STAT_HP]},
                        {"mp", st.cur[STAT_MP]},
                        {"mpmax", st.max[STAT_MP]},
                        {"ready", b.f[s].ready},
                        {"queued", b.f[s].queued},
                        {"visible", b.slot[s].vis},
                        {"dying", b.f[s].dying},
                        {"poison", st.max[STAT_POISON] - st.cur[STAT_POISON]}});
    // An enemy slot names the enemy its formation entry holds (-1 once the
    // entry is freed), so an enemy added mid-battle shows where it went.
    if (s >= FIRSTENEMY) fighters.back()["enemy"] = b.formation[FormationRecord::enemy(s - FIRSTENEMY)] - 1;
  }
  // Declared as an array so that no reward lines give an empty list, not null.
  nlohmann::json messages = nlohmann::json::array();
  for (const std::string& line : b.rewardlines) messages.push_back(line);
  return {{"formation", b.formationnum},
          {"fighters", fighters},
          {"outcome", b.outcome},
          {"postbattle", b.postbattle},
          {"gold", b.rewards.gold},
          {"exp", b.rewards.exp},
          {"ticks", b.ticks},
          {"caption", b.caption.ticks > 0 ? b.caption.text : std::string()},
          {"messages", messages}};
}

}  // namespace

void dumpbattlestate(nlohmann::json& j) {
  j["battle"] = fightdump();
}
