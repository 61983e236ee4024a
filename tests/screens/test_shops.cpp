// Shops: stock set-up and the buy flags, the price lines, buying with
// trade-ins and the refusals, hiring, selling with sell types, tags and
// extra items, the money limits, and the inn's rest.
#include <gtest/gtest.h>

#include <cstring>

#include "game/game.h"
#include "screens/shops.h"
#include "itemstest.h"

namespace {

// Builds a small game with a stocked shop and an inn, and calls the shop functions directly,
// without running a screen. The record gives the last entry, the entries give prices and
// trade-ins, and the counters in the game's state hold what is left. Purchases and sales change
// money, inventory and counters together, so flags worked out earlier go stale and must be
// computed again. Items are given by their index from 0 but counted by number from 1: give(1, 2)
// adds two herbs, which countitem(2) finds.
class ShopTest : public ItemsTest {
 protected:
  // The order matters: the game must be built before its shop files can be loaded, and the record
  // gives the last entry that setupstock needs. A failed makegame is fatal, so the test body does
  // not run on a half-built game.
  void SetUp() override {
    ItemsTest::SetUp();
    ASSERT_TRUE(makegame(std::string(GAMEHEAD) +
                         "money: 100\n"
                         "tags: [open, sold]\n"
                         "heroes: [{name: Ann, stats: {hp: 30}}, {name: Bob, stats: {hp: 20}}]\n"
                         "items:\n"
                         "  - {id: potion, name: Potion, description: Restores a little HP, price: 20}\n"
                         "  - {id: herb, name: Herb, price: 7}\n"
                         "  - {id: relic, name: Relic, price: 90, usekind: kept}\n"
                         "  - {id: sword, name: Sword, price: 60, slot: weapon}\n"
                         "  - {id: scrap, name: Scrap, price: 4}\n"
                         "shops:\n"
                         "  - id: store\n"
                         "    name: Store\n"
                         "    services: [buy, sell, hire]\n"
                         "    stock:\n"
                         "      - {item: potion}\n"                                     // 0 unlimited
                         "      - {item: herb, stock: 0, selltype: grow, sellprice: 0}\n"             // 1 sold out
                         "      - {item: sword, price: 15, tradein: [{item: herb, count: 2}], stock: 1}\n"  // 2
                         "      - {item: scrap, price: 0, tradein: [{item: potion}], selltype: unlimited,\n"
                         "         stock: 0, sellprice: 0, sellgives: herb, selltag: sold}\n"          // 3
                         "      - {item: relic, showif: open}\n"                         // 4
                         "      - {hero: Bob, price: 5, stock: 1}\n"                     // 5
                         "  - {id: one, name: One, services: [inn], innprice: 10}\n"))
        << error;
    join(0, 0);
    world.loop.money = 100;
    loadshoprecord(record, 0);
    loadshopstock(entries, 0);
    last = lastshopentry(record);
    setupstock(0, entries, last);
  }
  // A reference to the stored counter, so tests can also set the stock. Negative is unlimited, 1
  // is sold out, and otherwise it is the number left plus one.
  int32_t& counter(int entry) { return stockcounter(0, entry); }
  int& money() { return world.loop.money; }

  IntArray record;
  ShopEntries entries;
  // The index of the last entry, not a count: 5 for the six entries of shop 0.
  int last = 0;
  ShopMessage message;
};

TEST_F(ShopTest, StockSetUpAndWhatTheBuyScreenShows) {
  EXPECT_EQ(last, 5);
  EXPECT_EQ(counter(0), -1) << "negative: unlimited";
  EXPECT_EQ(counter(1), 1) << "stock 0 is sold out from the start";
  // One sword in stock is stored as 1 + 1 = 2.
  EXPECT_EQ(counter(2), 2);
  BuyFlags f;
  buyflags(0, 0, entries, last, f);
  EXPECT_FALSE(f.hidden[0]);
  EXPECT_TRUE(f.hidden[1]) << "sold out";
  EXPECT_TRUE(f.unaffordable[2]) << "the two herbs to trade are missing";
  EXPECT_TRUE(f.hidden[4]) << "its tag is off";
  EXPECT_TRUE(f.hidden[5]) << "a hero in buy mode";
  // Entries 0 and 2 remain: entry 3 also starts with stock 0 and is hidden as sold out. An
  // unaffordable entry still counts as visible.
  EXPECT_EQ(f.visible, 2);
  BuyFlags h;
  buyflags(0, 1, entries, last, h);
  EXPECT_EQ(h.visible, 1);
  EXPECT_FALSE(h.hidden[5]);
  // A set-up counter is not set up again.
  counter(2) = 7;
  // Setting up runs again without harm to stock already bought down; otherwise a repeated visit
  // would refill the shop.
  setupstock(0, entries, last);
  EXPECT_EQ(counter(2), 7);
}

// Mode 0 is buying and 1 is hiring. A price of 0 with a trade-in leaves the money out and changes
// the wording, and a trade-in of one is named without its count.
TEST_F(ShopTest, PriceLinesWithTradeIns) {
  struct Case {
    int mode, entry;
    const char* line;
  } cases[] = {
      {0, 0, "20 Gold"},
      {0, 2, "15 Gold and 2 Herb"},
      {0, 3, "Trade for Potion"},
      {1, 3, "Joins for Potion"},
      {1, 5, "5 Gold"},
  };
  for (const Case& c : cases) EXPECT_EQ(buypriceline(c.mode, entries, c.entry, "Gold"), c.line) << c.entry;
  std::string a, b;
  // The line breaks at a space, which is dropped: the first part ends after 32 characters, as the
  // next word would make it 38.
  splitpriceline("1234567890 1234567890 1234567890 12345 and more", a, b);
  EXPECT_EQ(a, "1234567890 1234567890 1234567890");
  EXPECT_EQ(b, "12345 and more");
  // With no space to break at, the split falls at a fixed place: 18 characters go to the first
  // part and 25 to the second, and the one between is lost as if it were a space.
  splitpriceline("12345678901234567890123456789012345678901234", a, b);
  EXPECT_EQ(a, "123456789012345678");
  EXPECT_EQ(b, "0123456789012345678901234") << "the 19th character is dropped";
  splitdescription("Restores a little HP", a, b);
  EXPECT_EQ(a, "Restores a little");
  EXPECT_EQ(b, "HP");
}

// The flags are computed after the herbs are given, since affordability covers trade-ins as well
// as money. The sale takes 15 from 100 and moves the counter from 2 to 1, which the next buyflags
// call turns into a hidden entry.
TEST_F(ShopTest, BuyingTheLastOneWithTradeIns) {
  give(1, 2);  // two herbs
  BuyFlags f;
  buyflags(0, 0, entries, last, f);
  ASSERT_FALSE(f.unaffordable[2]);
  EXPECT_TRUE(buyentry(0, 0, entries, 2, false, game.party.partystats, message));
  EXPECT_EQ(message.text, "Purchased Sword");
  EXPECT_EQ(message.style, 4);
  EXPECT_EQ(money(), 85);
  EXPECT_EQ(countitem(2), 0) << "the herbs were traded";
  EXPECT_EQ(countitem(4), 1);
  EXPECT_EQ(counter(2), 1) << "the last one: sold out";
  buyflags(0, 0, entries, last, f);
  EXPECT_TRUE(f.hidden[2]);
  // Unlimited stock never counts down; an unaffordable entry takes nothing.
  EXPECT_TRUE(buyentry(0, 0, entries, 0, false, game.party.partystats, message));
  EXPECT_EQ(counter(0), -1);
  money() = 3;
  // The fifth argument tells buyentry that the entry is unaffordable, so its caller must pass a
  // current flag. The one potion counted below is from the purchase before.
  EXPECT_FALSE(buyentry(0, 0, entries, 0, true, game.party.partystats, message));
  EXPECT_EQ(message.text, "Cannot Afford Potion");
  EXPECT_EQ(message.style, 3);
  EXPECT_EQ(money(), 3);
  EXPECT_EQ(countitem(1), 1);
}

TEST_F(ShopTest, APurchaseThatCannotFitTakesNothing) {
  // Every slot full of other items: the potion finds no room, so neither
  // the money nor a trade-in goes.
  for (int s = 0; s < INVENTORYSLOTS; s++) give(4, 99);
  ASSERT_EQ(countitem(5), 99 * INVENTORYSLOTS);
  EXPECT_FALSE(buyentry(0, 0, entries, 0, false, game.party.partystats, message));
  EXPECT_EQ(message.text, "No Room for Potion");
  EXPECT_EQ(message.style, 3);
  EXPECT_EQ(money(), 100);
  EXPECT_EQ(countitem(5), 99 * INVENTORYSLOTS);
  // A trade-in that empties a slot makes the room: the potion given for
  // the scrap leaves the one slot the new scrap can go to.
  int stack = 99;
  // Removing one full stack frees a slot, which the potion then fills, so the inventory is full
  // again before the trade.
  removeitem(5, stack);
  give(0, 1);
  // Entry 3 starts sold out, so it is made unlimited to be bought here.
  stockcounter(0, 3) = -1;
  EXPECT_TRUE(buyentry(0, 0, entries, 3, false, game.party.partystats, message));
  EXPECT_EQ(countitem(1), 0);
  // One stack of 99 went and one scrap came back: 99 - 1 = 98 fewer than a full inventory.
  EXPECT_EQ(countitem(5), 99 * INVENTORYSLOTS - 98);
}

TEST_F(ShopTest, HiringAndNoRoomInParty) {
  EXPECT_TRUE(buyentry(0, 1, entries, 5, false, game.party.partystats, message));
  EXPECT_EQ(message.text, "Bob Joined!");
  // A party slot stores the hero's index plus one, so Bob, hero 1, is 2. Ann holds slot 0, so he
  // takes slot 1.
  EXPECT_EQ(game.party.hero[1], 2);
  EXPECT_EQ(money(), 95);
  join(0, 2);
  join(0, 3);
  BuyFlags h;
  // Hiring Bob sold out his entry, which would hide it; unlimited stock keeps it visible. The 95
  // left covers his price of 5, so only the full party can set the flag.
  stockcounter(0, 5) = -1;
  buyflags(0, 1, entries, last, h);
  EXPECT_TRUE(h.unaffordable[5]) << "four heroes in the active party";
}

// The items land in slots 0, 1 and 2 in the order given, and the sell values are indexed by those
// slots, not by item. One set of values serves all the sales below because selling slot 0 does not
// move the scrap out of slot 1.
TEST_F(ShopTest, SellingWithSellTypesTagsAndExtraItems) {
  give(1, 1);  // herb: sell type 2 grows a sold-out counter back
  give(4, 1);  // scrap: sell type 1, gives a herb and sets a tag
  give(2, 1);  // relic: kept back, cannot be sold
  SellValues v;
  sellvalues(entries, last, v);
  EXPECT_EQ(v.value[0], 0) << "the stock entry's sell price replaces half the price";
  EXPECT_TRUE(v.unsellable[2]);
  EXPECT_EQ(sellinfoline(entries, last, v, 2, "Gold"), "CANNOT SELL");
  EXPECT_EQ(sellinfoline(entries, last, v, 1, "Gold"), "Trade for Herb");
  EXPECT_EQ(sellinfoline(entries, last, v, 0, "Gold"), "Worth Nothing");
  EXPECT_FALSE(sellslot(0, entries, last, v, 2, message));
  EXPECT_TRUE(sellslot(0, entries, last, v, 0, message));
  EXPECT_EQ(message.text, "Sold Herb    ");
  EXPECT_EQ(counter(1), 2) << "sold out, then one back in stock";
  EXPECT_TRUE(sellslot(0, entries, last, v, 1, message));
  EXPECT_EQ(counter(3), -1) << "unlimited after a sale";
  // The herb from slot 0 was sold just before, so this one can only come from the scrap's sale.
  EXPECT_EQ(countitem(2), 1) << "the herb it gives";
  // Tag numbers of the game's own tags start at 2, so "sold", the second one declared, is 3.
  EXPECT_TRUE(istag(3)) << "the sell tag";
}

// addmoney clamps the sum at both ends, so a charge larger than the purse leaves 0 rather than a
// debt; whether a price can be paid has to be checked before it.
TEST_F(ShopTest, MoneyStaysWithinItsLimits) {
  money() = MONEYLIMIT - 5;
  addmoney(100);
  EXPECT_EQ(money(), MONEYLIMIT);
  money() = 5;
  addmoney(-100);
  EXPECT_EQ(money(), 0);
}

TEST_F(ShopTest, ALastEntryBeyondTheTableOffersFiftyEntries) {
  IntArray r(ShopRecord::WORDS, 0);
  r[ShopRecord::LASTENTRY] = 300;
  // The last entry is cut to the end of the stock table, index 49 of its fifty entries, while a
  // negative value stays negative and so allows no entry at all.
  EXPECT_EQ(lastshopentry(r), STOCKENTRIES - 1);
  r[ShopRecord::LASTENTRY] = -3;
  EXPECT_LT(lastshopentry(r), 0);
  // Counters of shops beyond the counted ones never reach the table.
  ShopStock before = game.shopstock;
  setupstock(SHOPCOUNT + 5, entries, last);
  // An index outside the table must still give a reference that can be written to, but one that
  // lies elsewhere; the comparison with the copy taken before shows that no counter changed.
  stockcounter(-1, 99) = 5;
  EXPECT_EQ(0, std::memcmp(&before.counter, &game.shopstock.counter, sizeof before.counter));
}

TEST_F(ShopTest, TheInnRestoresTheLivingAndTheDeadUnlessGenBitFour) {
  join(1, 1);
  PartyStats& ps = game.party.partystats;
  cur(0, STAT_HP) = 3;
  cur(1, STAT_HP) = 0;
  // Bit 4 of gen[101] makes the inn skip heroes at 0 HP. It is set and cleared alone, leaving the
  // word's other bits as they were.
  game.gen[101] |= 1 << 4;
  innrest(ps);
  EXPECT_EQ(cur(0, STAT_HP), max(0, STAT_HP));
  EXPECT_EQ(cur(1, STAT_HP), 0) << "the dead stay down";
  game.gen[101] &= ~(1 << 4);
  innrest(ps);
  EXPECT_EQ(cur(1, STAT_HP), max(1, STAT_HP));
}

// The hire screen of a shop hiring Bob, whose battle picture is the demo's
// mage: the picture stands in its box at (224, 110).
class HireScreenTest : public ItemsTest {};

// Compares the last frame shown with the same box drawn empty, so that only the picture's own
// pixels can differ. The art is written before makegame because the game text refers to it, and
// the cancel key is scripted before buyscreen because that call returns only when the screen is
// left.
TEST_F(HireScreenTest, AHeroEntryShowsItsBattlePicture) {
  plat::makedir(dir.file("src/"));
  plat::makedir(dir.file("src/art/"));
  dir.write("src/art/heroes.png", readtext(sourcepath("demo/art/heroes_battle.png")));
  ASSERT_TRUE(makegame(std::string(GAMEHEAD) +
                       "heroes: [{name: Ann}, {name: Bob, battlepicture: mage}]\n"
                       "sprites: {pt0: [{picture: art/heroes.png, names: [knight, mage]}]}\n"
                       "shops: [{id: store, name: Store, services: [hire], stock: [{hero: Bob, price: 5}]}]\n"))
      << error;
  join(0, 0);
  IntArray record;
  loadshoprecord(record, 0);
  keys("400 esc\n");
  buyscreen(0, 1, record, game.party.partystats);
  const std::vector<uint8_t>& shown = plat::outputpixels();
  ASSERT_EQ(shown.size(), static_cast<size_t>(PAGESIZE));
  // The same box without a picture, on a scratch page.
  drawcenteredbox(240, 130, 36, 44, 4, 2);
  const uint8_t* box = pagepixels(2);
  int inside = 0, outside = 0;
  for (int y = 108; y < 152; y++)
    for (int x = 222; x < 258; x++) {
      bool differs = shown[static_cast<size_t>(y * PAGEW + x)] != box[y * PAGEW + x];
      // The picture is 32 by 40, which leaves a border of two pixels on each side; a difference
      // there would mean it is misplaced or spills over the frame.
      bool inpicture = x >= 224 && x < 256 && y >= 110 && y < 150;
      (inpicture ? inside : outside) += differs;
    }
  EXPECT_GT(inside, 100) << "the mage's pixels";
  EXPECT_EQ(outside, 0);
}

}  // namespace
