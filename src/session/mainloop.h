// The walking game's main loop and the encounter roll (play time and the
// timers: world/timers.h).
#pragma once

#include "engine/records.h"

void mainloop();
// The encounter roll of one frame.
void encounterroll();
// Draws the map, heroes, NPCs, textbox, name and status line on page.
void drawworld(int page);
// Advances the two tile-animation patterns by one frame.
void stepmapanimation();
// The formation chosen by the roll for formation set record `set`: advances
// the run-long cursor; -1 when every entry is empty.
int pickformation(const IntArray& setrecord, int advances);
