// The equipment screen: a hero's statistics, the five equipment slots, and
// the list of what the chosen slot accepts with a preview of the change.
#include "screens/equipscreen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/screenkit.h"
#include "engine/text.h"
#include "engine/video.h"
#include "game/equipment.h"
#include "game/game.h"
#include "game/globaltexts.h"
#include "game/inventory.h"
#include "game/records.h"
#include "screens/items.h"
#include "screens/screens.h"
#include "world/textbox.h"
#include "world/timers.h"
#include "world/world.h"

namespace {

constexpr int EQUIPMENU_REMOVE = 5;
constexpr int EQUIPMENU_EXIT = 6;
constexpr int EQUIPLISTROWS = 18;
// Global-text table entries of the labels of stats 0..11.
constexpr int STATLABEL[STATCOUNT] = {0, 1, 2, 3, 5, 6, 29, 30, 8, 7, 31, 4};

// Cuts as well as fills: with width 8, a three-letter name gains five spaces and a ten-letter one
// loses its last two. The menu rows are drawn on a background colour, so equal lengths give bars
// of equal width.
std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// Stored items are numbered one above their record, which leaves 0 for an empty slot. Zero and
// numbers out of range count as no bonus, so callers need not test for an empty slot first.
int32_t itembonus(int storeditem, int s) {
  if (storeditem <= 0 || storeditem > ITEMRECORDS) return 0;
  IntArray record(ItemRecord::WORDS, 0);
  loaditem(record, storeditem - 1);
  return record[ItemRecord::bonus(s)];
}

std::string storeditemname(int storeditem) {
  if (storeditem <= 0 || storeditem > ITEMRECORDS) return "";
  IntArray record(ItemRecord::WORDS, 0);
  loaditem(record, storeditem - 1);
  return itemname(record);
}

// The default weapon is kept among the hero's current stats, numbered as a stored item like the
// equipment entries.
int defaultweaponof(const PartyStats& partystats, int slot) {
  return partystats.stat[slot][ROW_CURRENT][STAT_DEFAULTWEAPON];
}

// The stored item of list entry `entry` of equipment slot e: a candidate's
// item, or for the extra entry the default weapon (weapon slot) or nothing.
int listitem(const EquipScreenState& st, const PartyStats& partystats, int e, int entry) {
  // The candidates of all slots share one array, and first[e] is where the group of slot e begins:
  // with first[e] = 7, entry 1 is invslot[8].
  if (entry < st.candidates.size[e]) {
    int item = inventoryslotitem(st.candidates.invslot[st.candidates.first[e] + entry]);
    return item >= 0 ? item + 1 : 0;
  }
  return e == 0 ? defaultweaponof(partystats, st.slot) : 0;
}

// The preview is the difference between the chosen item and the worn one, not the item's own
// bonus: 12 against a worn 5 shows as +7, and 3 against 5 as -2. Only gains are limited by the
// stat's cap; a cap of 0 or less means there is none.
void makepreview(EquipScreenState& st, const PartyStats& partystats) {
  int e = st.menu;
  int item = listitem(st, partystats, e, st.list);
  int now = game.party.equipment[st.slot][e];
  for (int s = 0; s < STATCOUNT; s++) {
    int32_t d = itembonus(item, s) - itembonus(now, s);
    int cap = statcap(s);
    if (cap > 0) d = std::min(d, cap);
    st.preview[s] = d;
  }
}

void clearpreview(EquipScreenState& st) { std::fill(std::begin(st.preview), std::end(st.preview), 0); }

// The candidates hold inventory slot numbers, so they are built again after each change of
// equipment, before the list or the menu reads them.
void rebuildequipment(EquipScreenState& st) {
  buildequipcandidates(st.slot, st.candidates);
  refreshitemtags();
}

}  // namespace

void openequipscreen(EquipScreenState& st, int slot) {
  st = EquipScreenState{};
  loadglobaltexts(st.table);
  // Guarantees that indices up to 32 exist even when fewer texts were loaded; the slot names here
  // and the stat labels in the drawing index the table unchecked.
  st.table.resize(33);
  const std::vector<std::string>& table = st.table;
  const std::string slotname[EQUIPSLOTS] = {globaltext(GT_WEAPON, "Weapon", 10), table[25], table[26], table[27],
                                            table[28]};
  std::copy(std::begin(slotname), std::end(slotname), st.slotname);
  st.remove = padded(globaltext(GT_UNEQUIP, "-REMOVE-", 8), 8);
  st.leave = padded(globaltext(GT_EQUIPEXIT, "-EXIT-", 8), 8);
  st.nothing = globaltext(GT_NOTHING, "Nothing", 10);
  st.slot = slot;
  buildequipcandidates(st.slot, st.candidates);
}

bool equipstep(EquipScreenState& st, PartyStats& partystats) {
  updateplaytime();
  if (!st.listmode) {
    if (controlstate(CTRL_CANCEL) > 1) return false;
    // Candidates belong to one hero, so the callback rebuilds them for the slot chosen. The hero
    // can be changed only in the menu, which keeps an open list and its preview on the same hero.
    stepheroslot(st.slot, [&] { buildequipcandidates(st.slot, st.candidates); });
    // Adding 6 modulo 7 steps back by one without going negative: 0 wraps to 6.
    if (controlstate(CTRL_UP) > 1) st.menu = (st.menu + 6) % 7;
    if (controlstate(CTRL_DOWN) > 1) st.menu = (st.menu + 1) % 7;
    if (controlstate(CTRL_USE) > 1) {
      // The exit and remove rows are handled first, because the last branches use the cursor as an
      // equipment slot index, valid only for 0 to 4.
      if (st.menu == EQUIPMENU_EXIT) return false;
      if (st.menu == EQUIPMENU_REMOVE) {
        for (int e = 0; e < EQUIPSLOTS; e++)
          unequipitem(st.slot, e, defaultweaponof(partystats, st.slot), partystats, true);
        rebuildequipment(st);
      } else if (st.candidates.size[st.menu] > 0 || game.party.equipment[st.slot][st.menu] != 0) {
        // A slot with something worn opens even without candidates. Its list then holds just the
        // extra entry, so the preview shows the effect of taking the item off at once.
        st.listmode = true;
        st.list = 0;
        st.first = 0;
        makepreview(st, partystats);
      } else {
        refreshitemtags();
      }
    }
  } else {
    int e = st.menu;
    int size = st.candidates.size[e];
    if (controlstate(CTRL_CANCEL) > 1) {
      st.listmode = false;
      // Without this the menu would go on showing stat changes that were not made.
      clearpreview(st);
    } else {
      int before = st.list;
      if (controlstate(CTRL_UP) > 1) st.list = std::max(st.list - 1, 0);
      // The limit is size and not size - 1, since the extra entry stands at index size.
      if (controlstate(CTRL_DOWN) > 1) st.list = std::min(st.list + 1, size);
      if (st.list < st.first) st.first = st.list;
      // Scrolls just far enough to keep the cursor on the last row: with 18 rows, moving to entry
      // 18 sets first to 1.
      if (st.list >= st.first + EQUIPLISTROWS) st.first = st.list - EQUIPLISTROWS + 1;
      if (st.list != before) makepreview(st, partystats);
      if (controlstate(CTRL_USE) > 1) {
        int weapon = defaultweaponof(partystats, st.slot);
        if (st.list >= size) {
          unequipitem(st.slot, e, weapon, partystats, true);
        } else {
          // The item is looked up before anything is taken off, because it is found through an
          // inventory slot number that has to match the inventory the candidates were built from.
          int item = listitem(st, partystats, e, st.list);
          unequipitem(st.slot, e, weapon, partystats, false);
          if (item > 0) equipitem(item, st.slot, e, weapon, partystats);
        }
        rebuildequipment(st);
        st.listmode = false;
        clearpreview(st);
      }
    }
  }
  // Menu rows are published as 0 to 6 and list entries from 7 on, so list entry 3 becomes 10.
  items.open.cursor = st.listmode ? 7 + st.list : st.menu;
  items.open.hero = st.slot;
  return true;
}

void drawequipscreen(const EquipScreenState& st, const PartyStats& partystats, const ModalScreen& s, int page) {
  const std::string& name = game.party.names[st.slot];
  drawtextedged(name, centertextx(name, 84), 12, uicolour(UI_MENU), page);
  for (int k = 0; k < STATCOUNT; k++) {
    int y = 10 * k + 42;
    drawtextedged(st.table[static_cast<size_t>(STATLABEL[k])], 20, y, uicolour(UI_MENU), page);
    int32_t d = st.preview[k];
    // The sum is made in 64 bits so that a large stat plus its change cannot overflow. The cap is
    // applied again because the preview limits only the change: 95 + 10 under a cap of 99 shows
    // 99.
    long long v = static_cast<long long>(partystats.stat[st.slot][ROW_MAXIMUM][k]) + d;
    int cap = statcap(k);
    if (cap > 0) v = std::min<long long>(v, cap);
    std::string text = std::to_string(v);
    int colour = d < 0 ? uicolour(UI_DISABLED) : d > 0 ? blinkcolour(s) : uicolour(UI_MENU);
    // Right-aligned to x = 148 at 8 pixels a digit: a three-digit value starts at 124.
    drawtextedged(text, 148 - 8 * static_cast<int>(text.size()), y, colour, page);
  }
  if (!st.listmode) {
    for (int i = 0; i < 7; i++) {
      std::string text = i == EQUIPMENU_REMOVE ? st.remove
                         : i == EQUIPMENU_EXIT ? st.leave
                                               : padded(storeditemname(game.party.equipment[st.slot][i]), 8);
      // True for a slot with nothing worn and nothing to put on, the same slots whose list
      // equipstep will not open. The index test comes first because the remove and exit rows have
      // no entry in these arrays.
      bool bare = i < EQUIPSLOTS && game.party.equipment[st.slot][i] == 0 && st.candidates.size[i] == 0;
      int fg = uicolour(UI_MENU), bg = bare ? uiboxfill(1) : uicolour(UI_CURSORBACK);
      if (i == st.menu) {
        fg = bare ? uicolour(UI_SELECTED) : blinkcolour(s);
        bg = bare ? uicolour(UI_CURSORBACKBLINK) : uicolour(UI_CURSORBACK);
      }
      settextcolors(fg, bg);
      drawtext(text, 204, 9 * i + 45, page);
    }
    settextcolors(uicolour(UI_MENU), 0);
    if (st.menu < EQUIPSLOTS) {
      const std::string& label = st.slotname[st.menu];
      drawcenteredbox(236, 20, 8 * static_cast<int>(label.size()) + 16, 20, 4, page);
      drawtextedged(label, centertextx(label, 236), 15, uicolour(UI_MENU), page);
    }
  } else {
    int e = st.menu;
    int size = st.candidates.size[e];
    drawcenteredbox(236, 100, 96, 152, 4, page);
    for (int row = 0; row < EQUIPLISTROWS; row++) {
      int entry = st.first + row;
      // Stops after size, not at it, so the extra entry gets a row: three candidates make four
      // rows.
      if (entry > size) break;
      std::string text;
      if (entry < size)
        text = game.inventory.slots[st.candidates.invslot[st.candidates.first[e] + entry]].text;
      else
        text = e == 0 ? storeditemname(defaultweaponof(partystats, st.slot)) : st.nothing;
      settextcolors(entry == st.list ? blinkcolour(s) : uicolour(UI_MENU),
                    entry == st.list ? uicolour(UI_CURSORBACKBLINK) : 0);
      drawtext(text, 192, 8 * row + 28, page);
    }
    settextcolors(uicolour(UI_MENU), 0);
  }
}

void equipscreen(int slot, PartyStats& partystats) {
  if (slot < 0 || slot >= ACTIVESLOTS || !slotoccupied(game.party, slot)) return;
  EquipScreenState st;
  openequipscreen(st, slot);
  // The view that was open before is kept and put back at the end; in between, equipstep updates
  // only its cursor and hero.
  ItemsScreenView outer = items.open;
  items.open = {"equip", 0, st.slot};

  ModalScreen s;
  beginscreen(s, true);
  // The boxes that do not change are drawn once on page 3, over a copy of the shown page, and the
  // result is copied to the drawing page.
  pagecopy(shownpage(), 3);
  drawcenteredboxchecker(160, 100, 304, 184, 1, 3);
  drawcenteredbox(84, 16, 140, 20, 4, 3);
  drawcenteredbox(84, 100, 140, 130, 4, 3);
  drawcenteredbox(236, 75, 80, 78, 4, 3);
  pagecopy(3, drawpage());
  runscreen(
      s, st, [&](EquipScreenState& state) { return equipstep(state, partystats); },
      [&](const EquipScreenState& state, const ModalScreen& screen, int page) {
        drawequipscreen(state, partystats, screen, page);
      });
  endscreen(s);
  items.open = outer;
}
