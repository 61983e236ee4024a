#include "items/inventory.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "battle/records.h"
#include "engine/records.h"

Inventory inventory;

void clearinventory() {
  for (InventorySlot& s : inventory.slots) s = InventorySlot{};
}

void dumpinventory(nlohmann::json& j) {
  nlohmann::json items = nlohmann::json::array();
  for (const InventorySlot& s : inventory.slots)
    if (s.used & 1) items.push_back({s.item, s.count});
  j["inventory"] = items;
}

void rebuildslottext(int slot) {
  if (slot < 0 || slot >= INVENTORYSLOTS) return;
  InventorySlot& s = inventory.slots[slot];
  if (!(s.used & 1)) {
    s.text = std::string(11, ' ');
    return;
  }
  IntArray record(ItemRecord::WORDS, 0);
  loaditem(record, s.item);
  std::string name = itemname(record);
  name.resize(8, ' ');
  std::string count = std::to_string(s.count);
  if (count.size() < 2) count = " " + count;
  s.text = name + '\x01' + count;
}

void additem(int& item, int count) {
  if (item <= 0 || count <= 0) return;
  int number = item - 1;
  for (int k = 0; k < INVENTORYSLOTS && count > 0; k++) {
    InventorySlot& s = inventory.slots[k];
    if (!(s.used & 1) || s.item != number || s.count >= INVENTORYSTACK) continue;
    int take = std::min(count, INVENTORYSTACK - s.count);
    s.count += take;
    count -= take;
    rebuildslottext(k);
  }
  for (int k = 0; k < INVENTORYSLOTS && count > 0; k++) {
    InventorySlot& s = inventory.slots[k];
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
    InventorySlot& s = inventory.slots[k];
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
  int total = 0;
  for (const InventorySlot& s : inventory.slots)
    if ((s.used & 1) && s.item == item - 1) total += s.count;
  return total;
}

int inventoryslotitem(int slot) {
  if (slot < 0 || slot >= INVENTORYSLOTS) return -1;
  const InventorySlot& s = inventory.slots[slot];
  return (s.used & 1) ? s.item : -1;
}
