/*
 * Keeps the party's shared item slots and the text each one shows. Functions that take an item
 * expect its number + 1, while the slots store the plain number. Whenever a slot's item or count
 * changes, rebuildslottext has to follow so that the text agrees; clearing and swapping handle the
 * text along with the slot. Bit 0 of used decides whether a slot holds anything, and emptied slots
 * stay as gaps rather than being closed up.
 */
#include "game/inventory.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "engine/records.h"
#include "game/game.h"
#include "game/records.h"

void resetinventory() {
  game.inventory = Inventory{};
  game.shopstock = ShopStock{};
}

void clearinventory() {
  for (InventorySlot& s : game.inventory.slots) s = InventorySlot{};
}

std::string slottext(const std::string& name, int count) {
  std::string text = name;
  text.resize(8, ' ');
  std::string number = std::to_string(count);
  if (number.size() < 2) number = " " + number;
  return text + '\x01' + number;
}

void dumpinventory(nlohmann::json& j) {
  nlohmann::json carried = nlohmann::json::array();
  for (const InventorySlot& s : game.inventory.slots)
    if (s.used & 1) carried.push_back({s.item, s.count});
  j["inventory"] = carried;
  // Equipment of every occupied party slot: five stored items (item + 1).
  nlohmann::json worn = nlohmann::json::object();
  for (int slot = 0; slot < PARTYSLOTS; slot++)
    if (slotoccupied(game.party, slot))
      worn[std::to_string(slot)] =
          std::vector<int>(std::begin(game.party.equipment[slot]), std::end(game.party.equipment[slot]));
  j["equipment"] = worn;
  // The stock counters of the shops whose buy or sell screen was opened.
  nlohmann::json stock = nlohmann::json::object();
  for (int shop = 0; shop < SHOPCOUNT; shop++) {
    const int32_t* row = game.shopstock.counter[shop];
    if (game.shopstock.opened[shop] || std::any_of(row, row + STOCKENTRIES, [](int32_t c) { return c != 0; }))
      stock[std::to_string(shop)] =
          std::vector<int32_t>(std::begin(game.shopstock.counter[shop]), std::end(game.shopstock.counter[shop]));
  }
  j["shopstock"] = stock;
}

void rebuildslottext(int slot) {
  if (slot < 0 || slot >= INVENTORYSLOTS) return;
  InventorySlot& s = game.inventory.slots[slot];
  if (!(s.used & 1)) {
    // Eleven blanks match the width slottext gives for counts up to 99: 8 + 1 + 2.
    s.text = std::string(11, ' ');
    return;
  }
  IntArray record(ItemRecord::WORDS, 0);
  loaditem(record, s.item);
  s.text = slottext(itemname(record), s.count);
}

void additem(int& item, int count) {
  if (item <= 0 || count <= 0) return;
  // Only records 0..254 exist: anything else cannot be carried.
  if (item > ITEMRECORDS) {
    item = 0;
    return;
  }
  int number = item - 1;
  // Slots already holding the item are topped up before empty ones are used, which saves slots.
  // Adding 120 with one stack at 95 puts 4 there, then 99 and 17 into the first two empty slots.
  for (int k = 0; k < INVENTORYSLOTS && count > 0; k++) {
    InventorySlot& s = game.inventory.slots[k];
    if (!(s.used & 1) || s.item != number || s.count >= INVENTORYSTACK) continue;
    int take = std::min(count, INVENTORYSTACK - s.count);
    s.count += take;
    count -= take;
    rebuildslottext(k);
  }
  for (int k = 0; k < INVENTORYSLOTS && count > 0; k++) {
    InventorySlot& s = game.inventory.slots[k];
    if (s.used & 1) continue;
    int take = std::min(count, INVENTORYSTACK);
    s.used = 1;
    s.item = number;
    s.count = take;
    count -= take;
    rebuildslottext(k);
  }
  if (count > 0) item = 0;
}

// item is a copy here, so the caller cannot see additem setting it to 0 when something did not
// fit.
void getitem(int item, int count) { additem(item, count); }

void removeitem(int item, int& count) {
  if (item <= 0) return;
  int number = item - 1;
  // Taking 100 from stacks of 60 and 50 empties the first and leaves 10 in the second, with count
  // at 0.
  for (int k = 0; k < INVENTORYSLOTS && count > 0; k++) {
    InventorySlot& s = game.inventory.slots[k];
    if (!(s.used & 1) || s.item != number) continue;
    int take = std::min(count, s.count);
    s.count -= take;
    count -= take;
    if (s.count <= 0) {
      s.used = 0;
      s.item = 0;
      s.count = 0;
    }
    rebuildslottext(k);
  }
}

int countitem(int item) {
  if (item <= 0) return 0;
  int total = 0;
  for (const InventorySlot& s : game.inventory.slots)
    if ((s.used & 1) && s.item == item - 1) total += s.count;
  return total;
}

int inventoryslotitem(int slot) {
  if (slot < 0 || slot >= INVENTORYSLOTS) return -1;
  const InventorySlot& s = game.inventory.slots[slot];
  return (s.used & 1) ? s.item : -1;
}

// used is not checked: an empty slot drops to -1, is reset and reports true, so a caller that
// needs a real item must check with inventoryslotitem first.
bool useupone(int slot) {
  if (slot < 0 || slot >= INVENTORYSLOTS) return false;
  InventorySlot& s = game.inventory.slots[slot];
  s.count -= 1;
  bool emptied = s.count <= 0;
  if (emptied) {
    s.used = 0;
    s.item = 0;
    s.count = 0;
  }
  rebuildslottext(slot);
  return emptied;
}

void swapinventoryslots(int a, int b) {
  if (a < 0 || a >= INVENTORYSLOTS || b < 0 || b >= INVENTORYSLOTS) return;
  std::swap(game.inventory.slots[a], game.inventory.slots[b]);
}
