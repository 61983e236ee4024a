// The party tables of one play-through: the 41 party slots (0..3 the active
// party, 4..40 the reserve) with their stats, battle menus, known spells,
// level-MP counters, experience, names, equipment, party bit words, lock
// bits and just-learnt flags. They are saved with the game and cleared when
// the play-through ends.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

constexpr int PARTYSLOTS = 41;
constexpr int ACTIVESLOTS = 4;    // party slots 0..3 fight
constexpr int STATCOUNT = 12;     // HP, MP, attack ... extra hits
constexpr int STATENTRIES = 17;   // entries 0..16 of a partystats row
constexpr int BATTLEMENUWORDS = 6;
constexpr int SPELLLISTS = 4;
constexpr int SPELLENTRIES = 24;
constexpr int LEVELMPCOUNTERS = 8;
constexpr int EQUIPSLOTS = 5;     // 0 the weapon, 1..4 the other slots
constexpr int PARTYBITWORDS = 5;  // the "hero extra words" of a slot
constexpr int HERONAMELEN = 16;
constexpr int LOCKBITWORDS = 4;   // one bit per party slot
constexpr int LEARNTWORDS = 6;    // 96 just-learnt bits: list * 24 + entry
constexpr int LEARNTROWS = ACTIVESLOTS + 1;  // slots 4..40 share the last row
constexpr int MAXLEVEL = 99;

// The twelve stats, then the extra entries of a partystats row.
enum StatEntry {
  STAT_HP = 0,
  STAT_MP = 1,
  STAT_ATTACK = 2,
  STAT_ACCURACY = 3,
  STAT_DEFENCE = 4,
  STAT_DODGE = 5,
  STAT_MAGIC = 6,
  STAT_WILL = 7,
  STAT_SPEED = 8,
  STAT_9 = 9,
  STAT_FOCUS = 10,
  STAT_EXTRAHITS = 11,
  STAT_LEVEL = 12,          // current: level; maximum: levels gained by the latest award
  STAT_WEAPONPICTURE = 13,  // current: weapon picture (".pt5"); maximum: its palette
  STAT_PICTURE = 14,        // current: battle picture; maximum: walking picture
  STAT_PALETTE = 15,        // current: battle palette; maximum: walking palette
  STAT_DEFAULTWEAPON = 16,  // current: default weapon + 1
};

// The two rows of a party slot's stats.
enum StatRow { ROW_CURRENT = 0, ROW_MAXIMUM = 1 };

// `partystats`: stat[slot][row][entry].
struct PartyStats {
  int32_t stat[PARTYSLOTS][2][STATENTRIES] = {};
};

// Experience of a slot: held toward the next level, and needed for it.
enum ExpEntry { EXP_HELD = 0, EXP_NEEDED = 1 };

// Battle menu entry values: >= 1 an attack + 1 (entry 0 is the weapon's
// attack), -1 - t spell list t, -10 the item menu, 0 nothing.
constexpr int MENU_ITEMS = -10;

// The spell list a battle menu entry names, or -1 when it names none.
inline int menuspelllist(int v) { return v <= -1 && v >= -SPELLLISTS ? -1 - v : -1; }

struct Party {
  int hero[PARTYSLOTS] = {};  // hero number + 1; 0 = empty slot
  PartyStats partystats;
  int battlemenu[PARTYSLOTS][BATTLEMENUWORDS] = {};
  int spells[PARTYSLOTS][SPELLLISTS][SPELLENTRIES] = {};  // attack + 1, 0 = not known
  int levelmp[PARTYSLOTS][LEVELMPCOUNTERS] = {};          // charges at spell levels 1..8
  int exp[PARTYSLOTS][2] = {};
  std::string names[PARTYSLOTS];
  int equipment[PARTYSLOTS][EQUIPSLOTS] = {};  // item + 1, 0 = nothing
  int32_t partybits[PARTYSLOTS][PARTYBITWORDS] = {};  // ORed into the battle bit set
  int32_t lockbits[LOCKBITWORDS] = {};  // bit s: party slot s is locked
  int32_t learnt[LEARNTROWS][LEARNTWORDS] = {};
};

inline bool validpartyslot(int slot) { return slot >= 0 && slot < PARTYSLOTS; }
// The just-learnt row of a slot: its own for 0..3, the shared one from 4 up.
inline int learntrow(int slot) { return slot < ACTIVESLOTS ? slot : ACTIVESLOTS; }

// Empties every party table: no hero in any slot, every value 0.
void clearparty(Party& party);
// True (-1) when the party slot holds a hero, else 0.
int slotoccupied(const Party& party, int slot);
// Lock bit of a party slot: read, and set or clear.
int slotlocked(const Party& party, int slot);
void setslotlock(Party& party, int slot, int value);

// The `party` of the --dump-state record: one entry per party slot 0..40
// that holds a hero: slot, hero number, name, level, experience held and
// needed, the 17 current/maximum stat pairs, the four known-spell lists
// (attack + 1, 0 not known) and the five equipment entries (item + 1).
void dumpparty(const Party& party, nlohmann::json& j);
// Exchanges everything kept per party slot: the hero, its lock bit, battle
// menu, spell lists, stats, level-MP, experience, name, equipment and party
// bit words. Nothing for a slot outside 0..40. The caller reloads the
// party's walking pictures.
void swapslots(Party& party, int a, int b);
// The first slot from `from` to `to` (either direction, both included)
// holding heroplus1 (0: the first empty slot); -1 when none does.
int slotholding(const Party& party, int heroplus1, int from, int to);
// How many party slots hold a hero.
int herocount(const Party& party);
// An active party left empty gets the first filled slot of 0..40 swapped
// into its first slot.
void repairactiveparty(Party& party);
