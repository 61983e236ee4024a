/*
 * Keeps the party's items as stacks of at most 99 in the shared items struct. Callers name an item
 * by its record number plus one, while a slot stores the bare number, so adding, taking and
 * counting subtract one first. Adding, taking and using up then call rebuildslottext, which loads
 * the item's record for its name; swapping carries the text along with the slot.
 */
#include "items/inventory.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "battle/records.h"
#include "engine/records.h"

Items items;

void resetitems() {
  // The links are kept aside because the fresh struct would set them back to nullptr.
  ItemsLinks links = items.links;
  items = Items{};
  items.links = links;
}

void clearinventory() {
  for (InventorySlot& s : items.inventory.slots) s = InventorySlot{};
}

// Gives 11 characters for counts 0 to 99: "Herb" with 5 becomes the name, four blanks, code 1 and
// " 5".
std::string slottext(const std::string& name, int count) {
  std::string text = name;
  text.resize(8, ' ');
  std::string number = std::to_string(count);
  if (number.size() < 2) number = " " + number;
  return text + '\x01' + number;
}

void dumpinventory(nlohmann::json& j) {
  nlohmann::json carried = nlohmann::json::array();
  for (const InventorySlot& s : items.inventory.slots)
    if (s.used & 1) carried.push_back({s.item, s.count});
  j["inventory"] = carried;
}

void rebuildslottext(int slot) {
  if (slot < 0 || slot >= INVENTORYSLOTS) return;
  InventorySlot& s = items.inventory.slots[slot];
  if (!(s.used & 1)) {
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
  // Partly filled slots go first, so an empty slot is used only once no slot of this item has
  // room: adding 150 with one slot at 90 puts 9 there, then 99 and 42 into empty slots.
  for (int k = 0; k < INVENTORYSLOTS && count > 0; k++) {
    InventorySlot& s = items.inventory.slots[k];
    if (!(s.used & 1) || s.item != number || s.count >= INVENTORYSTACK) continue;
    int take = std::min(count, INVENTORYSTACK - s.count);
    s.count += take;
    count -= take;
    rebuildslottext(k);
  }
  for (int k = 0; k < INVENTORYSLOTS && count > 0; k++) {
    InventorySlot& s = items.inventory.slots[k];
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

void getitem(int item, int count) { additem(item, count); }

void removeitem(int item, int& count) {
  if (item <= 0) return;
  int number = item - 1;
  for (int k = 0; k < INVENTORYSLOTS && count > 0; k++) {
    InventorySlot& s = items.inventory.slots[k];
    if (!(s.used & 1) || s.item != number) continue;
    int take = std::min(count, s.count);
    s.count -= take;
    count -= take;
    // An emptied slot is freed in place; later slots do not move up.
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
  for (const InventorySlot& s : items.inventory.slots)
    if ((s.used & 1) && s.item == item - 1) total += s.count;
  return total;
}

// Returns the bare number: add 1 before passing it to removeitem or countitem.
int inventoryslotitem(int slot) {
  if (slot < 0 || slot >= INVENTORYSLOTS) return -1;
  const InventorySlot& s = items.inventory.slots[slot];
  return (s.used & 1) ? s.item : -1;
}

bool useupone(int slot) {
  if (slot < 0 || slot >= INVENTORYSLOTS) return false;
  InventorySlot& s = items.inventory.slots[slot];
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
  std::swap(items.inventory.slots[a], items.inventory.slots[b]);
}
