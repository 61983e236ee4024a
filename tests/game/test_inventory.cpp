// The inventory: stacking, removal spread over slots, using up one, the
// slot texts and the item tags after each change.
#include <gtest/gtest.h>

#include <vector>

#include "itemstest.h"
#include "game/game.h"
#include "world/textbox.h"

namespace {

// Builds a game with three items and checks the inventory calls against the slots themselves.
// Tests either write slots directly, to get gaps and part-filled stacks, or go through give and
// additem, then compare item, count, text and tags. Items count from 0 in the slots and in give,
// and from 1 in additem, removeitem and countitem.
class InventoryTest : public ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    ASSERT_TRUE(makegame(std::string(GAMEHEAD) +
                         "tags: [havepotion, carrypotion]\n"
                         "heroes: [{name: Ann}]\n"
                         "items:\n"
                         "  - {id: potion, name: Potion, havetag: havepotion, invtag: carrypotion}\n"
                         "  - {id: longname, name: Longname}\n"
                         "  - {id: rock, name: Rock}\n"))
        << error;
  }
  // (item, count) of every used slot, with its slot number.
  static std::vector<std::vector<int>> used() {
    std::vector<std::vector<int>> out;
    for (int s = 0; s < INVENTORYSLOTS; s++)
      if (game.inventory.slots[s].used & 1)
        out.push_back({s, game.inventory.slots[s].item, game.inventory.slots[s].count});
    return out;
  }
};

TEST_F(InventoryTest, AddAndRemoveEdgeCases) {
  struct Case {
    const char* what;
    std::vector<std::vector<int>> before;  // slot, item, count
    int add, addcount;                     // item number (-1 none), count
    int remove, removecount;               // item number (-1 none), count
    std::vector<std::vector<int>> after;
    int addleft;     // the item variable after additem: item + 1, or 0 when some was lost
    int removeleft;  // the count variable after removeitem
  };
  // A stack holds at most 99. In the first case 150 splits into 39 to fill slot 0, 99 in slot 2
  // and 12 in slot 3. In the second, the stack of 98 takes 1 before the gap in slot 1 gets the
  // other 2, so part-filled stacks come before empty slots. Removing 12 takes 4 from slot 0 and 8
  // from slot 5, passing over the other item in slot 1.
  std::vector<Case> cases = {
      {"150 onto a slot of 60 tops it up, then two empty slots",
       {{0, 0, 60}, {1, 2, 5}}, 0, 150, -1, 0, {{0, 0, 99}, {1, 2, 5}, {2, 0, 99}, {3, 0, 12}}, 1, 0},
      {"a full stack is skipped and a gap is filled first",
       {{0, 0, 99}, {2, 0, 98}}, 0, 3, -1, 0, {{0, 0, 99}, {1, 0, 2}, {2, 0, 99}}, 1, 0},
      {"a count of 300 is three stacks and a rest", {}, 1, 300, -1, 0,
       {{0, 1, 99}, {1, 1, 99}, {2, 1, 99}, {3, 1, 3}}, 2, 0},
      {"a count of 0 adds nothing", {}, 0, 0, -1, 0, {}, 1, 0},
      {"an item number beyond the records is not carried", {}, 300, 1, -1, 0, {}, 0, 0},
      {"removing a count spread over slots empties them in slot order",
       {{0, 0, 4}, {1, 2, 1}, {5, 0, 10}, {9, 0, 3}}, -1, 0, 0, 12, {{1, 2, 1}, {5, 0, 2}, {9, 0, 3}}, 0, 0},
      {"removing more than is held leaves the shortfall", {{3, 0, 4}}, -1, 0, 0, 10, {}, 0, 6},
      {"removing an item not held takes nothing", {{3, 2, 4}}, -1, 0, 1, 2, {{3, 2, 4}}, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearinventory();
    for (const auto& s : c.before) {
      game.inventory.slots[s[0]] = {1, s[1], s[2]};
      rebuildslottext(s[0]);
    }
    // additem and removeitem report through their arguments, so the table's numbers are copied
    // into variables that can be read afterwards.
    int item = c.add + 1;
    if (c.add >= 0) additem(item, c.addcount);
    int count = c.removecount;
    if (c.remove >= 0) removeitem(c.remove + 1, count);
    EXPECT_EQ(used(), c.after);
    // Without a call the variable keeps its starting value, which the table's unused column does
    // not describe.
    if (c.add >= 0) {
      EXPECT_EQ(item, c.addleft);
    }
    if (c.remove >= 0) {
      EXPECT_EQ(count, c.removeleft);
    }
  }
}

TEST_F(InventoryTest, FullInventoryLosesTheRestAndSaysSo) {
  for (int s = 0; s < INVENTORYSLOTS; s++) game.inventory.slots[s] = {1, 2, 99};
  game.inventory.slots[7].count = 97;
  int item = 3;  // rock: two fit in slot 7, one is lost
  additem(item, 3);
  EXPECT_EQ(item, 0);
  EXPECT_EQ(game.inventory.slots[7].count, 99);
  EXPECT_EQ(countitem(3), 99 * INVENTORYSLOTS);
  // No potion stack exists and no slot is empty, so nothing of it can be stored.
  int potion = 1;
  additem(potion, 1);
  EXPECT_EQ(potion, 0);
  EXPECT_EQ(countitem(1), 0);
}

TEST_F(InventoryTest, UseUpOneEmptiesTheLastAndRebuildsTheText) {
  give(1, 2);
  EXPECT_EQ(game.inventory.slots[0].text, std::string("Longname\x01 2"));
  // The result tells whether the slot was emptied: false with one left, true when the last one
  // goes, and false for a slot out of range.
  EXPECT_FALSE(useupone(0));
  EXPECT_EQ(game.inventory.slots[0].text, std::string("Longname\x01 1"));
  EXPECT_TRUE(useupone(0));
  EXPECT_EQ(game.inventory.slots[0].used & 1, 0);
  // A slot text is 11 characters wide: 8 for the name, the \x01 sign and 2 for the count. An empty
  // slot keeps that width in spaces.
  EXPECT_EQ(game.inventory.slots[0].text, std::string(11, ' '));
  EXPECT_FALSE(useupone(-1));
  EXPECT_FALSE(useupone(INVENTORYSLOTS));
  give(0, 42);
  // The literal is split because 4 and 2 are hex digits and would otherwise be read as part of the
  // \x01 escape.
  EXPECT_EQ(game.inventory.slots[0].text, std::string("Potion  \x01" "42"));
}

TEST_F(InventoryTest, ItemTagsFollowEachChange) {
  int have = 2, carry = 3;  // the tags the builder gave the names
  auto tags = [&] { return std::vector<int>{istag(have), istag(carry)}; };
  give(0, 2);
  refreshitemtags();
  EXPECT_EQ(tags(), (std::vector<int>{1, 1}));
  useupone(0);
  refreshitemtags();
  EXPECT_EQ(tags(), (std::vector<int>{1, 1}));
  useupone(0);
  refreshitemtags();
  EXPECT_EQ(tags(), (std::vector<int>{0, 0}));
  give(0, 1);
  // Slot 150 is empty, so the swap just moves the potion. The tags depend on the item being held,
  // not on where it lies.
  swapinventoryslots(0, 150);
  refreshitemtags();
  EXPECT_EQ(tags(), (std::vector<int>{1, 1}));
  // Here 0 is the potion's own number, which is why an empty slot has to answer -1.
  EXPECT_EQ(inventoryslotitem(150), 0);
  EXPECT_EQ(inventoryslotitem(0), -1);
}

}  // namespace
