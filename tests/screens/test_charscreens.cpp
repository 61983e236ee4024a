// The status and spells screens: the hero's lists and element lines,
// browsing the party, casting a healing spell outside battle with MP and
// with level-MP through the target picker, and the cost texts.
#include <gtest/gtest.h>

#include "itemstest.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/video.h"
#include "game/game.h"
#include "screens/screens.h"
#include "screens/spellsscreen.h"
#include "screens/statusscreen.h"

namespace {

class CharScreensTest : public ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    ASSERT_TRUE(makegame(std::string(GAMEHEAD) +
                         "elements: [Fire, Ice]\n"
                         "attacks:\n"
                         "  - {id: heal, name: Heal, cure: true, target: ally, base: hundred, damage: nodefence,\n"
                         "     novariation: true, fieldusable: true, mp: 5, description: Heals one}\n"
                         "  - {id: mend, name: Mend, cure: true, target: ally, base: hundred, damage: nodefence,\n"
                         "     novariation: true, fieldusable: true, targets: all}\n"
                         "  - {id: zap, name: Zap, mp: 1}\n"
                         "heroes:\n"
                         "  - {name: Ann, level: 10, stats: {hp: 300, mp: 7}, weak: [Fire, Ice], strong: [Fire],\n"
                         "     spells: [{name: Magic, kind: mp, list: [{attack: heal, level: 1}, {attack: zap, level: 1}]},\n"
                         "              {name: Arts, kind: levelmp, list: [{attack: zap, level: 1}, {attack: zap, level: 1},\n"
                         "                 {attack: zap, level: 1}, {attack: zap, level: 1}, {attack: zap, level: 1},\n"
                         "                 {attack: zap, level: 1}, {attack: zap, level: 1}, {attack: mend, level: 1}]}]}\n"
                         "  - {name: Bob, stats: {hp: 300}}\n"
                         "  - {name: Cid, stats: {hp: 300}, spells: [{name: Luck, kind: random, list: [{attack: zap, level: 1}]}]}\n"))
        << error;
    join(0, 0);
    join(1, 2);
  }
  PartyStats& ps() { return game.party.partystats; }
};

TEST_F(CharScreensTest, SpellListsEntriesAndCostTexts) {
  SpellsHero hero;
  setupspellshero(0, hero);
  ASSERT_EQ(hero.lists, 2);
  EXPECT_EQ(hero.list[0].name, "Magic     ");
  EXPECT_EQ(hero.list[1].kind, 1);
  EXPECT_EQ(hero.list[2].list, -1) << "Exit";
  fillspellentries(0, ps(), hero);
  EXPECT_EQ(hero.spell[0].name, "Heal      ");
  EXPECT_EQ(hero.spell[0].usable, 1);
  EXPECT_EQ(hero.spell[0].description, "Heals one");
  EXPECT_EQ(hero.spell[0].costtext, " 5 MP 7/7");
  EXPECT_EQ(hero.spell[1].usable, 0) << "not usable outside battle";
  EXPECT_EQ(hero.spell[2].attack, -1);
  hero.selected = 1;
  fillspellentries(0, ps(), hero);
  int points = game.party.levelmp[0][2];
  EXPECT_EQ(hero.spell[7].costtext, "Level 3:  " + spacednumber(points)) << "entry 7 charges level 2";
  // A hero without an MP or level-MP list has nothing to show but "Exit".
  SpellsHero cid;
  setupspellshero(2, cid);
  EXPECT_EQ(cid.lists, 0);
}

TEST_F(CharScreensTest, HealingWithMpThroughTheScreen) {
  cur(2, STAT_HP) = 50;
  // Use on "Magic", use on Heal: the picker opens on the caster; down to
  // Cid (slot 2), use: 5 MP paid, 100 HP back. A second use cannot pay
  // and closes the picker. Cancel twice leaves.
  keys("200 space\n400 space\n600 down\n800 space\n1000 space\n1200 esc\n1400 esc\n");
  int slot = 0;
  spellsscreen(slot, ps());
  EXPECT_EQ(cur(0, STAT_MP), 2);
  EXPECT_EQ(cur(2, STAT_HP), 150);
  EXPECT_EQ(slot, 0);
  EXPECT_TRUE(screens.open.name.empty());
  expectgolden(lastshown(), "tests/screens/data/spells.bmp");
}

TEST_F(CharScreensTest, HealingAllWithLevelMp) {
  cur(0, STAT_HP) = 10;
  cur(2, STAT_HP) = 20;
  SpellsHero hero;
  setupspellshero(0, hero);
  hero.selected = 1;
  fillspellentries(0, ps(), hero);
  int before = game.party.levelmp[0][2];
  ASSERT_GT(before, 0);
  ASSERT_EQ(hero.spell[7].setting, 1);
  EXPECT_TRUE(castspell(0, 7, 0, countitemtargets(hero.spell[7].rule), ps(), hero));
  EXPECT_EQ(game.party.levelmp[0][2], before - 1);
  EXPECT_EQ(cur(0, STAT_HP), 110);
  EXPECT_EQ(cur(2, STAT_HP), 120);
  game.party.levelmp[0][2] = 0;
  EXPECT_FALSE(castspell(0, 7, 0, 2, ps(), hero)) << "no points left";
  EXPECT_EQ(cur(0, STAT_HP), 110);
}

TEST_F(CharScreensTest, StatusLinesAndBrowsingTheParty) {
  std::vector<std::string> table;
  loadglobaltexts(table);
  table.resize(33);
  StatusHero ann, bob;
  setupstatushero(0, table, ann);
  ASSERT_EQ(ann.lines, 3);
  EXPECT_EQ(ann.line[0], "Weak to " + table[17]);
  EXPECT_EQ(ann.line[2], "Strong to " + table[17]);
  EXPECT_TRUE(ann.hasmp);
  EXPECT_TRUE(ann.haslevelmp);
  setupstatushero(2, table, bob);
  EXPECT_EQ(bob.lines, 1);
  EXPECT_EQ(bob.line[0], "No Elemental Effects");
  EXPECT_FALSE(bob.hasmp);
  // Left from slot 0 skips the empty slots 3 and 1; the page turns on use.
  keys("200 left\n400 space\n600 esc\n");
  int slot = 0;
  statusscreen(slot, ps());
  EXPECT_EQ(slot, 2);
  expectgolden(lastshown(), "tests/screens/data/status.bmp");
}

}  // namespace

namespace {

// The controls of one frame: control c newly pressed, the others up.
void press(int c) {
  std::fill(std::begin(eng.input.controlstate), std::end(eng.input.controlstate), 0);
  if (c >= 0) eng.input.controlstate[c] = 3;
}

std::vector<uint8_t> pagebytes(int p) {
  return std::vector<uint8_t>(eng.video.pages[p].px, eng.video.pages[p].px + PAGESIZE);
}

TEST_F(CharScreensTest, StatusScreenStepsFromTheControlsAndDrawsFromItsState) {
  StatusScreen st;
  openstatusscreen(st, 0);
  struct Case {
    int control;
    bool open;
    int slot, page;
  } cases[] = {{-1, true, 0, 0},         {CTRL_USE, true, 0, 1},  {CTRL_LEFT, true, 2, 1},
               {CTRL_RIGHT, true, 0, 1}, {CTRL_DOWN, true, 0, 1}, {CTRL_CANCEL, false, 0, 1}};
  for (const Case& c : cases) {
    press(c.control);
    EXPECT_EQ(statusstep(st), c.open) << c.control;
    EXPECT_EQ(st.slot, c.slot) << c.control;
    EXPECT_EQ(st.page, c.page) << c.control;
    EXPECT_EQ(st.scroll, 0) << "Ann's three lines need no scrolling";
  }
  // The same state draws the same picture on any page; another page of the
  // screen draws another one.
  pageclear(0);
  pageclear(1);
  drawstatusscreen(st, ps(), 0);
  drawstatusscreen(st, ps(), 1);
  EXPECT_EQ(pagebytes(0), pagebytes(1));
  StatusScreen stats = st;
  stats.page = 0;
  pageclear(1);
  drawstatusscreen(stats, ps(), 1);
  EXPECT_NE(pagebytes(0), pagebytes(1));
}

}  // namespace

namespace {

TEST_F(CharScreensTest, SpellsScreenStepsFromTheControlsAndDrawsFromItsState) {
  SpellsScreen st;
  openspellsscreen(st, 0, ps());
  ASSERT_EQ(st.hero.lists, 2);
  struct Case {
    int control;
    bool open;
    int selected, mode, cursor;
  } cases[] = {{CTRL_DOWN, true, 1, 0, 0},  {CTRL_UP, true, 0, 0, 0},   {CTRL_USE, true, 0, 1, 0},
               {CTRL_RIGHT, true, 0, 1, 1}, {CTRL_DOWN, true, 0, 1, 4}, {CTRL_CANCEL, true, 0, 0, 4},
               {CTRL_DOWN, true, 1, 0, 4},  {CTRL_DOWN, true, 2, 0, 4}, {CTRL_USE, false, 2, 0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    press(c.control);
    EXPECT_EQ(spellsstep(st, ps()), c.open);
    EXPECT_EQ(st.hero.selected, c.selected);
    EXPECT_EQ(st.mode, c.mode);
    EXPECT_EQ(st.cursor, c.cursor);
  }
  // The list of spells with the cursor on Heal, drawn twice: the same page.
  openspellsscreen(st, 0, ps());
  st.mode = 1;
  ModalScreen screen;
  pageclear(0);
  pageclear(1);
  drawspellsscreen(st, ps(), screen, 0);
  drawspellsscreen(st, ps(), screen, 1);
  EXPECT_EQ(pagebytes(0), pagebytes(1));
  st.mode = 0;
  pageclear(1);
  drawspellsscreen(st, ps(), screen, 1);
  EXPECT_NE(pagebytes(0), pagebytes(1)) << "the description shows only in the list";
}

}  // namespace
