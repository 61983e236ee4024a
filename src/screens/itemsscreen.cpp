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

constexpr int ENTRY_DONE = -3;
constexpr int ENTRY_AUTOSORT = -2;
constexpr int ENTRY_TRASH = -1;
constexpr int NOSELECTION = -4;
constexpr int SHOWN = 63;  // entries shown at once


IntArray loadslotitem(int slot) {
  IntArray record(ItemRecord::WORDS, 0);
  int item = inventoryslotitem(slot);
  if (item >= 0) loaditem(record, item);
  return record;
}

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

int itemsscreen(PartyStats& partystats) {
  auto label = [](int slot, const char* text) {
    std::string t = globaltext(slot, text, 10);
    t.resize(11, ' ');
    return t;
  };
  const std::string menu[3] = {label(GT_DONE, "DONE"), label(GT_AUTOSORT, "AUTOSORT"), label(GT_TRASH, "TRASH")};
  ModalScreen s;
  beginscreen(s, true);
  pagecopy(shownpage(), 3);
  ItemsScreenFlags f;
  builditemsflags(f);
  int cursor = ENTRY_DONE, first = ENTRY_DONE, selected = NOSELECTION;
  bool targetmode = false, spread = false;
  int target = 0, spreadcount = 0, setting = 0;
  TargetRule rule;
  int counter = 0;
  int result = 0;
  std::string info;
  drawcenteredbox(160, 92, 304, 176, 1, 3);
  pagecopy(3, drawpage());
  ItemsScreenView outer = items.open;
  items.open = {"items", cursor, -1};

  auto refreshinfo = [&] {
    info.clear();
    if (selected >= 0 && cursor == ENTRY_TRASH && (game.inventory.slots[selected].used & 1)) {
      info = globaltext(GT_DISCARD, "Discard", 10) + " " + game.inventory.slots[selected].text;
      if (f.keep[selected + 3]) info = globaltext(GT_CANNOT, "Cannot", 10) + " " + info + "!";
    }
    if (cursor >= 0 && (game.inventory.slots[cursor].used & 1)) {
      IntArray record = loadslotitem(cursor);
      info += readcharstring(record, ItemRecord::DESCRIPTION, ItemRecord::DESCRIPTIONMAX, 0);
    }
  };
  auto usable = [&](int entry) { return f.usable[entry + 3]; };
  bool done = false;

  while (!done) {
    startframe(s);
    counter = (counter + 1) % 4;
    updateplaytime();
    if (targetmode) {
      if (controlstate(CTRL_CANCEL) > 1) {
        targetmode = false;
        refreshinfo();
      } else {
        info = game.inventory.slots[cursor].text;
        if (!spread) {
          if (controlstate(CTRL_UP) > 1) nextitemtarget(-1, target, rule);
          if (controlstate(CTRL_DOWN) > 1) nextitemtarget(1, target, rule);
        }
        if (setting == 2 && (controlstate(CTRL_LEFT) > 1 || controlstate(CTRL_RIGHT) > 1)) {
          spread = !spread;
          spreadcount = spread ? countitemtargets(rule) : 0;
        }
        if (controlstate(CTRL_USE) > 1) {
          IntArray record = loadslotitem(cursor);
          bool worked = false;
          int teaches = record[ItemRecord::TEACHES];
          if (teaches > 0 && teachspell(target, teaches)) {
            worked = true;
            showlearnt(target, teaches);
          }
          int use = record[ItemRecord::OUTSIDEUSE];
          if (use > 0) {
            if (spread) {
              for (int t = 0; t < ACTIVESLOTS; t++)
                if (itemcantarget(t, rule)) {
                  applyoutsideeffect(-1, t, use - 1, spreadcount, partystats);
                  worked = true;
                }
            } else if (itemcantarget(target, rule)) {
              applyoutsideeffect(-1, target, use - 1, 0, partystats);
              worked = true;
            }
          }
          if (record[ItemRecord::USEKIND] == 1 && worked && useupone(cursor)) {
            f.usable[cursor + 3] = false;
            targetmode = false;
            refreshinfo();
          }
          refreshitemtags();
        }
      }
    } else {
      int before = cursor;
      if (controlstate(CTRL_CANCEL) > 1) {
        if (selected != NOSELECTION)
          selected = NOSELECTION;
        else
          done = true;
      } else if (controlstate(CTRL_USE) > 1) {
        if (cursor == ENTRY_DONE) {
          done = true;
        } else if (cursor == ENTRY_AUTOSORT) {
          autosortinventory(f);
        } else if (cursor == ENTRY_TRASH) {
          if (selected >= 0 && !f.keep[selected + 3]) {
            InventorySlot& slot = game.inventory.slots[selected];
            slot.used = 0;
            slot.item = 0;
            slot.count = 0;
            rebuildslottext(selected);
            f.usable[selected + 3] = false;
            selected = NOSELECTION;
            refreshinfo();
            refreshitemtags();
          }
        } else if (selected >= 0 && selected != cursor) {
          swapwithflags(f, selected, cursor);
          selected = NOSELECTION;
        } else if (selected == cursor) {
          selected = NOSELECTION;
          if ((game.inventory.slots[cursor].used & 1) && usable(cursor)) {
            IntArray record = loadslotitem(cursor);
            int use = record[ItemRecord::OUTSIDEUSE];
            if (use < 0) {
              if (record[ItemRecord::USEKIND] == 1 && useupone(cursor)) f.usable[cursor + 3] = false;
              refreshitemtags();
              result = -use;
              done = true;
            } else if (use > 0) {
              IntArray attack(static_cast<size_t>(attackbuffersize()), 0);
              loadattack(attack, use - 1);
              int targetclass = attack[AttackRecord::TARGETCLASS];
              setting = attack[AttackRecord::TARGETSETTING];
              rule = targetruleof(targetclass);
              if (targetclass != 0) {
                targetmode = true;
                spread = false;
                spreadcount = 0;
                target = 0;
              }
            } else if (record[ItemRecord::TEACHES] > 0) {
              rule = targetruleof(1);
              setting = 0;
              targetmode = true;
              spread = false;
              spreadcount = 0;
              target = 0;
              for (int k = 0; k < ACTIVESLOTS; k++)
                if (slotoccupied(game.party, k) && partystats.stat[k][ROW_CURRENT][STAT_HP] != 0) {
                  target = k;
                  break;
                }
            }
          }
        } else {
          selected = cursor;
        }
      } else {
        if (controlstate(CTRL_UP) > 1 && cursor >= 0) cursor -= 3;
        if (controlstate(CTRL_DOWN) > 1 && cursor < INVENTORYSLOTS - 3) cursor += 3;
        if (controlstate(CTRL_LEFT) > 1) cursor = (cursor + 3) % 3 == 0 ? cursor + 2 : cursor - 1;
        if (controlstate(CTRL_RIGHT) > 1) {
          if ((cursor + 3) % 3 == 2)
            cursor -= 2;
          else if (cursor < INVENTORYSLOTS - 1)
            cursor += 1;
        }
        if (cursor < first) first -= 3;
        if (cursor >= first + SHOWN) first += 3;
      }
      if (cursor != before) refreshinfo();
    }
    items.open.cursor = targetmode ? 1000 + target : cursor;
    if (done) break;

    int page = drawpage();
    for (int entry = first; entry < first + SHOWN && entry < INVENTORYSLOTS; entry++) {
      int x = ((entry + 3) % 3) * 96 + 20, y = (entry - first) / 3 * 8 + 12;
      const std::string& text = entry < 0 ? menu[entry + 3] : game.inventory.slots[entry].text;
      // Kept back outweighs usable: a key item shows as one even when it
      // can be used.
      bool keep = entry >= 0 && f.keep[entry + 3];
      int fg = keep ? uicolour(UI_PICKED) : usable(entry) ? uicolour(UI_MENU) : uicolour(UI_DISABLED), bg = 0;
      if (entry == cursor) {
        bg = uicolour(UI_CURSORBACKBLINK);
        fg = keep ? uicolour(UI_BOXFILL) : usable(entry) ? uicolour(UI_TEXT) : uicolour(UI_MENU);
      }
      if (entry == selected) {
        bg = s.blink ? uicolour(UI_CURSORBACKBLINK) : uicolour(UI_CURSORBACK);
        if (entry == cursor) fg = blinkcolour(s);
      }
      settextcolors(fg, bg);
      drawtext(text, x, y, page);
    }
    settextcolors(uicolour(UI_MENU), 0);
    drawcenteredboxchecker(160, 180, 312, 20, 4, page);
    drawtextedged(info, centertextx(info, 160), 175, uicolour(UI_TEXT), page);
    if (targetmode) {
      drawcenteredbox(160, 47, 160, 88, 2, page);
      if (spread)
        boxfill(84, 8, 152, 80, s.blink ? uicolour(UI_CURSORBACKBLINK) : uicolour(UI_BACKGROUND), page);
      else
        boxfill(84, 20 * target + 8, 152, 20, uicolour(UI_CURSORBACKBLINK), page);
      int n = 0;
      for (int k = 0; k < ACTIVESLOTS; k++) {
        if (!slotoccupied(game.party, k)) continue;
        drawwalkabout(n, k == target ? 4 + counter / 2 : 4, n, 89, 20 * k + 8, page);
        std::string hp = std::to_string(std::abs(static_cast<long long>(partystats.stat[k][ROW_CURRENT][STAT_HP]))) +
                         "/" + std::to_string(std::abs(static_cast<long long>(partystats.stat[k][ROW_MAXIMUM][STAT_HP])));
        drawtextedged(hp, 119, 20 * k + 16, uicolour(UI_MENU), page);
        n++;
      }
    }
    showframe(s);
  }
  endscreen(s);
  items.open = outer;
  return result;
}
