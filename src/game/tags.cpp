/*
 * Keeps the on/off tags in the bit set game.tags and derives some of them from the party and the
 * inventory. Four tag numbers per hero and per item are read from the definition files into
 * game.tagtables; the refresh functions then switch those tags to match who is in the party and
 * what is held or worn. loadtagtables has to run before either refresh, since both work from the
 * cached tables.
 */
#include "game/tags.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "engine/archive.h"
#include "engine/records.h"
#include "game/game.h"
#include "game/inventory.h"
#include "game/records.h"

int istag(int n) {
  if (n < 0 || n >= TAGWORDS * 16) return 0;
  return testbit(game.tags, 0, n);
}

// Tags 0 and 1 can't be changed, because conditions use 0 for the default and 1 and -1 as
// constants.
void settag(int n, int on) {
  if (n == 0 || n == 1) return;
  setbit(game.tags, 0, n, on);
}

namespace {

// -t for a negative tag condition; the lowest int, which has no positive
// counterpart, names a tag as far outside the set as any.
int negatedtag(int t) { return t == INT_MIN ? INT_MAX : -t; }

}  // namespace

// A positive condition asks for the tag on, a negative one for it off: -5 holds while tag 5 is
// off.
bool tagcondition(int cond, bool deflt) {
  if (cond == 0) return deflt;
  if (cond == 1) return false;
  if (cond == -1) return true;
  if (cond > 1) return istag(cond) != 0;
  return istag(negatedtag(cond)) == 0;
}

void settagvalue(int t) {
  if (t > 1) settag(t, 1);
  if (t < -1) settag(negatedtag(t), 0);
}

// ---- Hero and item tags --------------------------------------------------------

namespace {

// Reads the four words at word `first` of every record of a lump of
// `bytes`-byte records into table (four per record); missing bytes read 0.
void loadfourwords(const std::string& file, int bytes, int first, int records, IntArray& table) {
  std::fill(table.begin(), table.end(), 0);
  std::vector<uint8_t> data;
  if (!canread(file) || !readfilestart(file, uint64_t(records) * uint64_t(std::max(bytes, 0)), data)) return;
  for (int r = 0; r < records; r++) {
    for (int k = 0; k < 4; k++) {
      // Byte offset of word first + k in record r: hero record 2, k = 1 gives 2 * 636 + 2 * 293 =
      // 1858.
      size_t at = static_cast<size_t>(r) * bytes + 2 * (first + k);
      if (at + 1 < data.size()) table[static_cast<size_t>(r) * 4 + k] = storedwordat(&data[at]);
    }
  }
}

// GEN_MAXHERO is the highest hero number, hence the + 1; at least 60 records are asked for, within
// the limit of TAGHEROES.
int herotagrecords() { return std::clamp(std::max(genword(GEN_MAXHERO), 59) + 1, 0, TAGHEROES); }

}  // namespace

void loadtagtables() {
  TagTables& tb = game.tagtables;
  tb.herotagcount = herotagrecords();
  loadfourwords(herofile(), HeroRecord::WORDS * 2, HeroRecord::TAGS, tb.herotagcount, tb.herotags);
  loadfourwords(itemfile(), ItemRecord::WORDS * 2, ItemRecord::TAGS, TAGITEMS, tb.itemtags);
}

void refreshherotags() {
  TagTables& tb = game.tagtables;
  const Party& party = game.party;
  int leader = -1;
  for (int k = 0; k < ACTIVESLOTS; k++) {
    if (party.hero[k] > 0) {
      leader = party.hero[k] - 1;
      break;
    }
  }
  // Rows beyond the count loaded last are not used, even if GEN_MAXHERO has grown since.
  int heroes = std::min(herotagrecords(), tb.herotagcount);
  for (int h = 0; h < heroes; h++) {
    const int32_t* t = &tb.herotags[static_cast<size_t>(h) * 4];
    for (int k = 0; k < 4; k++)
      if (t[k] > 1) settag(t[k], 0);
    for (int slot = 0; slot < PARTYSLOTS; slot++) {
      if (party.hero[slot] != h + 1) continue;
      if (t[0] > 1) settag(t[0], 1);
      if (t[1] > 1 && party.partystats.stat[slot][ROW_CURRENT][STAT_HP] != 0) settag(t[1], 1);
      // The leader is the hero in the first filled active slot; with none, leader stays -1 and
      // matches no hero.
      if (t[2] > 1 && h == leader) settag(t[2], 1);
      if (t[3] > 1 && slot < ACTIVESLOTS) settag(t[3], 1);
    }
  }
}

void refreshitemtags() {
  const IntArray& tags = game.tagtables.itemtags;
  auto tagof = [&](int item, int k) { return tags[static_cast<size_t>(item) * 4 + k]; };
  auto turnon = [&](int item, int k) {
    if (item >= 0 && item < TAGITEMS && tagof(item, k) > 1) settag(tagof(item, k), 1);
  };
  // Every item tag is cleared before any is set, so a tag shared by two items stays on when only
  // one is held.
  for (int i = 0; i < TAGITEMS; i++)
    for (int k = 0; k < 4; k++)
      if (tagof(i, k) > 1) settag(tagof(i, k), 0);
  for (int s = 0; s < INVENTORYSLOTS; s++) {
    int item = inventoryslotitem(s);
    if (item < 0) continue;
    turnon(item, 0);
    turnon(item, 1);
  }
  const Party& party = game.party;
  for (int slot = 0; slot < PARTYSLOTS; slot++) {
    for (int e = 0; e < EQUIPSLOTS; e++) {
      int item = party.equipment[slot][e];
      if (item <= 0) continue;
      // Equipment holds item + 1. Word 0 thus covers items carried or worn, word 2 those worn by
      // anyone, word 3 those worn in the active party.
      turnon(item - 1, 0);
      turnon(item - 1, 2);
      if (slot < ACTIVESLOTS) turnon(item - 1, 3);
    }
  }
}
