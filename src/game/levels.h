// Levels and growth: the experience curve, the stat curves of a hero
// record, the level-MP charges, and a hero joining the party.
#pragma once

#include <cstdint>

#include "game/party.h"

// Experience needed to go from `level` to the next: 30 at level 0, each
// level round(x * 1.2 + 5) of the one before, never above 1,000,000.
int32_t exptonext(int level);
// The value of a stat at `level` on the curve from `lo` (level 0) to `hi`
// (level 99); 0 for a negative level.
int32_t statcurve(int level, int lo, int hi);
// Refills the eight level-MP counters of a party slot for `level`: one
// charge a level, dealt out over a widening triangle of spell levels.
void levelmpfill(int slot, int level);
// The rounded (halves to even) average current level of the occupied party
// slots 0..3; 0 when none is occupied.
int partyaveragelevel(const PartyStats& partystats);
// Puts hero number heroplus1 - 1 into party slot `slot` (the caller picks
// an empty slot): its level, stats, equipment, battle menu, spells, party
// bits, level-MP, experience and name, from its hero record and default
// weapon. Opens the naming screen when the hero record asks for a name.
void addhero(int heroplus1, int slot, PartyStats& partystats);
