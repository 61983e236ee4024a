// Shops and inns end to end: a textbox opens the shop menu, the buy screen
// buys until an entry is sold out, a single-service shop runs its service at
// once, and the inn (or a box that only restores) rests the party after
// paying. Small games made with the builder, played headless; the state
// dump and one golden shot of the buy screen tell the outcome.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/archive.h"
#include "gamerun.h"

namespace {

using ShopRunTest = GameRunTest;

// Ann stands at (1, 1) above the merchant, who opens `shop`.
std::map<std::string, std::string> shopgame(const std::string& shop) {
  return {{"game.yaml",
           "title: Shop\nstart: {map: a, x: 1, y: 1}\noptions: [skiptitle, skipload]\nmoney: 100\n"
           "heroes: [{name: Ann, stats: {hp: 30}}, {name: Bob, stats: {hp: 20}}]\n"
           "items: [{id: potion, name: Potion, description: Restores a little HP, price: 20},\n"
           "        {id: herb, name: Herb, price: 8}]\n"
           "shops:\n"
           "  - {id: store, name: Store, services: [buy, sell, hire],\n"
           "     stock: [{item: potion}, {item: herb, stock: 1}, {hero: Bob, price: 5}]}\n"
           "  - {id: inn, name: Inn, services: [inn], innprice: 10}\n"
           "maps: [a.yaml]\ntextboxes: textboxes.yaml\n"},
          {"textboxes.yaml", "- id: hi\n  text: Welcome.\n  shop: " + shop + "\n"},
          {"a.yaml",
           "legend: {'.': 0}\ntiles: |\n  ......\n  ......\n  ......\n"
           "npcdefs: [{id: merchant, textbox: hi}]\nnpcs: [{def: merchant, x: 1, y: 2}]\n"}};
}

// Facing the merchant, talking, and the box advanced: the shop is open.
std::string talk() { return std::to_string(READY) + " down down\n" + std::to_string(READY + 40) + " down up\n2000 space\n2400 space\n"; }

TEST_F(ShopRunTest, BuyingUntilAnEntryIsSoldOut) {
  build(shopgame("store"));
  // Buy: a potion, then down to the herb (stock 1) and buy it; the herb is
  // gone from the list and the cursor is back on the potion.
  auto state = play(talk() + "2800 space\n3200 space\n3600 down\n4000 space\n", 5000,
                    {"--shot", "4900:" + dir.file("shop.bmp")});
  EXPECT_EQ(state["money"], 72);
  EXPECT_EQ(state["inventory"], nlohmann::json::parse("[[0, 1], [1, 1]]"));
  ASSERT_TRUE(state["shopstock"].contains("0"));
  EXPECT_EQ(state["shopstock"]["0"][0], -1) << "unlimited";
  EXPECT_EQ(state["shopstock"]["0"][1], 1) << "sold out";
  EXPECT_EQ(state["itemsscreen"]["name"], "buy");
  EXPECT_EQ(state["itemsscreen"]["cursor"], 0);
  std::vector<uint8_t> shot;
  ASSERT_TRUE(readwholefile(dir.file("shop.bmp"), shot));
  expectgolden(shot, "tests/e2e/data/shop.bmp");
}

TEST_F(ShopRunTest, HiringFromTheMenuAndLeaving) {
  build(shopgame("store"));
  // Down twice to "Hire", hire Bob, cancel back to the menu, "Exit".
  auto state = play(talk() + "2800 down\n3000 down\n3200 space\n3600 space\n4000 esc\n4400 esc\n", 5200);
  EXPECT_EQ(state["money"], 95);
  EXPECT_FALSE(state.contains("itemsscreen"));
  EXPECT_EQ(state["textbox"], -1);
}

TEST_F(ShopRunTest, ASingleServiceShopRunsItAtOnceAndTheInnRestores) {
  build(shopgame("inn"));
  // The inn opens at once on "Pay": pay, the party rests, the menu closes.
  auto state = play(talk() + "2800 space\n", 5000);
  EXPECT_EQ(state["money"], 90);
  EXPECT_FALSE(state.contains("itemsscreen"));
  // Cancelling pays nothing.
  auto cancelled = play(talk() + "2800 esc\n", 5000);
  EXPECT_EQ(cancelled["money"], 100);
}

TEST_F(ShopRunTest, AnInnTextboxAsksItsPrice) {
  auto files = shopgame("{inn: 150}");
  build(files);
  // Not enough money: "Pay" does nothing and the inn stays open.
  auto state = play(talk() + "2800 space\n", 4000);
  EXPECT_EQ(state["money"], 100);
  EXPECT_EQ(state["itemsscreen"]["name"], "inn");
}

// Ann starts hurt (5 of 30 HP): the inn's rest after paying, and a box that
// only restores, bring her back to full; cancelling the inn does not.
TEST_F(ShopRunTest, TheInnAndARestoringBoxRestTheParty) {
  struct Case {
    const char* shop;
    const char* keys;
    int money, hp;
  } cases[] = {{"{inn: 10}", "2800 space\n", 90, 30},
               {"{inn: 10}", "2800 down\n3000 space\n", 100, 5},
               {"{restore: true}", "", 100, 30}};
  for (const Case& c : cases) {
    auto files = shopgame(c.shop);
    files["game.yaml"] += "newgame: hurt\nscripts: [plot.vsc]\n";
    files["plot.vsc"] = "script hurt {\n  statset(0, 0, 5, 0)\n}\n";
    build(files);
    auto state = play(talk() + c.keys, 5000);
    EXPECT_EQ(state["money"], c.money) << c.shop << " " << c.keys;
    EXPECT_EQ(state["hp"][0], c.hp) << c.shop << " " << c.keys;
    EXPECT_FALSE(state.contains("itemsscreen")) << c.shop << " " << c.keys;
  }
}

}  // namespace
