// Save games: the slots of the save file (records A and B of 15000 stored
// words each), writing and loading a slot, and the save and load screen
// (the file itself: world/savefile.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/records.h"
#include "world/savefile.h"

constexpr int SAVERECORDWORDS = 15000;
constexpr int SAVERECORDBYTES = 2 * SAVERECORDWORDS;
constexpr int SAVESLOTWORDS = 2 * SAVERECORDWORDS;  // record A, then record B
constexpr int SAVESLOTBYTES = 2 * SAVERECORDBYTES;
constexpr int SAVESCREENSLOTS = 4;  // the slots the screen offers
constexpr int QUICKSAVESLOT = 32;   // F2 / F3
constexpr int SAVEVERSION = 3;
constexpr int SAVEMARKER = 4444;  // a marked block of record B is present

// Word offsets inside a slot. Record A starts at 0, record B at
// SAVERECORDWORDS (the B_ offsets count from there).
constexpr int SAVE_VERSION = 0;
constexpr int SAVE_MAP = 1;
constexpr int SAVE_X = 2;  // leader x minus gmap(20) * 20 of the saved map
constexpr int SAVE_Y = 3;
constexpr int SAVE_DIR = 4;
constexpr int SAVE_STEPCOUNT = 5;
constexpr int SAVE_CAMX = 7;
constexpr int SAVE_CAMY = 8;
constexpr int SAVE_MONEY = 9;  // 25 words of spacednumber text
constexpr int SAVE_GEN = 34;   // gen(0..500); 0..104 written
constexpr int SAVE_NPCS = 535;  // seven blocks of 300: x, y, id, dir, frame, xleft, yleft
constexpr int SAVE_TAGS = 2636;
constexpr int SAVE_HEROES = 2763;
constexpr int SAVE_STATS = 3305;  // entries 0..13, current row then maximum row
constexpr int SAVE_MENUS = 4453;
constexpr int SAVE_SPELLS = 4699;  // 4 lists of 24 words and 1 unused a slot
constexpr int SAVE_LEVELMP = 8799;
constexpr int SAVE_EXP = 9127;  // current then needed, 26 words of text each
constexpr int SAVE_NAMES = 11259;  // 17 words a slot
constexpr int SAVE_INVENTORY = 11959;
constexpr int SAVE_ITEMNAMES = 12195;  // 12 words an inventory slot
constexpr int SAVE_EQUIPMENT = 14595;
constexpr int SAVE_B_SHOPSTOCK = 0;
constexpr int SAVE_B_LOCKS = 5000;
constexpr int SAVE_B_CARAVAN = 5004;  // trail entries 5, 10, 15: x, y, dir
constexpr int SAVE_B_GLOBALSLOW = 5013;
constexpr int SAVE_B_VEHICLE = 6038;
constexpr int SAVE_B_MARK1 = 6060;
constexpr int SAVE_B_STATS2 = 6061;  // entries 14..16, current row then maximum row
constexpr int SAVE_B_MARK2 = 6307;
constexpr int SAVE_B_EXTRA = 6308;
constexpr int SAVE_B_GLOBALSHIGH = 6513;
constexpr int SAVEMONEYWORDS = 25;
constexpr int SAVEEXPWORDS = 26;
constexpr int SAVENAMEWORDS = 17;
constexpr int SAVEITEMNAMEWORDS = 12;
constexpr int SAVEGENWRITTEN = 105;  // gen(0..104)

// The bytes of slot `slot` among the bytes of a whole save file: as many
// of its SAVESLOTBYTES as the file holds (none for a slot past its end or
// below 0).
std::span<const uint8_t> saveslotbytes(std::span<const uint8_t> file, int slot);
// The 30000 words of a slot from its bytes: the stored words the bytes hold,
// zeros after them (an odd last byte is no word; bytes past the slot are
// not looked at).
void decodesaveslotwords(std::span<const uint8_t> bytes, IntArray& words);
// The 30000 words of a slot as stored (zeros past the end of the file or
// for a missing file); false when nothing of the slot was in a file.
bool readsaveslotwords(int slot, IntArray& words);

// The game as the 30000 words of a slot.
void encodesaveslot(IntArray& words);
// Loads a slot's words into the game (every rule of loading after the
// general data is reloaded). False, with the game untouched, when the
// slot's version is not 2 or 3.
bool decodesaveslot(const IntArray& words);
// Writes the slot; false (world.save.failure says why) when it could not.
bool writesaveslot(int slot);
// Loads the slot: gen reloaded from the lump, then the slot when its
// version is 2 or 3. True when a slot was loaded.
bool readsaveslot(int slot);
// The four lines the save screen shows of a slot: the first active hero's
// name and level, the play time and the saved map's name.
void saveslotlines(const IntArray& words, std::string lines[4]);
// A slot holds a save the screen offers (version 3).
bool saveslotinuse(int slot);

// Leading blanks dropped, "-" first makes it negative, every digit counts,
// anything else is skipped.
int32_t textnumber(const std::string& text);
// The characters of `count` words from words[at], one per word: values
// outside 0..255 and zeros are left out.
std::string savedtext(const IntArray& words, int at, int count);
std::string playtimetext(int days, int hours, int minutes);

// mode 0 save, 1 load, 2 load at start-up with the title skipped. A slot
// 0..3, -1 (save: cancelled; load: "New Game" or no slot in use) or -2
// (load: "Exit" or the menu key).
int saveloadscreen(int mode);
// Writes the slot and, when that fails, shows why on screen until a key is
// pressed (the game goes on; nothing saved before is lost).
bool savegame(int slot);
// F2: the quick-save slot, without a screen.
void quicksave();
// The notice of a save that could not be written.
void savefailednotice();
