// The battle loop: the start of a battle, its ticks (keys, running away,
// escape, turn order, hero menus, ready meters and statuses), deaths, the
// anchor and end checks, and the end of the battle with what outlives it.
#pragma once

#include <string>

#include "game/party.h"
#include "engine/records.h"
#include "game/genwords.h"

// Scan codes read directly.
constexpr int SC_ESCAPEKEY = 62;   // F4: end the battle as an escape
constexpr int SC_EXPKEY = 63;      // F5: a huge experience reward
constexpr int SC_DEBUGOVERLAY = 87;  // F11

constexpr int RUNCOUNTFLEE = 4;  // the run counter's value at which running starts

// Fights formation `formation` with the heroes of party slots 0..3: 1 when
// the battle was won or a script timer ended it, 0 when the party escaped or
// was beaten. `died` becomes 1 when every hero was beaten, 0 when a timer
// ended the battle (else it is left as it was). The heroes' current HP and MP
// go back into `partystats`.
int runbattle(int formation, PartyStats& partystats, int& died);

// The pieces of runbattle, in the order a battle uses them (tests drive
// them one by one).
// Builds the battle state: usable items, statuses, formation and its song,
// heroes, enemies, meters, backdrop, poses, the anchor and end checks.
void startbattle(int formation, PartyStats& partystats);
// One tick up to and including the frame's drawing onto the drawing page;
// then the end-of-battle handling: true when the battle is over (the
// result and died flag are in battle.fight).
bool battletick();
// What every return does: HP and MP back, music, controls, pages, the
// animation stack's height; drops the battle state.
void finishbattle(PartyStats& partystats);

// Puts formation entry e's enemy (from "dt1.tmp") into battle slot e + 4 at
// the entry's position.
void loadenemyslot(int e);
// Adds `count` copies of enemy enemyplus1 - 1 into the lowest free
// formation entries; copies with no free entry are dropped.
void spawnenemy(int enemyplus1, int count);

// Tick steps that tests reach one by one.
void meterstep();
void runcheck();
void herocommandmenu();
// Every enemy with bit 58 dies when no living enemy has bit 56.
void anchorcheck();
// Death processing of every fighter; the outcome once one side is beaten.
void endcheck();
void deathprocess(int s);

// Queues attack `attack` (a number) for hero slot h from a menu: the delay,
// the menu mode closed and the targeting started.
void queueheroattack(int h, int attack);
// Closes slot s's hero menu when it is open (menu mode and targeting back to 0).
void closeheromenu(int s);
