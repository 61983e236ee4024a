// The party tables.
#include "battle/party.h"

#include "engine/records.h"

void clearparty(Party& party) { party = Party{}; }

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
