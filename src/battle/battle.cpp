#include "battle/battle.h"

Battle battle;

void resetbattle() {
  clearparty(battle.party);
  resetbattlestate(battle.fight);
}
