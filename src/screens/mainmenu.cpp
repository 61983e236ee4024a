// The main menu and the screens it opens that belong to the world: the
// minimap, the quit confirmation, the party order and team screen, the hero
// picker and hero naming with its text entry.
#include "screens/mainmenu.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/music.h"
#include "battle/battle.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/palette.h"
#include "engine/records.h"
#include "engine/screenkit.h"
#include "engine/text.h"
#include "engine/video.h"
#include "game/game.h"
#include "game/genwords.h"
#include "game/globaltexts.h"
#include "game/records.h"
#include "platform/platform.h"
#include "screens/screens.h"
#include "world/heroes.h"
#include "world/maps.h"
#include "world/npcs.h"
#include "world/savegame.h"
#include "world/textbox.h"
#include "world/timers.h"
#include "world/world.h"

namespace {

constexpr int RESERVEROWS = 8;  // rows of the reserve list shown at once

// Control entries 0..7 forgotten, so the key that closed a screen does not
// act again in the one below.
void clearcontrols() {
  for (int k = 0; k <= 7; k++) eng.input.controlstate[k] = 0;
}

// Names the open screen for the state dump. A screen that calls this first saves the old value and
// puts it back when it closes, so the menu under it is named again.
void markscreen(const char* name, int cursor) { world.openscreen = OpenScreen{name, cursor}; }

int activefilled() {
  int n = 0;
  for (int s = 0; s < ACTIVESLOTS; s++)
    if (slotoccupied(game.party, s)) n++;
  return n;
}

// The walkabout picture slot of active party slot s: the q-th filled one.
int caravanpicture(int s) {
  // With slots 0 and 2 filled, slot 2 has picture 1, since empty slots take no picture. The number
  // means something just for a filled slot.
  int q = 0;
  for (int k = 0; k < s; k++)
    if (slotoccupied(game.party, k)) q++;
  return q;
}

// A run of neighbouring scan codes starting at first. Both strings must have the same length,
// because keychar measures plain alone and indexes either.
struct KeyChars {
  int first;
  const char* plain;
  const char* shifted;
};
// The US layout of scan code set 1; codes 14, 15, 28, 29 and 42 type nothing.
constexpr KeyChars KEYCHARS[] = {
    {2, "1234567890-=", "!@#$%^&*()_+"},
    {16, "qwertyuiop[]", "QWERTYUIOP{}"},
    {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

}  // namespace

char keychar(int code, bool shift) {
  for (const KeyChars& k : KEYCHARS) {
    int n = static_cast<int>(std::char_traits<char>::length(k.plain));
    // Code 18 falls in the row that starts at 16, at index 2, so it gives e, or E with shift. A
    // code in no row gives 0, which textentry skips.
    if (code >= k.first && code < k.first + n) return (shift ? k.shifted : k.plain)[code - k.first];
  }
  return 0;
}

// The order of the list is the order on screen. Map and save drop out when their gmapword is 0 and
// the rest close up, so the count returned may be less than MENUCODES, and codes past it are left
// unset.
int menuentries(int codes[MENUCODES]) {
  const int order[MENUCODES] = {ENTRY_ITEMS, ENTRY_SPELLS, ENTRY_STATUS, ENTRY_EQUIP, ENTRY_ORDER,
                                ENTRY_MAP,   ENTRY_SAVE,   ENTRY_QUIT,   ENTRY_VOLUME};
  int n = 0;
  for (int code : order) {
    if (code == ENTRY_MAP && gmapword(2) == 0) continue;
    if (code == ENTRY_SAVE && gmapword(3) == 0) continue;
    codes[n++] = code;
  }
  return n;
}

std::string menuentrytext(int code) {
  switch (code) {
    case ENTRY_QUIT: return globaltext(GT_MENUQUIT, "Quit", 10);
    case ENTRY_STATUS: return globaltext(GT_MENUSTATUS, "Status", 10);
    case ENTRY_MAP: return globaltext(GT_MENUMAP, "Map", 10);
    case ENTRY_SPELLS: return globaltext(GT_MENUSPELLS, "Spells", 10);
    case ENTRY_ITEMS: return globaltext(GT_MENUITEMS, "Items", 10);
    case ENTRY_EQUIP: return globaltext(GT_MENUEQUIP, "Equip", 10);
    case ENTRY_SAVE: return globaltext(GT_MENUSAVE, "Save", 10);
    case ENTRY_VOLUME: return globaltext(GT_MENUVOLUME, "Volume", 10);
    case ENTRY_ORDER:
      return genbit(GEN_OPTIONS, OPT_TEAMMODE) ? globaltext(GT_MENUTEAM, "Team", 10)
                                               : globaltext(GT_MENUORDER, "Order", 10);
    default: return "";
  }
}

void openmainmenu(MainMenu& m) {
  m = MainMenu{};
  m.count = menuentries(m.codes);
  for (int i = 0; i < m.count; i++) m.texts[i] = menuentrytext(m.codes[i]);
  m.cursor.last = m.count - 1;
  m.cursor.wrap = true;
}

// Returns false when the menu is to close: an interrupting timer, a cancel, a pending quit, or an
// item that ended its screen with a result.
bool mainmenustep(MainMenu& m) {
  SessionState& session = world.session;
  world.loop.frameparity ^= 1;
  updateplaytime();
  if (timersinterrupt(2)) return false;
  if (controlstate(CTRL_CANCEL) > 1 || session.quitstate > 0) {
    if (session.quitstate <= 0) menusound(genword(GEN_CANCELSOUND));
    return false;
  }
  movecursor(m.cursor, genword(GEN_CURSORSOUND));
  int code = m.codes[m.cursor.pt];
  if (code == ENTRY_VOLUME) {
    int v = session.musicvolume;
    if (controlstate(CTRL_LEFT) > 1) v = std::max(0, v - 1);
    if (controlstate(CTRL_RIGHT) > 1) v = std::min(15, v + 1);
    if (v != session.musicvolume) {
      session.musicvolume = v;
      setvolume(v);
    }
  }
  bool closemenu = false;
  if (controlstate(CTRL_USE) > 1) {
    menusound(genword(GEN_ACCEPTSOUND));
    pagecopy(shownpage(), drawpage());  // the screens below draw over the menu
    const MenuLinks& links = world.menulinks;
    PartyStats& ps = game.party.partystats;
    switch (code) {
      case ENTRY_ITEMS:
        if (links.itemsscreen) {
          int r = links.itemsscreen(ps);
          if (r > 0) showtextbox(r);
          closemenu = r != 0;
        }
        break;
      case ENTRY_STATUS:
      case ENTRY_SPELLS:
      case ENTRY_EQUIP: {
        auto screen = code == ENTRY_STATUS   ? links.statusscreen
                      : code == ENTRY_SPELLS ? links.spellsscreen
                                             : links.equipscreen;
        if (!screen) break;
        std::string prompt = code == ENTRY_STATUS   ? globaltext(GT_WHOSESTATUS, "Whose Status?", 20)
                             : code == ENTRY_SPELLS ? globaltext(GT_WHOSESPELLS, "Whose Spells?", 20)
                                                    : globaltext(GT_EQUIPWHO, "Equip Whom?", 20);
        int slot = heropicker(prompt, false);
        // A cancelled picker gives -1, and with no active hero it gives 0 without asking, so the
        // slot is tested for both.
        if (slot >= 0 && slotoccupied(game.party, slot)) screen(slot, ps);
        break;
      }
      case ENTRY_SAVE: {
        int slot = saveloadscreen(0);
        if (slot >= 0) {
          savegame(slot);
          loadwalkabouts();
        }
        break;
      }
      case ENTRY_MAP: minimap(); break;
      case ENTRY_ORDER: teamscreen(genbit(GEN_OPTIONS, OPT_TEAMMODE)); break;
      // A confirmed quit sets quitstate, and the next step of this menu sees it and closes.
      case ENTRY_QUIT: quitconfirm(); break;
      default: break;
    }
    refreshherotags();
    refreshitemtags();
    pollkeys();  // the key that closed the screen above is not new here
    readcontrols();
  }
  return !closemenu;
}

void drawmainmenu(const MainMenu& m, const ModalScreen& s, int page) {
  // Nine entries make a box 100 high; the first line is then at y 56 and the last at 136.
  const int boxh = (m.count - 1) * 10 + 20;
  const int volume = world.session.musicvolume;
  if (screens.links.drawworld) screens.links.drawworld(page);
  drawcenteredboxchecker(160, 100, 120, boxh, 1, page);
  for (int i = 0; i < m.count; i++) {
    int y = static_cast<int>(std::lround(i * 10 - boxh * 0.5 + 106));
    // The bar behind the text shows the volume: 15 makes it 90 wide, inside the box of 120. At 0
    // it is left out.
    if (m.codes[i] == ENTRY_VOLUME && volume > 0) drawcenteredbox(160, y + 4, volume * 6, 10, 1, page);
    int colour = i == m.cursor.pt ? blinkcolour(s) : uicolour(UI_MENU);
    drawtextedged(m.texts[i], centertextx(m.texts[i], 160), y, colour, page);
  }
}

void mainmenu() {
  MainMenu m;
  openmainmenu(m);
  menusound(genword(GEN_ACCEPTSOUND));
  OpenScreen outer = world.openscreen;
  ModalScreen s;
  s.background = -1;  // the world is drawn anew each frame
  beginscreen(s, false);
  while (true) {
    // Marked before the frame starts: the frame's dump shows the cursor the
    // frame began with.
    markscreen("mainmenu", m.cursor.pt);
    startframe(s);
    if (!mainmenustep(m)) break;
    drawmainmenu(m, s, drawpage());
    showframe(s);
  }
  pollkeys();
  clearcontrols();
  // Checked once the menu closes, because something used from its screens may have left the party
  // dead.
  if (partydead()) world.session.gameover = 1;
  world.openscreen = outer;
}

void minimap() {
  const int w = mapw(), h = maph();
  // Each later test is stricter, so the last one that holds sets the scale, and a scale above 1
  // keeps the map within 320 by 200. A map of 70 by 45 gets 4 and covers 280 by 180; one 64 wide
  // misses the 5.
  int scale = 1;
  if (w < 160 && h < 100) scale = 2;
  if (w < 106 && h < 66) scale = 3;
  if (w < 80 && h < 50) scale = 4;
  if (w < 64 && h < 40) scale = 5;
  const int x0 = 160 - (w / 2) * scale, y0 = 100 - (h / 2) * scale;
  int page = shownpage();
  drawcenteredboxchecker(160, 100, 304, 184, 1, page);
  drawcenteredbox(159, 99, w + 3, h + 3, 15, page);
  const MapState& m = world.map;
  const int base1 = m.anim[0].offset + m.tap[0], base2 = m.anim[1].offset + m.tap[20];
  const int step = 20 / scale;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      int t = maptileat(m.tilemap, x, y, 0);
      if (t > 207) t = base2 + t - 207;
      if (t > 159) t = base1 + t - 159;
      int tx = (t % 16) * 20, ty = (t / 16) * 20;
      for (int i = 0; i < scale; i++)
        for (int j = 0; j < scale; j++) {
          // Each tile is cut into scale by scale blocks and one random pixel stands for each, so
          // the picture can differ a little between openings. At scale 4 a block is 5 pixels, and
          // i = 1 begins at 5. The tile pictures are read from page 3, which must hold them at
          // this point.
          int rx = static_cast<int>(plat::randomreal() * step), ry = static_cast<int>(plat::randomreal() * step);
          int colour = pixelget(tx + i * step + rx, ty + j * step + ry, 3);
          pixelput(x0 + scale * x + i, y0 + scale * y + j, colour, page);
        }
    }
  }
  OpenScreen outer = world.openscreen;
  markscreen("minimap", 0);
  ModalScreen s;
  s.keysonly = true;
  beginscreen(s, false);
  const Caravan& c = world.caravan;
  // From pixels to tiles to map pixels, and the integer division has to come first: a trail x of
  // 130 is tile 6, which is 24 to the right of x0 at scale 4.
  const int lx = x0 + c.trailx[0] / 20 * scale, ly = y0 + c.traily[0] / 20 * scale;
  while (true) {
    startframe(s);
    readcontrols();
    updateplaytime();
    bool done = controlstate(CTRL_USE) > 1 || controlstate(CTRL_CANCEL) > 1;
    for (int k = 1; k <= 99 && !done; k++) done = keystate(k) > 1;
    if (done) break;
    boxfill(lx, ly, scale, scale, s.blink ? uicolour(UI_SELECTED) : 0, shownpage());
    pageshow(shownpage());
    dowait();
  }
  pollkeys();
  clearcontrols();
  world.openscreen = outer;
}

// The answer is given by walking: p is the figure's distance from the middle, left for yes and
// right for no. Cancel leaves the loop with left still false, the same as no.
void quitconfirm() {
  std::string prompt = globaltext(GT_QUITPLAYING, "Quit Playing?", 20);
  std::string yes = globaltext(GT_QUITYES, "Yes", 10), no = globaltext(GT_QUITNO, "No", 10);
  OpenScreen outer = world.openscreen;
  ModalScreen s;
  beginscreen(s, true);
  pagecopy(drawpage(), 3);
  pagecopy(drawpage(), shownpage());
  int p = 0, dir = 2, walk = 0;
  bool left = false;
  while (true) {
    markscreen("quit", p);
    startframe(s);
    updateplaytime();
    walk = (walk + 1) % 4;
    if (controlstate(CTRL_CANCEL) > 1) break;
    // Tested against 0 rather than 1, so holding the key keeps the figure walking, 5 pixels a
    // frame.
    if (controlstate(CTRL_LEFT) > 0) {
      p -= 5;
      dir = 3;
    }
    if (controlstate(CTRL_RIGHT) > 0) {
      p += 5;
      dir = 1;
    }
    // Use counts once the figure is more than 20 away, and past 50 the answer is taken by itself.
    // Walking left from 0, the fifth frame reaches -25, where use answers yes, and the eleventh
    // reaches -55 and ends it.
    if ((controlstate(CTRL_USE) > 1 && std::abs(p) > 20) || std::abs(p) > 50) {
      left = p < 0;
      break;
    }
    int page = drawpage();
    drawcenteredbox(160, 95, 200, 42, 15, page);
    drawwalkabout(0, dir * 2 + walk / 2, 0, 150 + p, 90, page);
    drawtextedged(prompt, centertextx(prompt, 160), 80, uicolour(UI_MENU), page);
    drawtextedged(yes, 70, 96, p < -20 ? blinkcolour(s) : uicolour(UI_MENU), page);
    drawtextedged(no, 256 - 8 * static_cast<int>(no.size()), 96, p > 20 ? blinkcolour(s) : uicolour(UI_MENU), page);
    showframe(s);
  }
  endscreen(s);
  if (left) {
    world.session.quitstate = 1;
    fadeoutcolor(0, 0, 0);
  }
  clearcontrols();
  world.openscreen = outer;
}

void swapslots(int a, int b) {
  swapslots(game.party, a, b);
  // The walkabout pictures follow the party's order, so after a swap they have to be loaded again
  // to match it.
  loadherowalkabouts();
}

// Judges a swap in both directions, whichever side was picked first. Two things are protected: the
// active party keeps a hero when one is sent to "-REMOVE-", and a locked slot may trade places
// among the active slots but not with the reserve.
bool teamswapallowed(const TeamRow& picked, const TeamRow& target) {
  const Party& p = game.party;
  if (picked.slot < 0 || target.slot < 0) return false;  // no empty reserve slot behind "-REMOVE-"
  bool pickedactive = picked.slot < ACTIVESLOTS && !picked.remove;
  bool targetactive = target.slot < ACTIVESLOTS && !target.remove;
  int filled = activefilled();
  if (pickedactive && target.remove && filled <= 1) return false;
  if (pickedactive && slotlocked(p, picked.slot) && !targetactive) return false;
  if (!pickedactive && targetactive && slotlocked(p, target.slot)) return false;
  if (picked.remove && targetactive && filled <= 1) return false;
  return true;
}

void teamscreen(bool teammode) {
  Party& party = game.party;
  std::string removetext = globaltext(GT_REMOVEHERO, "-REMOVE-", 10);
  OpenScreen outer = world.openscreen;
  ModalScreen s;
  beginscreen(s, true);
  pagecopy(drawpage(), 3);
  pagecopy(3, drawpage());
  // Cursor and pick positions: 0..3 the active slots, 4 + r reserve row r.
  int cursor = 0, picked = -1, top = 0;
  std::vector<TeamRow> rows;
  // Lists the unlocked heroes in reserve, then the "-REMOVE-" row, which carries the first empty
  // reserve slot, or -1 when the reserve is full. Without team mode the list stays empty and the
  // cursor cannot leave the active slots. It has to run after each swap, as the rows hold slot
  // numbers.
  auto rebuild = [&]() {
    rows.clear();
    if (!teammode) return;
    for (int slot = ACTIVESLOTS; slot < PARTYSLOTS; slot++)
      if (slotoccupied(party, slot) && !slotlocked(party, slot)) rows.push_back(TeamRow{slot, false});
    TeamRow remove{-1, true};
    for (int slot = ACTIVESLOTS; slot < PARTYSLOTS && remove.slot < 0; slot++)
      if (!slotoccupied(party, slot)) remove.slot = slot;
    rows.push_back(remove);
  };
  auto rowat = [&](int pos) { return pos < ACTIVESLOTS ? TeamRow{pos, false} : rows[pos - ACTIVESLOTS]; };
  rebuild();
  while (true) {
    markscreen(teammode ? "team" : "order", cursor);
    startframe(s);
    updateplaytime();
    const int nrows = static_cast<int>(rows.size());
    if (controlstate(CTRL_CANCEL) > 1) {
      if (picked < 0) break;
      picked = -1;
    }
    if (cursor < ACTIVESLOTS) {
      if (controlstate(CTRL_LEFT) > 1) cursor = (cursor + ACTIVESLOTS - 1) % ACTIVESLOTS;
      if (controlstate(CTRL_RIGHT) > 1) cursor = (cursor + 1) % ACTIVESLOTS;
      if (teammode && controlstate(CTRL_UP) > 1) cursor = ACTIVESLOTS + nrows - 1;
      else if (teammode && controlstate(CTRL_DOWN) > 1) cursor = ACTIVESLOTS;
    } else {
      int r = cursor - ACTIVESLOTS;
      if (controlstate(CTRL_UP) > 1) r--;
      else if (controlstate(CTRL_DOWN) > 1) r++;
      // Stepping off either end of the list lands on active slot 0. With 3 rows, down from
      // position 6 gives r = 3 and so 0.
      cursor = r < 0 || r >= nrows ? 0 : ACTIVESLOTS + r;
    }
    if (controlstate(CTRL_USE) > 1) {
      if (picked < 0) {
        picked = cursor;
      } else {
        TeamRow a = rowat(picked), b = rowat(cursor);
        // A refused swap keeps the pick, so another target can be tried. Using the picked active
        // slot again counts as a swap with itself and so drops the pick.
        if (teamswapallowed(a, b)) {
          swapslots(a.slot, b.slot);
          picked = -1;
          rebuild();
          // The swap can change how many reserve rows there are, and rowat does not check its
          // index, so the cursor is held within the new list.
          cursor = std::min(cursor, ACTIVESLOTS + static_cast<int>(rows.size()) - 1);
        }
      }
    }
    // Drawing.
    int page = drawpage();
    drawcenteredbox(160, 66, 130, 38, 1, page);
    for (int k = 0; k < ACTIVESLOTS; k++) {
      bool filled = slotoccupied(party, k);
      if (filled || picked == k) boxfill(k * 30 + 105, 60, 20, 20, uiboxfill(1), page);
      if (filled) drawwalkabout(caravanpicture(k), 4, caravanpicture(k), k * 30 + 105, picked == k ? 54 : 60, page);
    }
    if (cursor < ACTIVESLOTS) drawtextedged(std::string(1, char(24)), cursor * 30 + 111, 52, blinkcolour(s), page);
    if (teammode) {
      const int count = static_cast<int>(rows.size());
      const int v = std::min(count, RESERVEROWS);
      if (cursor >= ACTIVESLOTS) {
        int r = cursor - ACTIVESLOTS;
        if (r < top) top = r;
        if (r >= top + RESERVEROWS) top = r - RESERVEROWS + 1;
      }
      top = std::clamp(top, 0, std::max(0, count - RESERVEROWS));
      int widest = 7;
      for (const TeamRow& row : rows)
        if (!row.remove) widest = std::max(widest, static_cast<int>(party.names[row.slot].size()));
      drawcenteredbox(160, v * 5 + 100, 8 * widest + 16, v * 10 + 10, 1, page);
      bool activepick = picked >= 0 && picked < ACTIVESLOTS;
      for (int r = top; r < std::min(count, top + RESERVEROWS); r++) {
        const TeamRow& row = rows[r];
        std::string text = row.remove ? removetext : party.names[row.slot];
        bool atcursor = cursor == ACTIVESLOTS + r, ispicked = picked == ACTIVESLOTS + r;
        int colour = uicolour(UI_MENU);
        if (ispicked) colour = uicolour(UI_PICKED);
        // While an active slot is picked, the rows it cannot swap with are coloured as unavailable
        // by the same test that later decides the swap.
        if (activepick && !teamswapallowed(rowat(picked), row))
          colour = uicolour(atcursor && s.blink ? UI_CURSORBACKBLINK : UI_UNAVAILABLE);
        else if (atcursor)
          colour = blinkcolour(s, ispicked ? UI_PICKED : UI_SELECTED);
        drawtextedged(text, centertextx(text, 160), (r - top) * 10 + 100, colour, page);
      }
    }
    if (cursor < ACTIVESLOTS && slotoccupied(party, cursor)) {
      const std::string& name = party.names[cursor];
      drawcenteredbox(160, 44, 8 * static_cast<int>(name.size()) + 16, 14, 1, page);
      drawtextedged(name, centertextx(name, 160), 39, uicolour(UI_TEXT), page);
    }
    showframe(s);
  }
  endscreen(s);
  world.openscreen = outer;
}

int heropicker(const std::string& prompt, bool always) {
  const Party& party = game.party;
  int cursor = 0;
  // Counting down leaves the lowest filled slot in cursor, or 0 when none is filled.
  for (int k = ACTIVESLOTS - 1; k >= 0; k--)
    if (slotoccupied(party, k)) cursor = k;
  // With at most one hero there is nothing to ask, so the slot is returned as if chosen, unless
  // always forces the picker.
  if (!always && activefilled() <= 1) {
    pollkeys();
    return cursor;
  }
  OpenScreen outer = world.openscreen;
  ModalScreen s;
  beginscreen(s, true);
  pagecopy(drawpage(), 3);
  pagecopy(3, shownpage());
  pageshow(shownpage());
  pagecopy(3, drawpage());
  int counter = 0, result = -1;
  while (true) {
    markscreen("heropicker", cursor);
    startframe(s);
    updateplaytime();
    counter = (counter + 1) % 4;
    if (controlstate(CTRL_CANCEL) > 1) break;
    auto step = [&](int by) {
      for (int n = 1; n <= ACTIVESLOTS; n++) {
        // Adding 2 * ACTIVESLOTS keeps the left side of % from going negative: with four slots,
        // cursor 0 and by -1, n = 1 gives 7 % 4 = 3. The last n comes back to the cursor itself,
        // so a lone hero stays chosen.
        int k = (cursor + by * n + 2 * ACTIVESLOTS) % ACTIVESLOTS;
        if (slotoccupied(party, k)) {
          cursor = k;
          return;
        }
      }
    };
    if (controlstate(CTRL_LEFT) > 1) step(-1);
    if (controlstate(CTRL_RIGHT) > 1) step(1);
    if (controlstate(CTRL_USE) > 1) {
      result = cursor;
      break;
    }
    int page = drawpage();
    drawcenteredbox(160, 100, 140, 52, 1, page);
    for (int k = 0; k < ACTIVESLOTS; k++) {
      if (!slotoccupied(party, k)) continue;
      int q = caravanpicture(k);
      drawwalkabout(q, 4 + (k == cursor ? counter / 2 : 0), q, k * 30 + 100, 100, page);
    }
    drawtextedged(std::string(1, char(25)), cursor * 30 + 106, 90, blinkcolour(s), page);
    drawtextedged(prompt, centertextx(prompt, 160), 80, uicolour(UI_TEXT), page);
    showframe(s);
  }
  endscreen(s);
  pollkeys();
  clearcontrols();
  world.openscreen = outer;
  return result;
}

void textentry(std::string& text, int maxlen) {
  // Comes before the length test so that a full text can still be shortened.
  if (keystate(14) > 1 && !text.empty()) text.pop_back();
  bool shift = keystate(42) > 0 || keystate(54) > 0;
  if (static_cast<int>(text.size()) >= maxlen) return;
  if (keystate(57) > 1) {
    text += ' ';
    return;
  }
  // At most one character is added per call: of several keys pressed in one frame, the lowest code
  // that types something wins.
  for (int code = 2; code <= 53; code++) {
    if (keystate(code) <= 1) continue;
    char ch = keychar(code, shift);
    if (ch == 0) continue;
    text += ch;
    return;
  }
}

void heronaming(int slot) {
  if (!validpartyslot(slot)) return;
  Party& party = game.party;
  int h = party.hero[slot] - 1;
  IntArray rec(HeroRecord::WORDS, 0);
  if (h >= 0) loadhero(rec, h);
  // An empty slot leaves the record zeroed, so it takes the default of 16, as does a hero with no
  // limit set.
  int maxlen = rec[HeroRecord::NAMELIMIT] > 0 ? rec[HeroRecord::NAMELIMIT] : 16;
  std::string& name = party.names[slot];
  std::string prompt = globaltext(GT_NAMEHERO, "Name the Hero", 20);
  // At least as long as the present name, which may already exceed the limit, so the field drawn
  // behind it covers it.
  std::string field(static_cast<size_t>(std::max<int>(maxlen, static_cast<int>(name.size()))), ' ');
  std::string old = name;
  int joyflag = genword(GEN_JOYSTICKLOADED);
  game.gen[GEN_JOYSTICKLOADED] = 1;
  OpenScreen outer = world.openscreen;
  ModalScreen s;
  beginscreen(s, true);
  pagecopy(drawpage(), 3);
  pagecopy(3, shownpage());
  pageshow(shownpage());
  // If the screen was faded out, it is faded in here and out again at the end, so the caller gets
  // it back as it was.
  bool faded = !eng.palette.screenfadedin;
  if (faded) fadeinmaster(eng.palette.master);
  int fg = eng.text.foreground, bg = eng.text.background;
  pagecopy(3, drawpage());
  while (true) {
    markscreen("naming", static_cast<int>(name.size()));
    startframe(s);
    updateplaytime();
    int page = drawpage();
    drawcenteredbox(160, 100, 168, 32, 1, page);
    // The space key is left to textentry, which types a blank, so it does not close the screen
    // even if it is also bound to use.
    if (controlstate(CTRL_USE) > 1 && keystate(57) == 0) break;
    // Typing changes the party's name directly, through the reference. Cancel puts the old name
    // back but stays on the screen; use is the only way out.
    if (controlstate(CTRL_CANCEL) > 1) name = old;
    textentry(name, maxlen);
    drawtextedged(prompt, centertextx(prompt, 160), 90, uicolour(UI_TEXT), page);
    settextcolors(uicolour(UI_CURSORBACK), uicolour(UI_CURSORBACK));
    drawtext(field, centertextx(field, 161), 101, page);
    settextcolors(fg, bg);
    drawtextedged(name, centertextx(name, 160), 100, uicolour(UI_MENU), page);
    showframe(s);
  }
  endscreen(s);
  if (faded) fadeoutcolor(0, 0, 0);
  game.gen[GEN_JOYSTICKLOADED] = joyflag;
  world.openscreen = outer;
}
