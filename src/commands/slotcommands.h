// Script commands for save slots: used, stored globals in and out, clear.
#pragma once

// Installs these commands (171, 172, 173, 175).
void registerslotcommands();
