/*
 * Ends a battle by assigning a newly built state over everything.
 */
#include "battle/battlestate.h"

void resetbattlestate(BattleState& b) { b = BattleState{}; }
