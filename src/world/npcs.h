// NPC instances: movement, blocking, pushing, activation, visibility and
// drawing; and the walkabout pictures of the caravan and the NPCs.
#pragma once

void updatenpcs();
// kind 0 use key, 1 touch or step-on (talknpc chosen), 2 script request.
void activatenpc(int kind);
void pushnpc(int npc, int dir);
void refreshnpcvisibility();
// The party's and the 36 definitions' walkabout pictures and palettes.
void loadwalkabouts();
// Only the NPC definitions' pictures (map entry).
void loadnpcwalkabouts();
bool nearleader(int x, int y);
void drawnpcs(int page);
// Draws frame `frame` of walkabout picture slot `slot` (0..3 caravan,
// 4 + d NPC definitions) with palette slot `palslot`, transparent.
void drawwalkabout(int slot, int frame, int palslot, int x, int y, int page);
// Loads walkabout picture `picture` and palette `palette` into a slot.
void loadwalkaboutslot(int slot, int picture, int palette);
void clearwalkaboutslot(int slot);
