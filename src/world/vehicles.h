// Vehicles: boarding, riding and dismounting.
#pragma once

#include "world/maps.h"  // doorcheck

// A vehicle tile test (vehicle words 17..20) on a passability byte.
bool vehicletiletest(int test, int pass, bool deflt);
// NPC activation with the NPC's vehicle word (record + 1).
void boardvehicle(int vehicle);
// One frame while riding: 0 nothing, 1 open the main menu, > 1 show textbox
// value - 1, < 0 start script -value ("vehicle").
int vehiclestep();
void forcedismount();
