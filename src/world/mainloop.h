// The walking game's main loop, play time, timers and the encounter roll.
#pragma once

#include <string>

#include "engine/records.h"

void mainloop();
void updateplaytime();
// context 0 main loop, 1 battles, 2 the main menu.
void updatetimers(int context);
bool timersinterrupt(int context);
void rearmtimers();
// "%m:%S" of a timer's count.
std::string timertext(int count);
// The encounter roll of one frame.
void encounterroll();
// Draws the map, heroes, NPCs, textbox, name and status line on page.
void drawworld(int page);
// Advances the two tile-animation patterns by one frame.
void stepmapanimation();
// The formation chosen by the roll for formation set record `set`: advances
// the run-long cursor; -1 when every entry is empty.
int pickformation(const IntArray& setrecord, int advances);
