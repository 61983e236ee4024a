// Enemy behaviour and targeting: the enemy's choice among its three attack
// lists, the automatic target rules shared by enemies, automatic hero
// attacks, chained attacks and re-targeting, and the hero's target cursor.
// Every routine works on the running battle (battle.fight); every random
// draw comes from the platform's seeded generator.
#pragma once

#include "battle/battlestate.h"
#include "engine/records.h"

// A slot is alive while it is visible and its HP is above 0.
bool fighteralive(const BattleState& b, int slot);
// Hero slots are always targetable; an enemy slot is targetable by a hero
// unless heroes cannot target it, by an enemy unless enemies cannot.
bool targetableby(const BattleState& b, int slot, int attacker);
// A random slot of the other side (heroes 0..3 for an enemy, enemies 4..11
// for a hero) and of the attacker's own side.
int randomopponent(int attacker);
int randomally(int attacker);
// True when some hero slot 0..3 is alive, and when some enemy is.
bool anyheroalive(const BattleState& b);
bool anyenemyalive(const BattleState& b);

// Empties a slot's target list.
void cleartargets(BattleState& b, int slot);
// Number of entries before the first -1.
int targetcount(const BattleState& b, int slot);

// `pickonetarget` and `pickalltargets`: fill slot a's target list with one
// target or with every target of the attack's target class (word 3).
void pickonetarget(int a, const IntArray& attack);
void pickalltargets(int a, const IntArray& attack);
// Picks by the attack's target setting (word 4): 1 all, 2 all a third of
// the time, else one.
void choosetargets(int a, const IntArray& attack);

// `enemychoose`: the turn choice of enemy slot e (the choosing enemy).
void enemychoose(int e);

// The targeting stages of the hero target cursor.
enum TargetStage { TARGET_NONE = 0, TARGET_START = 1, TARGET_CURSOR = 2, TARGET_AUTO = 3 };
// One tick of targeting for the hero whose menu is open (b.heromenu) and
// its queued attack: the setup of stage 1, the automatic choice of stage 3,
// or the cursor of stage 2 reading the controls. Nothing at stage 0.
void herotargeting();
// The parts of it, by stage.
void targetsetup(int h);
void targetautomatic(int h);
void targetcursor(int h);
