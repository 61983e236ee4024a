#include "battle/battle.h"

#include <nlohmann/json.hpp>

Battle battle;

void resetbattle() {
  clearparty(battle.party);
  resetbattlestate(battle.fight);
}

void dumpbattlestate(nlohmann::json& j) {
  nlohmann::json hp = nlohmann::json::array();
  for (int s = 0; s < 4; s++) hp.push_back(battle.party.partystats.stat[s][ROW_CURRENT][STAT_HP]);
  j["hp"] = hp;
  dumpparty(battle.party, j);
}
