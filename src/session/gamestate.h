// The two resets of the whole program, so that a subsystem with state adds
// its own reset in one place and the program and every test fixture pick it
// up: one for the tables of a play-through, one for everything.
#pragma once

// Empties every table that belongs to one play-through (position, money,
// tags, NPCs, the party, vehicles, timers, running scripts, globals and
// script strings). Files are not touched: clearplaythrough() also reloads
// the general data and drops the map-state files.
void resetplaythrough();
// Empties every table that belongs to one game, for the next game chosen in
// the browser: the world (but the session's temporary folder, program name,
// music volume, open display and browser hook), battle, inventory, screens
// and scripts, and what the engine and audio took from the game (its
// palette, font, lump paths, tile cache, working folder, fatal messages gone
// on past, frame time and mouse range; audio's paths and song). The display,
// the input, the settings, the browser and the audio options stay. Music
// must be closed first (endsession).
void resetgame();
// Puts every subsystem's process-wide state back to its start-up value: the
// engine, audio, world, battle, inventory and scripts. The program calls it
// once at start; every test fixture calls it before each test.
void resetprogram();
