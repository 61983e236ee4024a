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

#include "battle/battlestate.h"
#include "engine/records.h"

constexpr int HARMTICKS = 7;
constexpr int HARM_DRAINCOLOUR = 12;

// One fighter as a hit sees it: current and maximum values of the 18
// battle stats (0..11 the stats, 12..17 the status registers), and the
// 80-bit battle bit set (5 words). `enemy` tells the type tests (bits
// 24..31) whether they apply.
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

// ---- Hits in the running battle (battle.fight) ----------------------------------

// Loads attack n (none when n < 0) into a battle attack buffer, grown to
// hold the whole record and zeroed first, so words no file reaches read 0.
void loadbattleattack(IntArray& buffer, int n);

// A fighter slot 0..11 of the running battle as a hit sees it.
FighterView fighterview(BattleState& b, int slot);

// The harm text of a slot: `text`, 7 ticks, at the centre of its sprite;
// `colour` -1 keeps the colour it has.
void setharmtext(BattleState& b, int slot, const std::string& text, int colour);

// When a tag action runs: on use, on a hit, on a miss or failure, when the
// target dies.
enum TagWhen { TAGWHEN_USE = 1, TAGWHEN_HIT = 2, TAGWHEN_MISS = 3, TAGWHEN_DIES = 4 };
// Runs the attack's two tag actions that belong to `when`: a condition tag
// (positive: only while on, negative: only while off) may hold one back;
// the tag |tag| goes on for a positive and off for a negative tag number.
void attacktagactions(const IntArray& attack, int when);

// `inflict`: one hit of `attack` (a loaded attack buffer) by slot `attacker`
// on slot `target`: memories, aim, failures, damage and its application,
// harm texts. 1 when it hit, 0 on a miss or failure.
int inflict(int attacker, int target, const IntArray& attack);

// The death start of a slot whose HP is 0: the dying counter runs for half
// its width, or, for an enemy that slides off, until it has left the screen.
void deathstart(int slot);

// Rebuilds the usable-in-battle flags of the inventory.
void builditemusable(BattleState& b);

// Stealing from enemy slot `target`: the caption line tells what happened;
// true when an item was taken.
bool stealitem(int target);

// What an attack costs its user, paid once per played attack: MP after
// focus, HP, money, item costs (negative counts give items), the level-MP
// charge and the consumable item the hero menu remembered.
void payattackcosts(int attacker, const IntArray& attack);

// What the animation does after a hit step.
enum HitStepResult { HITSTEP_GOON = 0, HITSTEP_ENDANIMATION = 1 };
// The hit step of the animation for target slot `target`, with the attack
// being played (b.play, b.atk): tag actions, `inflict`, rewards taken,
// escape, stealing, the death start or a revival, the enemies a hit adds,
// the costs (at the first hit step), and new targets when the target died.
// HITSTEP_ENDANIMATION when every hero is down.
int hitstep(int target);

// `canuseattack`: whether slot `slot` can use attack number `attack` now:
// not muted for an attack that needs a voice, MP enough after focus, a
// level-MP charge at `level` (0..7) for a list of kind 1, and the items the
// attack costs. -1 true, 0 false.
int canuseattack(int attack, int slot, int listkind, int level);

// The chained attack, when the animation of the attack being played ends.
// Returns 1 when the chained attack is to be played at once by the same
// attacker (b.play then names it, not built, costs unpaid); 0 when there is
// none or it was queued with its delay.
int chainattack();
