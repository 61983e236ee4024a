// The main menu is not built yet: the menu key does nothing on the map.
#include "world/mainmenu.h"

void mainmenu() {}
void minimap() {}
