// Save slots seen from scripts: whether a slot is used, the globals stored
// in a slot read or written without loading or saving anything else, and
// clearing a slot.
#include "commands/slotcommands.h"

#include <cstdint>
#include <vector>

#include "commands/commandkit.h"
#include "script/commandids.h"
#include "script/script.h"
#include "world/savegame.h"
#include "world/world.h"

namespace {

// Script slots are 1..32; the save file counts from 0.
bool scriptslot(int32_t slot) { return slot >= 1 && slot <= QUICKSAVESLOT; }
bool globalrange(int32_t first, int32_t last) { return first >= 0 && first <= last && last < GLOBALCOUNT; }

int32_t storedglobal(const IntArray& words, int g) {
  int64_t low = words[SAVERECORDWORDS + SAVE_B_GLOBALSLOW + g] & 0xFFFF;
  int64_t high = words[SAVERECORDWORDS + SAVE_B_GLOBALSHIGH + g];
  return static_cast<int32_t>(low + high * 65536);
}

void cmdslotused(int) {
  if (!scriptslot(arg(0))) return;
  IntArray words;
  readsaveslotwords(arg(0) - 1, words);
  result(words[SAVE_VERSION] != 0 ? 1 : 0);
}

void cmdslotglobalsin(int) {
  int32_t slot = arg(0), first = arg(1), last = arg(2);
  if (!scriptslot(slot) || first < 0) return;
  if (last == -1) {
    if (first >= GLOBALCOUNT) return;
    IntArray words;
    readsaveslotwords(slot - 1, words);
    result(storedglobal(words, first));
    return;
  }
  if (!globalrange(first, last)) return;
  IntArray words;
  readsaveslotwords(slot - 1, words);
  for (int g = first; g <= last; g++) scripts.globals[g] = storedglobal(words, g);
}

// Puts words[from..to] of the slot into the save file.
void writeslotwords(int slot, const IntArray& words, int from, int to) {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(2 * (to - from + 1)));
  for (int k = from; k <= to; k++) {
    bytes.push_back(static_cast<uint8_t>(words[k] & 0xFF));
    bytes.push_back(static_cast<uint8_t>((words[k] >> 8) & 0xFF));
  }
  writesavebytes(int64_t(slot) * SAVESLOTBYTES + 2 * int64_t(from), bytes);
}

void cmdslotglobalsout(int) {
  int32_t slot = arg(0), first = arg(1), last = arg(2);
  if (!scriptslot(slot) || !globalrange(first, last)) return;
  IntArray words;
  readsaveslotwords(slot - 1, words);
  for (int g = first; g <= last; g++) {
    words[SAVERECORDWORDS + SAVE_B_GLOBALSLOW + g] = storedword(scripts.globals[g]);
    words[SAVERECORDWORDS + SAVE_B_GLOBALSHIGH + g] = storedword(scripts.globals[g] >> 16);
  }
  // Only record B's two global blocks change; the rest of the slot is
  // written back as it was read.
  writeslotwords(slot - 1, words, SAVERECORDWORDS + SAVE_B_GLOBALSLOW, SAVERECORDWORDS + SAVE_B_GLOBALSHIGH + GLOBALCOUNT - 1);
}

void cmdslotclear(int) {
  if (!scriptslot(arg(0))) return;
  IntArray words;
  readsaveslotwords(arg(0) - 1, words);
  if (words[SAVE_VERSION] == 0) return;
  words[SAVE_VERSION] = 0;
  writeslotwords(arg(0) - 1, words, SAVE_VERSION, SAVE_VERSION);
}

}  // namespace

void registerslotcommands() {
  registercommand(CMD_SLOTUSED, cmdslotused);
  registercommand(CMD_SLOTGLOBALSIN, cmdslotglobalsin);
  registercommand(CMD_SLOTGLOBALSOUT, cmdslotglobalsout);
  registercommand(CMD_SLOTCLEAR, cmdslotclear);
}
