// The stored layouts of the shop and stock records, written here word by
// word as a game stores them, read back through the shop loaders.
#include <gtest/gtest.h>

#include "battletest.h"
#include "engine/records.h"
#include "screens/shops.h"

namespace {

class ShopLayoutTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    dir.write("binsize.bin", storedwordbytes({120, 84, 32, 34, 44}));  // stock entries of 42 words
  }
};

struct FieldCase {
  const char* field;
  int read;    // the index the game code reads
  int stored;  // the word the game stores the field in
};

}  // namespace

TEST_F(ShopLayoutTest, ShopFieldsAreReadFromTheirStoredWords) {
  IntArray all(20 * 3);
  for (size_t i = 0; i < all.size(); i++) all[i] = static_cast<int32_t>(100 + i % 20);
  all[20] = 5;  // shop 1: name "Store"
  for (int i = 0; i < 5; i++) all[static_cast<size_t>(21 + i)] = "Store"[i];
  dir.write("game.sho", storedwordbytes(all));
  IntArray shop;
  loadshoprecord(shop, 1);
  EXPECT_EQ(readcharstring(shop, ShopRecord::NAME, ShopRecord::NAMEMAX, 0), "Store");
  const FieldCase cases[] = {
      {"last entry", ShopRecord::LASTENTRY, 16},
      {"services", ShopRecord::SERVICES, 17},
      {"inn price", ShopRecord::INNPRICE, 18},
      {"inn script", ShopRecord::INNSCRIPT, 19},
  };
  for (const FieldCase& c : cases) EXPECT_EQ(shop[static_cast<size_t>(c.read)], 100 + c.stored) << c.field;
}

TEST_F(ShopLayoutTest, StockFieldsAreReadFromTheirStoredWords) {
  // Shop 1, entry 3: every word w holds 100 + w; other entries hold 7.
  IntArray all(42 * 50 * 2, 7);
  for (int w = 0; w < 42; w++) all[static_cast<size_t>(42 * 50 + 42 * 3 + w)] = 100 + w;
  dir.write("game.stf", storedwordbytes(all));
  ShopEntries entries;
  loadshopstock(entries, 1);
  using S = StockEntry;
  const FieldCase cases[] = {
      {"name length", S::NAME, 0},
      {"kind", S::KIND, 17},
      {"item or hero", S::THING, 18},
      {"initial stock", S::INITIAL, 19},
      {"visibility", S::SHOWIF, 20},
      {"sell condition", S::SELLIF, 21},
      {"buy tag", S::BUYTAG, 22},
      {"sell tag", S::SELLTAG, 23},
      {"price", S::PRICE, 24},
      {"first trade-in", S::tradein(0), 25},
      {"sell type", S::SELLTYPE, 26},
      {"sell price", S::SELLPRICE, 27},
      {"sell gives", S::SELLGIVES, 28},
      {"sell gives count", S::SELLGIVESCOUNT, 29},
      {"first trade-in count", S::tradeincount(0), 30},
      {"second trade-in", S::tradein(1), 31},
      {"second trade-in count", S::tradeincount(1), 32},
      {"third trade-in", S::tradein(2), 33},
      {"third trade-in count", S::tradeincount(2), 34},
      {"fourth trade-in", S::tradein(3), 35},
      {"fourth trade-in count", S::tradeincount(3), 36},
  };
  for (const FieldCase& c : cases) EXPECT_EQ(entries.at(3, c.read), 100 + c.stored) << c.field;
  EXPECT_EQ(entries.at(2, S::PRICE), 7);
  EXPECT_EQ(entries.at(4, S::NAME), 7);
}
