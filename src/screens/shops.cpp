/*
 * Holds the rules of a shop apart from its screens: reading the shop record and stock, keeping the
 * stock counters, deciding what can be bought, hired or sold, and carrying out the deal on the
 * shared game and world state. A screen loads the stock, calls setupstock so that the counters
 * have a meaning, then asks buyflags or sellvalues about the entries or inventory slots. Those
 * results go into buyentry and sellslot, which rely on them instead of testing price or sell
 * conditions again. A deal changes money, items, tags and counters, so flags and values must be
 * computed anew afterwards.
 */
#include "screens/shops.h"

#include <algorithm>
#include <vector>

#include "battle/battle.h"
#include "game/chance.h"
#include "game/game.h"
#include "game/globaltexts.h"
#include "game/inventory.h"
#include "game/levels.h"
#include "game/records.h"
#include "game/tags.h"
#include "world/textbox.h"
#include "world/world.h"

namespace {

// Counters of shops beyond the counted ones: good for one opening.
int32_t scratchcounters[STOCKENTRIES];

std::string shopfile() { return game.paths.gamebase + ".sho"; }
std::string stockfile() { return game.paths.gamebase + ".stf"; }

// Takes an item number counted from 0; trade-ins are stored one higher, so callers subtract 1. A
// number outside the item records is not loaded and gets the name of an all-zero record.
std::string itemnameof(int item) {
  IntArray record(ItemRecord::WORDS, 0);
  if (item >= 0 && item < ITEMRECORDS) loaditem(record, item);
  return itemname(record);
}

// Appends " " + word + " ".
void joinwith(std::string& line, const std::string& word) {
  line += ' ';
  line += word;
  line += ' ';
}

bool itementry(const ShopEntries& e, int j) { return e.at(j, StockEntry::KIND) == STOCK_ITEM; }

}  // namespace

// A negative shop number leaves the record at zeros; with no service bit set, shopmenu then
// returns without opening.
void loadshoprecord(IntArray& record, int shop) {
  record.assign(ShopRecord::WORDS, 0);
  if (shop < 0) return;
  loadrecord(record, shopfile(), ShopRecord::WORDS, shop);
}

void loadshopstock(ShopEntries& entries, int shop) {
  entries.width = std::max(recordsizeof(1), StockEntry::WORDSUSED);
  entries.words.assign(static_cast<size_t>(entries.width) * STOCKENTRIES, 0);
  if (shop < 0) return;
  // The halving turns bytes into words: a stored size of 64 gives 32 words an entry. The cap at
  // the width in memory keeps the copy below from running out of one entry into the next.
  int stored = std::clamp(storedrecordsize(1), 0, 2 * entries.width) / 2;
  if (stored <= 0) return;
  IntArray raw(static_cast<size_t>(stored) * STOCKENTRIES, 0);
  loadrecord(raw, stockfile(), stored * STOCKENTRIES, shop);
  // Entries lie `stored` words apart in the lump and `width` words apart in memory, so one
  // straight copy would shift them. With 32 stored and 40 in memory, word 5 of entry 2 moves from
  // index 69 to 85.
  for (int j = 0; j < STOCKENTRIES; j++)
    for (int i = 0; i < stored; i++)
      entries.words[static_cast<size_t>(j) * entries.width + i] = raw[static_cast<size_t>(j) * stored + i];
}

int lastshopentry(const IntArray& shoprecord) {
  // A record too short to hold the word gives -1, and the loops over entries 0..last then do
  // nothing.
  int last = shoprecord.size() > ShopRecord::LASTENTRY ? shoprecord[ShopRecord::LASTENTRY] : -1;
  return std::min(last, STOCKENTRIES - 1);
}

int32_t& stockcounter(int shop, int entry) {
  // The clamp keeps the reference inside the row. Callers write through it, so changing the result
  // changes the stock itself.
  entry = std::clamp(entry, 0, STOCKENTRIES - 1);
  if (shop >= 0 && shop < SHOPCOUNT) return game.shopstock.counter[shop][entry];
  return scratchcounters[entry];
}

// A counter of 0 means not set up yet, 1 sold out, n + 1 that n are left, and a negative one
// unlimited. Counters other than 0 are kept, so what was bought earlier in a counted shop stays
// gone at the next opening. An initial stock of 3 becomes 4, and three purchases bring it down to
// 1.
void setupstock(int shop, const ShopEntries& entries, int last) {
  if (shop >= 0 && shop < SHOPCOUNT)
    game.shopstock.opened[shop] = true;
  else
    std::fill(std::begin(scratchcounters), std::end(scratchcounters), 0);
  for (int j = 0; j <= last; j++) {
    int32_t& c = stockcounter(shop, j);
    if (c != 0) continue;
    c = entries.at(j, StockEntry::INITIAL);
    if (c >= 0) c += 1;
  }
}

std::string stockname(const ShopEntries& entries, int entry) {
  int length = std::clamp(entries.at(entry, StockEntry::NAME), 0, StockEntry::NAMEMAX);
  std::string name;
  for (int i = 0; i < length; i++) name += static_cast<char>(entries.at(entry, StockEntry::NAME + 1 + i) & 0xFF);
  return name;
}

void addmoney(long long delta) {
  int& money = world.loop.money;
  // The sum is formed in long long, so it cannot overflow before it is clamped: 1,999,999,990 plus
  // 50 ends at 2,000,000,000.
  money = static_cast<int>(std::clamp<long long>(static_cast<long long>(money) + delta, 0, MONEYLIMIT));
}

// ---- Buying ----------------------------------------------------------------------

bool activeslotfree() {
  for (int s = 0; s < ACTIVESLOTS; s++)
    if (!slotoccupied(game.party, s)) return true;
  return false;
}

void buyflags(int shop, int mode, const ShopEntries& entries, int last, BuyFlags& flags) {
  flags = BuyFlags{};
  bool room = activeslotfree();
  for (int j = 0; j <= last; j++) {
    int kind = entries.at(j, StockEntry::KIND);
    // Mode 0 drops hero entries and mode 1 item entries. A hidden entry is gone from the list,
    // while one that is merely unaffordable stays in it and answers with a refusal.
    bool wrongkind = mode == 0 ? kind == STOCK_HERO : kind == STOCK_ITEM;
    flags.hidden[j] = stockcounter(shop, j) == 1 || wrongkind ||
                      !tagcondition(entries.at(j, StockEntry::SHOWIF), true);
    bool cannot = world.loop.money < entries.at(j, StockEntry::PRICE);
    for (int k = 0; k < StockEntry::TRADEINS; k++) {
      int item = entries.at(j, StockEntry::tradein(k));
      // The count is stored one lower than needed: a stored 2 asks for three, so a party with two
      // of the item cannot buy.
      if (item > 0 && countitem(item) < entries.at(j, StockEntry::tradeincount(k)) + 1) cannot = true;
    }
    if (kind == STOCK_HERO && !room) cannot = true;
    flags.unaffordable[j] = cannot;
    if (!flags.hidden[j]) flags.visible++;
  }
}

// Chains the price and the trade-ins into one line. With the default words, a price of 50 and
// trade-ins with stored counts 0 and 2 read "50 Gold and a Herb and 3 Stone"; without a price the
// line opens with "Trade for" or "Joins for".
std::string buypriceline(int mode, const ShopEntries& entries, int entry, const std::string& moneyname) {
  std::string line;
  int price = entries.at(entry, StockEntry::PRICE);
  if (price > 0) line = std::to_string(price) + " " + moneyname;
  for (int k = 0; k < StockEntry::TRADEINS; k++) {
    int item = entries.at(entry, StockEntry::tradein(k));
    if (item <= 0) continue;
    int count = entries.at(entry, StockEntry::tradeincount(k)) + 1;
    if (line.empty())
      line = (mode == 0 ? globaltext(GT_BUYTRADE, "Trade for", 20) : globaltext(GT_JOINSFOR, "Joins for", 20)) + " ";
    else
      joinwith(line, count == 1 ? globaltext(GT_ANDA, "and a", 10) : globaltext(GT_AND, "and", 10));
    if (count > 1) line += std::to_string(count) + " ";
    line += itemnameof(item - 1);
  }
  return line;
}

void splitpriceline(const std::string& line, std::string& first, std::string& second) {
  first = line;
  second.clear();
  if (line.size() <= 38) return;
  int p = 18;  // 0-based: position 19
  // Looks backwards for the last space that leaves at most 37 characters in front of it; that
  // space goes into neither part. A line of 45 characters with spaces at 30 and 40 becomes 30 and
  // 14 characters.
  for (int q = 37; q >= 19; q--)
    if (line[static_cast<size_t>(q)] == ' ') {
      p = q;
      break;
    }
  first = line.substr(0, static_cast<size_t>(p));
  second = line.substr(static_cast<size_t>(p) + 1);
}

void splitdescription(const std::string& text, std::string& first, std::string& second) {
  first = text;
  second.clear();
  if (text.size() > 17) {
    int at = 0;  // 1-based position of the break, 0 none
    // The break character stays with the first line, and a space there is removed at the end.
    // "Restores HP fully!" has 18 characters and breaks after position 12, giving "Restores HP"
    // and "fully!".
    for (int q = std::min<int>(18, static_cast<int>(text.size())); q >= 1; q--) {
      char c = text[static_cast<size_t>(q) - 1];
      if (c == ' ' || c == '-' || c == ',' || c == '.') {
        at = q;
        break;
      }
    }
    if (at > 1) {
      first = text.substr(0, static_cast<size_t>(at));
      second = text.substr(static_cast<size_t>(at));
    }
  }
  if (!first.empty() && first.back() == ' ') first.pop_back();
  if (first.size() > 18) first.resize(18);
}

// Refusals come before any lasting change; past the room check the purchase goes through. The tags
// are refreshed last, so that they see the new party and inventory.
bool buyentry(int shop, int mode, const ShopEntries& entries, int entry, bool unaffordable,
              PartyStats& partystats, ShopMessage& message) {
  std::string name = stockname(entries, entry);
  auto refuse = [&](const std::string& text) {
    message = {text + " " + name, 3, 10};
    return false;
  };
  if (unaffordable)
    return refuse(mode == 0 ? globaltext(GT_CANNOTAFFORD, "Cannot Afford", 20)
                            : globaltext(GT_CANNOTHIRE, "Cannot Hire", 20));
  bool isitem = itementry(entries, entry);
  int thing = entries.at(entry, StockEntry::THING);
  int heroslot = -1;
  if (!isitem) {
    for (int s = 0; s < PARTYSLOTS - 3 && heroslot < 0; s++)
      if (!slotoccupied(game.party, s)) heroslot = s;
    if (heroslot < 0) return refuse(globaltext(GT_CANNOTHIRE, "Cannot Hire", 20));
  }
  // The trade-ins go and the item comes on a copy first: an item that would
  // find no room takes neither the money nor the trade-ins.
  Inventory before = game.inventory;
  for (int k = 0; k < StockEntry::TRADEINS; k++) {
    int item = entries.at(entry, StockEntry::tradein(k));
    int count = entries.at(entry, StockEntry::tradeincount(k)) + 1;
    if (item > 0) removeitem(item, count);
  }
  if (isitem) {
    // Inventory calls take the item number plus 1, with 0 for no item. A 0 after additem means
    // that nothing was placed, so the copy brings the trade-ins back.
    int item = thing + 1;
    additem(item, 1);
    if (item == 0) {
      game.inventory = before;
      return refuse("No Room for");
    }
  }
  int32_t& counter = stockcounter(shop, entry);
  // Stops at 1, sold out. A counter that reached 0 would count as not set up, and setupstock would
  // fill the shelf again.
  if (counter > 1) counter--;
  settagvalue(entries.at(entry, StockEntry::BUYTAG));
  addmoney(-static_cast<long long>(entries.at(entry, StockEntry::PRICE)));
  if (isitem) {
    message = {globaltext(GT_PURCHASED, "Purchased", 20) + " " + name, 4, 10};
  } else {
    addhero(thing + 1, heroslot, partystats);
    message = {name + " " + globaltext(GT_JOINED, "Joined!", 20), 4, 10};
  }
  refreshherotags();
  refreshitemtags();
  return true;
}

// ---- Selling -----------------------------------------------------------------------

void sellvalues(const ShopEntries& entries, int last, SellValues& values) {
  // An item starts at half its record price. Matching item entries then override that, the last
  // one winning, while a single refusal is enough, since nothing below sets unsellable back to
  // false.
  values = SellValues{};
  IntArray record(ItemRecord::WORDS, 0);
  for (int s = 0; s < INVENTORYSLOTS; s++) {
    int item = inventoryslotitem(s);
    if (item < 0) continue;
    std::fill(record.begin(), record.end(), 0);
    loaditem(record, item);
    values.value[s] = roundint(record[ItemRecord::PRICE] * 0.5);
    values.unsellable[s] = record[ItemRecord::USEKIND] == 2;
    for (int j = 0; j <= last; j++) {
      if (entries.at(j, StockEntry::THING) != item) continue;
      int cond = entries.at(j, StockEntry::SELLIF);
      // With 5 the item is refused while tag 5 is off, with -5 while tag 5 is on.
      if (cond != 0 && istag(std::abs(cond)) != (cond > 0 ? 1 : 0)) values.unsellable[s] = true;
      if (itementry(entries, j)) {
        values.value[s] = entries.at(j, StockEntry::SELLPRICE);
        if (entries.at(j, StockEntry::SELLTYPE) == 3) values.unsellable[s] = true;
      }
    }
  }
}

std::string sellinfoline(const ShopEntries& entries, int last, const SellValues& values, int slot,
                         const std::string& moneyname) {
  int item = inventoryslotitem(slot);
  if (item < 0) return "";
  if (values.unsellable[slot]) return globaltext(GT_CANNOTSELL, "CANNOT SELL", 20);
  std::string line;
  if (values.value[slot] > 0)
    line = globaltext(GT_WORTH, "Worth", 20) + spacednumber(values.value[slot]) + " " + moneyname;
  for (int j = 0; j <= last; j++) {
    if (!itementry(entries, j) || entries.at(j, StockEntry::THING) != item) continue;
    int gives = entries.at(j, StockEntry::SELLGIVES);
    if (gives <= 0) continue;
    int extra = entries.at(j, StockEntry::SELLGIVESCOUNT);
    if (line.empty())
      line = globaltext(GT_SELLTRADE, "Trade for", 20) + " ";
    else
      joinwith(line, extra < 1 ? globaltext(GT_ANDA, "and a", 10) : globaltext(GT_AND, "and", 10));
    if (extra > 0) line += std::to_string(static_cast<long long>(extra) + 1) + " ";
    line += itemnameof(gives - 1);
  }
  if (line.empty()) line = globaltext(GT_WORTHNOTHING, "Worth Nothing", 20);
  return line;
}

bool sellslot(int shop, const ShopEntries& entries, int last, const SellValues& values, int slot,
              ShopMessage& message) {
  int item = inventoryslotitem(slot);
  if (item < 0 || values.unsellable[slot]) return false;
  // Built before useupone changes the slot whose text it quotes.
  message = {globaltext(GT_SOLD, "Sold", 10) + " " + game.inventory.slots[slot].text.substr(0, 8), 4, 10};
  addmoney(values.value[slot]);
  for (int j = 0; j <= last; j++) {
    if (!itementry(entries, j) || entries.at(j, StockEntry::THING) != item) continue;
    settagvalue(entries.at(j, StockEntry::SELLTAG));
    int gives = entries.at(j, StockEntry::SELLGIVES);
    if (gives > 0) additem(gives, entries.at(j, StockEntry::SELLGIVESCOUNT) + 1);
    int32_t& counter = stockcounter(shop, j);
    int type = entries.at(j, StockEntry::SELLTYPE);
    // Type 1 makes the stock unlimited for good. Type 2 adds one to a counted stock, so a sold-out
    // 1 becomes 2 and the shop has one to offer again; a negative counter stays unlimited.
    if (type == 1) counter = -1;
    if (type == 2 && counter > 0) counter++;
  }
  useupone(slot);
  refreshitemtags();
  return true;
}

// ---- The inn's rest ----------------------------------------------------------------

void innrest(PartyStats& partystats) {
  for (int slot = 0; slot < ACTIVESLOTS; slot++) {
    if (!slotoccupied(game.party, slot)) continue;
    auto& cur = partystats.stat[slot][ROW_CURRENT];
    const auto& max = partystats.stat[slot][ROW_MAXIMUM];
    // The test must come before HP is refilled. A hero passed over here gets no MP and no level MP
    // either.
    if (cur[STAT_HP] <= 0 && genbit(GEN_OPTIONS, OPT_INNNOREVIVE)) continue;
    cur[STAT_HP] = max[STAT_HP];
    cur[STAT_MP] = max[STAT_MP];
    levelmpfill(slot, cur[STAT_LEVEL]);
  }
}

