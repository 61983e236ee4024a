// Shops, hiring and the inn: the shop and stock records, the stock
// counters, the rules of buying, hiring and selling, the shop menu with its
// services, the buy and sell screens, the inn screen and the inn's rest.
#pragma once

#include <string>

#include "game/party.h"
#include "engine/records.h"
#include "game/inventory.h"
#include "screens/items.h"

// ---- Shops: lump ".sho", 20 words ------------------------------------------
struct ShopRecord {
  static constexpr int WORDS = 20;
  static constexpr int NAME = 0;  // char string, at most 15 characters
  static constexpr int NAMEMAX = 15;
  static constexpr int LASTENTRY = 16;  // stock entries 0..this are offered
  static constexpr int SERVICES = 17;   // bit i for menu code i
  static constexpr int INNPRICE = 18;
  static constexpr int INNSCRIPT = 19;  // <= 0 fade after a stay, else a script
};

// Menu codes of the services, in menu order.
enum ShopService {
  SERVICE_BUY = 0, SERVICE_SELL = 1, SERVICE_HIRE = 2, SERVICE_INN = 3,
  SERVICE_EQUIP = 4, SERVICE_SAVE = 5, SERVICE_MAP = 6, SERVICE_TEAM = 7,
};
constexpr int SHOPSERVICES = 8;

// ---- Stock entries: lump ".stf", 50 entries a shop ---------------------------
struct StockEntry {
  static constexpr int NAME = 0;  // char string, at most 16 characters
  static constexpr int NAMEMAX = 16;
  static constexpr int KIND = 17;        // 0 item, 1 hero
  static constexpr int THING = 18;       // item or hero number
  static constexpr int INITIAL = 19;     // n >= 0 in stock, negative unlimited
  static constexpr int SHOWIF = 20;      // tag condition (default true)
  static constexpr int SELLIF = 21;      // t: tag t on, -t: tag t off, 0 none
  static constexpr int BUYTAG = 22;      // set or cleared on a purchase
  static constexpr int SELLTAG = 23;     // set or cleared on a sale
  static constexpr int PRICE = 24;
  static constexpr int TRADEIN = 25;     // tradein(k): item + 1; tradeincount(k): count - 1
  static constexpr int SELLTYPE = 26;    // 0 unchanged, 1 unlimited, 2 grows, 3 refused
  static constexpr int SELLPRICE = 27;
  static constexpr int SELLGIVES = 28;   // item + 1 received besides the money
  static constexpr int SELLGIVESCOUNT = 29;  // count - 1
  static constexpr int WORDSUSED = 37;   // words 0..36 have a meaning
  static constexpr int TRADEINS = 4;

  static constexpr int tradein(int k) { return k == 0 ? 25 : 29 + 2 * k; }
  static constexpr int tradeincount(int k) { return k == 0 ? 30 : 30 + 2 * k; }
};
constexpr int STOCK_ITEM = 0;
constexpr int STOCK_HERO = 1;
constexpr int MONEYLIMIT = 2000000000;

// The stock entries of one shop as read: 50 entries of `width` words (the
// in-memory entry size, at least the words that have a meaning).
struct ShopEntries {
  int width = 0;
  IntArray words;
  int32_t at(int entry, int word) const {
    return entry >= 0 && entry < STOCKENTRIES && word >= 0 && word < width
               ? words[static_cast<size_t>(entry) * width + word]
               : 0;
  }
};

// Record `shop` of ".sho"; a missing lump gives zeros.
void loadshoprecord(IntArray& record, int shop);
// Record `shop` of ".stf": stored word i of entry j becomes word i of entry
// j; words beyond the stored entry length are 0.
void loadshopstock(ShopEntries& entries, int shop);
// The last stock entry offered: word 16, never beyond the 50 the tables
// hold (negative: none).
int lastshopentry(const IntArray& shoprecord);
// The stock counter of an entry; shops beyond the counted ones share one
// scratch row that lives for one opening of a screen.
int32_t& stockcounter(int shop, int entry);
// Sets up the counters of entries 0..last that are still 0: the initial
// stock + 1, or the negative initial stock (unlimited).
void setupstock(int shop, const ShopEntries& entries, int last);
// A stock entry's name (codes 0..255 only), at most 16 characters.
std::string stockname(const ShopEntries& entries, int entry);

// ---- Buying and hiring -------------------------------------------------------
// mode 0 buys item entries, mode 1 hires hero entries.
struct BuyFlags {
  bool hidden[STOCKENTRIES] = {};
  bool unaffordable[STOCKENTRIES] = {};
  int visible = 0;
};
// True when one of the active slots 0..3 is free.
bool activeslotfree();
void buyflags(int shop, int mode, const ShopEntries& entries, int last, BuyFlags& flags);
// The price line of an entry, and its split into two lines of at most 38.
std::string buypriceline(int mode, const ShopEntries& entries, int entry, const std::string& moneyname);
void splitpriceline(const std::string& line, std::string& first, std::string& second);
// An item description as up to two lines (the first at most 18 characters).
void splitdescription(const std::string& text, std::string& first, std::string& second);

// What a purchase did: the message, its box style, and whether it happened.
struct ShopMessage {
  std::string text;
  int style = 0;
  int frames = 0;
};
// Buys or hires entry `entry` (the caller checked it is visible). An
// unaffordable entry, or an item that would find no room in the inventory
// after the trade-ins are given, takes nothing and gives the refusal.
// True when the purchase happened.
bool buyentry(int shop, int mode, const ShopEntries& entries, int entry, bool unaffordable,
              PartyStats& partystats, ShopMessage& message);

// ---- Selling -------------------------------------------------------------------
struct SellValues {
  int value[INVENTORYSLOTS] = {};
  bool unsellable[INVENTORYSLOTS] = {};
};
void sellvalues(const ShopEntries& entries, int last, SellValues& values);
// The information line of an inventory slot.
std::string sellinfoline(const ShopEntries& entries, int last, const SellValues& values, int slot,
                         const std::string& moneyname);
// Sells one from a used, sellable slot: money, extra items, sell tags and
// stock changes. True when it sold.
bool sellslot(int shop, const ShopEntries& entries, int last, const SellValues& values, int slot,
              ShopMessage& message);

// Adds `delta` to the party's money, kept within 0..2,000,000,000.
void addmoney(long long delta);

// ---- Screens -------------------------------------------------------------------
// The shop menu of shop number `shop`; fadecountdown is the main loop's
// fade-in counter.
void shopmenu(int shop, int& fadecountdown, PartyStats& partystats);
void buyscreen(int shop, int mode, const IntArray& shoprecord, PartyStats& partystats);
void sellscreen(int shop, const IntArray& shoprecord, PartyStats& partystats);
// The inn screen: choice is in/out (0 "Pay", 1 "Cancel"; callers start it
// at 0). True when the party paid `price`.
bool innscreen(int& choice, int price, int& fadecountdown, PartyStats& partystats);
// Restores the heroes of the active party: current HP and MP to their
// maxima and the level-MP refilled; heroes at 0 HP stay down while gen(101)
// bit 4 is set.
void innrest(PartyStats& partystats);
