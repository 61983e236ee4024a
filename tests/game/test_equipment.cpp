// Equipment: bonuses and caps, the default weapon, the battle bits items
// bring, and the candidate lists of the equipment screen.
#include <gtest/gtest.h>

#include "game/equipment.h"
#include "game/game.h"
#include "itemstest.h"

namespace {

// Builds a small game with two heroes and five items, seats Ann in party slot 0 and Bob in slot 1,
// and runs the equipping calls on them. An item moves from the inventory to an equipment slot and
// back, and the tests follow it in the worn slot, the inventory count and the hero's stats. The
// numbering differs by call: give takes an item's number from 0, while equipitem, countitem and
// the equipment array use that number plus 1.
class EquipmentTest : public ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    ASSERT_TRUE(makegame(std::string(GAMEHEAD) +
                         "statcaps: {attack: 30}\n"
                         "elements: [fire, ice]\n"
                         "attacks: [{id: poke, name: Poke}, {id: chop, name: Chop}]\n"
                         "heroes:\n"
                         "  - {name: Ann, weapon: stick, stats: {hp: 50, mp: 10, attack: 20, defence: 5}}\n"
                         "  - {name: Bob, weapon: stick, stats: {hp: 40, attack: 10}}\n"
                         "items:\n"
                         "  - {id: stick, name: Stick, slot: weapon, weaponattack: poke, weaponpicture: 1,\n"
                         "     bonus: {attack: 1}, equipby: [Ann, Bob]}\n"
                         "  - {id: sword, name: Sword, slot: weapon, weaponattack: chop, weaponpicture: 2,\n"
                         "     bonus: {attack: 15, hp: 10}, equipby: [Ann]}\n"
                         "  - {id: helm, name: Helm, slot: 2, bonus: {defence: 3, mp: -4}, equipby: [Ann],\n"
                         "     strong: [fire]}\n"
                         "  - {id: ring, name: Ring, slot: 5, bonus: {defence: 1}, equipby: [Ann, Bob], weak: [ice]}\n"
                         "  - {id: rock, name: Rock}\n"))
        << error;
    join(0, 0);
    join(1, 1);
  }
  PartyStats& ps() { return game.party.partystats; }
  // Gives the worn item's number plus 1, so 0 means an empty slot. Slots count from 0 here but
  // from 1 in the definitions above: the helm's slot 2 is e = 1.
  int worn(int slot, int e) { return game.party.equipment[slot][e]; }
};

TEST_F(EquipmentTest, JoiningHeroWearsTheDefaultWeapon) {
  EXPECT_EQ(worn(0, 0), 1);  // stick + 1
  EXPECT_EQ(cur(0, STAT_DEFAULTWEAPON), 1);
  EXPECT_EQ(max(0, STAT_ATTACK), 21);
}

TEST_F(EquipmentTest, BonusesRaiseMaximaCapsHoldAndHpKeepsItsValue) {
  cur(0, STAT_HP) = 30;
  cur(0, STAT_ATTACK) = 2;  // lowered, as by a battle
  give(1, 1);
  // With false as the last argument the weapon slot stays empty, so the stick's 1 is lost and
  // attack drops from 21 to the bare 20.
  unequipitem(0, 0, 1, ps(), false);
  EXPECT_EQ(max(0, STAT_ATTACK), 20);
  EXPECT_EQ(countitem(1), 0) << "the default weapon never goes into the inventory";
  equipitem(2, 0, 0, 1, ps());
  EXPECT_EQ(worn(0, 0), 2);
  EXPECT_EQ(countitem(2), 0);
  EXPECT_EQ(max(0, STAT_HP), 60);
  EXPECT_EQ(cur(0, STAT_HP), 30) << "HP keeps its current value";
  EXPECT_EQ(max(0, STAT_ATTACK), 30) << "20 + 15 capped at 30";
  EXPECT_EQ(cur(0, STAT_ATTACK), 30) << "stats from 2 up take their new maximum";
  EXPECT_EQ(cur(0, STAT_WEAPONPICTURE), 2);
  EXPECT_EQ(game.party.battlemenu[0][0], 2);  // chop + 1

  // A negative MP bonus lowers the current value with the maximum; a stat
  // without a cap rises freely.
  give(2, 1);
  equipitem(3, 0, 1, 1, ps());
  EXPECT_EQ(max(0, STAT_MP), 6);
  EXPECT_EQ(cur(0, STAT_MP), 6);
  EXPECT_EQ(max(0, STAT_DEFENCE), 8);
}

TEST_F(EquipmentTest, RemovingTheWeaponBringsBackTheDefaultOne) {
  give(1, 1);
  unequipitem(0, 0, 1, ps(), false);
  equipitem(2, 0, 0, 1, ps());
  unequipitem(0, 0, 1, ps(), true);
  EXPECT_EQ(worn(0, 0), 1);
  EXPECT_EQ(countitem(2), 1) << "the sword is back in the inventory";
  EXPECT_EQ(countitem(1), 0);
  EXPECT_EQ(max(0, STAT_HP), 50);
  // Removal gives 30 - 15 = 15, and the stick that comes back adds 1. Attack therefore ends at 16,
  // not at the 21 Ann joined with.
  EXPECT_EQ(max(0, STAT_ATTACK), 16) << "the cap took 5 of the sword's 15, its removal takes all 15";
  EXPECT_EQ(game.party.battlemenu[0][0], 1);  // poke + 1
  // Taking off the default weapon with refill puts it straight back.
  unequipitem(0, 0, 1, ps(), true);
  EXPECT_EQ(worn(0, 0), 1);
  EXPECT_EQ(countitem(1), 0);
}

TEST_F(EquipmentTest, SwappingWornItemsOfTwoSlots) {
  // Ring on, then the helm swapped in for nothing in slot 1 and the ring
  // taken off slot 4: the inventory and the stats follow both changes.
  give(3, 1);
  give(2, 1);
  equipitem(4, 0, 4, 1, ps());
  equipitem(3, 0, 1, 1, ps());
  EXPECT_EQ(max(0, STAT_DEFENCE), 9);
  // Asking for a refill matters for the weapon slot; slots 4 and 1 end up empty although true is
  // passed.
  unequipitem(0, 4, 1, ps(), true);
  unequipitem(0, 1, 1, ps(), true);
  EXPECT_EQ(max(0, STAT_DEFENCE), 5);
  EXPECT_EQ(max(0, STAT_MP), 10);
  EXPECT_EQ(countitem(3), 1);
  EXPECT_EQ(countitem(4), 1);
  EXPECT_EQ(worn(0, 1), 0);
  EXPECT_EQ(worn(0, 4), 0);
}

TEST_F(EquipmentTest, ItemsBringTheirBattleBits) {
  give(2, 1);
  give(3, 1);
  equipitem(3, 0, 1, 1, ps());
  equipitem(4, 0, 4, 1, ps());
  // The array starts uninitialised, so herobattlebits has to write the words tested below itself,
  // also where no item sets a bit.
  int32_t bits[PARTYBITWORDS];
  herobattlebits(0, bits);
  EXPECT_TRUE(testbit(bits, 0, 8 + 0)) << "strong against fire from the helm";
  EXPECT_TRUE(testbit(bits, 0, 0 + 1)) << "weak to ice from the ring";
  // Weak bits start at 0 and strong bits at 8, with fire as element 0. This bit would be set if
  // the helm's strength landed among the weaknesses.
  EXPECT_FALSE(testbit(bits, 0, 0));
}

TEST_F(EquipmentTest, CandidatesAreWhatTheHeroMayWearGroupedBySlot) {
  give(4, 1);  // rock: not equippable
  give(3, 1);  // ring (slot 4)
  give(2, 1);  // helm (slot 1), Ann only
  give(1, 1);  // sword (weapon), Ann only
  give(0, 1);  // stick (weapon)
  EquipCandidates ann;
  buildequipcandidates(0, ann);
  EXPECT_EQ(ann.count, 4);
  EXPECT_EQ(ann.size[0], 2);
  EXPECT_EQ(ann.size[1], 1);
  EXPECT_EQ(ann.size[4], 1);
  // first and size cut one flat list into a run for each equipment slot, and eqslot must agree
  // with the run an entry lies in.
  for (int e = 0; e < 5; e++)
    for (int i = ann.first[e]; i < ann.first[e] + ann.size[e]; i++) EXPECT_EQ(ann.eqslot[i], e);
  EquipCandidates bob;
  buildequipcandidates(1, bob);
  EXPECT_EQ(bob.count, 2);
  EXPECT_EQ(bob.size[0], 1);
  // The gifts filled inventory slots 0 to 4 in the order given, so the stick, given last, lies in
  // slot 4.
  EXPECT_EQ(bob.invslot[bob.first[0]], 4);
  EXPECT_EQ(bob.size[4], 1);
}

TEST_F(EquipmentTest, BadNumbersChangeNothing) {
  Party before = game.party;
  // Each call has one number out of range: item 300, equipment slot 5 where 4 is the last, party
  // slot 41 where 40 is the last, then party slot -1 and equipment slot 9.
  equipitem(300, 0, 0, 1, ps());
  equipitem(2, 0, 5, 1, ps());
  equipitem(2, 41, 0, 1, ps());
  unequipitem(-1, 0, 1, ps(), true);
  unequipitem(0, 9, 1, ps(), true);
  EXPECT_EQ(game.party.equipment[0][0], before.equipment[0][0]);
  EXPECT_EQ(max(0, STAT_ATTACK), before.partystats.stat[0][ROW_MAXIMUM][STAT_ATTACK]);
}

}  // namespace
