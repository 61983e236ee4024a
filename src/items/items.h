// The items subsystem's process-wide state: one plain struct, one instance
// (`items`). The party's inventory and the shops' stock counters belong to
// the play-through; both are saved with the game and cleared by resetitems.
#pragma once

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

// Screens of other subsystems that the shop menu opens. Set by the session
// at start-up; nullptr skips the service (tests, tools).
struct ItemsLinks {
  void (*teamscreen)(bool teammode) = nullptr;
  // The hero picker captioned `caption`: a party slot, or -1 when cancelled.
  int (*heropicker)(const std::string& caption) = nullptr;
  // The save screen; the chosen slot is written.
  void (*savescreen)() = nullptr;
};

// The screen of this subsystem that is open (for the state dump): its
// name ("shop", "buy", "hire", "sell", "inn", "items", "equip"), its
// cursor, and the party slot it shows (-1 none). Empty name: none open.
struct ItemsScreenView {
  std::string name;
  int cursor = 0;
  int hero = -1;
};

struct Items {
  Inventory inventory;
  ShopStock shopstock;
  ItemsLinks links;
  ItemsScreenView open;
};


extern Items items;

// Empties the inventory and every stock counter (a new play-through); the
// links stay.
void resetitems();
