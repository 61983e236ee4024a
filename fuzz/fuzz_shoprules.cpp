// Fuzzes the buy, sell and equip rules over untrusted records: a shop
// record, its 50 stock entries, four item records, a hero record and a few
// inventory slots are read from the input as 16-bit words (missing words
// are 0), written as the game's lumps and read back by the rules. Money must
// stay within 0..2,000,000,000 and the stock counters of counted shops only
// change in their table.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "game/game.h"
#include "game/levels.h"
#include "game/records.h"
#include "engine/archive.h"
#include "engine/engine.h"
#include "engine/records.h"
#include "game/equipment.h"
#include "game/inventory.h"
#include "screens/items.h"
#include "screens/itemsscreen.h"
#include "screens/shops.h"
#include "platform/platform.h"
#include "scratch.h"
#include "words.h"
#include "world/world.h"

namespace {

void checkmoney() {
  if (world.loop.money < 0 || world.loop.money > MONEYLIMIT) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = scratchfolder();
  battle = Battle{};
  game = Game{};
  resetworld();
  resetitems();
  game.paths.gamebase = folder + "game";
  game.paths.workingfolder = folder;
  world.session.gamebase = folder + "game";
  setbinsizefile(folder + "binsize.bin");
  FuzzWords in{data, size};

  // Stock entries are stored as 32 words here (64 bytes), read as 42.
  writewholefile(folder + "binsize.bin", storedwordbytes({120, 64, 0, 0, 40}));
  std::vector<int32_t> shop(ShopRecord::WORDS);
  for (int32_t& w : shop) w = in.next();
  std::vector<int32_t> stock(STOCKENTRIES * 32);
  for (int32_t& w : stock) w = in.next();
  std::vector<int32_t> item(4 * ItemRecord::WORDS);
  for (int32_t& w : item) w = in.next();
  std::vector<int32_t> hero(HeroRecord::WORDS);
  for (int k = 0; k < 64; k++) hero[static_cast<size_t>(k)] = in.next();
  writewholefile(folder + "game.sho", storedwordbytes(shop));
  writewholefile(folder + "game.stf", storedwordbytes(stock));
  writewholefile(folder + "game.itm", storedwordbytes(item));
  writewholefile(folder + "game.dt0", storedwordbytes(hero));
  game.gen.assign(game.gen.size(), 0);
  for (int s = 65; s <= 76; s++) game.gen[static_cast<size_t>(s)] = in.next();
  world.loop.money = std::abs(in.next()) * 1000;

  // Inventory slots as a loaded game might hold them: any item, any count.
  for (int s = 0; s < 8; s++) {
    InventorySlot& slot = game.inventory.slots[s];
    slot.used = in.next() & 1;
    slot.item = in.next();
    slot.count = in.next();
    rebuildslottext(s);
  }
  addhero(1, 0, game.party.partystats);

  int shopnumber = in.next();
  IntArray record;
  loadshoprecord(record, shopnumber);
  ShopEntries entries;
  loadshopstock(entries, shopnumber);
  int last = lastshopentry(record);
  if (last >= STOCKENTRIES) std::abort();
  setupstock(shopnumber, entries, last);
  ShopMessage message;
  for (int mode = 0; mode < 2; mode++) {
    BuyFlags flags;
    buyflags(shopnumber, mode, entries, last, flags);
    for (int j = 0; j <= last; j++) {
      std::string a, b;
      splitpriceline(buypriceline(mode, entries, j, "Gold"), a, b);
      if (flags.hidden[j]) continue;
      buyentry(shopnumber, mode, entries, j, flags.unaffordable[j], game.party.partystats, message);
      checkmoney();
      buyflags(shopnumber, mode, entries, last, flags);
    }
  }
  SellValues values;
  sellvalues(entries, last, values);
  for (int s = 0; s < 8; s++) {
    sellinfoline(entries, last, values, s, "Gold");
    if (sellslot(shopnumber, entries, last, values, s, message)) sellvalues(entries, last, values);
    checkmoney();
  }

  // Equip whatever the records say, and take it all off again.
  EquipCandidates list;
  buildequipcandidates(0, list);
  int weapon = game.party.partystats.stat[0][ROW_CURRENT][STAT_DEFAULTWEAPON];
  for (int i = 0; i < list.count; i++) {
    int e = list.eqslot[i];
    if (e < 0 || e >= EQUIPSLOTS) std::abort();
    int it = inventoryslotitem(list.invslot[i]);
    unequipitem(0, e, weapon, game.party.partystats, false);
    if (it >= 0) equipitem(it + 1, 0, e, weapon, game.party.partystats);
  }
  for (int e = 0; e < EQUIPSLOTS; e++) equipitem(in.next(), 0, e, weapon, game.party.partystats);
  for (int e = 0; e < EQUIPSLOTS; e++) unequipitem(0, e, weapon, game.party.partystats, true);
  ItemsScreenFlags flags;
  builditemsflags(flags);
  autosortinventory(flags);
  return 0;
}
