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

// Only ever lengthens: the larger of size and width is used, so a text longer than width is kept
// whole instead of being cut.
std::string padded(std::string text, size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

}  // namespace

// Packs the usable lists to the front, so "Exit" always sits right behind the last one at
// list[lists]; the array has one entry more than the battle menu for this. The spell entries are
// left alone, so call fillspellentries afterwards or they still belong to the previous list.
void setupspellshero(int slot, SpellsHero& hero) {
  hero.lists = 0;
  IntArray record(HeroRecord::WORDS, 0);
  // The party stores hero numbers plus one, hence the - 1. An empty slot keeps the zeroed record.
  if (slotoccupied(game.party, slot)) loadhero(record, game.party.hero[slot] - 1);
  for (int i = 0; i < BATTLEMENUWORDS; i++) {
    int list = menuspelllist(game.party.battlemenu[slot][i]);
    if (list < 0) continue;
    int kind = record[HeroRecord::listkind(list)];
    std::string name = readcharstring(record, HeroRecord::listname(list), HeroRecord::LISTNAMEMAX, 0);
    // Skipping before lists is raised leaves no gap: the next accepted list takes this place.
    if ((kind != 0 && kind != 1) || name.empty()) continue;
    hero.list[hero.lists] = {padded(name, 10), list, kind};
    hero.lists++;
  }
  hero.list[hero.lists] = {padded(globaltext(GT_EXIT, "Exit", 10), 10), -1, -1};
  // Keeps the choice when the hero changes: 3 on a hero with two lists becomes 2, which is "Exit".
  hero.selected = std::clamp(hero.selected, 0, hero.lists);
}

void fillspellentries(int slot, const PartyStats& partystats, SpellsHero& hero) {
  // Clearing comes before the early return, so on "Exit" no spell of the list shown before
  // remains.
  for (SpellEntry& e : hero.spell) e = SpellEntry{};
  const SpellList& shown = hero.list[std::clamp(hero.selected, 0, hero.lists)];
  // "Exit" has list -1, which must not reach the index into game.party.spells below.
  if (shown.list < 0) return;
  const auto& cur = partystats.stat[slot][ROW_CURRENT];
  const auto& max = partystats.stat[slot][ROW_MAXIMUM];
  IntArray attack(static_cast<size_t>(attackbuffersize()), 0);
  for (int j = 0; j < SPELLENTRIES; j++) {
    // Spells are stored as attack number plus one, so 0 means an empty place; it becomes -1 and
    // the entry keeps its blank defaults.
    int a = game.party.spells[slot][shown.list][j] - 1;
    if (a < 0) continue;
    SpellEntry& e = hero.spell[j];
    // One buffer serves all the spells, so it is zeroed to keep words of the previous attack out
    // of this one.
    std::fill(attack.begin(), attack.end(), 0);
    loadattack(attack, a);
    e.attack = a;
    int targetclass = attackword(attack, AttackRecord::TARGETCLASS);
    // An attack without the outside-battle bit, or with target class 0, keeps usable 0 but still
    // gets its name, description and cost, so it is listed and can be read.
    if (attackbit(attack, AttackRecord::BIT_OUTSIDEBATTLE) && targetclass > 0) {
      e.usable = targetclass;
      e.setting = attackword(attack, AttackRecord::TARGETSETTING);
      e.rule = targetruleof(targetclass);
    }
    e.cost = mpcost(attackword(attack, AttackRecord::MPCOST), cur[STAT_FOCUS]);
    // Three spells share a level: j = 7 gives level 2, shown to the player as level 3 and paid
    // from levelmp[2].
    int level = j / 3;
    // These checks can only take usable away. They rely on the current MP, points and HP, so the
    // entries must be filled again whenever one of those changes.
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

// True means the cost was paid. The usable value is not looked at here; spellsstep checks it
// before it opens the picker.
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
    // The cost is worked out again from the attack and the caster's present focus, not taken from
    // the entry.
    int cost = mpcost(attackword(attack, AttackRecord::MPCOST), cur[STAT_FOCUS]);
    if (cost > cur[STAT_MP]) return false;
    // The cost was found to be no more than the MP, so 12 MP less a cost of 5 leaves 7. The upper
    // bound keeps the result within the maximum.
    cur[STAT_MP] = std::min(std::max(cur[STAT_MP] - cost, 0), max[STAT_MP]);
  } else {
    // A reference, so the decrement below changes the party itself. Cursors 0 to 2 draw on
    // levelmp[0], 21 to 23 on levelmp[7].
    int& points = game.party.levelmp[slot][spellcursor / 3];
    if (points == 0) return false;
    points -= 1;
  }
  if (spread > 0) {
    // Each active slot is tested against the rule by itself, and the same spread value goes to
    // every hero reached.
    for (int t = 0; t < ACTIVESLOTS; t++)
      if (itemcantarget(t, e.rule)) applyoutsideeffect(slot, t, e.attack, spread, partystats);
  } else if (itemcantarget(target, e.rule)) {
    applyoutsideeffect(slot, target, e.attack, spread, partystats);
  }
  // Must stay last: e refers into hero.spell, which this call resets. It brings cost texts and
  // usable values in line with what was just paid and changed.
  fillspellentries(slot, partystats, hero);
  return true;
}

void openspellsscreen(SpellsScreen& st, int slot, const PartyStats& partystats) {
  st = SpellsScreen{};
  st.slot = slot < 0 || slot >= ACTIVESLOTS ? 0 : slot;
  std::vector<std::string> table;
  loadglobaltexts(table);
  // Makes table[1] valid even if fewer texts were loaded; added entries are empty strings.
  table.resize(33);
  st.cancel = globaltext(GT_CANCELSPELL, "(CANCEL)", 10);
  st.nospells = globaltext(GT_HASNOSPELLS, "has no spells", 20);
  // Set before fillspellentries, which builds the MP name into the cost texts.
  st.hero.mpname = table[1];
  setupspellshero(st.slot, st.hero);
  fillspellentries(st.slot, partystats, st.hero);
}

// One branch runs per frame: the picker first, then the spells, then the lists. Only the lists
// branch can return false, so cancel steps back one layer at a time.
bool spellsstep(SpellsScreen& st, PartyStats& partystats) {
  const int accept = genword(GEN_ACCEPTSOUND), cancelsound = genword(GEN_CANCELSOUND),
            cursorsound = genword(GEN_CURSORSOUND);
  st.counter = (st.counter + 1) % 4;
  // The cursor may be SPELLENTRIES, one past the array; the bound keeps the reference valid. On
  // "(CANCEL)" e is therefore just the last spell, and the cursor has to be tested before e is
  // relied on.
  const SpellEntry& e = st.hero.spell[std::min(st.cursor, SPELLENTRIES - 1)];
  if (st.picker) {
    if (controlstate(CTRL_CANCEL) > 1) {
      st.picker = false;
    } else {
      // Target class 2 stays on the caster, whom the picker opens on. A spread spell has no single
      // target to move.
      if (e.usable != 2 && st.spread == 0) {
        if (controlstate(CTRL_UP) > 1) nextitemtarget(-1, st.target, e.rule);
        if (controlstate(CTRL_DOWN) > 1) nextitemtarget(1, st.target, e.rule);
      }
      // Only setting 2 lets the player switch between one target and all; the spread is then the
      // number of heroes the rule allows.
      if (e.setting == 2 && e.usable != 2 && (controlstate(CTRL_LEFT) > 1 || controlstate(CTRL_RIGHT) > 1))
        st.spread = st.spread > 0 ? 0 : countitemtargets(e.rule);
      // The picker stays open after a cast so the spell can be repeated. At cost 5 with 12 MP, two
      // casts leave 2, if the effect itself restores none, and the third use closes it.
      if (controlstate(CTRL_USE) > 1 && !castspell(st.slot, st.cursor, st.target, st.spread, partystats, st.hero))
        st.picker = false;
    }
  } else if (st.mode == 1) {
    if (controlstate(CTRL_CANCEL) > 1) {
      menusound(cancelsound);
      st.mode = 0;
    } else if (controlstate(CTRL_USE) > 1) {
      if (st.cursor == SPELLENTRIES) st.mode = 0;
      // "(CANCEL)" has already gone back to the lists above; an unusable spell only sounds and
      // leaves the cursor where it is.
      if (st.cursor == SPELLENTRIES || e.usable == 0) {
        menusound(cancelsound);
      } else {
        st.picker = true;
        st.target = st.slot;
        st.spread = 0;
        menusound(accept);
        // Setting 1 starts spread over all allowed heroes, and with spread above 0 the picker
        // ignores up and down.
        if (e.setting == 1 && e.usable != 2) st.spread = countitemtargets(e.rule);
      }
    } else {
      if (controlstate(CTRL_UP) > 1) {
        // Moves one row up in the same column. From the top row, 1 becomes -2 and so "(CANCEL)";
        // from "(CANCEL)", 24 - 3 = 21 is the first spell of the bottom row.
        st.cursor -= 3;
        if (st.cursor < 0) st.cursor = SPELLENTRIES;
        menusound(cursorsound);
      }
      if (controlstate(CTRL_DOWN) > 1) {
        // From the bottom row, 22 + 3 = 25 is capped to 24, "(CANCEL)"; from there down wraps to
        // the first spell.
        st.cursor = st.cursor == SPELLENTRIES ? 0 : std::min(st.cursor + 3, SPELLENTRIES);
        menusound(cursorsound);
      }
      if (st.cursor < SPELLENTRIES && controlstate(CTRL_LEFT) > 1) {
        // Wraps within the row: 6 goes to 8, 8 to 7. Right does the reverse below.
        st.cursor = st.cursor % 3 == 0 ? st.cursor + 2 : st.cursor - 1;
        menusound(cursorsound);
      }
      if (st.cursor < SPELLENTRIES && controlstate(CTRL_RIGHT) > 1) {
        st.cursor = st.cursor % 3 == 2 ? st.cursor - 2 : st.cursor + 1;
        menusound(cursorsound);
      }
    }
  } else {
    if (controlstate(CTRL_CANCEL) > 1) {
      menusound(cancelsound);
      return false;
    }
    stepheroslot(st.slot, [&] {
      menusound(cursorsound);
      // Lists first, then entries, since the entries are read from the selected list of the new
      // hero.
      setupspellshero(st.slot, st.hero);
      fillspellentries(st.slot, partystats, st.hero);
    });
    int before = st.hero.selected;
    if (controlstate(CTRL_UP) > 1) st.hero.selected = std::max(st.hero.selected - 1, 0);
    if (controlstate(CTRL_DOWN) > 1) st.hero.selected = std::min(st.hero.selected + 1, st.hero.lists);
    if (controlstate(CTRL_UP) > 1 || controlstate(CTRL_DOWN) > 1) {
      menusound(cursorsound);
      // The sound plays even at either end of the menu, but the attacks are loaded again only when
      // the selection really moved.
      if (st.hero.selected != before) fillspellentries(st.slot, partystats, st.hero);
    }
    if (controlstate(CTRL_USE) > 1) {
      // With no lists, "Exit" is entry 0 and already selected, so the spell mode is never entered
      // without a list.
      if (st.hero.selected == st.hero.lists) {
        menusound(cancelsound);
        return false;
      }
      menusound(accept);
      // The cursor is not reset, so opening a list again resumes at the last position.
      st.mode = 1;
    }
  }
  // Publishes what has the focus. Adding 100 keeps picker targets apart from spell cursors: target
  // 2 is 102, while the cursor ends at 24.
  screens.open = {"spells", st.picker ? 2 : st.mode,
                  st.picker      ? 100 + st.target
                  : st.mode == 1 ? st.cursor
                                 : st.hero.selected,
                  st.slot};

  return true;
}

void drawspellsscreen(const SpellsScreen& st, const PartyStats& partystats, const ModalScreen& s, int page) {
  const SpellEntry& now = st.hero.spell[std::min(st.cursor, SPELLENTRIES - 1)];
  // Runs up to and including lists to draw "Exit". The spell grid is drawn only for a real
  // selected list, so it stays empty on "Exit".
  for (int k = 0; k <= st.hero.lists; k++) {
    if (k == st.hero.selected && k < st.hero.lists) {
      for (int j = 0; j < SPELLENTRIES; j++) {
        const SpellEntry& sp = st.hero.spell[j];
        int fg = sp.usable ? uicolour(UI_MENU) : uicolour(UI_DISABLED), bg = 0;
        if (st.mode == 1 && j == st.cursor) {
          bg = uicolour(UI_CURSORBACK);
          // Under the cursor a usable spell blinks, while an unusable one shows in the steady menu
          // colour.
          fg = sp.usable ? blinkcolour(s) : uicolour(UI_MENU);
        }
        settextcolors(fg, bg);
        // Three columns of 104 pixels and rows of 8: j = 7 is column 1, row 2, at 116, 106.
        drawtext(sp.name, (j % 3) * 104 + 12, (j / 3) * 8 + 90, page);
      }
      bool oncancel = st.mode == 1 && st.cursor == SPELLENTRIES;
      settextcolors(oncancel ? blinkcolour(s) : uicolour(UI_MENU), oncancel ? uicolour(UI_CURSORBACK) : 0);
      drawtext(st.cancel, 16, 171, page);
      if (st.mode == 1 && st.cursor < SPELLENTRIES) {
        if (!now.description.empty()) boxfill(6, 155, 308, 1, uiboxedge(2), page);
        // Right-aligned at x 303 with 8 pixels a character: ten characters start at 223.
        drawtextedged(now.costtext, 303 - 8 * static_cast<int>(now.costtext.size()), 171, uicolour(UI_DESCRIPTION),
                      page);
        drawtextedged(now.description, 9, 158, uicolour(UI_DESCRIPTION), page);
      }
    }
    int fg = uicolour(UI_MENU), bg = 0;
    if (k == st.hero.selected) {
      bg = uicolour(UI_CURSORBACKBLINK);
      // The selected list blinks only while the lists have the controls.
      fg = st.mode == 1 ? uicolour(UI_MENU) : blinkcolour(s);
    }
    settextcolors(fg, bg);
    drawtext(st.hero.list[k].name, 21, 10 * k + 25, page);
  }
  settextcolors(uicolour(UI_MENU), 0);
  const std::string& name = game.party.names[st.slot];
  if (st.hero.lists == 0) {
    std::string line = name + " " + st.nospells;
    drawtextedged(line, centertextx(line, 160), 120, uicolour(UI_TEXT), page);
  }
  drawtextedged(name, centertextx(name, 206), 31, uicolour(UI_TEXT), page);
  // Drawn last so that it lies over the lists and spells.
  if (st.picker) drawtargetpicker(196, st.target, st.spread > 0, st.counter, true, partystats, s, page);
}

void spellsscreen(int& slot, PartyStats& partystats) {
  SpellsScreen st;
  ModalScreen s;
  beginscreen(s, true);
  pagecopy(drawpage(), 3);
  openspellsscreen(st, slot, partystats);
  pagecopy(shownpage(), 3);
  // The fixed boxes are drawn once, on page 3 over a copy of the shown page; drawspellsscreen adds
  // the texts and whatever changes.
  drawcenteredboxchecker(160, 100, 312, 184, 1, 3);
  drawcenteredbox(206, 36, 200, 20, 2, 3);
  drawcenteredbox(60, 50, 82, 60, 2, 3);
  drawcenteredbox(160, 133, 308, 94, 2, 3);
  boxfill(6, 168, 308, 1, uiboxedge(2), 3);
  pagecopy(3, drawpage());
  // spellsstep overwrites screens.open, so the caller's view is kept here and put back at the end.
  ScreensView outer = screens.open;
  runscreen(
      s, st, [&](SpellsScreen& state) { return spellsstep(state, partystats); },
      [&](const SpellsScreen& state, const ModalScreen& screen, int page) {
        drawspellsscreen(state, partystats, screen, page);
      });
  slot = st.slot;
  endscreen(s);
  screens.open = outer;
}
