// Attacks applied to the party outside battle (items used on the map, spells
// cast from the spells screen) and the choice of their targets.
#pragma once

#include "engine/records.h"
#include "engine/screenkit.h"
#include "game/party.h"

// Who an item or spell may be used on: dead heroes (target classes 4 and
// 10) and living ones (every class but 10).
struct TargetRule {
  bool deadok = false;
  bool livingok = true;
};
TargetRule targetruleof(int targetclass);

// True when party slot 0..3 holds a hero the rule accepts.
bool itemcantarget(int slot, const TargetRule& rule);
// Moves cursor by direction (-1 or +1) with wrap-around over 0..3, at most
// four steps, until itemcantarget holds; false when no slot qualifies.
bool nextitemtarget(int direction, int& cursor, const TargetRule& rule);
// The number of active slots the rule accepts.
int countitemtargets(const TargetRule& rule);
// The target picker of the items and spells screens, a box centred at x
// (from y 3 down) with a row for each hero of the active party, walking
// when targeted, and its HP: the target's row lit (every row, blinking,
// when spread); with blinkhp the target's HP blinks too.
void drawtargetpicker(int x, int target, bool spread, int counter, bool blinkhp, const PartyStats& partystats,
                      const ModalScreen& s, int page);

// Applies attack `attack` (record number) to party slot `target`. user is a
// party slot, or -1 for an item (the party's average stats stand in);
// spread is the number of heroes targeted at once (0 for one).
void applyoutsideeffect(int user, int target, int attack, int spread, PartyStats& partystats);
