// The spells screen of the main menu and casting spells outside battle.
#pragma once

#include <string>

#include "engine/screenkit.h"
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
// The spells screen's state: the party slot shown and its lists and spells,
// the mode (0 the lists, 1 the spells of the selected list), the spell
// cursor (SPELLENTRIES: "(CANCEL)"), the walking counter of the target
// picker, whether the picker is open with its target and spread, and the
// texts it shows.
struct SpellsScreen {
  int slot = 0;
  SpellsHero hero;
  int mode = 0;
  int cursor = 0;
  int counter = 0;
  bool picker = false;
  int target = 0;
  int spread = 0;
  std::string cancel, nospells;
};

// Sets the state up on party slot `slot` (0 outside the active party).
void openspellsscreen(SpellsScreen& st, int slot, const PartyStats& partystats);
// One frame of the controls: in the lists, left and right change hero, up
// and down choose a list, use opens it and cancel or "Exit" closes the
// screen (false); in a list, the cursor moves over the spells and use
// opens the target picker on a usable one; in the picker, up and down pick
// the target, left and right spread the spell when it may be, use casts.
bool spellsstep(SpellsScreen& st, PartyStats& partystats);
// Draws one frame of the screen from the state on page `page`.
void drawspellsscreen(const SpellsScreen& st, const PartyStats& partystats, const ModalScreen& s, int page);
// Runs the spells screen on party slot `slot`, which follows the hero shown.
void spellsscreen(int& slot, PartyStats& partystats);
