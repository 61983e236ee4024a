/*
 * Moves items between the inventory and a party slot's equipment, keeping the stats in step with
 * what is worn. A worn item is stored as its number + 1 with 0 for nothing, while canwear and the
 * candidate scan use the plain number. equipitem adds a record's bonuses and unequipitem subtracts
 * them, so an occupied slot must be taken off before something else goes in. The stat table comes
 * from the caller, but equipment, battle menu and inventory are changed in the shared game.
 */
#include "game/equipment.h"

#include <algorithm>
#include <utility>

#include "game/game.h"
#include "game/records.h"
#include "engine/records.h"
#include "game/inventory.h"

namespace {

// The buffer is cleared first, so item 0 or a value out of range leaves a record of zeros, whose
// bonuses change nothing.
void loaditemplus1(IntArray& record, int item) {
  std::fill(record.begin(), record.end(), 0);
  if (item >= 1 && item <= ITEMRECORDS) loaditem(record, item - 1);
}

int32_t clampstat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

int statcap(int s) { return s >= 0 && s < STATCOUNT ? genword(GEN_STATCAPS + s) : 0; }

bool canwear(int slot, int item) {
  if (!slotoccupied(game.party, slot) || item < 0 || item >= ITEMRECORDS) return false;
  int hero = game.party.hero[slot] - 1;
  if (hero >= 64) return false;
  IntArray record(ItemRecord::WORDS, 0);
  loaditem(record, item);
  return testbit(record, ItemRecord::EQUIPPABLE, hero) != 0;
}

void equipitem(int item, int slot, int eqslot, int defaultweapon, PartyStats& partystats) {
  if (!validpartyslot(slot) || eqslot < 0 || eqslot >= EQUIPSLOTS || item <= 0 || item > ITEMRECORDS) return;
  IntArray record(ItemRecord::WORDS, 0);
  loaditemplus1(record, item);
  auto& cur = partystats.stat[slot][ROW_CURRENT];
  auto& max = partystats.stat[slot][ROW_MAXIMUM];
  for (int s = 0; s < STATCOUNT; s++) {
    max[s] = clampstat(int64_t(max[s]) + record[ItemRecord::bonus(s)]);
    // Entries 0 and 1 keep their current value, which is only lowered to the maximum; the others
    // follow the maximum. With maximum 95, bonus 10 and cap 99, entry 2 goes to 105 and both rows
    // end at 99.
    if (s >= 2) cur[s] = max[s];
    cur[s] = std::min(cur[s], max[s]);
    int cap = statcap(s);
    if (cap > 0) {
      cur[s] = std::min(cur[s], cap);
      max[s] = std::min(max[s], cap);
    }
  }
  if (eqslot == 0) {
    cur[STAT_WEAPONPICTURE] = record[ItemRecord::WEAPONPICTURE];
    max[STAT_WEAPONPICTURE] = record[ItemRecord::WEAPONPALETTE];
    game.party.battlemenu[slot][0] = std::max(record[ItemRecord::WEAPONATTACK], 1);
  }
  // The old content is overwritten here without being returned to the inventory or losing its
  // bonuses.
  game.party.equipment[slot][eqslot] = item;
  if (!(eqslot == 0 && item == defaultweapon)) {
    int one = 1;
    removeitem(item, one);
  }
}

void unequipitem(int slot, int eqslot, int defaultweapon, PartyStats& partystats, bool refill) {
  if (!validpartyslot(slot) || eqslot < 0 || eqslot >= EQUIPSLOTS) return;
  int item = game.party.equipment[slot][eqslot];
  if (item == 0) return;
  IntArray record(ItemRecord::WORDS, 0);
  loaditemplus1(record, item);
  auto& cur = partystats.stat[slot][ROW_CURRENT];
  auto& max = partystats.stat[slot][ROW_MAXIMUM];
  for (int s = 0; s < STATCOUNT; s++) {
    max[s] = clampstat(int64_t(max[s]) - record[ItemRecord::bonus(s)]);
    if (s >= 2) cur[s] = max[s];
    cur[s] = std::min(cur[s], max[s]);
  }
  if (!(eqslot == 0 && item == defaultweapon)) additem(item, 1);
  game.party.equipment[slot][eqslot] = 0;
  // The refill comes after the slot is cleared, since equipitem writes the default weapon into it;
  // a defaultweapon of 0 leaves it empty.
  if (eqslot == 0 && refill) equipitem(defaultweapon, slot, 0, defaultweapon, partystats);
}

void herobattlebits(int slot, int32_t bits[PARTYBITWORDS]) {
  for (int w = 0; w < PARTYBITWORDS; w++) bits[w] = 0;
  if (!validpartyslot(slot)) return;
  for (int w = 0; w < PARTYBITWORDS; w++) bits[w] = game.party.partybits[slot][w];
  IntArray record(ItemRecord::WORDS, 0);
  for (int e = 0; e < EQUIPSLOTS; e++) {
    int item = game.party.equipment[slot][e];
    if (item <= 0 || item > ITEMRECORDS) continue;
    loaditemplus1(record, item);
    for (int w = 0; w < PARTYBITWORDS; w++) bits[w] |= record[ItemRecord::BITS + w];
  }
}

void buildequipcandidates(int slot, EquipCandidates& list) {
  list = EquipCandidates{};
  IntArray record(ItemRecord::WORDS, 0);
  int hero = slotoccupied(game.party, slot) ? game.party.hero[slot] - 1 : -1;
  for (int s = 0; s < INVENTORYSLOTS && hero >= 0; s++) {
    int item = inventoryslotitem(s);
    if (item < 0) continue;
    std::fill(record.begin(), record.end(), 0);
    loaditem(record, item);
    int fits = record[ItemRecord::EQUIPSLOT];
    if (fits < 1 || fits > EQUIPSLOTS || hero >= 64 || !testbit(record, ItemRecord::EQUIPPABLE, hero)) continue;
    list.eqslot[list.count] = fits - 1;
    list.invslot[list.count] = s;
    list.count++;
  }
  // Group by equipment slot: a pass from the end swaps each match into the
  // first position of the ungrouped part that does not hold a match yet.
  int start = 0;
  // With eqslot 1, 0, 2, 0 the pass for 0 swaps positions 0 and 3, giving 0, 0, 2, 1, and start
  // moves to 2; the pass for 1 then gives 0, 0, 1, 2. invslot is swapped along so that the pairs
  // stay together.
  for (int e = 0; e < EQUIPSLOTS; e++) {
    int matches = 0;
    for (int i = start; i < list.count; i++) matches += list.eqslot[i] == e;
    for (int i = list.count - 1; i >= start; i--) {
      if (list.eqslot[i] != e) continue;
      int p = start;
      while (p < i && list.eqslot[p] == e) p++;
      if (p < i) {
        std::swap(list.eqslot[p], list.eqslot[i]);
        std::swap(list.invslot[p], list.invslot[i]);
      }
    }
    list.first[e] = start;
    list.size[e] = matches;
    start += matches;
  }
}
