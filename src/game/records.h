// The definition records of heroes, enemies, attacks, items, formations and
// formation sets: their word layouts, and the loaders and savers that read
// and write them by record number. A record is held in an IntArray, one
// element per stored word; the names below are the element indexes.
#pragma once

#include <span>
#include <string>

#include "engine/records.h"
#include "game/game.h"

// ---- Heroes: lump ".dt0", 318 words ----------------------------------------
struct HeroRecord {
  static constexpr int WORDS = 318;
  static constexpr int NAME = 0;  // char string, at most 16 characters
  static constexpr int NAMEMAX = 16;
  static constexpr int BATTLEPICTURE = 17;  // ".pt0", 8 frames of 32x40
  static constexpr int BATTLEPALETTE = 18;  // -1 = the picture's default
  static constexpr int WALKPICTURE = 19;
  static constexpr int WALKPALETTE = 20;
  static constexpr int JOINLEVEL = 21;      // negative: the party's average level
  static constexpr int DEFAULTWEAPON = 22;  // item number
  static constexpr int STATGROWTH = 23;     // statlo(s), stathi(s)
  static constexpr int SPELLS = 47;         // spellattack(L, k), spelllevel(L, k)
  static constexpr int BITS = 240;          // 3 words (48 bits)
  static constexpr int BITWORDS = 3;
  static constexpr int BIT_ASKNAME = 24;    // name the hero when it joins
  static constexpr int BIT_RENAME = 25;     // renameable from the status screen
  static constexpr int LISTNAMES = 243;     // listname(L): char string, at most 10
  static constexpr int LISTNAMEMAX = 10;
  static constexpr int LISTKINDS = 288;     // listkind(L): 0 MP, 1 level-MP, 2 random
  static constexpr int TAGS = 292;          // four tag numbers
  static constexpr int NAMELIMIT = 296;     // longest typed name, 0 = 16
  static constexpr int HAND = 297;          // handx(f), handy(f)

  static constexpr int statlo(int s) { return 23 + 2 * s; }  // value at level 0
  static constexpr int stathi(int s) { return 24 + 2 * s; }  // value at level 99
  static constexpr int spellattack(int list, int k) { return 47 + 48 * list + 2 * k; }  // attack + 1
  static constexpr int spelllevel(int list, int k) { return 48 + 48 * list + 2 * k; }   // level + 1, 0 never
  static constexpr int listname(int list) { return 243 + 11 * list; }
  static constexpr int listkind(int list) { return 288 + list; }
  static constexpr int handx(int f) { return 297 + 2 * f; }
  static constexpr int handy(int f) { return 298 + 2 * f; }
};

// ---- Enemies: lump ".dt1", working copy "dt1.tmp", 160 words ---------------
struct EnemyRecord {
  static constexpr int WORDS = 160;
  static constexpr int NAME = 0;  // char string, at most 16 characters
  static constexpr int NAMEMAX = 16;
  static constexpr int STEAL = 17;         // < 0 nothing, 0 once, > 0 every time
  static constexpr int STEALITEM = 18;     // item number
  static constexpr int STEALCHANCE = 19;   // percent
  static constexpr int RARESTEALITEM = 20;
  static constexpr int RARESTEALCHANCE = 21;
  static constexpr int PICTURE = 53;
  static constexpr int PALETTE = 54;       // -1 = default
  static constexpr int SIZE = 55;          // 0 small ".pt1", 1 medium ".pt2", 2 large ".pt3"
  static constexpr int GOLD = 56;
  static constexpr int EXPERIENCE = 57;
  static constexpr int ITEM = 58;          // item number
  static constexpr int ITEMCHANCE = 59;
  static constexpr int RAREITEM = 60;
  static constexpr int RAREITEMCHANCE = 61;
  static constexpr int STATS = 62;         // stats 0..11
  static constexpr int BITS = 74;          // 5 words (80 bits)
  static constexpr int BITWORDS = 5;
  static constexpr int SPAWNONDEATH = 79;          // enemy + 1
  static constexpr int SPAWNONNONELEMENTALKILL = 80;
  static constexpr int SPAWNWHENALONE = 81;
  static constexpr int SPAWNONNONELEMENTALHIT = 82;
  static constexpr int SPAWNONELEMENTHIT = 83;     // 83 + element
  static constexpr int SPAWNCOUNT = 91;
  static constexpr int ATTACKS = 92;               // five attacks + 1
  static constexpr int DESPERATIONATTACKS = 97;    // HP below a fifth of the maximum
  static constexpr int ALONEATTACKS = 102;         // the only enemy left
  static constexpr int ATTACKCHOICES = 5;

  static constexpr int stat(int s) { return 62 + s; }
  static constexpr int spawnonelementhit(int e) { return 83 + e; }

  // Bits of words 74..78; 0..23 mean the same for heroes.
  static constexpr int BIT_WEAK = 0;        // + element
  static constexpr int BIT_STRONG = 8;      // + element
  static constexpr int BIT_ABSORB = 16;     // + element
  static constexpr int BIT_TYPE = 24;       // + enemy type
  static constexpr int BIT_HARMEDBYCURES = 54;
  static constexpr int BIT_LOSETURNUNPAID = 55;
  static constexpr int BIT_ANCHOR = 56;
  static constexpr int BIT_NORUN = 57;
  static constexpr int BIT_DIESWITHANCHOR = 58;
  static constexpr int BIT_SLIDEOFF = 59;
  static constexpr int BIT_NOTENEMYTARGET = 60;
  static constexpr int BIT_NOTHEROTARGET = 61;
};

// ---- Attacks: ".dt6" (words 0..39) plus "attack.bin" (words 40 on) ---------
struct AttackRecord {
  static constexpr int BASEWORDS = 40;  // a ".dt6" record
  static constexpr int WORDS = 100;     // what this player's extension reaches
  static constexpr int PICTURE = 0;     // ".pt6", three 50x50 frames
  static constexpr int PALETTE = 1;
  static constexpr int FRAMEORDER = 2;
  static constexpr int TARGETCLASS = 3;
  static constexpr int TARGETSETTING = 4;
  static constexpr int DAMAGEFORMULA = 5;
  static constexpr int AIMFORMULA = 6;
  static constexpr int BASEVALUE = 7;
  static constexpr int MPCOST = 8;
  static constexpr int HPCOST = 9;
  static constexpr int MONEYCOST = 10;
  static constexpr int EXTRADAMAGE = 11;  // percent
  static constexpr int CHAIN = 12;        // attack + 1
  static constexpr int CHAINCHANCE = 13;
  static constexpr int ATTACKERMOTION = 14;
  static constexpr int SPRITEMOTION = 15;
  static constexpr int DELAY = 16;
  static constexpr int HITS = 17;
  static constexpr int TARGETSTAT = 18;
  static constexpr int BITS = 20;  // first set, 4 words (64 bits)
  static constexpr int BITWORDS = 4;
  static constexpr int NAME = 24;  // char string, at most 10 characters
  static constexpr int NAMEMAX = 10;
  static constexpr int CAPTIONTIME = 36;   // 0 = 16383 ticks, negative = none
  static constexpr int CAPTION = 37;       // word string, at most 38 characters
  static constexpr int CAPTIONMAX = 38;
  static constexpr int CAPTIONDELAY = 57;
  static constexpr int DEFENCESTAT = 58;   // stat + 1, 0 = the formulas' default
  static constexpr int TAGACTIONS = 59;    // two of three words: tag, when, condition
  static constexpr int BITS2 = 65;         // second set, 1 word (16 bits)
  static constexpr int DESCRIPTION = 73;   // word string, at most 38 characters
  static constexpr int DESCRIPTIONMAX = 38;
  static constexpr int ITEMCOSTS = 93;     // itemcost(p), itemcostcount(p)
  static constexpr int SOUND = 99;         // sound effect + 1

  static constexpr int tagaction(int a) { return 59 + 3 * a; }
  static constexpr int itemcost(int p) { return 93 + 2 * p; }       // item + 1
  static constexpr int itemcostcount(int p) { return 94 + 2 * p; }  // negative gives items

  // First set (words 20..23).
  static constexpr int BIT_CURE = 0;
  static constexpr int BIT_DIVIDEDAMAGE = 1;
  static constexpr int BIT_ABSORB = 2;
  static constexpr int BIT_NOMIRROR = 3;
  static constexpr int BIT_STEAL = 4;
  static constexpr int BIT_ELEMENT = 5;         // + element
  static constexpr int BIT_BANE = 13;           // + enemy type: x 1.8
  static constexpr int BIT_FAILSTRONG = 21;     // + element
  static constexpr int BIT_FAILTYPE = 29;       // + enemy type
  static constexpr int BIT_NOTENEMY = 37;       // + formation slot
  static constexpr int BIT_NOTHERO = 45;        // + hero slot
  static constexpr int BIT_EXACTHITS = 49;
  static constexpr int BIT_TAKEREWARDS = 50;
  static constexpr int BIT_SHOWONLY = 51;
  static constexpr int BIT_STORETARGET = 52;
  static constexpr int BIT_FORGETTARGETS = 53;
  static constexpr int BIT_AUTOTARGET = 54;
  static constexpr int BIT_SHOWNAME = 55;
  static constexpr int BIT_NODAMAGENUMBER = 56;
  static constexpr int BIT_RESETSTAT = 57;
  static constexpr int BIT_ABOVEMAXIMUM = 58;
  static constexpr int BIT_OUTSIDEBATTLE = 59;
  static constexpr int BIT_HPTOMP = 60;
  static constexpr int BIT_NOVARIATION = 61;
  static constexpr int BIT_ALLOWZERO = 62;
  static constexpr int BIT_ESCAPE = 63;
  // Second set (word 65).
  static constexpr int BIT2_MUTEBLOCKS = 0;
  static constexpr int BIT2_FAILPOISONED = 1;
  static constexpr int BIT2_FAILREGENERATING = 2;
  static constexpr int BIT2_FAILSTUNNED = 3;
  static constexpr int BIT2_FAILMUTED = 4;
  static constexpr int BIT2_PERCENTISDAMAGE = 5;
  static constexpr int BIT2_GREYUNPAID = 6;
};

// ---- Items: lump ".itm", 100 words ------------------------------------------
struct ItemRecord {
  static constexpr int WORDS = 100;
  static constexpr int COUNT = 255;  // records 0..254
  static constexpr int NAME = 0;     // char string, at most 8 characters
  static constexpr int NAMEMAX = 8;
  static constexpr int DESCRIPTION = 9;  // char string, at most 36 characters
  static constexpr int DESCRIPTIONMAX = 36;
  static constexpr int PRICE = 46;
  static constexpr int BATTLEATTACK = 47;  // attack + 1, 0 = not usable in battle
  static constexpr int WEAPONATTACK = 48;  // attack + 1
  static constexpr int EQUIPSLOT = 49;     // 0 none, 1 weapon, 2..5 the others
  static constexpr int TEACHES = 50;       // attack + 1
  static constexpr int OUTSIDEUSE = 51;    // > 0 attack + 1, < 0 another use
  static constexpr int WEAPONPICTURE = 52;  // ".pt5", two 24x24 frames
  static constexpr int WEAPONPALETTE = 53;
  static constexpr int BONUS = 54;         // bonus(s), stats 0..11
  static constexpr int EQUIPPABLE = 66;    // 4 words: bit h for hero h
  static constexpr int BITS = 70;          // 5 words merged into the wearer's battle bits
  static constexpr int BITWORDS = 5;
  static constexpr int USEKIND = 73;       // 1 used up, 2 kept back (also a bit word)
  static constexpr int TAGS = 74;          // four tag numbers (also bit words)
  static constexpr int HANDLE = 78;        // handlex(f), handley(f)

  static constexpr int bonus(int s) { return 54 + s; }
  static constexpr int handlex(int f) { return 78 + 2 * f; }
  static constexpr int handley(int f) { return 79 + 2 * f; }
};

// ---- Formations: lump ".for", working copy "for.tmp", 40 words --------------
struct FormationRecord {
  static constexpr int WORDS = 40;
  static constexpr int BYTES = 80;
  static constexpr int ENTRIES = 8;
  static constexpr int BACKDROP = 32;        // ".mxs" record
  static constexpr int MUSIC = 33;           // 0 silence, > 0 song + 1, < 0 keep
  static constexpr int BACKDROPFRAMES = 34;  // further frames, 0 = still
  static constexpr int BACKDROPTICKS = 35;   // ticks per frame - 1

  static constexpr int enemy(int e) { return 4 * e; }  // enemy + 1, 0 = empty
  static constexpr int x(int e) { return 4 * e + 1; }
  static constexpr int y(int e) { return 4 * e + 2; }
};

// ---- Formation sets: lump ".efs", 25 words ----------------------------------
struct FormationSetRecord {
  static constexpr int WORDS = 25;
  static constexpr int BYTES = 50;
  static constexpr int COUNT = 255;
  static constexpr int RATE = 0;
  static constexpr int FORMATIONS = 1;  // formation(i), i = 0..19: formation + 1
  static constexpr int ENTRIES = 20;

  static constexpr int formation(int i) { return 1 + i; }
};

// ---- Files ------------------------------------------------------------------
// The lump or working-copy path of each table, from game.paths.
std::string herofile();
std::string enemyfile(int fromcopy);
std::string attackfile();
std::string attackextensionfile();
std::string itemfile();
std::string formationfile(int fromcopy);
std::string formationsetfile();

// Elements an attack buffer needs: the ".dt6" part, the extension as this
// player or the game stores it (whichever is longer), and one spare.
int attackbuffersize();

// ---- Records from bytes ------------------------------------------------------
// Heroes, enemies and items are records of fixed length: decoderecord
// (engine/records.h) with the record's WORDS takes one from a lump's bytes;
// formations and formation sets go through the record buffer
// (putbufferrecord). An attack is two records:
// Words 40 on from the bytes of its "attack.bin" record, whose stored length
// is storedsize (storedsize / 2 words): those words and one spare 0, all 0
// when the bytes do not hold the whole record; false (logged) when the
// buffer has no room for the words. A storedsize below 2 changes nothing.
bool decodeattackextension(std::span<const uint8_t> extension, int storedsize, IntArray& buffer);
// Words 0..39 from the bytes of its ".dt6" record (left as they were when
// the bytes do not hold all of them) and the extension as above; true when
// the base record was whole and the buffer holds every word (an extension
// record the bytes lack counts as its zeros).
bool decodeattack(std::span<const uint8_t> base, std::span<const uint8_t> extension, int storedsize, IntArray& buffer);

// ---- Loaders and savers -------------------------------------------------------
// A missing file logs "File not found loading record N from FILE" and zeroes
// the record; a record beyond the end of an existing file leaves the buffer
// as it was.
void loadhero(IntArray& buffer, int n);
void loadenemy(IntArray& buffer, int n, int fromcopy);
void loaditem(IntArray& buffer, int n);
// Words 0..39 from ".dt6"; words 40 on from "attack.bin" when the game
// stores a record size for it, else words 40 on keep their contents.
void loadattack(IntArray& buffer, int n);
// Formations and formation sets go through the shared record buffer: a
// missing file changes nothing, a record past the end reads as 0.
void loadformation(IntArray& buffer, int n, int fromcopy);
void loadformationset(IntArray& buffer, int n);

// The inverses; a missing file is created. saveattack writes the extension
// only when the game stores a record size for "attack.bin".
void savehero(const IntArray& buffer, int n);
void saveenemy(const IntArray& buffer, int n, int tocopy);
void saveitem(const IntArray& buffer, int n);
void saveattack(const IntArray& buffer, int n);

// Texts of a loaded record.
std::string heroname(const IntArray& hero);
std::string enemyname(const IntArray& enemy);
std::string attackname(const IntArray& attack);
std::string itemname(const IntArray& item);
