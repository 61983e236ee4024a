#include "items/shops.h"

#include "battle/battle.h"
#include "battle/levels.h"
#include "world/world.h"

// The shop menu and the inn screen are not built yet: a shop opens and
// closes at once, as one offering no services, and the inn is left as if
// its "Cancel" was chosen (nothing paid, nobody restored).
void shopmenu(int shop, int& fadecountdown) {}

bool innscreen(int& choice, int price, int& fadecountdown) {
  choice = 1;
  return false;
}

void innrest() {
  Party& party = battle.party;
  for (int slot = 0; slot < ACTIVESLOTS; slot++) {
    if (party.hero[slot] <= 0) continue;
    auto& cur = party.partystats.stat[slot][ROW_CURRENT];
    const auto& max = party.partystats.stat[slot][ROW_MAXIMUM];
    if (cur[STAT_HP] <= 0 && genbit(101, 4)) continue;
    cur[STAT_HP] = max[STAT_HP];
    cur[STAT_MP] = max[STAT_MP];
    levelmpfill(slot, cur[STAT_LEVEL]);
  }
}
