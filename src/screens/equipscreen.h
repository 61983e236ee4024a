// The equipment screen: a hero's statistics, the five equipment slots, and
// the list of what the chosen slot accepts with a preview of the change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/screenkit.h"
#include "game/equipment.h"
#include "game/party.h"

// The equipment screen's state: the hero's party slot, the menu cursor
// (equipment slots 0..4, "-REMOVE-" 5, "-EXIT-" 6), the list mode with its
// cursor and first row, the preview of the stat changes, what each slot
// accepts, and the texts it shows.
struct EquipScreenState {
  int slot = 0;
  int menu = 0;
  bool listmode = false;
  int list = 0;   // list cursor: 0..size of the slot's group (the last is the extra entry)
  int first = 0;  // first list row shown
  int32_t preview[STATCOUNT] = {};
  EquipCandidates candidates;
  std::vector<std::string> table;  // global texts 0..32
  std::string slotname[EQUIPSLOTS];
  std::string remove, leave, nothing;
};

// Sets the state up on party slot `slot`.
void openequipscreen(EquipScreenState& st, int slot);
// One frame of the controls: in the menu, left and right change hero, up
// and down move the cursor, use removes everything, leaves, or opens a
// slot's list; in the list, up and down preview an entry, use equips it and
// cancel goes back. False when the screen closes.
bool equipstep(EquipScreenState& st, PartyStats& partystats);
// Draws one frame of the screen from the state on page `page`.
void drawequipscreen(const EquipScreenState& st, const PartyStats& partystats, const ModalScreen& s, int page);
// The equipment screen, starting with party slot `slot`.
void equipscreen(int slot, PartyStats& partystats);
