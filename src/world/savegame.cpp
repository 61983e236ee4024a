// Save games: the slot layout, writing and loading a slot.
#include "world/savegame.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "game/game.h"
#include "game/globaltexts.h"
#include "game/inventory.h"
#include "game/records.h"
#include "platform/platform.h"
#include "script/script.h"
#include "world/maps.h"
#include "world/world.h"

namespace {

constexpr int B = SAVERECORDWORDS;  // record B's first word in a slot
// The distance in words between two of the NPC field blocks. A field of NPC i sits at block * 300
// + i, so NPCCOUNT may not exceed 300 or the blocks would run into each other.
constexpr int NPCBLOCK = 300;
constexpr int STATSA = 14;  // partystats entries 0..13 in record A
constexpr int STATSB = 3;   // entries 14..16 in record B

// The origin (gmap words 20 and 21) of a map, read from its record of the
// ".map" lump; 0, 0 when the record is missing. The lump and the record
// sizes are the game's unpacked files, which do not change while it runs:
// the last map's origin is kept for the saves that follow.
void maporigin(int map, int& ox, int& oy) {
  SaveState::Origin& o = world.save.origin;
  std::string file = world.session.gamebase + ".map";
  // The cached origin counts only while map number, lump name and record size all match; any
  // difference leads to a fresh read of the record.
  if (o.map == map && o.file == file && o.binsize == eng.records.binsizefile) {
    ox = o.x;
    oy = o.y;
    return;
  }
  ox = oy = 0;
  int stored = storedrecordsize(4) / 2;
  // Words 20 and 21 are read below, so a record needs at least 22 words.
  if (map < 0 || stored < 22 || !fileexists(file)) return;
  std::vector<uint8_t> bytes;
  IntArray rec(static_cast<size_t>(stored), 0);
  // Records lie back to back, two bytes a word: with 40 words a record, map 3 would start at byte
  // 3 * 40 * 2 = 240. A failed read leaves 0, 0 in ox and oy and does not fill the cache, so the
  // next call tries again.
  if (readfilerange(file, uint64_t(map) * uint64_t(stored) * 2, uint64_t(stored) * 2, bytes) &&
      decoderecordwords(bytes, stored, rec.data(), rec.size())) {
    ox = rec[20];
    oy = rec[21];
    o = SaveState::Origin{map, file, eng.records.binsizefile, ox, oy};
  }
}

// Text goes in one character per word, cut at count and filled up with zeros. A text that fills
// the field has no terminator; savedtext reads by count and skips the zeros. The unsigned char
// cast keeps characters above 127 positive, since savedtext drops negative words.
void puttext(IntArray& words, int at, int count, const std::string& text) {
  for (int i = 0; i < count; i++)
    words[at + i] = i < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[i]) : 0;
}

int32_t lowhalf(int32_t v) { return storedword(v); }
// The shift keeps the sign, so the high half of -1 is -1 again. decodesaveslot relies on that when
// it joins the halves.
int32_t highhalf(int32_t v) { return storedword(v >> 16); }

}  // namespace

std::span<const uint8_t> saveslotbytes(std::span<const uint8_t> file, int slot) {
  if (slot < 0) return {};
  // Slot 2 starts at byte 120000; of a file of 130000 bytes it gets the last 10000.
  const size_t at = static_cast<size_t>(slot) * SAVESLOTBYTES;
  if (at >= file.size()) return {};
  return file.subspan(at, std::min<size_t>(SAVESLOTBYTES, file.size() - at));
}

void decodesaveslotwords(std::span<const uint8_t> bytes, IntArray& words) {
  words.assign(SAVESLOTWORDS, 0);
  const size_t n = std::min<size_t>(bytes.size() / 2, SAVESLOTWORDS);
  for (size_t k = 0; k < n; k++) words[k] = storedwordat(&bytes[2 * k]);
}

bool readsaveslotwords(int slot, IntArray& words) {
  words.assign(SAVESLOTWORDS, 0);
  // words is already full of zeros here, so a caller may index it even after false. readsaveslot
  // and saveslotinuse ignore the result and go by the version word, which is then 0.
  if (slot < 0) return false;
  std::vector<uint8_t> bytes;
  size_t got = readsavebytes(static_cast<int64_t>(slot) * SAVESLOTBYTES, SAVESLOTBYTES, bytes);
  decodesaveslotwords(std::span<const uint8_t>(bytes.data(), got), words);
  return got > 0;
}

// Collects the running game into words at the offsets of savegame.h, and decodesaveslot takes them
// out again: a change to an offset, stride or unit here needs the same change there. Words that
// nothing is written to stay 0 from the assign.
void encodesaveslot(IntArray& words) {
  words.assign(SAVESLOTWORDS, 0);
  const World& w = world;
  const Caravan& c = w.caravan;
  const Party& p = game.party;
  int ox, oy;
  maporigin(w.loop.curmap, ox, oy);
  // Record A.
  words[SAVE_VERSION] = SAVEVERSION;
  words[SAVE_MAP] = w.loop.curmap;
  // The origin is in tiles of 20 pixels. With ox = 3 a leader at x 100 is stored as 40, and
  // loading adds the 60 back. The camera below is stored as it is, without the origin.
  words[SAVE_X] = c.trailx[0] - ox * 20;
  words[SAVE_Y] = c.traily[0] - oy * 20;
  words[SAVE_DIR] = c.traildir[0];
  words[SAVE_STEPCOUNT] = w.loop.stepcount;
  words[SAVE_CAMX] = c.camx;
  words[SAVE_CAMY] = c.camy;
  // Money, like experience below, is stored as decimal text because one stored word has only two
  // bytes.
  puttext(words, SAVE_MONEY, SAVEMONEYWORDS, spacednumber(w.loop.money));
  for (int k = 0; k < SAVEGENWRITTEN; k++) words[SAVE_GEN + k] = genword(k);
  for (int i = 0; i < NPCCOUNT; i++) {
    const NPCInst& n = w.map.npcs[i];
    // The origin is taken off in pixels here, not in tiles.
    int fields[7] = {n.x - ox, n.y - oy, n.id, n.dir, n.frame, n.xleft, n.yleft};
    // The layout is by field first, then by NPC: y (field 1) of NPC 5 goes to 535 + 300 + 5 = 840.
    for (int f = 0; f < 7; f++) words[SAVE_NPCS + f * NPCBLOCK + i] = fields[f];
  }
  for (int k = 0; k < TAGWORDS; k++) words[SAVE_TAGS + k] = game.tags[k];
  for (int s = 0; s < PARTYSLOTS; s++) {
    words[SAVE_HEROES + s] = p.hero[s];
    for (int r = 0; r < 2; r++)
      for (int e = 0; e < STATSA; e++) words[SAVE_STATS + s * 2 * STATSA + r * STATSA + e] = p.partystats.stat[s][r][e];
    for (int m = 0; m < BATTLEMENUWORDS; m++) words[SAVE_MENUS + s * BATTLEMENUWORDS + m] = p.battlemenu[s][m];
    for (int l = 0; l < SPELLLISTS; l++)
      for (int k = 0; k < SPELLENTRIES; k++)
        words[SAVE_SPELLS + s * SPELLLISTS * (SPELLENTRIES + 1) + l * (SPELLENTRIES + 1) + k] = p.spells[s][l][k];
    for (int m = 0; m < LEVELMPCOUNTERS; m++) words[SAVE_LEVELMP + s * LEVELMPCOUNTERS + m] = p.levelmp[s][m];
    for (int e = 0; e < 2; e++)
      puttext(words, SAVE_EXP + (s * 2 + e) * SAVEEXPWORDS, SAVEEXPWORDS, spacednumber(p.exp[s][e]));
    puttext(words, SAVE_NAMES + s * SAVENAMEWORDS, SAVENAMEWORDS, p.names[s]);
    for (int e = 0; e < EQUIPSLOTS; e++) words[SAVE_EQUIPMENT + s * EQUIPSLOTS + e] = p.equipment[s][e];
  }
  for (int k = 0; k < INVENTORYSLOTS; k++) {
    const InventorySlot& slot = game.inventory.slots[k];
    // The count is in the high byte and item + 1 in the low byte, so that a low byte of 0 can mean
    // an empty slot. Three of item 9 give 3 * 256 + 10 = 778.
    if (slot.used & 1) words[SAVE_INVENTORY + k] = (slot.count & 255) * 256 + ((slot.item + 1) & 255);
    puttext(words, SAVE_ITEMNAMES + k * SAVEITEMNAMEWORDS, SAVEITEMNAMEWORDS,
            (slot.used & 1) ? slot.text : std::string(11, ' '));
  }
  // Record B.
  for (int s = 0; s < SHOPCOUNT; s++)
    for (int e = 0; e < STOCKENTRIES; e++)
      words[B + SAVE_B_SHOPSTOCK + s * STOCKENTRIES + e] = game.shopstock.counter[s][e];
  for (int k = 0; k < LOCKBITWORDS; k++) words[B + SAVE_B_LOCKS + k] = p.lockbits[k];
  for (int h = 1; h < 4; h++) {
    int at = B + SAVE_B_CARAVAN + (h - 1) * 3;
    // Like the leader's position, these are stored relative to the map's origin. Besides entry 0,
    // only trail entries 5, 10 and 15 are saved.
    words[at] = c.trailx[5 * h] - ox * 20;
    words[at + 1] = c.traily[5 * h] - oy * 20;
    words[at + 2] = c.traildir[5 * h];
  }
  for (int g = 0; g < GLOBALCOUNT; g++) {
    // A global is wider than a stored word and is split in two: 70000 becomes low 4464 and high 1.
    words[B + SAVE_B_GLOBALSLOW + g] = lowhalf(scripts.globals[g]);
    words[B + SAVE_B_GLOBALSHIGH + g] = highhalf(scripts.globals[g]);
  }
  // The 22 words end right before the first marker: 6038 + 22 = 6060.
  for (int k = 0; k < 22; k++) words[B + SAVE_B_VEHICLE + k] = w.ridestate[k];
  // The markers tell decodesaveslot that the blocks after them were written; without them it takes
  // those values from the hero records.
  words[B + SAVE_B_MARK1] = SAVEMARKER;
  words[B + SAVE_B_MARK2] = SAVEMARKER;
  for (int s = 0; s < PARTYSLOTS; s++) {
    for (int r = 0; r < 2; r++)
      for (int e = 0; e < STATSB; e++)
        words[B + SAVE_B_STATS2 + s * 2 * STATSB + r * STATSB + e] = p.partystats.stat[s][r][STATSA + e];
    for (int k = 0; k < PARTYBITWORDS; k++) words[B + SAVE_B_EXTRA + s * PARTYBITWORDS + k] = p.partybits[s][k];
  }
  // This comes last, so that each value put in above is brought to the form of a stored word,
  // whatever its size was.
  for (int32_t& v : words) v = storedword(v);
}

int32_t textnumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') i++;
  // A minus sign counts only directly after the leading blanks: "-12" gives -12, while "1-2" gives
  // 12.
  bool negative = i < text.size() && text[i] == '-';
  int64_t value = 0;
  for (; i < text.size(); i++) {
    char ch = text[i];
    if (ch < '0' || ch > '9') continue;
    // Digits past what an int32 holds keep the value at its limit.
    value = std::min<int64_t>(value * 10 + (ch - '0'), int64_t(1) << 40);
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

std::string savedtext(const IntArray& words, int at, int count) {
  std::string text;
  for (int i = 0; i < count; i++) {
    int32_t v = words[static_cast<size_t>(at + i)];
    // A zero does not end the text, it is only left out, so characters after it still count.
    if (v >= 1 && v <= 255) text += static_cast<char>(v);
  }
  return text;
}

// Expects all SAVESLOTWORDS words, and gen already reloaded from the game, since the map limit and
// the gen words not restored here come from it. The version is checked before anything is changed.
// The map comes first because its origin is needed for every position after it.
bool decodesaveslot(const IntArray& words) {
  World& w = world;
  Caravan& c = w.caravan;
  Party& p = game.party;
  auto word = [&](int k) { return words[static_cast<size_t>(k)]; };
  int version = word(SAVE_VERSION);
  if (version != 2 && version != 3) return false;
  // 3. Where the party stands.
  // A map past the game's last one would be entered as an empty map.
  w.loop.curmap = std::clamp(word(SAVE_MAP), 0, std::max(0, genword(GEN_MAXMAP)));
  int ox, oy;
  maporigin(w.loop.curmap, ox, oy);
  c.trailx[0] = word(SAVE_X) + ox * 20;
  c.traily[0] = word(SAVE_Y) + oy * 20;
  c.traildir[0] = word(SAVE_DIR);
  w.loop.stepcount = word(SAVE_STEPCOUNT);
  c.camx = word(SAVE_CAMX);
  c.camy = word(SAVE_CAMY);
  // 4, 5. Money and the game-state words of gen.
  w.loop.money = textnumber(savedtext(words, SAVE_MONEY, SAVEMONEYWORDS));
  for (int k = 0; k < GENWORDS; k++) {
    // Only words 42, 44..54 and 57..76 are taken from the save. The others, such as 43 and 55,
    // keep what the general data gave them although encodesaveslot writes them too.
    bool state = k == 42 || (k >= 44 && k <= 54) || (k >= 57 && k <= 76);
    if (state) game.gen[k] = word(SAVE_GEN + k);
  }
  // 6.
  for (int i = 0; i < NPCCOUNT; i++) {
    NPCInst& n = w.map.npcs[i];
    // Resetting the whole NPC first keeps members that are not saved from carrying over out of the
    // game that was running.
    n = NPCInst{};
    auto field = [&](int f) { return word(SAVE_NPCS + f * NPCBLOCK + i); };
    n.x = field(0) + ox;
    n.y = field(1) + oy;
    n.id = field(2);
    n.dir = field(3);
    n.frame = field(4);
    n.xleft = field(5);
    n.yleft = field(6);
  }
  for (int k = 0; k < TAGWORDS; k++) game.tags[k] = word(SAVE_TAGS + k);
  for (int s = 0; s < PARTYSLOTS; s++) {
    p.hero[s] = word(SAVE_HEROES + s);
    for (int r = 0; r < 2; r++)
      for (int e = 0; e < STATSA; e++) p.partystats.stat[s][r][e] = word(SAVE_STATS + s * 2 * STATSA + r * STATSA + e);
    for (int m = 0; m < BATTLEMENUWORDS; m++) p.battlemenu[s][m] = word(SAVE_MENUS + s * BATTLEMENUWORDS + m);
    for (int l = 0; l < SPELLLISTS; l++)
      for (int k = 0; k < SPELLENTRIES; k++)
        p.spells[s][l][k] = word(SAVE_SPELLS + s * SPELLLISTS * (SPELLENTRIES + 1) + l * (SPELLENTRIES + 1) + k);
    for (int m = 0; m < LEVELMPCOUNTERS; m++) p.levelmp[s][m] = word(SAVE_LEVELMP + s * LEVELMPCOUNTERS + m);
    for (int e = 0; e < 2; e++)
      p.exp[s][e] = textnumber(savedtext(words, SAVE_EXP + (s * 2 + e) * SAVEEXPWORDS, SAVEEXPWORDS));
    p.names[s] = savedtext(words, SAVE_NAMES + s * SAVENAMEWORDS, SAVENAMEWORDS);
    for (int e = 0; e < EQUIPSLOTS; e++) p.equipment[s][e] = word(SAVE_EQUIPMENT + s * EQUIPSLOTS + e);
  }
  for (int k = 0; k < INVENTORYSLOTS; k++) {
    InventorySlot& slot = game.inventory.slots[k];
    // The word as stored: the count in the high byte, the item + 1 in the low.
    int v = word(SAVE_INVENTORY + k) & 0xFFFF;
    int item = (v & 255) - 1;
    slot = InventorySlot{};
    if (item >= 0) {
      slot.used = 1;
      slot.item = item;
      slot.count = v >> 8;
    }
    slot.text = savedtext(words, SAVE_ITEMNAMES + k * SAVEITEMNAMEWORDS, SAVEITEMNAMEWORDS);
  }
  // 7. Record B.
  for (int s = 0; s < SHOPCOUNT; s++)
    for (int e = 0; e < STOCKENTRIES; e++)
      game.shopstock.counter[s][e] = word(B + SAVE_B_SHOPSTOCK + s * STOCKENTRIES + e);
  for (int k = 0; k < LOCKBITWORDS; k++) p.lockbits[k] = word(B + SAVE_B_LOCKS + k);
  for (int h = 1; h < 4; h++) {
    int at = B + SAVE_B_CARAVAN + (h - 1) * 3;
    c.trailx[5 * h] = word(at) + ox * 20;
    c.traily[5 * h] = word(at + 1) + oy * 20;
    c.traildir[5 * h] = word(at + 2);
  }
  for (int k = 0; k < 22; k++) w.ridestate[k] = word(B + SAVE_B_VEHICLE + k);
  bool mark1 = word(B + SAVE_B_MARK1) == SAVEMARKER;
  bool mark2 = word(B + SAVE_B_MARK2) == SAVEMARKER;
  for (int s = 0; s < PARTYSLOTS; s++) {
    if (mark1)
      for (int r = 0; r < 2; r++)
        for (int e = 0; e < STATSB; e++)
          p.partystats.stat[s][r][STATSA + e] = word(B + SAVE_B_STATS2 + s * 2 * STATSB + r * STATSB + e);
    if (mark2)
      for (int k = 0; k < PARTYBITWORDS; k++) p.partybits[s][k] = word(B + SAVE_B_EXTRA + s * PARTYBITWORDS + k);
  }
  for (int g = 0; g < GLOBALCOUNT; g++) {
    // The low half must count as 0..65535 while the high half keeps its sign: for -1 that is 65535
    // + -1 * 65536 = -1. The int64 leaves room for the product.
    int64_t low = word(B + SAVE_B_GLOBALSLOW + g) & 0xFFFF;
    int64_t high = word(B + SAVE_B_GLOBALSHIGH + g);
    scripts.globals[g] = static_cast<int32_t>(low + high * 65536);
  }
  // 8, 9. An older save: gen(95) and the blocks it lacks, from the heroes.
  if (version == 2) game.gen[GEN_VERSION] = 3;
  // This must follow the loop that restored p.hero, which says whose record to load. Only a block
  // whose marker is missing is filled in.
  if (!mark1 || !mark2) {
    IntArray h(HeroRecord::WORDS, 0);
    for (int s = 0; s < PARTYSLOTS; s++) {
      // A party slot holds the hero's number plus one, and 0 or less means nobody: the value 1
      // stands for record 0.
      if (p.hero[s] <= 0) continue;
      std::fill(h.begin(), h.end(), 0);
      loadhero(h, p.hero[s] - 1);
      // References to the two rows, so the assignments below change the party itself.
      int32_t(&cur)[STATENTRIES] = p.partystats.stat[s][ROW_CURRENT];
      int32_t(&max)[STATENTRIES] = p.partystats.stat[s][ROW_MAXIMUM];
      if (!mark1) {
        // The current row holds the battle picture and palette, the maximum row the walking ones.
        cur[STAT_PICTURE] = h[HeroRecord::BATTLEPICTURE];
        cur[STAT_PALETTE] = h[HeroRecord::BATTLEPALETTE];
        max[STAT_PICTURE] = h[HeroRecord::WALKPICTURE];
        max[STAT_PALETTE] = h[HeroRecord::WALKPALETTE];
        cur[STAT_DEFAULTWEAPON] = h[HeroRecord::DEFAULTWEAPON] + 1;
      }
      if (!mark2)
        for (int k = 0; k < PARTYBITWORDS; k++) p.partybits[s][k] = h[HeroRecord::BITS + k];
    }
  }
  return true;
}

bool writesaveslot(int slot) {
  IntArray words;
  encodesaveslot(words);
  // Slot 32 covers bytes 1920000 to 1980000, exactly up to MAXSAVEFILEBYTES; a higher slot would
  // lie outside what a save file can hold.
  return writesavebytes(static_cast<int64_t>(slot) * SAVESLOTBYTES, storedwordbytes(words));
}

bool readsaveslot(int slot) {
  // This has to come before decodesaveslot, which overwrites only part of gen. It also means that
  // gen is reloaded even when the slot then turns out to hold no save.
  loadgeneraldata(world.session.gamebase, "General data is missing from ");
  IntArray words;
  readsaveslotwords(slot, words);
  return decodesaveslot(words);
}

// Works from the slot's words alone, so a slot can be shown without loading it into the game.
void saveslotlines(const IntArray& words, std::string lines[4]) {
  auto word = [&](int k) { return words[static_cast<size_t>(k)]; };
  for (int i = 0; i < 4; i++) lines[i].clear();
  for (int k = 0; k < ACTIVESLOTS; k++) {
    // Empty party slots are passed over, and the break below stops at the first hero found. With
    // no hero, the first two lines stay empty.
    if (word(SAVE_HEROES + k) <= 0) continue;
    for (int i = 0; i < SAVENAMEWORDS; i++) {
      int c = word(SAVE_NAMES + k * SAVENAMEWORDS + i);
      if (c >= 1 && c <= 254) lines[0] += static_cast<char>(c);
    }
    lines[1] = globaltext(GT_LEVEL, "Level", 10) + spacednumber(word(SAVE_STATS + k * 2 * STATSA + STAT_LEVEL));
    break;
  }
  lines[2] = playtimetext(word(SAVE_GEN + GEN_PLAYDAYS), word(SAVE_GEN + GEN_PLAYHOURS),
                          word(SAVE_GEN + GEN_PLAYMINUTES));
  lines[3] = mapnametext(word(SAVE_MAP));
}

bool saveslotinuse(int slot) {
  IntArray words;
  readsaveslotwords(slot, words);
  return words[SAVE_VERSION] == SAVEVERSION;
}

std::string playtimetext(int days, int hours, int minutes) {
  struct Unit {
    int value, one, many;
    const char *oneword, *manyword;
  };
  const Unit units[3] = {{days, GT_DAY, GT_DAYS, "day", "days"},
                         {hours, GT_HOUR, GT_HOURS, "hour", "hours"},
                         {minutes, GT_MINUTE, GT_MINUTES, "minute", "minutes"}};
  std::string text;
  for (const Unit& u : units) {
    // Units of zero are left out: 0 days, 1 hour and 25 minutes give "1 hour 25 minutes " with the
    // default words, trailing blank included. All zeros give an empty text.
    if (u.value < 1) continue;
    bool plural = u.value >= 2;
    text += std::to_string(u.value) + " " +
            globaltext(plural ? u.many : u.one, plural ? u.manyword : u.oneword, 10) + " ";
  }
  return text;
}
