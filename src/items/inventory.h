// The inventory: 198 slots of item and count, shared by the party.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

constexpr int INVENTORYSLOTS = 198;
constexpr int INVENTORYSTACK = 99;

struct InventorySlot {
  int used = 0;   // bit 0: the slot holds items
  int item = 0;   // item number 0..254
  int count = 0;  // 1..99
  std::string text = std::string(11, ' ');  // name to 8, code 1, count in 2
};

struct Inventory {
  InventorySlot slots[INVENTORYSLOTS];
};

extern Inventory inventory;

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
