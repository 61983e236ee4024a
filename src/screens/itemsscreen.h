// The items screen and the per-entry flags it keeps over the inventory.
#pragma once

#include "game/party.h"
#include "game/inventory.h"
#include "screens/items.h"
#include "screens/outsideeffect.h"

// Per-entry flags of the items screen, indexed by entry + 3 (entries -3..-1
// are "DONE", "AUTOSORT" and "TRASH", 0..197 the inventory slots): usable
// (a use outside battle or a spell taught), kept back (use kind 2: cannot
// be discarded), and whom the item's use attack may target.
struct ItemsScreenFlags {
  bool usable[INVENTORYSLOTS + 3] = {};
  bool keep[INVENTORYSLOTS + 3] = {};
  TargetRule rule[INVENTORYSLOTS + 3];
};

// Fills the flags from the inventory.
void builditemsflags(ItemsScreenFlags& flags);
// Two passes over slots 0..196: empty slots take the next used slot after
// them, then unusable slots the next usable one (flags move along).
void autosortinventory(ItemsScreenFlags& flags);
// Runs the items screen; 0, or the textbox to show next when an item whose
// use outside battle names a textbox was used.
int itemsscreen(PartyStats& partystats);
