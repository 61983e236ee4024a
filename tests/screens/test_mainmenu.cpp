// The main menu's entries, the party swap and the team screen's rules, and
// the naming screen's text entry.
#include <gtest/gtest.h>

#include "battle/battle.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "game/game.h"
#include "screens/mainmenu.h"
#include "worldtest.h"

namespace {

using MainMenuTest = WorldFixture;

// Menu codes come in a fixed order: 4, 3, 1, 5, 8 first, then 2 only if gmap[2] is set and 6 only
// if gmap[3] is set, then 0 and 7. The optional codes are dropped rather than left as gaps, so the
// count runs from 7 to 9.
TEST_F(MainMenuTest, EntriesFollowTheMapsMinimapAndSaveWords) {
  struct Case {
    int minimap, save;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {1, 1, {4, 3, 1, 5, 8, 2, 6, 0, 7}},
      {0, 1, {4, 3, 1, 5, 8, 6, 0, 7}},
      {1, 0, {4, 3, 1, 5, 8, 2, 0, 7}},
      {0, 0, {4, 3, 1, 5, 8, 0, 7}},
  };
  for (const Case& c : cases) {
    world.map.gmap[2] = c.minimap;
    world.map.gmap[3] = c.save;
    // The full menu has nine entries, so this array has no spare room; a tenth entry in
    // menuentries needs a larger array in its callers too.
    int codes[9];
    int n = menuentries(codes);
    EXPECT_EQ(std::vector<int>(codes, codes + n), c.codes) << c.minimap << " " << c.save;
  }
  EXPECT_EQ(menuentrytext(ENTRY_ORDER), "Order");
  // Bit 5 of gen[101] changes only the wording of the order entry, from "Order" to "Team".
  game.gen[101] = 1 << 5;
  EXPECT_EQ(menuentrytext(ENTRY_ORDER), "Team");
  EXPECT_EQ(menuentrytext(ENTRY_VOLUME), "Volume");
}

// The controls of one frame: control c newly pressed, the others up.
void press(int c) {
  // Clearing first matters because the state outlives the step: a control left at 3 would count as
  // newly pressed again in the next one. The value 3 is a new press, where a control merely held
  // has 1. A negative c gives a frame with nothing pressed.
  std::fill(std::begin(eng.input.controlstate), std::end(eng.input.controlstate), 0);
  if (c >= 0) eng.input.controlstate[c] = 3;
}

// The map words are set before openmainmenu because the menu's entries are built there, nine with
// both words on. The cases run on one menu, so each row starts where the one before ended: up from
// row 0 wraps to row 8, the volume entry, where right and left take the volume from 5 to 6 and
// back.
TEST_F(MainMenuTest, StepsFromTheControlsWithoutKeys) {
  world.map.gmap[2] = 1;
  world.map.gmap[3] = 1;
  world.session.musicvolume = 5;
  MainMenu m;
  openmainmenu(m);
  ASSERT_EQ(m.count, 9);
  EXPECT_EQ(m.texts[0], "Items");
  struct Case {
    int control;
    bool open;
    int cursor, volume;
  } cases[] = {{CTRL_DOWN, true, 1, 5},  {CTRL_UP, true, 0, 5},   {CTRL_UP, true, 8, 5},
               {CTRL_RIGHT, true, 8, 6}, {CTRL_LEFT, true, 8, 5}, {CTRL_CANCEL, false, 8, 5}};
  for (const Case& c : cases) {
    press(c.control);
    EXPECT_EQ(mainmenustep(m), c.open) << c.control;
    EXPECT_EQ(m.cursor.pt, c.cursor) << c.control;
    EXPECT_EQ(world.session.musicvolume, c.volume) << c.control;
  }
}

// Slot 30 starts empty, so the swap must both carry the hero over and leave slot 1 blank. Most
// values sit at a high index of their table, so copying only the first elements would fail here. A
// new per-slot table in Party needs a line here and in swapslots.
TEST_F(MainMenuTest, SwapSlotsExchangesEverythingOfBothSlots) {
  Party& p = game.party;
  p.hero[1] = 3;
  p.names[1] = "Bob";
  p.partystats.stat[1][ROW_MAXIMUM][STAT_DEFAULTWEAPON] = 9;
  p.battlemenu[1][5] = -10;
  p.spells[1][3][23] = 4;
  p.levelmp[1][7] = 2;
  p.exp[1][EXP_NEEDED] = 500;
  p.equipment[1][4] = 12;
  p.partybits[1][4] = 0x55;
  setslotlock(p, 1, 1);
  swapslots(1, 30);
  EXPECT_EQ(p.hero[30], 3);
  EXPECT_EQ(p.hero[1], 0);
  EXPECT_EQ(p.names[30], "Bob");
  EXPECT_EQ(p.names[1], "");
  EXPECT_EQ(p.partystats.stat[30][ROW_MAXIMUM][STAT_DEFAULTWEAPON], 9);
  EXPECT_EQ(p.battlemenu[30][5], -10);
  EXPECT_EQ(p.spells[30][3][23], 4);
  EXPECT_EQ(p.levelmp[30][7], 2);
  EXPECT_EQ(p.exp[30][EXP_NEEDED], 500);
  EXPECT_EQ(p.equipment[30][4], 12);
  EXPECT_EQ(p.partybits[30][4], 0x55);
  // The lock belongs to the hero and moves along, rather than staying with the slot.
  EXPECT_TRUE(slotlocked(p, 30));
  EXPECT_FALSE(slotlocked(p, 1));
  EXPECT_EQ(p.partystats.stat[1][ROW_MAXIMUM][STAT_DEFAULTWEAPON], 0);
}

TEST_F(MainMenuTest, TeamSwapRules) {
  Party& p = game.party;
  // Each case starts from a cleared party. Slots 0 to 3 are the active party and slot 4 is in the
  // reserve; a slot stores a positive hero value and 0 means empty.
  auto setup = [&](int actives, bool lock0) {
    clearparty(p);
    for (int s = 0; s < actives; s++) p.hero[s] = s + 1;
    p.hero[4] = 9;
    setslotlock(p, 0, lock0 ? 1 : 0);
  };
  // A TeamRow holds a slot and whether it is the -REMOVE- row. That row carries the empty reserve
  // slot a removed hero goes to, here 5 because slot 4 is taken, or -1 when none is free.
  const TeamRow remove{5, true}, reserve{4, false}, active0{0, false}, active1{1, false}, active3{3, false};
  struct Case {
    const char* what;
    int actives;
    bool lock0;
    TeamRow picked, target;
    bool allowed;
  };
  // The rules hold whichever row was picked first, so several pairs appear in both directions. A
  // lock ties a hero to the active party, not to one slot: slot 0 may swap with slot 1 but not
  // with slot 4.
  const Case cases[] = {
      {"two actives change places", 2, false, active0, active1, true},
      {"an active hero goes to the reserve", 2, false, active0, reserve, true},
      {"an active hero is removed", 2, false, active1, remove, true},
      {"the last active hero cannot be removed", 1, false, active0, remove, false},
      {"nor taken off by picking -REMOVE-", 1, false, remove, active0, false},
      {"-REMOVE- onto an active slot with two heroes", 2, false, remove, active1, true},
      {"a locked hero cannot go to the reserve", 2, true, active0, reserve, false},
      {"nor be removed", 2, true, active0, remove, false},
      {"a locked hero may change places with an active one", 2, true, active0, active1, true},
      {"a reserve hero cannot take a locked slot", 2, true, reserve, active0, false},
      {"a reserve hero may take an empty active slot", 2, true, reserve, active3, true},
      {"-REMOVE- with no empty reserve slot", 2, false, active0, TeamRow{-1, true}, false},
  };
  for (const Case& c : cases) {
    setup(c.actives, c.lock0);
    EXPECT_EQ(teamswapallowed(c.picked, c.target), c.allowed) << c.what;
  }
}

class TextEntryTest : public WorldFixture {
 protected:
  // One frame with `codes` newly pressed and `held` held.
  void frame(std::string& text, int maxlen, std::vector<int> codes, std::vector<int> held = {}) {
    // The snapshot is cleared so that no key carries over from the frame before. The new keys are
    // written after the held ones, so a code in both lists counts as newly pressed.
    for (int& k : eng.input.snapshot) k = 0;
    for (int k : held) eng.input.snapshot[k] = 1;
    for (int k : codes) eng.input.snapshot[k] = 3;
    textentry(text, maxlen);
  }
};

TEST_F(TextEntryTest, TypesOneCharacterAFrame) {
  std::string t;
  frame(t, 16, {30, 48});  // a and b: only the first
  EXPECT_EQ(t, "a");
  frame(t, 16, {57});
  EXPECT_EQ(t, "a ");
  // Shift is only held here, at 1, while the digit is new, at 3: the modifier is read from its
  // held state, and either Shift key will do.
  frame(t, 16, {2}, {42});  // Shift-1
  EXPECT_EQ(t, "a !");
  frame(t, 16, {40}, {54});  // right Shift and the quote key
  EXPECT_EQ(t, "a !\"");
  frame(t, 16, {14});
  EXPECT_EQ(t, "a !");
  frame(t, 16, {28, 15, 29});  // Enter, Tab and Ctrl type nothing
  EXPECT_EQ(t, "a !");
}

// With a limit of 4, "abcd" takes neither a letter nor a space. Backspace is handled before
// typing, so with both in one frame the text goes from four characters to three and back to four,
// never past the limit.
TEST_F(TextEntryTest, AtTheLimitOnlyBackspaceWorks) {
  std::string t = "abcd";
  frame(t, 4, {44});
  EXPECT_EQ(t, "abcd");
  frame(t, 4, {57});
  EXPECT_EQ(t, "abcd");
  frame(t, 4, {14, 44});  // Backspace, and then the letter fits again
  EXPECT_EQ(t, "abcz");
}

// A result of 0 means the key types no character, with or without Shift; Backspace, Tab, Enter,
// Ctrl and Shift itself must give it, or they would put characters into the name.
TEST_F(TextEntryTest, KeyTable) {
  struct Case {
    int code;
    char plain, shifted;
  };
  const Case cases[] = {{2, '1', '!'},   {13, '=', '+'},  {16, 'q', 'Q'}, {27, ']', '}'}, {30, 'a', 'A'},
                        {40, '\'', '"'}, {41, '`', '~'},  {43, '\\', '|'}, {44, 'z', 'Z'}, {53, '/', '?'},
                        {14, 0, 0},      {15, 0, 0},      {28, 0, 0},      {29, 0, 0},     {42, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(keychar(c.code, false), c.plain) << c.code;
    EXPECT_EQ(keychar(c.code, true), c.shifted) << c.code;
  }
}

}  // namespace
