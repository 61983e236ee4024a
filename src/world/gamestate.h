// The two resets of the whole program, so that a subsystem with state adds
// its own reset in one place and the program and every test fixture pick it
// up: one for the tables of a play-through, one for everything.
#pragma once

// Empties every table that belongs to one play-through (position, money,
// tags, NPCs, the party, vehicles, timers, running scripts, globals and
// script strings). Files are not touched: clearplaythrough() also reloads
// the general data and drops the map-state files.
void resetplaythrough();
// Puts every subsystem's process-wide state back to its start-up value: the
// engine, audio, world, battle, inventory and scripts. The program calls it
// once at start; every test fixture calls it before each test.
void resetprogram();
