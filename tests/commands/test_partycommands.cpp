// The party, item, media and string commands against their argument
// ranges: in range, at the edges and outside, with the result each gives
// and the state it leaves. Then timers that expire into scripts, text-code
// expansion through the string commands, literal strings and the drawing
// of script strings.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "battle/battle.h"
#include "game/game.h"
#include "game/levels.h"
#include "game/records.h"
#include "engine/engine.h"
#include "engine/palette.h"
#include "engine/records.h"
#include "engine/video.h"
#include "game/inventory.h"
#include "screens/items.h"
#include "commands/commands.h"
#include "commands/partycommands.h"
#include "commands/stringcommands.h"
#include "scripttest.h"
#include "world/timers.h"
#include "world/savegame.h"

namespace {

// Most tests here are tables of Case rows handed to runcases, which restores a known state, runs
// the row's setup, calls the command and then checks its result and what it left behind. The
// command is not called directly: call compiles a tiny script around it, runs it through the
// interpreter and reads the value from global 1. The later tests use call on its own, or build
// longer scripts and advance them tick by tick. MIN and MAX feed the rows with the extremes of a
// script number, where careless arithmetic would overflow.
constexpr int32_t MIN = INT32_MIN;
constexpr int32_t MAX = INT32_MAX;

// One row of a table. A null setup means the common state will do, and a null after means the
// result alone is checked. The what text ends up in the failure message, since a row has no test
// name of its own.
struct Case {
  const char* command;
  std::vector<int32_t> args;
  int32_t result;
  std::function<void()> setup;  // before the command (after the fixture's state)
  std::function<bool()> after;  // the state the command leaves
  const char* what;
};

// Gives the commands a small game on disk and in memory. Its limits in game.gen are low and differ
// from one another, so a row that passes 99 shows clearly which limit it was clamped to.
class PartyCommands : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    world.session.workingfolder = dir.path();
    // The base is a path without an extension, to which names such as ".pal" are added. The
    // session, the game paths and the palette code each keep their own copy, so all three are set.
    world.session.gamebase = dir.path() + "game";
    game.paths.gamebase = world.session.gamebase;
    game.paths.workingfolder = dir.path();
    eng.palette.gamebase = world.session.gamebase;
    game.gen[0] = 3;     // last map
    game.gen[26] = 9;    // last battle picture
    game.gen[30] = 20;   // last walking picture
    game.gen[36] = 1;    // last enemy
    game.gen[37] = 2;    // last formation
    game.gen[77] = 10;   // last sound effect
    game.gen[172] = 4;   // last backdrop
    clearparty(game.party);
    clearinventory();
    // This must follow the paths above, because the record files are named from them.
    writerecords();
  }
  void TearDown() override {
    // Party, inventory and palette base are globals that outlive the fixture, so they are emptied
    // before the next test can see them.
    clearparty(game.party);
    clearinventory();
    eng.palette.gamebase.clear();
    ScriptTest::TearDown();
  }

  // Hero 0 "Ana" teaches attack 7 (stored 7) at learn value 3 in list 0
  // entry 1; item 2 is a helmet (slot 3) hero 0 may wear; enemy 0 has 123
  // gold; formation 0 plays song 5 (+1) over backdrop 1.
  void writerecords() {
    IntArray hero(HeroRecord::WORDS, 0);
    writecharstring(hero, HeroRecord::NAME, "Ana", HeroRecord::NAMEMAX, 0);
    hero[HeroRecord::spellattack(0, 1)] = 7;
    // The learn value 3 is what spelllearnable and spelllistgrant must be given to find this
    // attack; with 2 they find nothing.
    hero[HeroRecord::spelllevel(0, 1)] = 3;
    savehero(hero, 0);
    IntArray item(ItemRecord::WORDS, 0);
    writecharstring(item, ItemRecord::NAME, "Helm", ItemRecord::NAMEMAX, 0);
    item[ItemRecord::EQUIPSLOT] = 3;
    item[ItemRecord::EQUIPPABLE] = 1;
    // Items 0 and 1 are written as blank records, so a row can ask about an item that exists but
    // that the hero may not wear.
    saveitem(IntArray(ItemRecord::WORDS, 0), 0);
    saveitem(IntArray(ItemRecord::WORDS, 0), 1);
    saveitem(item, 2);
    IntArray enemy(EnemyRecord::WORDS, 0);
    enemy[EnemyRecord::GOLD] = 123;
    // Word 159 is the last one the commands can reach. A negative value shows both that the clamp
    // stops there and that the word is read with its sign.
    enemy[159] = -2;
    saveenemy(enemy, 0, 1);
    IntArray formation(FormationRecord::WORDS, 0);
    formation[FormationRecord::MUSIC] = 6;
    formation[FormationRecord::BACKDROP] = 1;
    writerecord(formation, formationfile(0), FormationRecord::WORDS, 0);
    // 16-colour palettes for the walking pictures: palette 0 only.
    IntArray pal(16, 0);
    // Record 0 of the file carries the marker, so palette 0 goes into record 1 below.
    pal[0] = PAL16MAGIC;
    writerecord(pal, world.session.gamebase + ".pal", 8, 0);
    writerecord(IntArray(8, 0), world.session.gamebase + ".pal", 8, 1);
  }

  // Hero 0 in party slot 0 at level 2, 10 experience held of 54.
  void onehero() {
    // This fills in slot 0 and clears nothing, so callers empty the party first. HP is left alone:
    // after clearparty the hero has 0 HP, which matters to the rows that share experience among
    // the living.
    Party& p = game.party;
    // Slots store the hero number plus one, so 1 is hero 0 and 0 is an empty slot.
    p.hero[0] = 1;
    p.names[0] = "Ana";
    p.partystats.stat[0][ROW_CURRENT][STAT_LEVEL] = 2;
    p.exp[0][EXP_HELD] = 10;
    // 54 is what level 2 needs, after 30 for level 0 and 41 for level 1. The rows on experience
    // rely on these three numbers.
    p.exp[0][EXP_NEEDED] = 54;
  }

  // Runs name(args) in a compiled script through the interpreter and
  // returns its value (kept in global 1). The script state is fresh for each
  // call; the globals, strings and sound slots the case set up stay.
  int32_t call(const char* name, const std::vector<int32_t>& args) {
    // A negative number means the name is unknown. The check gives a clearer message than the
    // failed script that would follow.
    EXPECT_GE(commandnumber(name), 0) << name;
    std::string list;
    // The arguments are written out as decimal text, so extremes such as -2147483648 also pass
    // through the script compiler.
    for (size_t i = 0; i < args.size(); i++) list += (i ? ", " : "") + std::to_string(args[i]);
    // The interpreter is reset and the previous compiled script dropped before the new one is
    // built, so nothing of the last call keeps running.
    resetscripts();
    compiled = CompiledScripts{};
    // For moneyadd with 5 the body becomes "out = moneyadd(5)".
    build(std::string("global 1 out\nscript main {\nout = ") + name + "(" + list + ")\n}\n");
    // Cleared so that a command which fails to run cannot pass on the value of the call before it.
    // Tests that use call must therefore keep their own data out of global 1.
    scripts.globals[1] = 0;
    EXPECT_EQ(start("main"), 1) << name;
    runticks(5);
    return scripts.globals[1];
  }

  // Each case starts from the fixture's state: 100 money, hero 0 in slot 0,
  // empty strings and timers, a grey master palette.
  void runcases(const std::vector<Case>& cases) {
    // Memory is put back for each row, but the record files are not. A row that writes a record
    // changes what later rows read, so enemywordget on the gold stands before enemywordset, which
    // overwrites the 123.
    for (const Case& c : cases) {
      world.loop.money = 100;
      // The party is emptied before the hero is put in, since earlier rows fill other slots, spell
      // lists and equipment.
      clearparty(game.party);
      onehero();
      clearinventory();
      resetscriptstrings();
      for (Timer& t : world.loop.timers) t = Timer{};
      // Every component is 128, so a row can tell an untouched colour from one driven to 0 or 255.
      for (RGB& rgb : eng.palette.master) rgb = RGB{128, 128, 128};
      scripts.soundslotson = false;
      // -1 means no slot has changed level yet. Rows on levelset and spellnewat depend on it.
      scripts.lastlevelslot = -1;
      // This runs after the resets, so a row can override any of them.
      if (c.setup) c.setup();
      std::string label = std::string(c.command) + " " + c.what;
      // The checks do not stop the table: a failing row is reported and the following rows still
      // run.
      EXPECT_EQ(call(c.command, c.args), c.result) << label;
      if (c.after) {
        EXPECT_TRUE(c.after()) << label;
      }
    }
  }
  static int32_t money() { return world.loop.money; }
  // Returns a reference, so a setup can assign to the string as well as read it.
  static std::string& text(int s) { return scripts.strings[s].text; }
  static int32_t stat(int slot, int row, int entry) { return game.party.partystats.stat[slot][row][entry]; }
};

TEST_F(PartyCommands, MoneyAndItems) {
  auto give = [](int item, int count) {
    // The inventory counts items from 1 and script commands count them from 0. This is why
    // itemgive on item 2 is checked with countitem(3).
    int i = item + 1;
    additem(i, count);
  };
  // Adding may take money below 0 but subtracting stops there: -200 added to 100 leaves -100,
  // while 101 subtracted leaves 0. Subtracting MIN would give 2147483748, so it is held at MAX.
  // Equipment slots count from 1 in the commands and from 0 in the array, and equipped items are
  // stored plus one: equipforce with slot 3 and item 2 puts 3 into equipment[0][2].
  runcases({
      {"moneyadd", {5}, 0, nullptr, [] { return money() == 105; }, "adds"},
      {"moneyadd", {-200}, 0, nullptr, [] { return money() == -100; }, "may go below 0"},
      {"moneyadd", {MAX}, 0, nullptr, [] { return money() == MAX; }, "stops at the top of the range"},
      {"moneysub", {30}, 0, nullptr, [] { return money() == 70; }, "subtracts"},
      {"moneysub", {101}, 0, nullptr, [] { return money() == 0; }, "never below 0"},
      {"moneysub", {MIN}, 0, nullptr, [] { return money() == MAX; }, "a negative amount adds, held in range"},
      {"moneyspend", {100}, -1, nullptr, [] { return money() == 0; }, "exactly what is held"},
      {"moneyspend", {101}, 0, nullptr, [] { return money() == 100; }, "one more changes nothing"},
      {"moneyset", {-1}, 0, nullptr, [] { return money() == 100; }, "negative refused"},
      {"moneyset", {7}, 0, nullptr, [] { return money() == 7; }, "sets"},
      {"moneyget", {}, 100, nullptr, nullptr, "reads"},
      {"itemgive", {2, 5}, 0, nullptr, [] { return countitem(3) == 5; }, "adds"},
      {"itemgive", {254, 1}, 0, nullptr, [] { return countitem(255) == 1; }, "the last item"},
      {"itemgive", {255, 1}, 0, nullptr, [] { return countitem(256) == 0; }, "no item 255"},
      {"itemgive", {2, 0}, 0, nullptr, [] { return countitem(3) == 0; }, "count 0"},
      {"itemgive", {MIN, MAX}, 0, nullptr, [] { return game.inventory.slots[0].used == 0; }, "extremes"},
      {"itemtake", {2, 2}, 0, [=] { give(2, 5); }, [] { return countitem(3) == 3; }, "takes"},
      {"itemtake", {2, MAX}, 0, [=] { give(2, 5); }, [] { return countitem(3) == 0; }, "takes what there is"},
      {"itemtake", {2, -1}, 0, [=] { give(2, 5); }, [] { return countitem(3) == 5; }, "negative count"},
      {"itemheld", {2}, 4, [=] { give(2, 4); }, nullptr, "counts"},
      {"itemheld", {MIN}, 0, nullptr, nullptr, "no such item"},
      {"itemequipslot", {0, 2}, 3, nullptr, nullptr, "a wearable item's slot"},
      {"itemequipslot", {0, 1}, 0, nullptr, nullptr, "an item the hero may not wear"},
      {"itemequipslot", {1, 2}, 0, nullptr, nullptr, "an empty party slot"},
      {"itemequipslot", {41, 2}, 0, nullptr, nullptr, "no party slot 41"},
      {"equipslotitem", {0, 1}, 4, [] { game.party.equipment[0][0] = 5; }, nullptr, "the weapon"},
      {"equipslotitem", {0, 99}, -1, nullptr, nullptr, "equipment slot clamped to 5, empty"},
      {"equipslotitem", {41, 1}, 0, nullptr, nullptr, "no party slot 41"},
      {"equipforce", {0, 3, 2}, 0, nullptr, [] { return game.party.equipment[0][2] == 3; },
       "an item the inventory does not hold is still worn"},
      {"equipforce", {0, 3, 2}, 0, [=] { give(2, 1); },
       [] { return game.party.equipment[0][2] == 3 && countitem(3) == 0; }, "taken from the inventory"},
      {"equipforce", {0, MAX, 2}, 0, [] { game.party.equipment[0][4] = 2; },
       [] { return game.party.equipment[0][4] == 3 && countitem(2) == 1; }, "slot clamped to 5; the old item back"},
      {"equipclear", {0, 3}, 0, [] { game.party.equipment[0][2] = 3; },
       [] { return game.party.equipment[0][2] == 0 && countitem(3) == 1; }, "back into the inventory"},
      {"equipclear", {0, 1}, 0,
       [] {
         // The hero wears item 4 with item 1 as default weapon, both stored plus one. Taking the
         // weapon off returns item 4 to the inventory, and the default appears in the slot without
         // having been held.
         game.party.equipment[0][0] = 5;
         game.party.partystats.stat[0][0][STAT_DEFAULTWEAPON] = 2;
       },
       [] { return game.party.equipment[0][0] == 2 && countitem(5) == 1 && countitem(2) == 0; },
       "the weapon slot takes the default weapon"},
      {"equipclear", {41, 1}, 0, nullptr, nullptr, "no party slot 41"},
      {"weapondefaultset", {0, 6}, 0,
       [] {
         // The weapon worn equals the default, so it counts as bare hands rather than as a
         // possession.
         game.party.equipment[0][0] = 2;
         game.party.partystats.stat[0][0][STAT_DEFAULTWEAPON] = 2;
       },
       [] {
         // The new default takes the slot, and neither the old nor the new one is counted in the
         // inventory. Returning the old one would hand the player a free item.
         return stat(0, 0, STAT_DEFAULTWEAPON) == 7 && game.party.equipment[0][0] == 7 && countitem(2) == 0 &&
                countitem(7) == 0;
       },
       "the old default worn is replaced"},
      {"weapondefaultset", {0, MAX}, 0,
       [] {
         // The weapon worn differs from the default, so changing the default must leave the slot
         // alone.
         game.party.equipment[0][0] = 5;
         game.party.partystats.stat[0][0][STAT_DEFAULTWEAPON] = 2;
       },
       [] { return stat(0, 0, STAT_DEFAULTWEAPON) == 256 && game.party.equipment[0][0] == 5; },
       "another weapon worn stays; item clamped to 255"},
      {"weapondefault", {0}, 8, [] { game.party.partystats.stat[0][0][STAT_DEFAULTWEAPON] = 9; }, nullptr,
       "stored + 1"},
  });
}

TEST_F(PartyCommands, StatsPicturesLevelsAndParty) {
  // The experience rows follow from 30, 41 and 54 for the first three levels. Reaching level 3
  // takes 125 in all; the hero at level 2 with 10 held has a total of 30 + 41 + 10 = 81 and needs
  // 54 - 10 = 44 more. Giving exactly 44 therefore raises the level and leaves 0 held.
  runcases({
      {"statget", {0, 12, 0}, 2, nullptr, nullptr, "the level"},
      {"statget", {MAX, MAX, MAX}, 9, [] { game.party.partystats.stat[40][1][13] = 9; }, nullptr,
       "every argument clamped"},
      {"statset", {MIN, MIN, 77, MIN}, 0, nullptr, [] { return stat(0, 0, 0) == 77; }, "clamped to slot 0 HP"},
      {"heropicset", {0, 99, 1}, 0, nullptr, [] { return stat(0, 1, STAT_PICTURE) == 20; },
       "walking picture clamped to gen(30)"},
      {"heropicset", {0, 99, 0}, 0, nullptr, [] { return stat(0, 0, STAT_PICTURE) == 9; },
       "battle picture clamped to gen(26)"},
      {"heropicset", {41, 3, 0}, 0, nullptr, [] { return stat(40, 0, STAT_PICTURE) == 0; }, "no slot 41"},
      {"heropalset", {0, MIN, 1}, 0, nullptr, [] { return stat(0, 1, STAT_PALETTE) == -1; }, "palette at least -1"},
      {"heropalget", {0, 5}, -1, [] { game.party.partystats.stat[0][1][STAT_PALETTE] = -1; }, nullptr,
       "type clamped"},
      {"expatlevel", {0}, 0, nullptr, nullptr, "level 0"},
      {"expatlevel", {3}, 30 + 41 + 54, nullptr, nullptr, "the first levels"},
      {"expatlevel", {MIN}, 0, nullptr, nullptr, "negative"},
      {"expatlevel", {MAX}, MAX, nullptr, nullptr, "held to the range"},
      {"exptotal", {0}, 30 + 41 + 10, nullptr, nullptr, "levels below plus held"},
      {"exptotal", {-1}, 0, nullptr, nullptr, "no slot -1"},
      {"expremaining", {0}, 44, nullptr, nullptr, "needed minus held"},
      {"levelgain", {MAX}, 2, [] { game.party.partystats.stat[40][1][STAT_LEVEL] = 2; }, nullptr, "clamped"},
      {"partyroom", {}, 3, nullptr, nullptr, "one hero"},
      {"heroslot", {0}, 0, nullptr, nullptr, "hero 0"},
      {"heroslot", {MIN}, -1, nullptr, nullptr, "no hero"},
      {"slothero", {0}, 0, nullptr, nullptr, "slot 0"},
      {"slothero", {1}, -1, nullptr, nullptr, "an empty slot"},
      {"slothero", {41}, -1, nullptr, nullptr, "no slot 41"},
      {"herolockon", {0}, 0, nullptr, [] { return slotlocked(game.party, 0) != 0; }, "locks"},
      {"herolockoff", {0}, 0, [] { setslotlock(game.party, 0, 1); },
       [] { return slotlocked(game.party, 0) == 0; }, "unlocks"},
      {"partyadd", {0}, 0, nullptr, [] { return game.party.hero[1] == 1 && game.party.names[1] == "Ana"; },
       "into the lowest empty slot"},
      {"partyadd", {0}, 0, [] { std::fill(game.party.hero, game.party.hero + 38, 9); },
       [] { return game.party.hero[38] == 0; }, "slots 38..40 are never filled"},
      {"partyadd", {-1}, 0, nullptr, [] { return game.party.hero[1] == 0; }, "negative hero"},
      {"partyadd", {MAX}, 0, nullptr, [] { return game.party.hero[1] == 0; }, "no such hero number"},
      {"levelset", {0, 5}, 0, nullptr,
       [] {
         // The level entry of row 1 holds the levels gained by the last change, not a maximum:
         // going from 2 to 5 leaves 3 there. The 10 experience held before is dropped.
         return stat(0, 0, STAT_LEVEL) == 5 && stat(0, 1, STAT_LEVEL) == 3 && game.party.exp[0][EXP_HELD] == 0 &&
                game.party.exp[0][EXP_NEEDED] == exptonext(5) && scripts.lastlevelslot == 0;
       },
       "three levels gained, experience from 0"},
      {"levelset", {0, -1}, 0, nullptr, [] { return stat(0, 0, STAT_LEVEL) == 2; }, "negative level"},
      {"levelset", {41, 3}, 0, nullptr, [] { return scripts.lastlevelslot == -1; }, "no slot 41"},
      {"expgive", {0, 44}, 0, nullptr,
       [] { return stat(0, 0, STAT_LEVEL) == 3 && game.party.exp[0][EXP_HELD] == 0; }, "exactly the need"},
      {"expgive", {-1, 10}, 0, nullptr, [] { return game.party.exp[0][EXP_HELD] == 10; },
       "a hero at 0 HP gains nothing"},
      {"expgive", {-1, 11}, 0,
       [] {
         // Two heroes are made living, so 11 points split into 5.5 each, which rounds to 6. Slot 0
         // goes from 10 to 16 and slot 2 from 0 to 6.
         game.party.partystats.stat[0][0][STAT_HP] = 5;
         game.party.hero[2] = 1;
         game.party.partystats.stat[2][0][STAT_HP] = 5;
         // The need is set above the share, so that the 6 points stay visible as held experience
         // and do not turn into a level.
         game.party.exp[2][EXP_NEEDED] = 30;
       },
       [] { return game.party.exp[0][EXP_HELD] == 16 && game.party.exp[2][EXP_HELD] == 6; },
       "shared and rounded among the living"},
      {"expgive", {41, 5}, 0, nullptr, [] { return game.party.exp[0][EXP_HELD] == 10; }, "no slot 41"},
      {"expset", {0, 30 + 41 + 54 + 1, 0}, 0, nullptr,
       [] { return stat(0, 0, STAT_LEVEL) == 3 && game.party.exp[0][EXP_HELD] == 1; }, "a level more"},
      {"expset", {0, 5, 0}, 0, [] { game.party.learnt[0][0] = 7; },
       [] {
         // A total of 5 lies below the 71 that level 2 stands for, so the hero starts over at
         // level 0 with 5 held and 30 needed. The marks for newly learnt spells are cleared with
         // it.
         return stat(0, 0, STAT_LEVEL) == 0 && game.party.exp[0][EXP_HELD] == 5 &&
                game.party.exp[0][EXP_NEEDED] == 30 && game.party.learnt[0][0] == 0;
       },
       "below the level: restarts from 0"},
      {"expset", {0, -1, 0}, 0, nullptr, [] { return stat(0, 0, STAT_LEVEL) == 2; }, "negative total"},
      {"partyremove", {0}, 0, nullptr, [] { return game.party.hero[0] == 1; }, "the last hero stays"},
      {"partyremove", {0}, 0, [] { game.party.hero[5] = 2; },
       [] { return game.party.hero[0] == 2 && game.party.hero[5] == 0; }, "a reserve hero fills the party"},
      {"partytoreserve", {0}, 0, [] { game.party.hero[1] = 2; },
       [] { return game.party.hero[40] == 1 && game.party.names[40] == "Ana" && game.party.hero[0] == 0; },
       "into the highest empty slot"},
      {"partytoreserve", {0}, 0, nullptr, [] { return game.party.hero[0] == 1 && game.party.hero[40] == 0; },
       "an active party left empty takes it back"},
      {"partytoactive", {1}, 0, [] { game.party.hero[7] = 2; },
       [] { return game.party.hero[1] == 2 && game.party.hero[7] == 0; }, "into the first empty active slot"},
      {"partytoactive", {MIN}, 0, nullptr, [] { return game.party.hero[1] == 0; }, "no such hero"},
      {"partyslotswap", {0, MAX}, 0, nullptr,
       [] { return game.party.hero[40] == 1 && game.party.names[40] == "Ana" && stat(40, 0, STAT_LEVEL) == 2; },
       "slots clamped to 40, everything exchanged"},
  });
}

TEST_F(PartyCommands, SpellLists) {
  // Looks at party slot 0 alone, the slot the writing rows aim at.
  auto knows = [](int list, int entry, int attack) { return game.party.spells[0][list][entry] == attack; };
  // There are four lists of 24 entries, so 3 and 23 are the last valid numbers. Attacks are stored
  // plus one, which makes 0 an empty entry. The commands treat a search for 0 differently:
  // spellknown says no, while spelllistforget finds the empty entries and reports 1.
  runcases({
      {"spellentryset", {0, 3, 23, 5}, 0, nullptr, [=] { return knows(3, 23, 5); }, "the last entry"},
      {"spellentryset", {0, 4, 0, 5}, 0, nullptr, [=] { return knows(0, 0, 0); }, "no list 4"},
      {"spellentryset", {0, 0, 24, 5}, 0, nullptr, [=] { return knows(0, 0, 0); }, "no entry 24"},
      {"spellentryset", {0, 0, 0, -1}, 0, nullptr, [=] { return knows(0, 0, 0); }, "negative attack"},
      {"spellentryget", {0, 1, 2}, 9, [] { game.party.spells[0][1][2] = 9; }, nullptr, "reads"},
      {"spellentryget", {41, 1, 2}, 0, nullptr, nullptr, "no slot 41"},
      {"spellknown", {MIN, 9}, 1, [] { game.party.spells[0][1][2] = 9; }, nullptr, "slot clamped to 0"},
      {"spellknown", {0, 0}, 0, nullptr, nullptr, "attack 0 is no attack"},
      {"spelllistforget", {0, 9}, 1, [] { game.party.spells[0][1][2] = 9; }, [=] { return knows(1, 2, 0); },
       "forgets"},
      {"spelllistforget", {0, 9}, 0, nullptr, nullptr, "nothing to forget"},
      {"spelllistforget", {0, 0}, 1, nullptr, nullptr, "attack 0: the empty entries hold it"},
      {"spelllistforget", {0, 0}, 0,
       [] {
         // The entries are taken by reference, so this really fills all the lists. With no empty
         // entry left, a search for 0 finds nothing.
         for (auto& list : game.party.spells[0])
           for (int& e : list) e = 3;
       },
       nullptr, "attack 0 with every entry taken"},
      {"spelllearnable", {0, 7, 3}, 1, nullptr, nullptr, "the hero record teaches it"},
      {"spelllearnable", {0, 7, 2}, 0, nullptr, nullptr, "another learn level"},
      {"spelllistgrant", {0, 7, 3}, 1, nullptr, [=] { return knows(0, 1, 7); }, "written into the list"},
      {"spelllistgrant", {0, 7, 3}, 0, [] { game.party.spells[0][0][1] = 2; }, [=] { return knows(0, 1, 2); },
       "a taken entry is kept"},
      {"spelllistgrant", {1, 7, 3}, 0, nullptr, nullptr, "an empty slot has no hero record"},
      {"spelllistgrant", {0, 0, 0}, 1, nullptr, [=] { return knows(0, 0, 0) && knows(0, 1, 0); },
       "attack 0 at learn level 0: the record's empty entries match"},
      {"spellnewat", {0, -1}, 2, [] { game.party.learnt[0][0] = 0b101; }, nullptr, "counts the new spells"},
      {"spellnewat", {0, 1}, 4,
       [] {
         // Bits 0 and 2 mark entries 0 and 2 as new. Index 1 asks for the second of them, entry 2,
         // whose stored 5 is attack 4.
         game.party.learnt[0][0] = 0b101;
         game.party.spells[0][0][2] = 5;
       },
       nullptr, "the attack number of the second"},
      {"spellnewat", {5, -1}, 0, [] { game.party.learnt[4][0] = 1; }, nullptr,
       "a reserve slot not changed last"},
      {"spellnewat", {5, -1}, 1,
       [] {
         // Slot 5 is in the reserve, and row 4 of the marks serves the reserve as a whole. The
         // marks count for slot 5 because lastlevelslot, set next, names it as the slot changed
         // last.
         game.party.learnt[4][0] = 1;
         scripts.lastlevelslot = 5;
       },
       nullptr, "the reserve slot changed last"},
  });
}

TEST_F(PartyCommands, PaletteSoundsTimersAndRecords) {
  // A reference to the live palette, which runcases refills in place, so the lambdas see the
  // colours of the current row.
  Palette& m = eng.palette.master;
  // Scripts give colour components from 0 to 63 and the palette holds 0 to 255: 63 is stored as
  // 255, and 128 is read back as 32. A paletteshift of 1 adds 4, taking 128 to 132. In palettegrey
  // the colour 255, 0, 1 averages to 256 / 3 = 85.
  runcases({
      {"colorset", {5, 0, 63}, 0, nullptr, [&] { return m[5].r == 255; }, "63 is 255"},
      {"colorset", {5, 1, 0}, 0, nullptr, [&] { return m[5].g == 0; }, "0 stays 0"},
      {"colorset", {5, 2, MAX}, 0, nullptr, [&] { return m[5].b == 255; }, "value clamped"},
      {"colorset", {5, 3, 1}, 0, nullptr, [&] { return m[5].r == 128 && m[5].b == 128; }, "no component 3"},
      {"colorset", {256, 0, 1}, 0, nullptr, nullptr, "no colour 256"},
      {"colorget", {7, 0}, 32, nullptr, nullptr, "128 / 4"},
      {"colorget", {-1, 0}, 0, nullptr, nullptr, "no colour -1"},
      {"paletteshift", {-100, 0, 1, 250, MAX}, 0, nullptr,
       [&] { return m[255].r == 0 && m[255].b == 132 && m[249].r == 128; }, "a range clamped to 255"},
      {"paletteshift", {MAX, MIN, 0, 0, 0}, 0, nullptr, [&] { return m[0].r == 255 && m[0].g == 0; },
       "extreme amounts"},
      {"palettegrey", {MIN, 0}, 0, [&] { m[0] = RGB{255, 0, 1}; }, [&] { return m[0].g == 85 && m[0].b == 85; },
       "the average"},
      {"colorrgbget", {3}, 0x808080, nullptr, nullptr, "packed"},
      {"colorrgbset", {3, 0x123456}, 0, nullptr, [&] { return m[3].r == 0x12 && m[3].g == 0x34 && m[3].b == 0x56; },
       "unpacked"},
      {"rgbpack", {300, -1, 16}, 0xFF0010, nullptr, nullptr, "components clamped"},
      {"rgbpart", {0x123456, 0}, 0x12, nullptr, nullptr, "red"},
      {"rgbpart", {MIN, 2}, 0, nullptr, nullptr, "blue of the lowest value"},
      {"rgbpart", {0x123456, 3}, 0, nullptr, nullptr, "no component 3"},
      {"soundslotload", {0, 4}, 0, nullptr, [] { return scripts.soundslotson && scripts.soundslots[0] == 5; },
       "turns slots on"},
      {"soundslotload", {8, 4}, 0, nullptr, [] { return !scripts.soundslotson; }, "no slot 8"},
      {"soundslotload", {1, MAX}, 0, nullptr, [] { return scripts.soundslots[1] == MAX; }, "sound held in range"},
      {"soundslotcount", {}, 8, [] { scripts.soundslotson = true; }, nullptr, "slots on"},
      {"soundplay", {MAX, 1, 1}, -1, nullptr, nullptr, "out of range still yields -1"},
      {"timerset", {3, 75, -1, -1, 3, -1}, 0, nullptr,
       [] {
         // The count of 75 is shown as minutes and seconds, "1:15". The string number is stored
         // plus one, so string 3 is kept as 4 and 0 can mean no string.
         const Timer& t = world.loop.timers[3];
         return t.speed == 18 && t.count == 75 && t.string == 4 && text(3) == "1:15";
       },
       "a stopped timer runs at 18 and shows its count"},
      {"timerset", {0, -1, -5, 7, 32, 1}, 0, [] { world.loop.timers[0].count = 9; },
       [] {
         // The count argument of -1 and the string number 32, one past the last string, leave the
         // old values in place. A negative speed n becomes -n - 1, so -5 gives 4, and the lowest
         // number gives MAX without overflowing.
         const Timer& t = world.loop.timers[0];
         return t.speed == 4 && t.count == 9 && t.trigger == 7 && t.string == 0 && t.flags == 1;
       },
       "speed -5 becomes 4; count and string kept"},
      {"timerset", {0, 0, MIN, -1, -1, -1}, 0, nullptr, [] { return world.loop.timers[0].speed == MAX; },
       "the lowest speed"},
      {"timerset", {16, 5, 5, 5, 5, 5}, 0, nullptr, [] { return world.loop.timers[15].count == 0; }, "no timer 16"},
      {"timerstop", {2}, 0, [] { world.loop.timers[2].speed = 9; }, [] { return world.loop.timers[2].speed == 0; },
       "stops"},
      {"timercount", {2}, 6, [] { world.loop.timers[2].count = 6; }, nullptr, "reads"},
      {"timercount", {-1}, 0, nullptr, nullptr, "no timer -1"},
      {"enemywordget", {MIN, EnemyRecord::GOLD}, 123, nullptr, nullptr, "enemy clamped to 0"},
      {"enemywordget", {0, MAX}, -2, nullptr, nullptr, "word clamped to 159, signed"},
      {"enemywordset", {0, EnemyRecord::GOLD, 70000}, 0, nullptr,
       [] {
         // The record is loaded from disk again, so the check covers what was stored. A record
         // word has 16 bits: 70000 wraps to 4464.
         IntArray e(EnemyRecord::WORDS, 0);
         loadenemy(e, 0, 1);
         return e[EnemyRecord::GOLD] == 70000 - 65536;
       },
       "a stored word"},
      {"formationsongget", {0}, 6, nullptr, nullptr, "the music word"},
      {"formationsongget", {2}, -1, nullptr, nullptr, "not below gen(37)"},
      {"formationsongget", {-1}, -1, nullptr, nullptr, "negative"},
      {"formationbackdropset", {0, 4}, 0, nullptr,
       [] {
         // As with the enemy, the formation is read back from its file instead of trusting the
         // command's result.
         IntArray f(FormationRecord::WORDS, 0);
         loadformation(f, 0, 0);
         return f[FormationRecord::BACKDROP] == 4;
       },
       "the last backdrop"},
      {"formationbackdropset", {0, 5}, -1, nullptr, nullptr, "beyond gen(172)"},
      {"keyget", {128}, 0, nullptr, nullptr, "no scan code 128"},
      {"keydown", {148, 0}, 0, nullptr, nullptr, "above 147"},
      {"joybutton", {MAX, MAX}, 0, nullptr, nullptr, "no joystick"},
      {"playtimehours", {}, 7, [] { game.gen[52] = 7; }, nullptr, "gen(52)"},
      {"tagtest", {MIN}, 1, nullptr, nullptr, "the lowest tag condition: a tag outside the set, off"},
      {"maprequest", {0, MAX, MIN}, 0, nullptr,
       [] {
         // A tile is 20 pixels wide, so MAX tiles would overflow if multiplied first. The expected
         // position is the limit rounded down to a whole tile, on either side of 0.
         return world.caravan.trailx[0] == WORLDLIMIT / 20 * 20 && world.caravan.traily[0] == -(WORLDLIMIT / 20) * 20;
       },
       "tiles to pixels stay within the world's limit"},

  });
}

TEST_F(PartyCommands, ScriptStrings) {
  // Builds a setup that puts t into string s. Both are captured by value because the lambda runs
  // long after set has returned; the pointer stays good since the texts are literals.
  auto set = [](int s, const char* t) { return [=] { text(s) = t; }; };
  // Positions in a string count from 1, which leaves 0 free to mean not found or out of range:
  // "ca" in "abcabc" is at 3. Comparison and the like answer -1 for true. Characters are read as
  // codes from 0 to 255, so \xc8 gives 200 and not a negative number.
  runcases({
      {"stringaddchar", {0, 65}, 1, nullptr, [] { return text(0) == "A"; }, "the new length"},
      {"stringaddchar", {0, 256}, 0, nullptr, [] { return text(0).empty(); }, "no code 256"},
      {"stringaddchar", {32, 65}, 0, nullptr, nullptr, "no string 32"},
      {"stringaddnumber", {1, MIN}, 11, nullptr, [] { return text(1) == "-2147483648"; }, "the lowest number"},
      {"stringjoin", {2, 2}, 4, set(2, "ab"), [] { return text(2) == "abab"; }, "a string onto itself"},
      {"stringcopy", {-1, 2}, 0, set(2, "ab"), nullptr, "no string -1"},
      {"stringlen", {2}, 2, set(2, "ab"), nullptr, "length"},
      {"stringcut", {2, 1}, 0, set(2, "abc"), [] { return text(2) == "bc"; }, "the first character"},
      {"stringcut", {2, 0}, 0, set(2, "abc"), [] { return text(2) == "abc"; }, "position 0"},
      {"stringcut", {2, 4}, 0, set(2, "abc"), [] { return text(2) == "abc"; }, "past the end"},
      {"stringpoke", {2, 3, 90}, 0, set(2, "abc"), [] { return text(2) == "abZ"; }, "the last character"},
      {"stringpoke", {2, 3, -1}, 0, set(2, "abc"), [] { return text(2) == "abc"; }, "no code -1"},
      {"stringpeek", {2, 3}, 'c', set(2, "abc"), nullptr, "reads"},
      {"stringpeek", {2, 1}, 200, set(2, "\xc8"), nullptr, "a code above 127"},
      {"stringpeek", {2, MIN}, 0, set(2, "abc"), nullptr, "bad position"},
      {"stringsame", {4, 5}, -1, nullptr, nullptr, "two empty strings"},
      {"stringsame", {4, 99}, 0, nullptr, nullptr, "no string 99"},
      {"stringfind", {0, 1, 1}, 3, [] { text(0) = "abcabc"; text(1) = "ca"; }, nullptr, "from the start"},
      {"stringfind", {0, 1, MAX}, 6, [] { text(0) = "abcabc"; text(1) = "c"; }, nullptr,
       "a start beyond the text is the last character"},
      {"stringfind", {0, 1, 5}, 0, [] { text(0) = "abcabc"; text(1) = "ca"; }, nullptr, "absent after start"},
      {"stringtrim", {0, -1, 0}, 0, set(0, "  a b "), [] { return text(0) == "a b"; }, "blanks at both ends"},
      {"stringtrim", {0, 2, 2}, 0, set(0, "abcd"), [] { return text(0) == "bc"; }, "a part"},
      {"stringtrim", {0, MIN, MAX}, 0, set(0, "abcd"), [] { return text(0) == "abcd"; }, "from position 1"},
      {"stringtrim", {0, 5, 1}, 0, set(0, "abcd"), [] { return text(0).empty(); }, "start past the end"},
      {"stringplace", {3, MIN, MAX}, 0, nullptr, [] { return scripts.strings[3].x == MIN && scripts.strings[3].y == MAX; },
       "any position"},
      {"stringcolors", {3, 300, -4}, 0, nullptr,
       [] { return scripts.strings[3].color == 255 && scripts.strings[3].bgcolor == 0; }, "clamped"},
      {"stringstyleset", {3, 15, 1}, 0, nullptr, [] { return scripts.strings[3].style == 1 << 15; }, "bit 15"},
      {"stringstyleset", {3, 16, 1}, 0, nullptr, [] { return scripts.strings[3].style == 0; }, "no bit 16"},
      {"stringstyleget", {3, 1}, 1, [] { scripts.strings[3].style = 2; }, nullptr, "reads"},
      {"stringfromhero", {0, 0}, 1, nullptr, [] { return text(0) == "Ana"; }, "the name"},
      {"stringfromhero", {0, 40}, 0, nullptr, nullptr, "slot 40 has no name here"},
      {"stringtohero", {0, 0}, 1, set(0, "Bartholomew The Great"),
       [] { return game.party.names[0] == "Bartholomew The Great"; }, "the whole text (a save keeps 17)"},
      {"stringfromitem", {0, 2}, 1, nullptr, [] { return text(0) == "Helm"; }, "the item's name"},
      {"stringfromitem", {0, 256}, 0, nullptr, nullptr, "no item 256"},
      {"stringfrommap", {0, 4}, 0, nullptr, nullptr, "above gen(0)"},
      {"stringfromglobaltext", {0, 160}, 0, nullptr, nullptr, "no global text 160"},
      {"stringexpand", {MAX}, 0, [] { text(31) = "${X1}${V7}${V-1}"; scripts.globals[7] = -3; },
       [] { return text(31) == "${X1}-3${V-1}"; }, "string clamped to 31; X and V-1 stay"},
      {"stringexpand", {0}, 0, [] { text(1) = "x"; text(0) = "${S1}${P0}${C0}${H0}"; },
       [] { return text(0) == "xAnaAnaAna"; }, "strings and names"},
  });
}

// A hero at the last level gains nothing from experience: the levels an
// earlier level change gained are not applied a second time.
TEST_F(PartyCommands, ExperienceAtTheLastLevelGrowsNoStats) {
  IntArray hero(HeroRecord::WORDS, 0);
  // HP grows from 10 to 999 over the levels, so levels applied a second time would show in the
  // maximum.
  hero[HeroRecord::statlo(0)] = 10;
  hero[HeroRecord::stathi(0)] = 999;
  savehero(hero, 0);
  // Slot 0 is given the experience directly, then -1 shares it among the living heroes; the two
  // ways must agree.
  for (int32_t who : {0, -1}) {
    clearparty(game.party);
    onehero();
    // Starting at 96 makes the step to 99 gain three levels. That count stays recorded and is what
    // a later experience gain could wrongly apply again.
    game.party.partystats.stat[0][ROW_CURRENT][STAT_LEVEL] = 96;
    call("levelset", {0, 99});
    int32_t hp = stat(0, ROW_MAXIMUM, STAT_HP);
    ASSERT_GT(hp, 0);
    // A hero at 0 HP gains nothing from shared experience, so without this line the -1 round would
    // pass without testing anything.
    game.party.partystats.stat[0][ROW_CURRENT][STAT_HP] = hp;
    call("expgive", {who, 500});
    EXPECT_EQ(stat(0, ROW_MAXIMUM, STAT_HP), hp) << who;
    // The old count of three is gone as well, so the experience given at the last level reports no
    // levels gained.
    EXPECT_EQ(call("levelgain", {0}), 0) << who;
  }
}

TEST_F(PartyCommands, StringsStopGrowingAtTheirLimit) {
  scripts.strings[0].text = "ab";
  // Joining a string to itself doubles it: 2, 4, 8 and so on. Forty doublings would need
  // terabytes, so the limit has to take effect along the way.
  for (int i = 0; i < 40; i++) call("stringjoin", {0, 0});
  EXPECT_EQ(scripts.strings[0].text.size(), SCRIPTSTRINGMAX);
  // A full string is left as it is, and the command returns the unchanged length.
  EXPECT_EQ(call("stringaddchar", {0, 65}), static_cast<int32_t>(SCRIPTSTRINGMAX));
}

TEST_F(PartyCommands, LiteralStringsComeFromTheScriptsTable) {
  // The assignments take their text from the table of literals compiled with the script. The last
  // call gives an offset by hand, far beyond the end of that table.
  build("script main {\n  $0 = \"Hello\"\n  $0 += \", world\"\n  $1 = \"x\"\n  stringliteral(2, 99999)\n}\n");
  // Filled before the script runs, so that an overwritten or emptied string would be noticed.
  scripts.strings[2].text = "kept";
  ASSERT_EQ(start("main"), 1);
  runticks();
  EXPECT_EQ(scripts.strings[0].text, "Hello, world");
  EXPECT_EQ(scripts.strings[1].text, "x");
  EXPECT_EQ(scripts.strings[2].text, "kept");  // an offset beyond the table
}

TEST_F(PartyCommands, TimerExpiresIntoItsScript) {
  // The number 5 given to ring is what the fourth argument of timerset refers to. The other
  // arguments are timer 2, count 1, speed 2, string 0 and flags 0.
  build("global 1 fired\nglobal 2 which\n"
        "script 5 ring(t) { fired += 1; which = t }\n"
        "script main { timerset(2, 1, 2, 5, 0, 0) }\n");
  ASSERT_EQ(start("main"), 1);
  runticks();
  // Count 1 at two frames a tick: 0 after two frames, expired after four.
  for (int frame = 1; frame <= 3; frame++) {
    // Timers are updated before the scripts tick, so a script started by an expiring timer runs
    // within the same frame.
    updatetimers(0);
    scripttick();
  }
  EXPECT_EQ(scripts.globals[1], 0);
  // The display has reached zero but the script has not started: a timer expires one period after
  // its count gets to 0, not on reaching it.
  EXPECT_EQ(scripts.strings[0].text, "0:00");
  updatetimers(0);
  scripttick();
  EXPECT_EQ(scripts.globals[1], 1);
  // The script receives the number of the timer that started it.
  EXPECT_EQ(scripts.globals[2], 2);
  // Speed 2 is kept as -2 - 1 = -3, which stops the timer without losing its speed. Passing -3 to
  // timerset would turn it back into 2.
  EXPECT_EQ(world.loop.timers[2].speed, -3);  // expired, waiting to be re-armed
  // One more frame shows that the negative speed keeps the timer from running on.
  updatetimers(0);
  scripttick();
  EXPECT_EQ(scripts.globals[1], 1);  // fires once
}

TEST_F(PartyCommands, ASaveMadeByScriptIsReadBackByTheSlotCommands) {
  // The slot commands work on this file, so the name has to be set before the first of them is
  // called.
  world.session.savefile = dir.path() + "game.sav";
  int32_t* g = scripts.globals;
  // 70000 does not fit in 16 bits and -3 needs its sign, so a save that kept globals as short
  // words would be caught.
  g[5] = 70000;
  g[6] = -3;
  call("slotsave", {2});
  EXPECT_EQ(call("slotused", {2}), 1);
  EXPECT_EQ(call("slotused", {1}), 0);
  // A slot number out of range reads as unused, the same answer as for an empty slot.
  EXPECT_EQ(call("slotused", {33}), 0);
  // The running globals are cleared so that the values seen next can only come from the save.
  g[5] = g[6] = 0;
  // One global read straight from the slot leaves the running ones alone.
  EXPECT_EQ(call("slotglobalsin", {2, 5, -1}), 70000);
  EXPECT_EQ(g[5], 0);
  call("slotglobalsin", {2, 6, 5});  // first above last: nothing
  EXPECT_EQ(g[6], 0);
  // With a proper range the command copies the saved values over the running globals.
  call("slotglobalsin", {2, 5, 6});
  EXPECT_EQ(g[5], 70000);
  EXPECT_EQ(g[6], -3);
  // Globals written into the slot alone, then the whole slot loaded back.
  g[7] = -70000;
  // Writes global 7 into the slot without saving anything else, so the values of 5 and 6 already
  // there must survive.
  call("slotglobalsout", {2, 7, 7});
  call("slotglobalsout", {2, 8, 1025});  // past the last global: nothing
  // Cleared again, so that the full load below has to bring both values back.
  g[5] = g[7] = 0;
  EXPECT_EQ(call("slotglobalsin", {2, 7, -1}), -70000);
  // This function counts slots from 0, so 1 is the slot the commands call 2.
  ASSERT_TRUE(readsaveslot(1));
  // Global 5 comes from the full save and global 7 from the later partial write, which shows that
  // the two were merged in one slot.
  EXPECT_EQ(g[5], 70000);
  EXPECT_EQ(g[7], -70000);
  // A slot that does not exist yields 0 and is not looked up in the file.
  EXPECT_EQ(call("slotglobalsin", {MIN, 0, -1}), 0);
  call("slotclear", {2});
  EXPECT_EQ(call("slotused", {2}), 0);
}

// The slot the test's status screen was last opened for; -1 while it has not been called.
int statusscreenslot = -1;
void statusscreen(int slot, PartyStats&) { statusscreenslot = slot; }
// The returned 4 is the number of a textbox to show after the screen closes.
int itemsscreen(PartyStats&) { return 4; }

TEST_F(PartyCommands, PartyScreensRunOnceLinked) {
  clearparty(game.party);
  onehero();
  // The screens are reached through links that are still empty here, so the command has to check
  // the link before calling it.
  call("statusscreenrun", {0});  // no status screen linked: nothing
  world.menulinks.statusscreen = statusscreen;
  world.menulinks.itemsscreen = itemsscreen;
  // Reset so that the -1 checked after the next call means the screen stayed closed.
  statusscreenslot = -1;
  call("statusscreenrun", {1});  // an empty slot
  EXPECT_EQ(statusscreenslot, -1);
  call("statusscreenrun", {0});
  EXPECT_EQ(statusscreenslot, 0);
  call("itemscreenrun", {});
  EXPECT_EQ(world.loop.pendingbox, 4);  // the textbox it asked for comes next
  // The links are emptied again, since world is shared and later tests must not open these
  // screens.
  world.menulinks = MenuLinks{};
}

TEST_F(PartyCommands, ShownStringsAreDrawnOutlinedOrOnTheirBackground) {
  // The pages must exist before anything is cleared or drawn on them.
  allocpages();
  pageclear(0);
  ScriptString& plain = scripts.strings[0];
  plain.text = "I";
  plain.x = 10;
  plain.y = 20;
  plain.color = 7;
  plain.bgcolor = 9;
  // Bit 0 of the style shows the string and bit 1 gives it a background box instead of an outline,
  // so 3 means shown on a box.
  plain.style = 3;
  ScriptString& hidden = scripts.strings[1];
  hidden.text = "I";
  hidden.x = 100;
  // Bit 1 without bit 0: the background is chosen but the string is not shown. Its y is left
  // unset, so it would appear at the top of the page.
  hidden.style = 2;
  ScriptString& edged = scripts.strings[2];
  edged.text = "I";
  edged.x = 200;
  edged.y = 50;
  edged.color = 5;
  // Bit 0 alone shows the string with an outline.
  edged.style = 1;
  drawscriptstrings(0);
  // Counts the pixels of one colour in a 10 by 10 square: the 8 by 8 character cell and one pixel
  // around it, where an outline would fall.
  auto countof = [](int x0, int y0, int colour) {
    int n = 0;
    for (int y = y0 - 1; y < y0 + 9; y++)
      for (int x = x0 - 1; x < x0 + 9; x++) n += pixelget(x, y, 0) == colour;
    return n;
  };
  EXPECT_GT(countof(10, 20, 7), 0);
  EXPECT_GT(countof(10, 20, 9), 0);  // the background box of a plain string
  // All 100 pixels have colour 0. The square starts at row -1, above the page, and pixels there
  // count as 0 too.
  EXPECT_EQ(countof(100, 0, 0), 100);  // hidden: nothing drawn
  EXPECT_GT(countof(200, 50, 5), 0);
  EXPECT_GT(countof(200, 50, eng.video.uicolors[14]), 0);  // the outline
  EXPECT_EQ(countof(200, 50, 9), 0);
}

}  // namespace
