// The items screen and the per-entry flags it keeps over the inventory.
#pragma once

#include <string>

#include "engine/screenkit.h"
#include "game/inventory.h"
#include "game/party.h"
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
// The entries before the inventory slots, and no selection.
constexpr int ENTRY_DONE = -3;
constexpr int ENTRY_AUTOSORT = -2;
constexpr int ENTRY_TRASH = -1;
constexpr int NOSELECTION = -4;

// The items screen's state: the entry under the cursor (-3..197) and the
// first shown, the selected slot, the flags, the target picker (open, the
// target, spread over the party and how many it reaches, the use's target
// setting and rule), the walking counter, the info line, the menu texts,
// and how the screen ends (done, the textbox to show).
struct ItemsScreen {
  int cursor = ENTRY_DONE;
  int first = ENTRY_DONE;
  int selected = NOSELECTION;
  ItemsScreenFlags flags;
  bool targetmode = false;
  bool spread = false;
  int target = 0;
  int spreadcount = 0;
  int setting = 0;
  TargetRule rule;
  int counter = 0;
  std::string info;
  std::string menu[3];
  bool done = false;
  int result = 0;
};

// Sets the state up over the inventory.
void openitemsscreen(ItemsScreen& st);
// One frame of the controls: the cursor over the menu and the slots, use
// to select, swap, sort, trash or use an item (a use with a target opens
// the picker), cancel to drop the selection or leave; in the picker, the
// target, the spread and use. False when the screen closes.
bool itemsstep(ItemsScreen& st, PartyStats& partystats);
// Draws one frame of the screen from the state on page `page`.
void drawitemsscreen(const ItemsScreen& st, const PartyStats& partystats, const ModalScreen& s, int page);
// Runs the items screen; 0, or the textbox to show next when an item whose
// use outside battle names a textbox was used.
int itemsscreen(PartyStats& partystats);
