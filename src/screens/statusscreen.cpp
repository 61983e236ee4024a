// The status screen: a hero's statistics, HP, MP, level-MP and money (page
// 0), its elemental weaknesses, strengths and absorptions (page 1), and the
// rename page (page 2).
#include "screens/statusscreen.h"

#include <algorithm>
#include <cstdlib>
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
#include "game/records.h"
#include "screens/items.h"
#include "screens/screens.h"
#include "world/world.h"

namespace {

// Stats 2..11 of page 0 and the global-text table entries of their names.
constexpr int STATROWS = 10;
constexpr int ROWSTAT[STATROWS] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// Paired with ROWSTAT by index, so both must change together: row 4 shows stat 6 under table[29].
constexpr int ROWLABEL[STATROWS] = {2, 3, 5, 6, 29, 30, 8, 7, 31, 4};

}  // namespace

// Starts from a blank StatusHero, so nothing of the hero shown before survives. The table must
// already hold the element names, entries 17 to 24.
void setupstatushero(int slot, const std::vector<std::string>& table, StatusHero& hero) {
  hero = StatusHero{};
  IntArray record(HeroRecord::WORDS, 0);
  if (slotoccupied(game.party, slot)) loadhero(record, game.party.hero[slot] - 1);
  for (int i = 0; i < BATTLEMENUWORDS; i++) {
    int list = menuspelllist(game.party.battlemenu[slot][i]);
    if (list < 0) continue;
    // A list without a name does not count, so it cannot make MP or level-MP appear on page 0.
    if (readcharstring(record, HeroRecord::listname(list), HeroRecord::LISTNAMEMAX, 0).empty()) continue;
    int kind = record[HeroRecord::listkind(list)];
    if (kind == 0) hero.hasmp = true;
    if (kind == 1) hero.haslevelmp = true;
  }
  // Bits 0 to 23 give the element lines below; statusstep also reads bit 25 from the same set.
  herobattlebits(slot, hero.bits);
  const std::string mode[3] = {globaltext(GT_WEAKTO, "Weak to", 10), globaltext(GT_STRONGTO, "Strong to", 10),
                               globaltext(GT_ABSORBS, "Absorbs", 10)};
  // Eight elements for each of three modes: bit 10 is mode 1, element 2, and gives "Strong to"
  // with table[19]. The lines are packed in that order, and the STATUSLINES test stops them from
  // running past the array.
  for (int m = 0; m < 3; m++)
    for (int e = 0; e < 8; e++)
      if (testbit(hero.bits, 0, m * 8 + e) && hero.lines < STATUSLINES)
        hero.line[hero.lines++] = mode[m] + " " + table[static_cast<size_t>(17 + e)];
  // Guarantees at least one line, so page 1 is never blank.
  if (hero.lines == 0) hero.line[hero.lines++] = globaltext(GT_NOELEMENTS, "No Elemental Effects", 30);
}

void openstatusscreen(StatusScreen& st, int slot) {
  st = StatusScreen{};
  st.slot = slot < 0 || slot >= ACTIVESLOTS ? 0 : slot;
  loadglobaltexts(st.table);
  // 32 is the highest entry used, the text after the money, so 33 entries make every index here
  // valid; texts that were not loaded are empty.
  st.table.resize(33);
  st.experience = globaltext(GT_EXP, "Experience", 10);
  st.level = globaltext(GT_LEVEL, "Level", 10);
  st.fornext = globaltext(GT_FORNEXT, "for next", 10);
  setupstatushero(st.slot, st.table, st.hero);
}

// False closes the screen, and cancel does so from any page. It returns before screens.open is
// written.
bool statusstep(StatusScreen& st) {
  const int cursorsound = genword(GEN_CURSORSOUND);
  if (controlstate(CTRL_CANCEL) > 1) {
    menusound(genword(GEN_CANCELSOUND));
    return false;
  }
  if (controlstate(CTRL_USE) > 1) {
    st.page = (st.page + 1) % 3;
    menusound(cursorsound);
  }
  stepheroslot(st.slot, [&] {
    // The new hero's bits and lines are needed at once: the scroll limit and the rename test below
    // read them in this same step.
    menusound(cursorsound);
    setupstatushero(st.slot, st.table, st.hero);
  });
  if (controlstate(CTRL_UP) > 1) {
    st.scroll = std::max(st.scroll - 1, 0);
    menusound(cursorsound);
  }
  if (controlstate(CTRL_DOWN) > 1) {
    // Page 1 has room for 11 lines: 14 lines allow a scroll of 0 to 3, and 11 or fewer allow none.
    st.scroll = std::min(st.scroll + 1, std::max(st.hero.lines - 11, 0));
    menusound(cursorsound);
  }
  // With bit 25 set, page 2 passes straight to the naming link, if one is set, and the page
  // returns to 0 before the view is published. Without the bit, page 2 stays and shows only the
  // heading over an empty box.
  if (st.page == 2 && testbit(st.hero.bits, 0, 25)) {
    if (screens.links.heronaming) screens.links.heronaming(st.slot);
    st.page = 0;
  }
  screens.open = {"status", st.page, st.scroll, st.slot};
  return true;
}

void drawstatusscreen(const StatusScreen& st, const PartyStats& partystats, int pg) {
  const std::vector<std::string>& table = st.table;
  const StatusHero& hero = st.hero;
  const int slot = st.slot;
  const auto& cur = partystats.stat[slot][ROW_CURRENT];
  const auto& max = partystats.stat[slot][ROW_MAXIMUM];
  // These boxes depend on the page, so they are drawn here each time, before the texts that lie on
  // them.
  if (st.page == 0) {
    drawcenteredbox(84, 120, 140, 120, 4, pg);
    drawcenteredbox(236, 120, 140, 120, 4, pg);
  } else {
    drawcenteredbox(160, 120, 292, 120, 4, pg);
  }
  auto centred = [&](const std::string& text, int cx, int y) {
    drawtextedged(text, centertextx(text, cx), y, uicolour(UI_TEXT), pg);
  };
  centred(game.party.names[slot], 160, 20);
  centred(st.level + spacednumber(cur[STAT_LEVEL]), 160, 30);
  // Widened before subtracting so that the difference cannot overflow an int.
  long long togo = static_cast<long long>(game.party.exp[slot][EXP_NEEDED]) - game.party.exp[slot][EXP_HELD];
  centred(std::to_string(togo) + " " + st.experience + " " + st.fornext + " " + st.level, 160, 40);
  if (st.page == 0) {
    for (int k = 0; k < STATROWS; k++) {
      drawtextedged(table[static_cast<size_t>(ROWLABEL[k])], 20, 10 * k + 62, uicolour(UI_TEXT), pg);
      std::string v = spacednumber(cur[ROWSTAT[k]]);
      // Right-aligned at x 148 with 8 pixels a character: three characters start at 124.
      drawtextedged(v, 148 - 8 * static_cast<int>(v.size()), 10 * k + 62, uicolour(UI_TEXT), pg);
    }
    centred(table[0], 236, 65);
    centred(magnitude(cur[STAT_HP]) + "/" + magnitude(max[STAT_HP]), 236, 75);
    // Depends on the hero having a named MP list, not on the MP value, so 0 MP is still shown for
    // a caster.
    if (hero.hasmp) {
      centred(table[1], 236, 95);
      centred(magnitude(cur[STAT_MP]) + "/" + magnitude(max[STAT_MP]), 236, 105);
    }
    if (hero.haslevelmp) {
      centred(st.level + " " + table[1], 236, 125);
      // The eight levels are split over two rows of four; only the points left are shown, without
      // maximums.
      const int* lmp = game.party.levelmp[slot];
      centred(magnitude(lmp[0]) + "/" + magnitude(lmp[1]) + "/" + magnitude(lmp[2]) + "/" + magnitude(lmp[3]), 236,
              135);
      centred(magnitude(lmp[4]) + "/" + magnitude(lmp[5]) + "/" + magnitude(lmp[6]) + "/" + magnitude(lmp[7]), 236,
              145);
    }
    centred(magnitude(world.loop.money) + " " + table[32], 236, 167);
  } else if (st.page == 1) {
    for (int k = 0; k <= 10; k++) {
      int n = st.scroll + k;
      if (n > 25 || n >= STATUSLINES) break;
      drawtextedged(hero.line[n], 20, 10 * k + 62, uicolour(UI_TEXT), pg);
    }
  }
}

void statusscreen(int& slot, PartyStats& partystats) {
  StatusScreen st;
  ModalScreen s;
  beginscreen(s, true);
  pagecopy(drawpage(), 3);
  openstatusscreen(st, slot);
  // The heading box and background go to page 3 once; the boxes that change with the page are left
  // to drawstatusscreen.
  pagecopy(shownpage(), 3);
  drawcenteredboxchecker(160, 100, 304, 184, 1, 3);
  drawcenteredbox(160, 36, 260, 40, 4, 3);
  pagecopy(3, drawpage());
  ScreensView outer = screens.open;
  // Announces the screen before the first step runs; from then on statusstep keeps it current. The
  // caller's view, saved above, is restored at the end.
  screens.open = {"status", st.page, st.scroll, st.slot};
  runscreen(s, st, statusstep, [&](const StatusScreen& state, const ModalScreen&, int page) {
    drawstatusscreen(state, partystats, page);
  });
  // Hands the hero last shown back to the caller, who may have opened the screen on another.
  slot = st.slot;
  endscreen(s);
  screens.open = outer;
}
