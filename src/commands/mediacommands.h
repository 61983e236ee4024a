// Script commands for music and sound effects, the master palette, the
// keyboard, joysticks and mouse, play time and the computer's clock, the 16
// timers, and enemy and formation records.
#pragma once

// Installs these commands.
void registermediacommands();
// The sound slots off and empty (a new play-through).
void resetsoundslots();
