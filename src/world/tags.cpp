/*
 * Keeps the tag bits in world.tags and answers conditions on them, and derives some of those bits
 * from the party, the inventory and the equipment. The derived tags depend on two tables in
 * world.textbox: loadtagtables fills them from the hero and item records, and refreshherotags and
 * refreshitemtags then clear and set the tags named there, so loading has to come first. Changes
 * go through settag, which protects tags 0 and 1. The tag display edits the same bits and keeps
 * its cursor, scroll position and loaded names in world.textbox.
 */
#include "world/tags.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "game/game.h"
#include "game/records.h"
#include "engine/archive.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/records.h"
#include "engine/text.h"
#include "engine/video.h"
#include "game/inventory.h"
#include "world/textbox.h"
#include "world/world.h"

int istag(int n) {
  // The set ends at TAGWORDS * 16, and the test keeps testbit from being asked for a bit outside
  // it.
  if (n < 0 || n >= TAGWORDS * 16) return 0;
  return testbit(world.tags, 0, n);
}

void settag(int n, int on) {
  // Numbers 0 and 1 have fixed meanings in tagcondition, so no bit is stored for them.
  if (n == 0 || n == 1) return;
  setbit(world.tags, 0, n, on);
}

namespace {

// -t for a negative tag condition; the lowest int, which has no positive
// counterpart, names a tag as far outside the set as any.
int negatedtag(int t) { return t == INT_MIN ? INT_MAX : -t; }

}  // namespace

bool tagcondition(int cond, bool deflt) {
  if (cond == 0) return deflt;
  if (cond == 1) return false;
  if (cond == -1) return true;
  // A condition of 5 holds while tag 5 is on, and -5 while it is off. A tag outside the set reads
  // as off, so its negative form holds.
  if (cond > 1) return istag(cond) != 0;
  return istag(negatedtag(cond)) == 0;
}

void settagvalue(int t) {
  // At most one of the two tests can pass: 7 turns tag 7 on and -7 turns it off.
  if (t > 1) settag(t, 1);
  if (t < -1) settag(negatedtag(t), 0);
}

// ---- Tag names ---------------------------------------------------------------

namespace {

constexpr int TAGNAMEBYTES = 42;
constexpr int TAGNAMEMAX = 20;

// Low byte first, with the sign kept: bytes FF FF give -1, which is why the callers clamp before
// using a length or a character.
int16_t wordat(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// The tag names of rows top..top + 4, read in one opening of the lump.
void loadtagnames(int top) {
  TextboxState& tb = world.textbox;
  // Cleared before anything can fail, so an early exit leaves empty names and not those of the
  // previous window.
  for (std::string& name : tb.tagnames) name.clear();
  // Set before the open, so a missing lump is not reopened on each frame of the display.
  tb.namestop = top;
  std::FILE* f = std::fopen((world.session.gamebase + ".tmn").c_str(), "rb");
  if (!f) return;
  for (int row = 0; row < TAGDISPLAYROWS; row++) {
    // Zeroed for each row, so a record cut short by the end of the file reads as zeros from there
    // on.
    uint8_t rec[TAGNAMEBYTES] = {};
    if (std::fseek(f, static_cast<long>(top + row) * TAGNAMEBYTES, SEEK_SET) != 0) break;
    if (std::fread(rec, 1, TAGNAMEBYTES, f) == 0) break;
    // The limit also bounds the reads below: character 19 occupies bytes 40 and 41, the last of
    // the record.
    int len = std::clamp<int>(wordat(rec), 0, TAGNAMEMAX);
    for (int i = 0; i < len; i++) tb.tagnames[row] += static_cast<char>(std::clamp<int>(wordat(rec + 2 + 2 * i), 0, 255));
  }
  std::fclose(f);
}

}  // namespace

std::string tagname(int n) {
  if (n < 0) return "";
  std::FILE* f = std::fopen((world.session.gamebase + ".tmn").c_str(), "rb");
  if (!f) return "";
  uint8_t rec[TAGNAMEBYTES] = {};
  std::string name;
  // A partial record is accepted, since the bytes that were not read are still zero.
  if (std::fseek(f, static_cast<long>(n) * TAGNAMEBYTES, SEEK_SET) == 0 && std::fread(rec, 1, TAGNAMEBYTES, f) > 0) {
    int len = std::clamp<int>(wordat(rec), 0, TAGNAMEMAX);
    for (int i = 0; i < len; i++) name += static_cast<char>(std::clamp<int>(wordat(rec + 2 + 2 * i), 0, 255));
  }
  std::fclose(f);
  return name;
}

// ---- Hero and item tags --------------------------------------------------------

namespace {

// Reads the four words at word `first` of every record of a lump of
// `bytes`-byte records into table (four per record); missing bytes read 0.
void loadfourwords(const std::string& file, int bytes, int first, int records, IntArray& table) {
  // Filled first, so a missing file or a short one leaves zeros, which the refresh functions take
  // as no tag.
  std::fill(table.begin(), table.end(), 0);
  std::vector<uint8_t> data;
  if (!canread(file) || !readwholefile(file, data)) return;
  for (int r = 0; r < records; r++) {
    for (int k = 0; k < 4; k++) {
      // Byte offset of word first + k in record r: with first = 3 and k = 1 the word lies 8 bytes
      // into the record.
      size_t at = static_cast<size_t>(r) * bytes + 2 * (first + k);
      // Both bytes must be present; a word cut in half stays 0.
      if (at + 1 < data.size()) table[static_cast<size_t>(r) * 4 + k] = wordat(&data[at]);
    }
  }
}

// At least 60 records, more when the game's highest hero number is above 59 (70 gives 71), and
// never more than TAGHEROES.
int herotagrecords() { return std::clamp(std::max(genword(GEN_MAXHERO), 59) + 1, 0, TAGHEROES); }

}  // namespace

void loadtagtables() {
  TextboxState& tb = world.textbox;
  tb.herotagcount = herotagrecords();
  loadfourwords(herofile(), HeroRecord::WORDS * 2, HeroRecord::TAGS, tb.herotagcount, tb.herotags);
  loadfourwords(itemfile(), ItemRecord::WORDS * 2, ItemRecord::TAGS, TAGITEMS, tb.itemtags);
}

void refreshherotags() {
  TextboxState& tb = world.textbox;
  const Party& party = game.party;
  // The leader is the hero in the first occupied active slot. Slots store the hero number plus one
  // with 0 for empty, and -1 here matches no hero.
  int leader = -1;
  for (int k = 0; k < ACTIVESLOTS; k++) {
    if (party.hero[k] > 0) {
      leader = party.hero[k] - 1;
      break;
    }
  }
  // The highest hero number may differ from what it was at loading, so records beyond those loaded
  // then are not consulted.
  int heroes = std::min(herotagrecords(), tb.herotagcount);
  for (int h = 0; h < heroes; h++) {
    const int32_t* t = &tb.herotags[static_cast<size_t>(h) * 4];
    for (int k = 0; k < 4; k++)
      if (t[k] > 1) settag(t[k], 0);
    for (int slot = 0; slot < PARTYSLOTS; slot++) {
      // The four words are, in order: in the party, in the party with HP other than 0, leader, and
      // in an active slot.
      if (party.hero[slot] != h + 1) continue;
      if (t[0] > 1) settag(t[0], 1);
      if (t[1] > 1 && party.partystats.stat[slot][ROW_CURRENT][STAT_HP] != 0) settag(t[1], 1);
      if (t[2] > 1 && h == leader) settag(t[2], 1);
      if (t[3] > 1 && slot < ACTIVESLOTS) settag(t[3], 1);
    }
  }
}

void refreshitemtags() {
  const IntArray& tags = world.textbox.itemtags;
  auto tagof = [&](int item, int k) { return tags[static_cast<size_t>(item) * 4 + k]; };
  // Ignores item numbers outside the table as well as words of 0 or 1, so callers can pass what a
  // slot holds.
  auto turnon = [&](int item, int k) {
    if (item >= 0 && item < TAGITEMS && tagof(item, k) > 1) settag(tagof(item, k), 1);
  };
  // All item tags are cleared before any is set, so a tag shared by two items stays on when just
  // one of them is owned.
  for (int i = 0; i < TAGITEMS; i++)
    for (int k = 0; k < 4; k++)
      if (tagof(i, k) > 1) settag(tagof(i, k), 0);
  for (int s = 0; s < INVENTORYSLOTS; s++) {
    int item = inventoryslotitem(s);
    if (item < 0) continue;
    // Word 0 means owned in any way, word 1 in the inventory, word 2 equipped, and word 3 equipped
    // by a hero in an active slot.
    turnon(item, 0);
    turnon(item, 1);
  }
  const Party& party = game.party;
  for (int slot = 0; slot < PARTYSLOTS; slot++) {
    for (int e = 0; e < EQUIPSLOTS; e++) {
      int item = party.equipment[slot][e];
      // Equipment holds the item number plus one, with 0 for an empty place.
      if (item <= 0) continue;
      turnon(item - 1, 0);
      turnon(item - 1, 2);
      if (slot < ACTIVESLOTS) turnon(item - 1, 3);
    }
  }
}

// ---- Tag display -----------------------------------------------------------------

void tagdisplay(int page) {
  TextboxState& tb = world.textbox;
  tb.tagcursor = std::max(tb.tagcursor, 0);
  bool ctrl = keystate(SC_CTRL) > 0;
  if (keystate(SC_PADMINUS) > 1 || keystate(SC_MINUS) > 1) {
    if (ctrl)
      settag(tb.tagcursor, 0);
    else
      tb.tagcursor = std::max(tb.tagcursor - 1, 0);
  }
  if (keystate(SC_PADPLUS) > 1 || keystate(SC_EQUALS) > 1) {
    if (ctrl)
      settag(tb.tagcursor, 1);
    else
      tb.tagcursor = std::min(tb.tagcursor + 1, 1999);
  }
  // The allowed top runs from four rows above the cursor to the cursor itself, so the arrow drawn
  // below falls on rows 0..4.
  tb.tagtop = clampint(tb.tagtop, tb.tagcursor - 4, tb.tagcursor);
  if (tb.namestop != tb.tagtop) loadtagnames(tb.tagtop);

  const int* ui = eng.video.uicolors;
  boxfillchecker(0, 0, 208, 50, ui[14], page);
  for (int row = 0; row < TAGDISPLAYROWS; row++) {
    int tag = tb.tagtop + row;
    tb.rowtext.assign(spacednumber(tag));
    tb.rowtext += ' ';
    tb.rowtext += tag == 0 || tag == 1 ? " Reserved Tag" : tb.tagnames[row];
    drawtextedged(tb.rowtext, 8, row * 10, istag(tag) ? ui[7] : ui[2], page);
  }
  drawtextedged("->", 0, (tb.tagcursor - tb.tagtop) * 10, ui[13], page);
}

void drawtagdisplay(int page) { tagdisplay(page); }
