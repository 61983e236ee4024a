// Save games are not built yet: there is no load screen (every start is a
// new game), and the quick-save and quick-load keys do nothing.
#include "world/savegame.h"

int loadscreen(int) { return -1; }
void loadgameslot(int) {}
void quicksave() {}
