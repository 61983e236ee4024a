// The party tables.
#include "game/party.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "engine/records.h"

void clearparty(Party& party) { party = Party{}; }

// Yes is -1, so test the result for nonzero rather than compare it with 1. The range check comes
// first and keeps hero[slot] from being read outside the table.
int slotoccupied(const Party& party, int slot) {
  return validpartyslot(slot) && party.hero[slot] > 0 ? -1 : 0;
}

int slotlocked(const Party& party, int slot) {
  if (!validpartyslot(slot)) return 0;
  return testbit(party.lockbits, 0, slot) ? -1 : 0;
}

void setslotlock(Party& party, int slot, int value) {
  if (!validpartyslot(slot)) return;
  setbit(party.lockbits, LOCKBITWORDS, 0, slot, value);
}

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

// Each per-slot table has to move, or a hero would end up with another's stats, spells or
// equipment; a new one in Party needs its own line here.
void swapslots(Party& p, int a, int b) {
  if (!validpartyslot(a) || !validpartyslot(b) || a == b) return;
  std::swap(p.hero[a], p.hero[b]);
  // Locks are bits in shared words, so both are read before either is written.
  int locka = slotlocked(p, a), lockb = slotlocked(p, b);
  setslotlock(p, a, lockb);
  setslotlock(p, b, locka);
  std::swap(p.battlemenu[a], p.battlemenu[b]);
  std::swap(p.spells[a], p.spells[b]);
  std::swap(p.partystats.stat[a], p.partystats.stat[b]);
  std::swap(p.levelmp[a], p.levelmp[b]);
  std::swap(p.exp[a], p.exp[b]);
  std::swap(p.names[a], p.names[b]);
  std::swap(p.equipment[a], p.equipment[b]);
  std::swap(p.partybits[a], p.partybits[b]);
}

int slotholding(const Party& p, int heroplus1, int from, int to) {
  if (!validpartyslot(from) || !validpartyslot(to)) return -1;
  int step = from <= to ? 1 : -1;
  // The end is tested after its slot has been compared, so both ends are included, and from may
  // lie above to for a downward search. A heroplus1 of 0 finds an empty slot.
  for (int s = from;; s += step) {
    if (p.hero[s] == heroplus1) return s;
    if (s == to) return -1;
  }
}

int herocount(const Party& p) {
  int n = 0;
  for (int s = 0; s < PARTYSLOTS; s++) n += p.hero[s] > 0 ? 1 : 0;
  return n;
}

// Acts only when no active slot holds a hero: the first hero found further on is swapped with the
// first empty active slot. A party without heroes stays as it is.
void repairactiveparty(Party& p) {
  for (int s = 0; s < ACTIVESLOTS; s++)
    if (p.hero[s] > 0) return;
  int from = -1;
  for (int s = 0; s < PARTYSLOTS && from < 0; s++)
    if (p.hero[s] > 0) from = s;
  int to = slotholding(p, 0, 0, ACTIVESLOTS - 1);
  if (from >= 0 && to >= 0) swapslots(p, from, to);
}
