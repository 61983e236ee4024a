// The party tables.
#include "battle/party.h"

#include <nlohmann/json.hpp>

#include "engine/records.h"

void clearparty(Party& party) { party = Party{}; }

// Hero entries hold the hero number plus 1, so 0 marks an empty slot. Truth values here are -1 and
// 0, so callers should test for nonzero and not compare with 1.
int slotoccupied(const Party& party, int slot) {
  return validpartyslot(slot) && party.hero[slot] > 0 ? -1 : 0;
}

int slotlocked(const Party& party, int slot) {
  if (!validpartyslot(slot)) return 0;
  return testbit(party.lockbits, 0, slot) ? -1 : 0;
}

// An invalid slot is ignored here and reads as unlocked in slotlocked, so neither touches bits
// outside the lock set.
void setslotlock(Party& party, int slot, int value) {
  if (!validpartyslot(slot)) return;
  setbit(party.lockbits, LOCKBITWORDS, 0, slot, value);
}

// Empty slots are skipped, so an array index in the output is not the slot number; "slot" carries
// it. Each stats entry is a pair, current then maximum.
void dumpparty(const Party& party, nlohmann::json& j) {
  nlohmann::json out = nlohmann::json::array();
  for (int s = 0; s < PARTYSLOTS; s++) {
    if (!slotoccupied(party, s)) continue;
    nlohmann::json e;
    e["slot"] = s;
    e["hero"] = party.hero[s] - 1;
    e["name"] = party.names[s];
    e["level"] = party.partystats.stat[s][ROW_CURRENT][STAT_LEVEL];
    e["exp"] = party.exp[s][EXP_HELD];
    e["expneeded"] = party.exp[s][EXP_NEEDED];
    nlohmann::json stats = nlohmann::json::array();
    for (int k = 0; k < STATENTRIES; k++)
      stats.push_back({party.partystats.stat[s][ROW_CURRENT][k], party.partystats.stat[s][ROW_MAXIMUM][k]});
    e["stats"] = stats;
    nlohmann::json spells = nlohmann::json::array();
    for (const auto& list : party.spells[s]) spells.push_back(list);
    e["spells"] = spells;
    e["equipment"] = party.equipment[s];
    out.push_back(e);
  }
  j["party"] = out;
}
