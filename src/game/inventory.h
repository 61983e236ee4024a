// The inventory: 198 slots of item and count, shared by the party.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <cstdint>
#include <string>

constexpr int INVENTORYSLOTS = 198;
constexpr int INVENTORYSTACK = 99;
constexpr int ITEMRECORDS = 255;  // item numbers 0..254
constexpr int SHOPCOUNT = 100;    // shops whose stock is counted
constexpr int STOCKENTRIES = 50;  // stock entries 0..49 of a shop

struct InventorySlot {
  int used = 0;   // bit 0: the slot holds items
  int item = 0;   // item number 0..254
  int count = 0;  // 1..99
  std::string text = std::string(11, ' ');  // name to 8, code 1, count in 2
};

struct Inventory {
  InventorySlot slots[INVENTORYSLOTS];
};

// `shopstock`: 0 while an entry is not set up, n + 1 when n are left (1 is
// sold out), negative when the stock is unlimited. Shop-major.
struct ShopStock {
  int32_t counter[SHOPCOUNT][STOCKENTRIES] = {};
  bool opened[SHOPCOUNT] = {};  // a buy or sell screen of the shop was opened
};

// Empties every inventory slot.
void clearinventory();
// Empties the inventory and every shop stock counter (a new play-through).
void resetinventory();
// Adds the inventory to the --dump-state record: [item, count] per used
// slot; the equipment of every occupied party slot; the stock counters of
// the shops that were opened or have a counter set up.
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
