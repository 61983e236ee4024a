// The spells screen: a hero's MP and level-MP spell lists, the 24 spells
// of the chosen list with their descriptions and costs, and casting those
// usable outside battle on the party through the target picker.
#include "screens/spellsscreen.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "battle/attacks.h"
#include "battle/battle.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/screenkit.h"
#include "engine/text.h"
#include "engine/video.h"
#include "game/game.h"
#include "game/globaltexts.h"
#include "game/records.h"
#include "screens/items.h"
#include "screens/outsideeffect.h"
#include "screens/screens.h"
#include "world/npcs.h"
#include "world/world.h"

namespace {


std::string padded(std::string text, size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

}  // namespace

void setupspellshero(int slot, SpellsHero& hero) {
  hero.lists = 0;
  IntArray record(HeroRecord::WORDS, 0);
  if (slotoccupied(game.party, slot)) loadhero(record, game.party.hero[slot] - 1);
  for (int i = 0; i < BATTLEMENUWORDS; i++) {
    int list = menuspelllist(game.party.battlemenu[slot][i]);
    if (list < 0) continue;
    int kind = record[HeroRecord::listkind(list)];
    std::string name = readcharstring(record, HeroRecord::listname(list), HeroRecord::LISTNAMEMAX, 0);
    if ((kind != 0 && kind != 1) || name.empty()) continue;
    hero.list[hero.lists] = {padded(name, 10), list, kind};
    hero.lists++;
  }
  hero.list[hero.lists] = {padded(globaltext(GT_EXIT, "Exit", 10), 10), -1, -1};
  hero.selected = std::clamp(hero.selected, 0, hero.lists);
}

void fillspellentries(int slot, const PartyStats& partystats, SpellsHero& hero) {
  for (SpellEntry& e : hero.spell) e = SpellEntry{};
  const SpellList& shown = hero.list[std::clamp(hero.selected, 0, hero.lists)];
  if (shown.list < 0) return;
  const auto& cur = partystats.stat[slot][ROW_CURRENT];
  const auto& max = partystats.stat[slot][ROW_MAXIMUM];
  IntArray attack(static_cast<size_t>(attackbuffersize()), 0);
  for (int j = 0; j < SPELLENTRIES; j++) {
    int a = game.party.spells[slot][shown.list][j] - 1;
    if (a < 0) continue;
    SpellEntry& e = hero.spell[j];
    std::fill(attack.begin(), attack.end(), 0);
    loadattack(attack, a);
    e.attack = a;
    int targetclass = attackword(attack, AttackRecord::TARGETCLASS);
    if (attackbit(attack, AttackRecord::BIT_OUTSIDEBATTLE) && targetclass > 0) {
      e.usable = targetclass;
      e.setting = attackword(attack, AttackRecord::TARGETSETTING);
      e.rule = targetruleof(targetclass);
    }
    e.cost = mpcost(attackword(attack, AttackRecord::MPCOST), cur[STAT_FOCUS]);
    int level = j / 3;
    if (shown.kind == 0 && cur[STAT_MP] < e.cost) e.usable = 0;
    if (shown.kind == 1 && game.party.levelmp[slot][level] <= 0) e.usable = 0;
    if (cur[STAT_HP] == 0) e.usable = 0;
    e.name = padded(attackname(attack), 10);
    e.description = readwordstring(attack, AttackRecord::DESCRIPTION, AttackRecord::DESCRIPTIONMAX);
    if (shown.kind == 0)
      e.costtext = spacednumber(e.cost) + " " + hero.mpname + " " + magnitude(cur[STAT_MP]) + "/" +
                   magnitude(max[STAT_MP]);
    else
      e.costtext = globaltext(GT_LEVEL, "Level", 10) + spacednumber(level + 1) + ":  " +
                   spacednumber(game.party.levelmp[slot][level]);
  }
}

bool castspell(int slot, int spellcursor, int target, int spread, PartyStats& partystats, SpellsHero& hero) {
  const SpellList& shown = hero.list[std::clamp(hero.selected, 0, hero.lists)];
  if (shown.list < 0 || spellcursor < 0 || spellcursor >= SPELLENTRIES) return false;
  const SpellEntry& e = hero.spell[spellcursor];
  if (e.attack < 0) return false;
  auto& cur = partystats.stat[slot][ROW_CURRENT];
  const auto& max = partystats.stat[slot][ROW_MAXIMUM];
  if (shown.kind == 0) {
    IntArray attack(static_cast<size_t>(attackbuffersize()), 0);
    loadattack(attack, e.attack);
    int cost = mpcost(attackword(attack, AttackRecord::MPCOST), cur[STAT_FOCUS]);
    if (cost > cur[STAT_MP]) return false;
    cur[STAT_MP] = std::min(std::max(cur[STAT_MP] - cost, 0), max[STAT_MP]);
  } else {
    int& points = game.party.levelmp[slot][spellcursor / 3];
    if (points == 0) return false;
    points -= 1;
  }
  if (spread > 0) {
    for (int t = 0; t < ACTIVESLOTS; t++)
      if (itemcantarget(t, e.rule)) applyoutsideeffect(slot, t, e.attack, spread, partystats);
  } else if (itemcantarget(target, e.rule)) {
    applyoutsideeffect(slot, target, e.attack, spread, partystats);
  }
  fillspellentries(slot, partystats, hero);
  return true;
}

void spellsscreen(int& slot, PartyStats& partystats) {
  if (slot < 0 || slot >= ACTIVESLOTS) slot = 0;
  std::vector<std::string> table;
  loadglobaltexts(table);
  table.resize(33);
  ModalScreen s;
  beginscreen(s, true);
  pagecopy(drawpage(), 3);
  const std::string cancel = globaltext(GT_CANCELSPELL, "(CANCEL)", 10),
                    nospells = globaltext(GT_HASNOSPELLS, "has no spells", 20);
  SpellsHero hero;
  hero.mpname = table[1];
  setupspellshero(slot, hero);
  fillspellentries(slot, partystats, hero);
  pagecopy(shownpage(), 3);
  drawcenteredboxchecker(160, 100, 312, 184, 1, 3);
  drawcenteredbox(206, 36, 200, 20, 2, 3);
  drawcenteredbox(60, 50, 82, 60, 2, 3);
  drawcenteredbox(160, 133, 308, 94, 2, 3);
  boxfill(6, 168, 308, 1, uiboxedge(2), 3);
  pagecopy(3, drawpage());
  int mode = 0, cursor = 0, counter = 0;
  bool picker = false;
  int target = 0, spread = 0;
  const int accept = genword(GEN_ACCEPTSOUND), cancelsound = genword(GEN_CANCELSOUND),
            cursorsound = genword(GEN_CURSORSOUND);
  ScreensView outer = screens.open;
  auto leave = [&] {
    endscreen(s);
    screens.open = outer;
  };
  while (true) {
    startframe(s);
    counter = (counter + 1) % 4;
    const SpellEntry& e = hero.spell[std::min(cursor, SPELLENTRIES - 1)];
    if (picker) {
      if (controlstate(CTRL_CANCEL) > 1) {
        picker = false;
      } else {
        if (e.usable != 2 && spread == 0) {
          if (controlstate(CTRL_UP) > 1) nextitemtarget(-1, target, e.rule);
          if (controlstate(CTRL_DOWN) > 1) nextitemtarget(1, target, e.rule);
        }
        if (e.setting == 2 && e.usable != 2 && (controlstate(CTRL_LEFT) > 1 || controlstate(CTRL_RIGHT) > 1))
          spread = spread > 0 ? 0 : countitemtargets(e.rule);
        if (controlstate(CTRL_USE) > 1 && !castspell(slot, cursor, target, spread, partystats, hero)) picker = false;
      }
    } else if (mode == 1) {
      if (controlstate(CTRL_CANCEL) > 1) {
        menusound(cancelsound);
        mode = 0;
      } else if (controlstate(CTRL_USE) > 1) {
        if (cursor == SPELLENTRIES) mode = 0;
        if (cursor == SPELLENTRIES || e.usable == 0) {
          menusound(cancelsound);
        } else {
          picker = true;
          target = slot;
          spread = 0;
          menusound(accept);
          if (e.setting == 1 && e.usable != 2) spread = countitemtargets(e.rule);
        }
      } else {
        if (controlstate(CTRL_UP) > 1) {
          cursor -= 3;
          if (cursor < 0) cursor = SPELLENTRIES;
          menusound(cursorsound);
        }
        if (controlstate(CTRL_DOWN) > 1) {
          cursor = cursor == SPELLENTRIES ? 0 : std::min(cursor + 3, SPELLENTRIES);
          menusound(cursorsound);
        }
        if (cursor < SPELLENTRIES && controlstate(CTRL_LEFT) > 1) {
          cursor = cursor % 3 == 0 ? cursor + 2 : cursor - 1;
          menusound(cursorsound);
        }
        if (cursor < SPELLENTRIES && controlstate(CTRL_RIGHT) > 1) {
          cursor = cursor % 3 == 2 ? cursor - 2 : cursor + 1;
          menusound(cursorsound);
        }
      }
    } else {
      if (controlstate(CTRL_CANCEL) > 1) {
        menusound(cancelsound);
        break;
      }
      for (int step : {-1, 1}) {
        if (controlstate(step < 0 ? CTRL_LEFT : CTRL_RIGHT) <= 1) continue;
        for (int k = 0; k < ACTIVESLOTS; k++) {
          slot = (slot + step + ACTIVESLOTS) % ACTIVESLOTS;
          if (slotoccupied(game.party, slot)) break;
        }
        menusound(cursorsound);
        setupspellshero(slot, hero);
        fillspellentries(slot, partystats, hero);
      }
      int before = hero.selected;
      if (controlstate(CTRL_UP) > 1) hero.selected = std::max(hero.selected - 1, 0);
      if (controlstate(CTRL_DOWN) > 1) hero.selected = std::min(hero.selected + 1, hero.lists);
      if (controlstate(CTRL_UP) > 1 || controlstate(CTRL_DOWN) > 1) {
        menusound(cursorsound);
        if (hero.selected != before) fillspellentries(slot, partystats, hero);
      }
      if (controlstate(CTRL_USE) > 1) {
        if (hero.selected == hero.lists) {
          menusound(cancelsound);
          break;
        }
        menusound(accept);
        mode = 1;
      }
    }
    screens.open = {"spells", picker ? 2 : mode, picker ? 100 + target : mode == 1 ? cursor : hero.selected, slot};

    int page = drawpage();
    const SpellEntry& now = hero.spell[std::min(cursor, SPELLENTRIES - 1)];
    for (int k = 0; k <= hero.lists; k++) {
      if (k == hero.selected && k < hero.lists) {
        for (int j = 0; j < SPELLENTRIES; j++) {
          const SpellEntry& sp = hero.spell[j];
          int fg = sp.usable ? uicolour(UI_MENU) : uicolour(UI_DISABLED), bg = 0;
          if (mode == 1 && j == cursor) {
            bg = uicolour(UI_CURSORBACK);
            fg = sp.usable ? blinkcolour(s) : uicolour(UI_MENU);
          }
          settextcolors(fg, bg);
          drawtext(sp.name, (j % 3) * 104 + 12, (j / 3) * 8 + 90, page);
        }
        bool oncancel = mode == 1 && cursor == SPELLENTRIES;
        settextcolors(oncancel ? blinkcolour(s) : uicolour(UI_MENU), oncancel ? uicolour(UI_CURSORBACK) : 0);
        drawtext(cancel, 16, 171, page);
        if (mode == 1 && cursor < SPELLENTRIES) {
          if (!now.description.empty()) boxfill(6, 155, 308, 1, uiboxedge(2), page);
          drawtextedged(now.costtext, 303 - 8 * static_cast<int>(now.costtext.size()), 171, uicolour(UI_DESCRIPTION),
                        page);
          drawtextedged(now.description, 9, 158, uicolour(UI_DESCRIPTION), page);
        }
      }
      int fg = uicolour(UI_MENU), bg = 0;
      if (k == hero.selected) {
        bg = uicolour(UI_CURSORBACKBLINK);
        fg = mode == 1 ? uicolour(UI_MENU) : blinkcolour(s);
      }
      settextcolors(fg, bg);
      drawtext(hero.list[k].name, 21, 10 * k + 25, page);
    }
    settextcolors(uicolour(UI_MENU), 0);
    const std::string& name = game.party.names[slot];
    if (hero.lists == 0) {
      std::string line = name + " " + nospells;
      drawtextedged(line, centertextx(line, 160), 120, uicolour(UI_TEXT), page);
    }
    drawtextedged(name, centertextx(name, 206), 31, uicolour(UI_TEXT), page);
    if (picker) {
      drawcenteredbox(196, 47, 160, 88, 2, page);
      if (spread > 0)
        boxfill(120, 8, 152, 80, s.blink ? uicolour(UI_CURSORBACKBLINK) : uicolour(UI_BACKGROUND), page);
      else
        boxfill(120, 20 * target + 8, 152, 20, uicolour(UI_CURSORBACKBLINK), page);
      int n = 0;
      for (int k = 0; k < ACTIVESLOTS; k++) {
        if (!slotoccupied(game.party, k)) continue;
        drawwalkabout(n, k == target ? 4 + counter / 2 : 4, n, 125, 20 * k + 8, page);
        std::string hp = magnitude(partystats.stat[k][ROW_CURRENT][STAT_HP]) + "/" +
                         magnitude(partystats.stat[k][ROW_MAXIMUM][STAT_HP]);
        drawtextedged(hp, 155, 20 * k + 16, k == target ? blinkcolour(s) : uicolour(UI_MENU), page);
        n++;
      }
    }
    showframe(s);
  }
  leave();
}
