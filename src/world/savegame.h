// Save slots and the save and load screen.
#pragma once

// mode 1 load (from the title), 2 start-up with the title skipped. Returns a
// slot, -1 for a new game, -2 for "Exit".
int loadscreen(int mode);
void loadgameslot(int slot);
void quicksave();
