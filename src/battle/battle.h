// The battle subsystem's process-wide state: one plain struct, one instance
// (`battle`). The party tables live here, beside where the definition
// records are read from.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "battle/battlestate.h"
#include "game/party.h"

// Links the battle loop sets while a battle runs.
struct BattleLinks {
  // Puts `count` copies of enemy enemyplus1 - 1 into free formation entries
  // of the running battle (set by the battle loop; nullptr spawns nothing).
  void (*spawnenemy)(int enemyplus1, int count) = nullptr;
};

struct Battle {
  BattleLinks links;
  BattleState fight;  // the battle being fought (running = false between battles)
};

extern Battle battle;

// Clears everything that belongs to one play-through (the party tables and
// any battle state); the record paths and the links stay.
void resetbattle();
// Adds the battle part of the --dump-state record: hp (the active party's
// current HP), battle (the fight: formation, per fighter slot hp, hpmax,
// mp, mpmax, ready, queued, visible, dying, poison; outcome, post-battle
// state, rewards collected; null between battles) and party.
void dumpbattlestate(nlohmann::json& j);
