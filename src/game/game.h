// The game's data: one plain struct, one instance (`game`). Every mode
// (walking, battle, the menus and the shops) reads and changes these tables:
// where the definition records are read from, the general data, the party,
// the inventory and the shops' stock counters, and the attack records a
// battle keeps. Everything but the record paths belongs to one game; the
// party, the inventory and the stock to one play-through, saved with it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/records.h"
#include "game/genwords.h"
#include "game/inventory.h"
#include "game/party.h"

constexpr int GENWORDS = 199;  // general data words read at most
constexpr int TAGWORDS = 127;  // tags 0..2031
constexpr int TAGHEROES = 32768;  // hero records 0..32767 (gen(35) is a word)
constexpr int TAGITEMS = 256;

// Where the definition records are read from, set by the session once the
// game is unpacked; every reset keeps it.
struct RecordPaths {
  std::string gamebase;       // working folder + the game's base name: gamebase + ".dt0" ...
  std::string workingfolder;  // ends in "/": "dt1.tmp", "for.tmp", "attack.bin"
};

// Screens of other subsystems that the party rules open. Set by the session
// at start-up; nullptr skips the screen (tests, tools).
struct GameLinks {
  void (*heronaming)(int slot) = nullptr;  // the hero naming screen
};

// An attack record read whole during a battle: the words loadattack wrote
// into a buffer of buffersize elements.
struct StoredAttack {
  int n = -1;
  size_t buffersize = 0;
  IntArray words;
};

// The attack files do not change while a battle is fought: the records read
// whole and the stored record size are kept from the battle's start
// (openattackstore) to its end (closeattackstore).
struct AttackStore {
  bool open = false;
  std::vector<StoredAttack> records;
  bool sizeread = false;
  int storedsize = 0;   // storedrecordsize(0)
  int recordwords = 0;  // recordsizeof(0)
};

// Four tag numbers per hero record (has, alive, leader, in the active party)
// and per item record (have, in the inventory, equipped, equipped by an
// active hero), loaded at the start of a game.
struct TagTables {
  IntArray herotags = IntArray(TAGHEROES * 4, 0);
  int herotagcount = 0;  // hero records whose tags were loaded
  IntArray itemtags = IntArray(TAGITEMS * 4, 0);
};

struct Game {
  RecordPaths paths;
  GameLinks links;
  IntArray gen = IntArray(GENWORDS, 0);
  int gencount = 0;  // words the ".gen" lump held
  IntArray tags = IntArray(TAGWORDS, 0);
  TagTables tagtables;
  Party party;
  Inventory inventory;
  ShopStock shopstock;
  AttackStore attacks;
};

extern Game game;

// Empties every table of one game (the general data, the tags and tag
// tables, the party, the inventory, the stock counters, the attack store); the record paths and
// the links stay.
void resetgamedata();
// Reads gen from the lump gamebase + ".gen" (a memory image); when it is
// missing the fatal screen shows `missing` + gamebase.
void loadgeneraldata(const std::string& gamebase, const std::string& missing = "general data missing from ");
// Starts and ends the store of attack records read during a battle.
void openattackstore();
void closeattackstore();
// Adds the game's part of the --dump-state record: gen (the general data),
// tags (the numbers of the tags that are on), hp (the active party's current HP), party, inventory, equipment and
// shopstock.
void dumpgamedata(nlohmann::json& j);

// The general data word k (0 outside the array).
inline int genword(int k) { return k >= 0 && k < GENWORDS ? game.gen[static_cast<size_t>(k)] : 0; }
inline bool genbit(int k, int bit) { return (genword(k) >> bit) & 1; }
