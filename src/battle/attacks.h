// Attack resolution: whether a hit lands, how much it changes the target's
// chosen stat, its side effects, what the attacker pays, the chained attack
// that may follow, and whether a fighter can use an attack now.
//
// The arithmetic works on plain values (a fighter is a pair of stat rows and
// its bit words), so the same rules serve a running battle and the effects
// of items and spells used on the map. Every random draw comes from the
// platform's seeded generator.
#pragma once

#include <cstdint>
#include <string>

#include "engine/records.h"

// Stats of a fighter in battle: 0..11 those of the party and the enemy
// records, 12..17 the status registers (12 poison, 13 regeneration, 14 stun,
// 15 mute, 16 and 17 without effect).
constexpr int FIGHTERSTATS = 18;
constexpr int FIGHTERBITWORDS = 5;  // 80 battle bits: elements, types, enemy bits
constexpr int REG_POISON = 12;
constexpr int REG_REGEN = 13;
constexpr int REG_STUN = 14;
constexpr int REG_MUTE = 15;

// Caps that keep every total inside what the game stores.
constexpr int32_t GOLDCAP = 1000000000;
constexpr int32_t EXPREWARDCAP = 1000000;
constexpr int HARMTICKS = 7;
constexpr int HARM_DRAINCOLOUR = 12;

// One fighter as a hit sees it: current and maximum values of the 18
// stats, and the 80-bit battle bit set (5 words). `enemy` tells the type
// tests (bits 24..31) whether they apply.
struct FighterView {
  int32_t* cur = nullptr;
  int32_t* max = nullptr;
  const int32_t* bits = nullptr;
  bool enemy = false;
};

// How a hit ended.
enum HitOutcome {
  HIT_LANDS = 0,
  HIT_MISSED,           // aim: "miss"
  HIT_STATUSFAILED,     // the target's status blocks the attack: "fail"
  HIT_ELEMENTFAILED,    // element or enemy type blocks it: "fail"
};

// What the damage computation decided: the outcome, the change C to the
// target stat (negative heals) and the stat it goes to (which a percentage
// or MP-for-HP rule may have changed).
struct DamageResult {
  HitOutcome outcome = HIT_LANDS;
  int32_t damage = 0;
  int stat = 0;
  bool absorbed = false;
};

// The memories a base value may read: the attacker's last dealt and last
// taken damage, and the target's last taken damage.
struct DamageMemory {
  int32_t attackerdealt = 0;
  int32_t attackertaken = 0;
  int32_t targettaken = 0;
};

// ---- Plain helpers ------------------------------------------------------------

// Word k of an attack buffer, 0 beyond its end (records are untrusted and
// buffers may be shorter than the extension reaches).
int32_t attackword(const IntArray& attack, int k);
// Attack bit b of the first set (0..63) or the second set (0..15).
bool attackbit(const IntArray& attack, int b);
bool attackbit2(const IntArray& attack, int b);
// Bit b of an 80-bit battle bit set of 5 words.
bool fighterbit(const int32_t* bits, int b);

// `mpcost`: MP an attack costs a fighter with `focus`: the cost itself when
// focus is 0 or less, else cost - floor(cost / (100 / focus)), rounded.
int32_t mpcost(int32_t cost, int32_t focus);

// The aim test: true when a hit with aim formula `aim` lands, the attacker
// drawing varyvalue(accuracy or magic, 75) against the target's
// varyvalue(round(dodge or will x k), 75).
bool aimlands(int aim, const FighterView& attacker, const FighterView& target);

// Attack and defence factors of damage formula `formula` (single precision):
// 1 weak 0.8/0.1, 2 strong 1.3/1.0, 3 ignores defence 1.0/0, others 1.0/0.5.
void damagefactors(int formula, float& attackfactor, float& defencefactor);

// The base value M of word 7 for the attacker (values outside 0..20 give 0);
// base 4 draws a random 0..998.
int32_t basevalue(const IntArray& attack, const FighterView& attacker, const DamageMemory& memory);
// The defence the target opposes: its will for base value 1, else its
// defence; word 58 (stat + 1) names another stat of the target.
int32_t defencevalue(const IntArray& attack, const FighterView& target);

// round(c + c x extra / 100): the attack's extra damage, in percent.
int32_t extradamage(int32_t c, int32_t extra);

// Damage formulas 5 and 6: the change that leaves the stat at
// (100 + extra) % of its maximum (5) or current value (6); with
// `percentisdamage` the change is that share itself.
int32_t percentdamage(int formula, int32_t current, int32_t maximum, int32_t extra, bool percentisdamage);

// Steps of a hit that decide the damage, over plain values: aim, status
// failures, base value, formula, elements and enemy types, extra damage,
// variation, division among `targets`, the floor of 1 (or 0), cure, harmed
// by cures, absorb, MP for HP and the percentage formulas. The target's
// stat is reset to its maximum first when the attack says so (the only
// change made here). Damage formula 4 is not handled here (no damage).
DamageResult computedamage(const IntArray& attack, const FighterView& attacker, const FighterView& target,
                           int targets, const DamageMemory& memory);

// What applying a damage did: the change after the cap, and the target's
// and the attacker's stat before and after.
struct AppliedDamage {
  int32_t damage = 0;  // the change made, after the cap
  int32_t targetbefore = 0, targetafter = 0;
  int32_t attackerbefore = 0, attackerafter = 0;
};

// Applies damage `c` to stat `stat` of the target: capped at +-`cap` when
// cap > 0, the stat held to -32768..32767, absorb moving the change to the
// attacker, both stats raised to 0 and (unless the attack may go above the
// maximum) held at their maximum or the value they had. With the show-only
// bit nothing changes but the floor and ceiling. A stat outside 0..17
// changes nothing.
AppliedDamage applydamage(const IntArray& attack, int32_t c, int stat, const FighterView& attacker,
                          const FighterView& target, int32_t cap);

// The damage text: |c| with "+" when `plus` (a heal for a target, a gain
// for an attacker).
std::string harmnumber(int32_t c, bool plus);
