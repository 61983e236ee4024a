// The stored layouts of the definition records, written here word by word as
// a game stores them (not through the record constants or the builder), then
// read back through the loaders and the fields the game code uses.
#include <string>

#include "battle/attacks.h"
#include "game/records.h"
#include "battletest.h"

namespace {

// Every word w of a record holds 100 + w, so a field read from the wrong
// word shows its own number.
IntArray numbered(int words) {
  IntArray r(static_cast<size_t>(words));
  for (int w = 0; w < words; w++) r[static_cast<size_t>(w)] = 100 + w;
  return r;
}

// Pairs the index the game code uses for a field with the word the field is stored in. The stored
// number is written out by hand; taking it from the record constants would make the check agree
// with itself.
struct FieldCase {
  const char* field;
  int read;    // the index the game code reads
  int stored;  // the word the game stores the field in
};

// Needs a record that was filled by numbered and has gone through a loader. A field stored in word
// 24 must read 124, and any other value minus 100 names the word it came from.
void expectfields(const IntArray& rec, const std::vector<FieldCase>& cases) {
  for (const FieldCase& c : cases)
    EXPECT_EQ(rec[static_cast<size_t>(c.read)], 100 + c.stored) << c.field << " read from word " << c.read;
}

// Sets bit b of a bit set starting at word `first`, by hand.
void sethandbit(IntArray& rec, int first, int b) { rec[static_cast<size_t>(first + b / 16)] |= 1 << (b % 16); }

// Stores a text as a length word followed by one character a word, so "Fire" at word 24 takes
// words 24 to 28.
void putchars(IntArray& rec, int at, const std::string& s) {
  rec[static_cast<size_t>(at)] = static_cast<int32_t>(s.size());
  for (size_t i = 0; i < s.size(); i++) rec[static_cast<size_t>(at) + 1 + i] = s[i];
}

// Stores a text as a length word followed by two characters a word, the first in the low byte. The
// 11 characters of "Flames rise" take 6 words after the length, and the last has an empty high
// byte.
void putwordchars(IntArray& rec, int at, const std::string& s) {
  rec[static_cast<size_t>(at)] = static_cast<int32_t>(s.size());
  for (size_t i = 0; i < s.size(); i++) {
    int32_t& w = rec[static_cast<size_t>(at) + 1 + i / 2];
    // The even character overwrites the whole word and the odd one is added above it, so this
    // order matters. The casts keep a character above 127 from spreading its sign into the other
    // bits.
    if (i % 2 == 0) w = static_cast<unsigned char>(s[i]);
    else w |= static_cast<unsigned char>(s[i]) << 8;
  }
}

}  // namespace

using A = AttackRecord;
using E = EnemyRecord;

// An attack is stored in two files: words 0 to 39 in game.dt6 and words 40 to 99 in attack.bin.
// loadattack has to join them, so the sound, word 99 of the whole, comes from word 59 of the
// second part.
TEST_F(BattleTest, AttackFieldsAreReadFromTheirStoredWords) {
  // The size is in bytes: 60 words of two bytes each.
  writebinsize(120);
  IntArray all = numbered(100);
  IntArray base(all.begin(), all.begin() + 40), ext(all.begin() + 40, all.end());
  writerecords("game.dt6", 40, 3, 2, base);
  // Three records are laid out and the first two stay zero, so a read at the wrong record gives 0
  // and not a number from 140 to 199.
  IntArray extfile(60 * 3, 0);
  // Record 2 starts at word 120 of the file.
  for (int i = 0; i < 60; i++) extfile[static_cast<size_t>(2 * 60 + i)] = ext[static_cast<size_t>(i)];
  dir.write("attack.bin", wordbytes(extfile));
  IntArray atk(static_cast<size_t>(attackbuffersize()), 0);
  loadattack(atk, 2);
  // Fields that repeat are checked at more than one index to pin their stride: tag actions are 3
  // words apart, 59 and 62, and item costs 2 words apart, 93 and 97 for the first and third.
  expectfields(atk, {
                        {"picture", A::PICTURE, 0},
                        {"palette", A::PALETTE, 1},
                        {"frame order", A::FRAMEORDER, 2},
                        {"target class", A::TARGETCLASS, 3},
                        {"target setting", A::TARGETSETTING, 4},
                        {"damage formula", A::DAMAGEFORMULA, 5},
                        {"aim formula", A::AIMFORMULA, 6},
                        {"base value", A::BASEVALUE, 7},
                        {"mp cost", A::MPCOST, 8},
                        {"hp cost", A::HPCOST, 9},
                        {"money cost", A::MONEYCOST, 10},
                        {"extra damage", A::EXTRADAMAGE, 11},
                        {"chain", A::CHAIN, 12},
                        {"chain chance", A::CHAINCHANCE, 13},
                        {"attacker motion", A::ATTACKERMOTION, 14},
                        {"sprite motion", A::SPRITEMOTION, 15},
                        {"delay", A::DELAY, 16},
                        {"hits", A::HITS, 17},
                        {"target stat", A::TARGETSTAT, 18},
                        {"name length", A::NAME, 24},
                        {"caption time", A::CAPTIONTIME, 36},
                        {"caption length", A::CAPTION, 37},
                        {"caption delay", A::CAPTIONDELAY, 57},
                        {"defence stat", A::DEFENCESTAT, 58},
                        {"first tag", A::tagaction(0), 59},
                        {"first tag when", A::tagaction(0) + 1, 60},
                        {"first tag condition", A::tagaction(0) + 2, 61},
                        {"second tag", A::tagaction(1), 62},
                        {"second tag condition", A::tagaction(1) + 2, 64},
                        {"description length", A::DESCRIPTION, 73},
                        {"item cost 0", A::itemcost(0), 93},
                        {"item cost count 0", A::itemcostcount(0), 94},
                        {"item cost 2", A::itemcost(2), 97},
                        {"item cost count 2", A::itemcostcount(2), 98},
                        {"sound", A::SOUND, 99},
                    });
}

// Turns on one bit at a time and checks that it reads back under its own number and no other. The
// same record carries three texts, which must survive the load whichever bit is set.
TEST_F(BattleTest, AttackTextsAndBitsAreReadFromTheirStoredWords) {
  IntArray rec(100, 0);
  // The name holds one character a word, the caption and the description two. The caption also
  // crosses the two files: its length and "Flam" are in words 37 to 39, the rest from word 40 on.
  putchars(rec, 24, "Fire");
  putwordchars(rec, 37, "Flames rise");
  putwordchars(rec, 73, "Burns one foe");
  // stored counts from the start of a bit set, not of the record: bit 28 of the set at word 20 is
  // bit 12 of word 21.
  struct BitCase {
    const char* bit;
    int first;  // word 20 (first set) or 65 (second)
    int stored;
    int read;
  };
  const BitCase bits[] = {
      {"cure", 20, 0, A::BIT_CURE},
      {"no mirror", 20, 3, A::BIT_NOMIRROR},
      {"element 7", 20, 12, A::BIT_ELEMENT + 7},
      {"bane of type 0", 20, 13, A::BIT_BANE},
      {"fails against strong 7", 20, 28, A::BIT_FAILSTRONG + 7},
      {"fails against type 0", 20, 29, A::BIT_FAILTYPE},
      {"not enemy 7", 20, 44, A::BIT_NOTENEMY + 7},
      {"not hero 3", 20, 48, A::BIT_NOTHERO + 3},
      {"exact hits", 20, 49, A::BIT_EXACTHITS},
      {"outside battle", 20, 59, A::BIT_OUTSIDEBATTLE},
      {"escape", 20, 63, A::BIT_ESCAPE},
      {"mute blocks", 65, 0, A::BIT2_MUTEBLOCKS},
      {"percent is damage", 65, 5, A::BIT2_PERCENTISDAMAGE},
      {"grey unpaid", 65, 6, A::BIT2_GREYUNPAID},
  };
  for (const BitCase& c : bits) {
    SCOPED_TRACE(c.bit);
    // A fresh copy for each case, so the bit of the case before is not still set.
    IntArray one(rec);
    sethandbit(one, c.first, c.stored);
    writebinsize(120);
    dir.write("game.dt6", wordbytes(IntArray(one.begin(), one.begin() + 40)));
    dir.write("attack.bin", wordbytes(IntArray(one.begin() + 40, one.end())));
    IntArray atk(static_cast<size_t>(attackbuffersize()), 0);
    loadattack(atk, 0);
    EXPECT_EQ(attackname(atk), "Fire");
    EXPECT_EQ(readwordstring(atk, A::CAPTION, A::CAPTIONMAX), "Flames rise");
    EXPECT_EQ(readwordstring(atk, A::DESCRIPTION, A::DESCRIPTIONMAX), "Burns one foe");
    // The first set has 64 bits in words 20 to 23 and the second 16 bits in word 65. Going through
    // both in full also shows a bit that turns up in the wrong set.
    for (int b = 0; b < 64; b++) EXPECT_EQ(attackbit(atk, b), c.first == 20 && b == c.read) << "first set bit " << b;
    for (int b = 0; b < 16; b++) EXPECT_EQ(attackbit2(atk, b), c.first == 65 && b == c.read) << "second set bit " << b;
  }
}

// Loads the last of four records, so the record number has to be turned into the right place in
// the file.
TEST_F(BattleTest, EnemyFieldsAreReadFromTheirStoredWords) {
  IntArray rec = numbered(160);
  writerecords("dt1.tmp", 160, 4, 3, rec);
  IntArray en(E::WORDS, 0);
  loadenemy(en, 3, 1);
  // Ranges are pinned by their first and last word. The twelve stats run from 62 to 73, the five
  // bit words from 74 to 78, and the three attack groups have five words each, starting at 92, 97
  // and 102.
  expectfields(en, {
                       {"name length", E::NAME, 0},
                       {"steal", E::STEAL, 17},
                       {"steal item", E::STEALITEM, 18},
                       {"steal chance", E::STEALCHANCE, 19},
                       {"rare steal item", E::RARESTEALITEM, 20},
                       {"rare steal chance", E::RARESTEALCHANCE, 21},
                       {"picture", E::PICTURE, 53},
                       {"palette", E::PALETTE, 54},
                       {"size", E::SIZE, 55},
                       {"gold", E::GOLD, 56},
                       {"experience", E::EXPERIENCE, 57},
                       {"item", E::ITEM, 58},
                       {"item chance", E::ITEMCHANCE, 59},
                       {"rare item", E::RAREITEM, 60},
                       {"rare item chance", E::RAREITEMCHANCE, 61},
                       {"stat hp", E::stat(0), 62},
                       {"stat extra hits", E::stat(11), 73},
                       {"first bit word", E::BITS, 74},
                       {"last bit word", E::BITS + E::BITWORDS - 1, 78},
                       {"spawn on death", E::SPAWNONDEATH, 79},
                       {"spawn on non-elemental kill", E::SPAWNONNONELEMENTALKILL, 80},
                       {"spawn when alone", E::SPAWNWHENALONE, 81},
                       {"spawn on non-elemental hit", E::SPAWNONNONELEMENTALHIT, 82},
                       {"spawn on element 0 hit", E::spawnonelementhit(0), 83},
                       {"spawn on element 7 hit", E::spawnonelementhit(7), 90},
                       {"spawn count", E::SPAWNCOUNT, 91},
                       {"first attack", E::ATTACKS, 92},
                       {"last attack", E::ATTACKS + E::ATTACKCHOICES - 1, 96},
                       {"first desperation attack", E::DESPERATIONATTACKS, 97},
                       {"last desperation attack", E::DESPERATIONATTACKS + E::ATTACKCHOICES - 1, 101},
                       {"first alone attack", E::ALONEATTACKS, 102},
                       {"last alone attack", E::ALONEATTACKS + E::ATTACKCHOICES - 1, 106},
                   });
}

// Checks single bits from the stored record through to fighterbit, the call that reads them on a
// fighter.
TEST_F(BattleTest, EnemyBitsAreReadFromTheirStoredWords) {
  struct BitCase {
    const char* bit;
    int stored;
    int read;
  };
  // The first four groups have eight bits each: weak from 0, strong from 8, absorb from 16 and
  // type from 24. Testing strong at 7 therefore expects stored bit 15. The single flags from 54 to
  // 61 all lie in word 77, as 54 is 3 * 16 + 6.
  const BitCase bits[] = {
      {"weak 0", 0, E::BIT_WEAK},          {"strong 7", 15, E::BIT_STRONG + 7},
      {"absorb 7", 23, E::BIT_ABSORB + 7}, {"type 7", 31, E::BIT_TYPE + 7},
      {"harmed by cures", 54, E::BIT_HARMEDBYCURES}, {"lose turn", 55, E::BIT_LOSETURNUNPAID},
      {"anchor", 56, E::BIT_ANCHOR},       {"no run", 57, E::BIT_NORUN},
      {"dies with anchor", 58, E::BIT_DIESWITHANCHOR}, {"slides off", 59, E::BIT_SLIDEOFF},
      {"not enemy target", 60, E::BIT_NOTENEMYTARGET}, {"not hero target", 61, E::BIT_NOTHEROTARGET},
  };
  for (const BitCase& c : bits) {
    SCOPED_TRACE(c.bit);
    IntArray rec(160, 0);
    putchars(rec, 0, "Slime");
    sethandbit(rec, 74, c.stored);
    dir.write("dt1.tmp", wordbytes(rec));
    IntArray en(E::WORDS, 0);
    loadenemy(en, 0, 1);
    EXPECT_EQ(enemyname(en), "Slime");
    // fighterbit takes a bare array of bit words, so the five words are copied out of the record
    // first.
    int32_t battlebits[5];
    for (int w = 0; w < 5; w++) battlebits[w] = en[static_cast<size_t>(E::BITS + w)];
    // All 80 bits are read, so a flag that also shows under a second number fails.
    for (int b = 0; b < 80; b++) EXPECT_EQ(fighterbit(battlebits, b), b == c.read) << "bit " << b;
  }
}

// Checks the item fields by word number first, then loads a second file with real texts and one
// set bit, since numbered words cannot show how texts and bits are read.
TEST_F(BattleTest, ItemFieldsAreReadFromTheirStoredWords) {
  IntArray rec = numbered(100);
  writerecords("game.itm", 100, 3, 1, rec);
  IntArray item(ItemRecord::WORDS, 0);
  loaditem(item, 1);
  using I = ItemRecord;
  // The merged bit words run from 70 to 74 and take in the use kind, word 73, and the first tag,
  // word 74. The who-may-equip bits come just before them, from word 66.
  expectfields(item, {
                         {"name length", I::NAME, 0},
                         {"description length", I::DESCRIPTION, 9},
                         {"price", I::PRICE, 46},
                         {"battle attack", I::BATTLEATTACK, 47},
                         {"weapon attack", I::WEAPONATTACK, 48},
                         {"equipment slot", I::EQUIPSLOT, 49},
                         {"teaches", I::TEACHES, 50},
                         {"outside use", I::OUTSIDEUSE, 51},
                         {"weapon picture", I::WEAPONPICTURE, 52},
                         {"weapon palette", I::WEAPONPALETTE, 53},
                         {"hp bonus", I::bonus(0), 54},
                         {"extra hits bonus", I::bonus(11), 65},
                         {"first who-may-equip word", I::EQUIPPABLE, 66},
                         {"first merged bit word", I::BITS, 70},
                         {"last merged bit word", I::BITS + I::BITWORDS - 1, 74},
                         {"use kind", I::USEKIND, 73},
                         {"first tag", I::TAGS, 74},
                         {"handle x frame 0", I::handlex(0), 78},
                         {"handle y frame 0", I::handley(0), 79},
                         {"handle x frame 1", I::handlex(1), 80},
                         {"handle y frame 1", I::handley(1), 81},
                     });
  IntArray named(100, 0);
  putchars(named, 0, "Sword");
  // The name has its length in word 0 and room for 8 characters, which puts the description's
  // length at word 9.
  putchars(named, 9, "A sharp blade");
  sethandbit(named, 66, 63);  // hero 63: bit 15 of word 69
  dir.write("game.itm", wordbytes(named));
  // The file now holds a single record, so record 0 is loaded, into the same buffer as before.
  loaditem(item, 0);
  EXPECT_EQ(itemname(item), "Sword");
  EXPECT_EQ(readcharstring(item, ItemRecord::DESCRIPTION, ItemRecord::DESCRIPTIONMAX, 0), "A sharp blade");
  EXPECT_TRUE(testbit(item, ItemRecord::EQUIPPABLE, 63));
  // Bit 62 is the neighbour in the same word and shows that one hero was allowed, not the whole
  // word.
  EXPECT_FALSE(testbit(item, ItemRecord::EQUIPPABLE, 62));
}

TEST_F(BattleTest, HeroFieldsAreReadFromTheirStoredWords) {
  IntArray rec = numbered(318);
  writerecords("game.dt0", 318, 2, 1, rec);
  IntArray hero(HeroRecord::WORDS, 0);
  loadhero(hero, 1);
  using H = HeroRecord;
  // The strides follow from the pairs. A stat takes two words, level 0 then level 99, so stat 11
  // starts at 23 + 22 = 45. A spell entry takes two words and a list 24 entries, so list 1 starts
  // at 47 + 48 = 95 and the last entry of list 3 at 47 + 144 + 46 = 237. List names are 11 words
  // apart, from 243 to 276.
  expectfields(hero, {
                         {"name length", H::NAME, 0},
                         {"battle picture", H::BATTLEPICTURE, 17},
                         {"battle palette", H::BATTLEPALETTE, 18},
                         {"walking picture", H::WALKPICTURE, 19},
                         {"walking palette", H::WALKPALETTE, 20},
                         {"join level", H::JOINLEVEL, 21},
                         {"default weapon", H::DEFAULTWEAPON, 22},
                         {"hp at level 0", H::statlo(0), 23},
                         {"hp at level 99", H::stathi(0), 24},
                         {"extra hits at level 0", H::statlo(11), 45},
                         {"extra hits at level 99", H::stathi(11), 46},
                         {"list 0 entry 0 attack", H::spellattack(0, 0), 47},
                         {"list 0 entry 0 level", H::spelllevel(0, 0), 48},
                         {"list 1 entry 0 attack", H::spellattack(1, 0), 95},
                         {"list 3 entry 23 attack", H::spellattack(3, 23), 237},
                         {"list 3 entry 23 level", H::spelllevel(3, 23), 238},
                         {"first bit word", H::BITS, 240},
                         {"last bit word", H::BITS + H::BITWORDS - 1, 242},
                         {"list 0 name length", H::listname(0), 243},
                         {"list 3 name length", H::listname(3), 276},
                         {"list 0 kind", H::listkind(0), 288},
                         {"list 3 kind", H::listkind(3), 291},
                         {"first tag", H::TAGS, 292},
                         {"name limit", H::NAMELIMIT, 296},
                         {"hand x frame 0", H::handx(0), 297},
                         {"hand y frame 0", H::handy(0), 298},
                         {"hand x frame 1", H::handx(1), 299},
                         {"hand y frame 1", H::handy(1), 300},
                     });
  IntArray named(318, 0);
  putchars(named, 0, "Ann");
  // A list name takes a length word and 10 characters, so list 2 starts at 243 + 22 = 265.
  putchars(named, 243 + 11 * 2, "Magic");
  sethandbit(named, 240, 25);  // rename: bit 9 of word 241
  dir.write("game.dt0", wordbytes(named));
  loadhero(hero, 0);
  EXPECT_EQ(heroname(hero), "Ann");
  EXPECT_EQ(readcharstring(hero, HeroRecord::listname(2), HeroRecord::LISTNAMEMAX, 0), "Magic");
  EXPECT_TRUE(testbit(hero, HeroRecord::BITS, HeroRecord::BIT_RENAME));
  // Bit 24 is next to the rename bit in the same word, so mixing up the two flags would show here.
  EXPECT_FALSE(testbit(hero, HeroRecord::BITS, HeroRecord::BIT_ASKNAME));
}

// Covers two records that work together: the formation, with its eight enemy entries, and the
// formation set, which lists formations and a rate.
TEST_F(BattleTest, FormationFieldsAreReadFromTheirStoredWords) {
  writerecords("for.tmp", 40, 2, 1, numbered(40));
  IntArray f(FormationRecord::WORDS, 0);
  loadformation(f, 1, 1);
  using F = FormationRecord;
  // An entry takes four words, so entry 7 starts at word 28, and the backdrop follows the eight
  // entries at word 32.
  expectfields(f, {
                      {"entry 0 enemy", F::enemy(0), 0},
                      {"entry 0 x", F::x(0), 1},
                      {"entry 0 y", F::y(0), 2},
                      {"entry 7 enemy", F::enemy(7), 28},
                      {"entry 7 x", F::x(7), 29},
                      {"entry 7 y", F::y(7), 30},
                      {"backdrop", F::BACKDROP, 32},
                      {"music", F::MUSIC, 33},
                      {"backdrop frames", F::BACKDROPFRAMES, 34},
                      {"backdrop ticks", F::BACKDROPTICKS, 35},
                  });
  writerecords("game.efs", 25, 2, 1, numbered(25));
  IntArray set(FormationSetRecord::WORDS, 0);
  loadformationset(set, 1);
  // The rate comes first, so formation i is in word 1 + i and the last, number 19, in word 20.
  expectfields(set, {
                        {"rate", FormationSetRecord::RATE, 0},
                        {"formation 0", FormationSetRecord::formation(0), 1},
                        {"formation 19", FormationSetRecord::formation(19), 20},
                    });
}
