// The main menu and the minimap.
#pragma once

void mainmenu();
void minimap();
