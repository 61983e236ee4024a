// The battle subsystem's process-wide state: one plain struct, one instance
// (`battle`). The party tables live here, beside where the definition
// records are read from.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "battle/battlestate.h"
#include "battle/party.h"

// Where the definition records are read from, set by the session once the
// game is unpacked; the play-through reset keeps it.
struct RecordPaths {
  std::string gamebase;       // working folder + the game's base name: gamebase + ".dt0" ...
  std::string workingfolder;  // ends in "/": "dt1.tmp", "for.tmp", "attack.bin"
};

// Links to screens of other subsystems that the party code opens. Set by the
// session at start-up; nullptr skips the screen (tests, tools).
struct BattleLinks {
  void (*heronaming)(int slot) = nullptr;  // the hero naming screen
  // Puts `count` copies of enemy enemyplus1 - 1 into free formation entries
  // of the running battle (set by the battle loop; nullptr spawns nothing).
  void (*spawnenemy)(int enemyplus1, int count) = nullptr;
};

struct Battle {
  RecordPaths paths;
  BattleLinks links;
  Party party;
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
