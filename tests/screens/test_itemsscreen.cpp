// The items and equipment screens driven by scripted keys: using an item on
// a hero, discarding, the kept-back item, the textbox an item names, the
// sort; equipping from the list of what a slot accepts and "-REMOVE-".
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/input.h"
#include "game/equipment.h"
#include "game/game.h"
#include "itemstest.h"
#include "screens/equipscreen.h"
#include "screens/items.h"
#include "screens/itemsscreen.h"

namespace {

class ItemsScreenTest : public ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    ASSERT_TRUE(makegame(std::string(GAMEHEAD) +
                         "textboxes: [{id: note, text: A note.}, {id: map, text: A map.}]\n"
                         "attacks:\n"
                         "  - {id: heal, name: Heal, cure: true, target: ally, base: hundred, damage: nodefence,\n"
                         "     novariation: true}\n"
                         "  - {id: poke, name: Poke}\n"
                         "heroes:\n"
                         "  - {name: Ann, weapon: stick, stats: {hp: 150, attack: 10},\n"
                         "     spells: [{name: Magic, kind: mp, list: [{attack: poke, level: 1}, {attack: heal}]}]}\n"
                         "  - {name: Bob, weapon: stick, stats: {hp: 150}}\n"
                         "items:\n"
                         "  - {id: potion, name: Potion, description: Heals, use: heal, usekind: consumed}\n"
                         "  - {id: relic, name: Relic, usekind: kept}\n"
                         "  - {id: letter, name: Letter, use: {textbox: map}, usekind: consumed}\n"
                         "  - {id: stick, name: Stick, slot: weapon, weaponattack: poke, equipby: [Ann, Bob]}\n"
                         "  - {id: sword, name: Sword, slot: weapon, weaponattack: poke, bonus: {attack: 7},\n"
                         "     equipby: [Ann]}\n"
                         "  - {id: cap, name: Cap, slot: 2, bonus: {defence: 2}, equipby: [Ann]}\n"
                         "  - {id: key, name: Key, use: {textbox: note}, usekind: kept}\n"
                         "  - {id: tome, name: Tome, teaches: heal, usekind: consumed}\n"))
        << error;
    join(0, 0);
    join(1, 1);
  }
  PartyStats& ps() { return game.party.partystats; }
  const InventorySlot& slot(int s) { return game.inventory.slots[s]; }
};

TEST_F(ItemsScreenTest, APotionUsedOnTheSecondHeroHealsItAndIsUsedUp) {
  give(0, 1);
  cur(1, STAT_HP) = 20;
  // Down to slot 0, select it, use it, the target down to Bob, use; the
  // potion is gone, so the target picker closes; cancel leaves.
  keys("200 down\n400 space\n600 space\n800 down\n1000 space\n1200 esc\n");
  EXPECT_EQ(itemsscreen(ps()), 0);
  EXPECT_EQ(cur(1, STAT_HP), 120);
  EXPECT_EQ(cur(0, STAT_HP), 150);
  EXPECT_EQ(countitem(1), 0);
  EXPECT_TRUE(items.open.name.empty());
}

TEST_F(ItemsScreenTest, TrashDiscardsButNotAKeptBackItem) {
  give(0, 1);
  give(1, 1);
  // Select slot 1 (the relic), TRASH: nothing; cancel the selection,
  // select slot 0, TRASH.
  keys("200 down\n300 right\n400 space\n500 right\n600 up\n700 space\n750 esc\n"
       "800 down\n900 left\n1000 left\n1100 space\n1200 right\n1300 right\n1400 up\n1500 space\n1700 esc\n");
  EXPECT_EQ(itemsscreen(ps()), 0);
  EXPECT_EQ(countitem(2), 1) << "kept back";
  EXPECT_EQ(countitem(1), 0) << "discarded";
}

TEST_F(ItemsScreenTest, AnItemThatNamesATextboxEndsTheScreenWithIt) {
  give(2, 2);
  keys("200 down\n400 space\n600 space\n");
  EXPECT_EQ(itemsscreen(ps()), 2) << "the number of textbox map";
  EXPECT_EQ(countitem(3), 1);
}

TEST_F(ItemsScreenTest, AutosortPutsUsedSlotsFirstAndUsableOnesAhead) {
  int relic = 2, potion = 1, letter = 3;
  additem(relic, 1);
  additem(potion, 1);
  additem(letter, 1);
  // Gaps: slot 0 relic, 1 empty, 2 potion... make them by swapping.
  swapinventoryslots(1, 5);
  swapinventoryslots(2, 9);
  ItemsScreenFlags f;
  builditemsflags(f);
  autosortinventory(f);
  EXPECT_EQ(slot(0).item, 0);  // potion
  EXPECT_EQ(slot(1).item, 2);  // letter
  EXPECT_EQ(slot(2).item, 1);  // relic: not usable, last
  EXPECT_TRUE(f.usable[0 + 3]);
  EXPECT_TRUE(f.keep[2 + 3]);
  EXPECT_FALSE(slot(3).used & 1);
}

TEST_F(ItemsScreenTest, EquippingFromTheListAndRemovingAll) {
  give(4, 1);  // sword
  give(5, 1);  // cap
  // Weapon slot: the list opens on the sword; take it. Then down to
  // slot 2 (the cap's), take it; check, then "-REMOVE-".
  keys("200 space\n400 space\n600 down\n800 space\n1000 space\n1200 esc\n");
  equipscreen(0, ps());
  EXPECT_EQ(game.party.equipment[0][0], 5);
  EXPECT_EQ(game.party.equipment[0][1], 6);
  EXPECT_EQ(max(0, STAT_ATTACK), 17);
  EXPECT_EQ(countitem(5), 0);
  EXPECT_EQ(countitem(4), 0) << "the default weapon never goes into the inventory";
  keys("200 up\n400 up\n600 space\n800 esc\n");
  equipscreen(0, ps());
  EXPECT_EQ(game.party.equipment[0][0], 4) << "the default weapon is back";
  EXPECT_EQ(game.party.equipment[0][1], 0);
  EXPECT_EQ(countitem(5), 1);
  EXPECT_EQ(countitem(6), 1);
  EXPECT_EQ(max(0, STAT_ATTACK), 10);
}

// The controls of one frame: control c newly pressed, the others up.
void press(int c) {
  std::fill(std::begin(eng.input.controlstate), std::end(eng.input.controlstate), 0);
  if (c >= 0) eng.input.controlstate[c] = 3;
}

// The equipment screen's state steps from the controls alone: the list of
// the weapon slot previews the sword's attack, use equips it.
TEST_F(ItemsScreenTest, EquipScreenStepsFromTheControlsWithoutKeys) {
  give(4, 1);  // sword
  EquipScreenState st;
  openequipscreen(st, 0);
  press(CTRL_USE);
  ASSERT_TRUE(equipstep(st, ps()));
  ASSERT_TRUE(st.listmode);
  EXPECT_EQ(st.list, 0);
  EXPECT_EQ(st.preview[STAT_ATTACK], 7);
  press(CTRL_DOWN);
  ASSERT_TRUE(equipstep(st, ps()));
  EXPECT_EQ(st.list, 1) << "the default weapon's entry";
  EXPECT_EQ(st.preview[STAT_ATTACK], 0);
  press(CTRL_UP);
  ASSERT_TRUE(equipstep(st, ps()));
  press(CTRL_USE);
  ASSERT_TRUE(equipstep(st, ps()));
  EXPECT_FALSE(st.listmode);
  EXPECT_EQ(game.party.equipment[0][0], 5);
  EXPECT_EQ(st.preview[STAT_ATTACK], 0);
  press(CTRL_UP);
  ASSERT_TRUE(equipstep(st, ps()));
  EXPECT_EQ(st.menu, 6) << "up from the weapon slot wraps to -EXIT-";
  press(CTRL_USE);
  EXPECT_FALSE(equipstep(st, ps()));
}

// The items screen's state steps from the controls alone: down onto slot 0,
// select it, right to slot 1 and use swaps the two; the potion opens the
// target picker, whose cancel closes it; cancel on the menu leaves. The
// picker draws over the list.
TEST_F(ItemsScreenTest, ItemsScreenStepsFromTheControlsAndDrawsFromItsState) {
  give(0, 1);  // potion into slot 0
  ItemsScreen st;
  openitemsscreen(st);
  struct Case {
    int control;
    bool open;
    int cursor, selected;
    bool targetmode;
  } cases[] = {{CTRL_DOWN, true, 0, NOSELECTION, false},
               {CTRL_USE, true, 0, 0, false},
               {CTRL_RIGHT, true, 1, 0, false},
               {CTRL_USE, true, 1, NOSELECTION, false},
               {CTRL_USE, true, 1, 1, false},
               {CTRL_USE, true, 1, NOSELECTION, true},
               {CTRL_CANCEL, true, 1, NOSELECTION, false},
               {CTRL_CANCEL, false, 1, NOSELECTION, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    press(c.control);
    EXPECT_EQ(itemsstep(st, ps()), c.open);
    EXPECT_EQ(st.cursor, c.cursor);
    EXPECT_EQ(st.selected, c.selected);
    EXPECT_EQ(st.targetmode, c.targetmode);
  }
  EXPECT_EQ(slot(1).item, 0) << "the potion moved to slot 1";
  ModalScreen screen;
  pageclear(0);
  pageclear(1);
  drawitemsscreen(st, ps(), screen, 0);
  st.targetmode = true;
  drawitemsscreen(st, ps(), screen, 1);
  EXPECT_NE(std::vector<uint8_t>(eng.video.pages[0].px, eng.video.pages[0].px + PAGESIZE),
            std::vector<uint8_t>(eng.video.pages[1].px, eng.video.pages[1].px + PAGESIZE));
}

// The colour of slot 0's text on the last frame shown, without and with the
// cursor on it: plain grey when it has no use, the usable colour, and the
// kept-back colour, which outweighs usable.
TEST_F(ItemsScreenTest, SlotColoursForUsableAndKeptBackItems) {
  struct Case {
    int item;
    int plain, atcursor;  // interface colours
  } cases[] = {
      {3, 2, 1},   // stick: no use
      {0, 1, 13},  // potion: usable
      {1, 5, 16},  // relic: kept back
      {6, 5, 16},  // key: kept back and usable
  };
  for (const Case& c : cases)
    for (bool oncursor : {false, true}) {
      clearinventory();
      give(c.item, 1);
      keys(oncursor ? "200 down\n500 esc\n" : "300 esc\n");
      itemsscreen(ps());
      const std::vector<uint8_t>& shown = plat::outputpixels();
      ASSERT_EQ(shown.size(), static_cast<size_t>(PAGESIZE));
      int expected = eng.video.uicolors[oncursor ? c.atcursor : c.plain];
      int hits = 0;
      for (int y = 20; y < 28; y++)
        for (int x = 20; x < 84; x++) hits += shown[static_cast<size_t>(y * PAGEW + x)] == expected;
      EXPECT_GT(hits, 20) << "item " << c.item << (oncursor ? " at the cursor" : "");
    }
}

TEST_F(ItemsScreenTest, AnItemThatTeachesASpellGrantsItAndIsUsedUp) {
  give(7, 1);
  // Select the tome, use it (the picker opens on Ann), use: "learned"
  // waits for a key; the tome is gone, so the picker closes; cancel leaves.
  keys("200 down\n400 space\n600 space\n800 space\n1100 x\n1400 esc\n");
  EXPECT_EQ(itemsscreen(ps()), 0);
  EXPECT_EQ(game.party.spells[0][0][1], 1) << "heal (attack 0) in the entry taught by items";
  EXPECT_EQ(game.party.spells[0][0][0], 0) << "poke is learnt at level 1, not from items";
  EXPECT_EQ(countitem(8), 0);
  EXPECT_TRUE(items.open.name.empty());
}

}  // namespace
