// Rewards and levelling: the gold, experience and items a won battle
// collects from its dead enemies, experience shared among the living,
// levels gained along the experience curve, stats grown along the hero's
// stat curves, spells learnt by level, and the reward messages.
#pragma once

#include <cstdint>
#include <string>

#include "engine/records.h"

constexpr int DROPENTRIES = 17;
// A battle's gold reward is held at this; so is the money a reward raises
// (money already above it, from scripts, textboxes or sales, is kept).
constexpr int32_t GOLDREWARDCAP = 1000000000;
constexpr int32_t EXPREWARDLIMIT = 1000000;

// One entry of the drop list: an item number and how many; count 0 = free.
struct DropEntry {
  int item = 0;
  int count = 0;
};

// What a battle has collected so far.
struct Rewards {
  int32_t gold = 0;  // 0 .. 1,000,000,000
  int32_t exp = 0;   // 0 .. 1,000,000
  DropEntry drops[DROPENTRIES];
};

// Puts one of `item` on the drop list: onto an earlier entry holding it, or
// the first free entry; lost when all 17 hold other items. Item numbers
// outside 0..254 name no item and are not kept.
void adddrop(Rewards& rewards, int item);
// Collects a dead enemy's gold and experience (held to their caps) and
// rolls for its item, then for its rare item when the item did not drop.
void collectrewards(Rewards& rewards, const IntArray& enemy);

// The experience each of `living` heroes gets: round(reward / living); the
// whole reward when no hero is alive.
int32_t shareexperience(int32_t reward, int living);

// `giveexp`: adds experience to a party slot and raises its level while the
// experience held reaches the need (never beyond 99); the levels gained are
// counted in the slot's maximum level entry. Nothing for an empty slot or a
// slot already at level 99.
void giveexp(int slot, int32_t amount);

// `applylevelgains`: clears the slot's just-learnt flags; then, when levels
// were gained (or lost), moves each maximum stat along the hero's stat curve
// from the old level to the new one (with general bit 9 also the equipment
// bonuses once a level, and the stat caps of general words 65..76), restores
// HP and MP unless general bits 2 and 3 say otherwise (with the level-MP
// counters, and the fighter's HP and MP in a running battle), sets stats
// 2..11 to their maxima, and teaches the spells learnt by the new level,
// marking them just learnt. With `forget`, spells whose level is above the
// new level are forgotten.
void applylevelgains(int slot, int forget);

// Whether the just-learnt flag of (list, entry) is set for a party slot.
bool justlearnt(int slot, int list, int entry);

// The money after a won battle's gold reward: raised by the reward but not
// past GOLDREWARDCAP; money at or above the cap stays as it is.
int32_t moneyafterreward(int32_t money, int32_t gold);
// The money after a cost (an attack's money cost) is taken from what is
// held: not below 0, and nothing is taken when nothing is held.
int32_t moneyaftercost(int32_t money, int32_t cost);

// The award of a won battle (once, when no enemy is still dying): the
// victory song, the gold, the experience shared among the living heroes of
// slots 0..3 with their levels and spells, then the first reward message
// (post-battle state 1).
void awardrewards();
// One tick of the reward messages: the use or cancel control pressed moves
// on; states with nothing to say are passed at once; the items of a drop
// entry go into the inventory when its message comes up; state -1 becomes
// -2 (the battle returns).
void rewardmessages();
// Draws the reward message of the current post-battle state.
void drawrewardmessages(int page);
