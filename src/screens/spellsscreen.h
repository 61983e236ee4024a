// The spells screen of the main menu and casting spells outside battle.
#pragma once

#include <string>

#include "game/party.h"
#include "screens/outsideeffect.h"

// A spell list the screen shows: its name padded to 10, its list number and
// kind (0 MP, 1 level-MP); the "Exit" entry has list and kind -1.
struct SpellList {
  std::string name;
  int list = -1;
  int kind = -1;
};

// One of the 24 spells of the shown list: its attack (-1 none), name,
// description, cost and cost text, usable value (the target class when it
// may be cast now, else 0), target setting and whom it may target.
struct SpellEntry {
  int attack = -1;
  std::string name = std::string(10, ' ');
  std::string description;
  std::string costtext;
  int cost = 0;
  int usable = 0;
  int setting = 0;
  TargetRule rule;
};

struct SpellsHero {
  SpellList list[BATTLEMENUWORDS + 1];
  int lists = 0;     // lists shown; list[lists] is "Exit"
  int selected = 0;  // 0..lists
  SpellEntry spell[SPELLENTRIES];
  std::string mpname = "MP";
};

// The lists of party slot `slot`'s battle menu (selected kept, clamped).
void setupspellshero(int slot, SpellsHero& hero);
// Fills the spell entries of the selected list.
void fillspellentries(int slot, const PartyStats& partystats, SpellsHero& hero);
// Casts spell `spellcursor` of the selected list from party slot `slot`:
// pays MP (kind 0) or a level-MP point of level spellcursor / 3 (kind 1),
// then applies it to the target, or with spread > 0 to every hero it may
// reach; the entries are filled again. False (nothing done) when the cost
// cannot be paid.
bool castspell(int slot, int spellcursor, int target, int spread, PartyStats& partystats, SpellsHero& hero);
// Runs the spells screen on party slot `slot`, which follows the hero shown.
void spellsscreen(int& slot, PartyStats& partystats);
