// The inventory: 198 slots of item and count, shared by the party.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "items/items.h"

// Empties every inventory slot.
void clearinventory();
// Adds the inventory to the --dump-state record: [item, count] per used slot.
void dumpinventory(nlohmann::json& j);
// Adds count of item (the item value that names an item record + 1).
void getitem(int item, int count);
// Adds count of item (item + 1): tops up the slots holding it below 99, then
// fills empty slots. What does not fit is lost and item is set to 0.
void additem(int& item, int count);
// Takes count of item (item + 1) from the slots holding it, in slot order;
// count ends holding what could not be taken.
void removeitem(int item, int& count);
int countitem(int item);
// The item number held by a slot, -1 when the slot is empty (or outside).
int inventoryslotitem(int slot);
// Rebuilds the slot's display text from its item's name and count.
void rebuildslottext(int slot);
// Takes one from the slot; true when that emptied it.
bool useupone(int slot);
// Exchanges two slots (item, count, text and used flag).
void swapinventoryslots(int a, int b);
// The slot's display text: the item's name cut or padded to 8, the count
// mark (code 1), the count right-aligned in 2.
std::string slottext(const std::string& name, int count);
