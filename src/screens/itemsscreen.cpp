// The items screen: the inventory in rows of three under "DONE",
// "AUTOSORT" and "TRASH", with selecting, swapping, discarding, sorting and
// using items on the party.
#include "screens/itemsscreen.h"

#include <algorithm>
#include <string>

#include "battle/battle.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/screenkit.h"
#include "engine/text.h"
#include "engine/video.h"
#include "game/game.h"
#include "game/globaltexts.h"
#include "game/inventory.h"
#include "game/records.h"
#include "screens/items.h"
#include "screens/outsideeffect.h"
#include "world/npcs.h"
#include "world/textbox.h"
#include "world/timers.h"
#include "world/world.h"

namespace {

constexpr int SHOWN = 63;  // entries shown at once


// An empty slot comes back as a zeroed record, so callers read no use and no taught spell from it
// without testing first.
IntArray loadslotitem(int slot) {
  IntArray record(ItemRecord::WORDS, 0);
  int item = inventoryslotitem(slot);
  if (item >= 0) loaditem(record, item);
  return record;
}

// The flags sit beside the inventory rather than in it, so they have to travel with a slot's
// contents. The slot numbers count from 0, and + 3 steps over the menu entries: slot 5 has its
// flags at index 8.
void swapflags(ItemsScreenFlags& f, int a, int b) {
  std::swap(f.usable[a + 3], f.usable[b + 3]);
  std::swap(f.keep[a + 3], f.keep[b + 3]);
  std::swap(f.rule[a + 3], f.rule[b + 3]);
}

void swapwithflags(ItemsScreenFlags& f, int a, int b) {
  swapinventoryslots(a, b);
  swapflags(f, a, b);
}

// The hero under `target` learns the spell the item teaches: every empty
// spell-list entry whose hero-record entry is that attack with no learning
// level. True when one was learnt.
bool teachspell(int slot, int attackplus1) {
  if (!slotoccupied(game.party, slot) || attackplus1 <= 0) return false;
  IntArray hero(HeroRecord::WORDS, 0);
  loadhero(hero, game.party.hero[slot] - 1);
  bool learnt = false;
  for (int list = 0; list < SPELLLISTS; list++)
    for (int k = 0; k < SPELLENTRIES; k++) {
      // A filled entry is left alone, so teaching a spell whose matching places are already taken
      // returns false, and the item does not count as used for that.
      if (game.party.spells[slot][list][k] != 0) continue;
      if (hero[HeroRecord::spellattack(list, k)] != attackplus1 || hero[HeroRecord::spelllevel(list, k)] != 0) continue;
      game.party.spells[slot][list][k] = attackplus1;
      learnt = true;
    }
  return learnt;
}

void showlearnt(int slot, int attackplus1) {
  IntArray attack(static_cast<size_t>(attackbuffersize()), 0);
  loadattack(attack, attackplus1 - 1);
  std::string text = game.party.names[slot] + " " + globaltext(GT_LEARNED, "learned", 10) + " " + attackname(attack);
  // Over the screen as it stands; afterwards the drawing page starts again
  // from the background, so no trace of the box is left.
  int page = drawpage();
  pagecopy(shownpage(), page);
  drawcenteredbox(160, 100, std::min(8 * static_cast<int>(text.size()) + 16, 320), 24, 1, page);
  drawtextedged(text, centertextx(text, 160), 95, uicolour(UI_MENU), page);
  swappages();
  waitanykey();
  pagecopy(3, drawpage());
}

}  // namespace

void builditemsflags(ItemsScreenFlags& f) {
  f = ItemsScreenFlags{};
  for (int e = 0; e < 3; e++) f.usable[e] = true;
  IntArray attack(static_cast<size_t>(attackbuffersize()), 0);
  for (int slot = 0; slot < INVENTORYSLOTS; slot++) {
    IntArray record = loadslotitem(slot);
    int use = record[ItemRecord::OUTSIDEUSE];
    // A negative use counts here too: it names a textbox, which itemsstep returns as the screen's
    // result. A positive use is an attack number plus one, so the target rule is loaded for those
    // alone and stays at its default otherwise.
    f.usable[slot + 3] = inventoryslotitem(slot) >= 0 && (use != 0 || record[ItemRecord::TEACHES] > 0);
    f.keep[slot + 3] = record[ItemRecord::USEKIND] == 2;
    f.rule[slot + 3] = TargetRule{};
    if (use > 0) {
      std::fill(attack.begin(), attack.end(), 0);
      loadattack(attack, use - 1);
      f.rule[slot + 3] = targetruleof(attack[AttackRecord::TARGETCLASS]);
    }
  }
}

void autosortinventory(ItemsScreenFlags& f) {
  // The first pass closes gaps, the second brings usable items forward. Since it swaps rather than
  // shifts, the items passed over can change order: with sword, potion, key, tent, where potion
  // and tent are usable, i = 0 swaps with 1 and i = 1 with 3, giving potion, tent, key, sword. The
  // second pass opens no gap, because after the first no used slot lies behind an empty one.
  for (int pass = 0; pass < 2; pass++)
    for (int i = 0; i < INVENTORYSLOTS - 1; i++) {
      bool wants = pass == 0 ? !(game.inventory.slots[i].used & 1) : !f.usable[i + 3];
      if (!wants) continue;
      for (int j = i + 1; j < INVENTORYSLOTS; j++) {
        bool good = pass == 0 ? (game.inventory.slots[j].used & 1) != 0 : f.usable[j + 3];
        if (good) {
          swapwithflags(f, i, j);
          break;
        }
      }
    }
}

namespace {

// The info line: what trashing the selected slot would do, and the
// description of the item under the cursor.
void refreshinfo(ItemsScreen& st) {
  st.info.clear();
  if (st.selected >= 0 && st.cursor == ENTRY_TRASH && (game.inventory.slots[st.selected].used & 1)) {
    st.info = globaltext(GT_DISCARD, "Discard", 10) + " " + game.inventory.slots[st.selected].text;
    // Wraps the text built just before, so a kept item reads "Cannot Discard Potion!" where
    // another reads "Discard Potion".
    if (st.flags.keep[st.selected + 3]) st.info = globaltext(GT_CANNOT, "Cannot", 10) + " " + st.info + "!";
  }
  if (st.cursor >= 0 && (game.inventory.slots[st.cursor].used & 1)) {
    IntArray record = loadslotitem(st.cursor);
    st.info += readcharstring(record, ItemRecord::DESCRIPTION, ItemRecord::DESCRIPTIONMAX, 0);
  }
}

bool usable(const ItemsScreen& st, int entry) { return st.flags.usable[entry + 3]; }

}  // namespace

void openitemsscreen(ItemsScreen& st) {
  auto label = [](int slot, const char* text) {
    std::string t = globaltext(slot, text, 10);
    t.resize(11, ' ');
    return t;
  };
  st = ItemsScreen{};
  st.menu[0] = label(GT_DONE, "DONE");
  st.menu[1] = label(GT_AUTOSORT, "AUTOSORT");
  st.menu[2] = label(GT_TRASH, "TRASH");
  builditemsflags(st.flags);
}

// Works in two modes. With the picker closed the controls move over the list; with it open the
// cursor stays on the item and the controls choose who gets it. Target mode is entered from an
// inventory slot alone, so st.cursor is a valid slot number throughout it.
bool itemsstep(ItemsScreen& st, PartyStats& partystats) {
  st.counter = (st.counter + 1) % 4;
  updateplaytime();
  if (st.targetmode) {
    if (controlstate(CTRL_CANCEL) > 1) {
      st.targetmode = false;
      refreshinfo(st);
    } else {
      st.info = game.inventory.slots[st.cursor].text;
      if (!st.spread) {
        if (controlstate(CTRL_UP) > 1) nextitemtarget(-1, st.target, st.rule);
        if (controlstate(CTRL_DOWN) > 1) nextitemtarget(1, st.target, st.rule);
      }
      // Target setting 2 lets the player switch between one target and the whole party. When
      // spread, the count of targets goes to applyoutsideeffect with each of them; a single target
      // passes 0.
      if (st.setting == 2 && (controlstate(CTRL_LEFT) > 1 || controlstate(CTRL_RIGHT) > 1)) {
        st.spread = !st.spread;
        st.spreadcount = st.spread ? countitemtargets(st.rule) : 0;
      }
      if (controlstate(CTRL_USE) > 1) {
        IntArray record = loadslotitem(st.cursor);
        bool worked = false;
        int teaches = record[ItemRecord::TEACHES];
        // Teaching and the outside use are separate: an item with both does both in one press, and
        // either success sets worked, which decides whether it may be used up.
        if (teaches > 0 && teachspell(st.target, teaches)) {
          worked = true;
          showlearnt(st.target, teaches);
        }
        int use = record[ItemRecord::OUTSIDEUSE];
        if (use > 0) {
          if (st.spread) {
            for (int t = 0; t < ACTIVESLOTS; t++)
              if (itemcantarget(t, st.rule)) {
                applyoutsideeffect(-1, t, use - 1, st.spreadcount, partystats);
                worked = true;
              }
          } else if (itemcantarget(st.target, st.rule)) {
            applyoutsideeffect(-1, st.target, use - 1, 0, partystats);
            worked = true;
          }
        }
        // An item that had no effect is not spent. When useupone returns true the slot is marked
        // unusable and the picker closes; otherwise it stays open for another use.
        if (record[ItemRecord::USEKIND] == 1 && worked && useupone(st.cursor)) {
          st.flags.usable[st.cursor + 3] = false;
          st.targetmode = false;
          refreshinfo(st);
        }
        refreshitemtags();
      }
    }
  } else {
    int before = st.cursor;
    if (controlstate(CTRL_CANCEL) > 1) {
      if (st.selected != NOSELECTION)
        st.selected = NOSELECTION;
      else
        st.done = true;
    } else if (controlstate(CTRL_USE) > 1) {
      if (st.cursor == ENTRY_DONE) {
        st.done = true;
      } else if (st.cursor == ENTRY_AUTOSORT) {
        autosortinventory(st.flags);
      } else if (st.cursor == ENTRY_TRASH) {
        if (st.selected >= 0 && !st.flags.keep[st.selected + 3]) {
          InventorySlot& slot = game.inventory.slots[st.selected];
          slot.used = 0;
          slot.item = 0;
          slot.count = 0;
          rebuildslottext(st.selected);
          st.flags.usable[st.selected + 3] = false;
          st.selected = NOSELECTION;
          refreshinfo(st);
          refreshitemtags();
        }
      } else if (st.selected >= 0 && st.selected != st.cursor) {
        // The second slot may be empty, in which case the swap simply moves the item there.
        swapwithflags(st.flags, st.selected, st.cursor);
        st.selected = NOSELECTION;
      } else if (st.selected == st.cursor) {
        // Pressing use twice on one slot means use the item. The selection is dropped first, so an
        // unusable item is just deselected.
        st.selected = NOSELECTION;
        if ((game.inventory.slots[st.cursor].used & 1) && usable(st, st.cursor)) {
          IntArray record = loadslotitem(st.cursor);
          int use = record[ItemRecord::OUTSIDEUSE];
          if (use < 0) {
            // The item is paid for before the screen closes; a use of -25 then gives result 25,
            // the textbox the caller shows.
            if (record[ItemRecord::USEKIND] == 1 && useupone(st.cursor)) st.flags.usable[st.cursor + 3] = false;
            refreshitemtags();
            st.result = -use;
            st.done = true;
          } else if (use > 0) {
            IntArray attack(static_cast<size_t>(attackbuffersize()), 0);
            loadattack(attack, use - 1);
            int targetclass = attack[AttackRecord::TARGETCLASS];
            st.setting = attack[AttackRecord::TARGETSETTING];
            st.rule = targetruleof(targetclass);
            if (targetclass != 0) {
              st.targetmode = true;
              st.spread = false;
              st.spreadcount = 0;
              // Slot 0 may not be a target the rule allows; itemcantarget is asked again before
              // the effect is applied.
              st.target = 0;
            }
          } else if (record[ItemRecord::TEACHES] > 0) {
            // An item that only teaches has no attack to take its targeting from, so it gets the
            // rule of class 1 with no spreading, and starts on the first active hero with HP left.
            st.rule = targetruleof(1);
            st.setting = 0;
            st.targetmode = true;
            st.spread = false;
            st.spreadcount = 0;
            st.target = 0;
            for (int k = 0; k < ACTIVESLOTS; k++)
              if (slotoccupied(game.party, k) && partystats.stat[k][ROW_CURRENT][STAT_HP] != 0) {
                st.target = k;
                break;
              }
          }
        }
      } else {
        st.selected = st.cursor;
      }
    } else {
      if (controlstate(CTRL_UP) > 1 && st.cursor >= 0) st.cursor -= 3;
      if (controlstate(CTRL_DOWN) > 1 && st.cursor < INVENTORYSLOTS - 3) st.cursor += 3;
      // Left and right stay within the row. The + 3 makes the menu entries 0 to 2, so the
      // remainder is the column: from slot 0 left goes to 2, and from slot 2 right goes back to 0.
      if (controlstate(CTRL_LEFT) > 1) st.cursor = (st.cursor + 3) % 3 == 0 ? st.cursor + 2 : st.cursor - 1;
      if (controlstate(CTRL_RIGHT) > 1) {
        if ((st.cursor + 3) % 3 == 2)
          st.cursor -= 2;
        else if (st.cursor < INVENTORYSLOTS - 1)
          st.cursor += 1;
      }
      // The cursor moves at most one row a frame, so one row of scrolling catches up. With first
      // at -3 the entries -3 to 59 show; moving down to 60 makes first 0.
      if (st.cursor < st.first) st.first -= 3;
      if (st.cursor >= st.first + SHOWN) st.first += 3;
    }
    if (st.cursor != before) refreshinfo(st);
  }
  // The 1000 tells the picker from the list in the dump: target 2 gives 1002.
  items.open.cursor = st.targetmode ? 1000 + st.target : st.cursor;
  return !st.done;
}

void drawitemsscreen(const ItemsScreen& st, const PartyStats& partystats, const ModalScreen& s, int page) {
  for (int entry = st.first; entry < st.first + SHOWN && entry < INVENTORYSLOTS; entry++) {
    int x = ((entry + 3) % 3) * 96 + 20, y = (entry - st.first) / 3 * 8 + 12;
    const std::string& text = entry < 0 ? st.menu[entry + 3] : game.inventory.slots[entry].text;
    // Kept back outweighs usable: a key item shows as one even when it
    // can be used.
    bool keep = entry >= 0 && st.flags.keep[entry + 3];
    int fg = keep ? uicolour(UI_PICKED) : usable(st, entry) ? uicolour(UI_MENU) : uicolour(UI_DISABLED), bg = 0;
    if (entry == st.cursor) {
      bg = uicolour(UI_CURSORBACKBLINK);
      fg = keep ? uicolour(UI_BOXFILL) : usable(st, entry) ? uicolour(UI_TEXT) : uicolour(UI_MENU);
    }
    if (entry == st.selected) {
      bg = s.blink ? uicolour(UI_CURSORBACKBLINK) : uicolour(UI_CURSORBACK);
      if (entry == st.cursor) fg = blinkcolour(s);
    }
    settextcolors(fg, bg);
    drawtext(text, x, y, page);
  }
  settextcolors(uicolour(UI_MENU), 0);
  drawcenteredboxchecker(160, 180, 312, 20, 4, page);
  drawtextedged(st.info, centertextx(st.info, 160), 175, uicolour(UI_TEXT), page);
  if (st.targetmode) drawtargetpicker(160, st.target, st.spread, st.counter, false, partystats, s, page);
}

int itemsscreen(PartyStats& partystats) {
  ItemsScreen st;
  ModalScreen s;
  beginscreen(s, true);
  pagecopy(shownpage(), 3);
  openitemsscreen(st);
  drawcenteredbox(160, 92, 304, 176, 1, 3);
  pagecopy(3, drawpage());
  // The view of the screen that opened this one is put back at the end, so the dump names it
  // again.
  ItemsScreenView outer = items.open;
  items.open = {"items", st.cursor, -1};
  runscreen(
      s, st, [&](ItemsScreen& state) { return itemsstep(state, partystats); },
      [&](const ItemsScreen& state, const ModalScreen& screen, int page) {
        drawitemsscreen(state, partystats, screen, page);
      });
  endscreen(s);
  items.open = outer;
  return st.result;
}
