// Equipment: five equipment slots per party slot, putting an item on and
// taking it off with its stat bonuses, caps, weapon picture and the hero's
// default weapon; the candidate lists and the equipment screen.
#pragma once

#include <cstdint>

#include "game/party.h"
#include "game/inventory.h"

// Puts item (item + 1) into equipment slot eqslot of party slot `slot`:
// the bonuses raise the maxima (stats 2..11 then current = maximum), the
// caps of gen(65..76) hold both; the weapon slot takes the picture and the
// weapon attack. One is taken from the inventory unless it is the default
// weapon going into the weapon slot; one the inventory lacks is still worn.
void equipitem(int item, int slot, int eqslot, int defaultweapon, PartyStats& partystats);
// Takes off what the equipment slot holds, back into the inventory (never
// the default weapon); with refill the weapon slot then gets the default
// weapon.
void unequipitem(int slot, int eqslot, int defaultweapon, PartyStats& partystats, bool refill);
// The cap of stat s (gen(65 + s)); 0 = none.
int statcap(int s);
// True when party slot `slot`'s hero may wear the item (item number).
bool canwear(int slot, int item);
// The battle bit set of a party slot: its party bit words ORed with words
// 70..74 of every item it wears.
void herobattlebits(int slot, int32_t bits[PARTYBITWORDS]);

// What each equipment slot of a hero accepts from the inventory: entries
// (equipment slot 0..4, inventory slot), grouped by equipment slot.
struct EquipCandidates {
  int eqslot[INVENTORYSLOTS] = {};
  int invslot[INVENTORYSLOTS] = {};
  int count = 0;
  int first[5] = {};
  int size[5] = {};
};
void buildequipcandidates(int slot, EquipCandidates& list);
