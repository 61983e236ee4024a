// The shop menu with its services, the buy and hire screen, the sell screen
// and the inn screen, all on the modal-screen kit.
#include <algorithm>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/palette.h"
#include "engine/screenkit.h"
#include "engine/sprites.h"
#include "engine/text.h"
#include "engine/tilemap.h"
#include "engine/video.h"
#include "game/equipment.h"
#include "game/game.h"
#include "game/globaltexts.h"
#include "game/inventory.h"
#include "game/levels.h"
#include "game/records.h"
#include "screens/equipscreen.h"
#include "screens/items.h"
#include "screens/mainmenu.h"
#include "screens/shops.h"
#include "script/script.h"
#include "world/heroes.h"
#include "world/timers.h"
#include "world/world.h"

namespace {

// Global-text slots and defaults of the services' labels, by menu code.
constexpr int LABELSLOT[SHOPSERVICES] = {GT_SHOPBUY,   GT_SHOPSELL, GT_SHOPHIRE, GT_SHOPINN,
                                         GT_MENUEQUIP, GT_MENUSAVE, GT_MENUMAP,  GT_MENUTEAM};
// Indexed by the same code as LABELSLOT, so a change to the order of ShopService has to be made in
// both tables. shopmenu hands these words to globaltext as the defaults.
constexpr const char* LABEL[SHOPSERVICES] = {"Buy", "Sell", "Hire", "Inn", "Equip", "Save", "Map", "Team"};


// Shows a screen as open in the state dump; returns the outer one, which
// the screen puts back when it ends (a run that ends inside the screen
// dumps it as open).
ItemsScreenView openview(const std::string& name, int cursor) {
  ItemsScreenView outer = items.open;
  items.open = {name, cursor, -1};
  return outer;
}

// The main loop's fade-in counter as the shop screens run it: at 1 the
// screen fades in and the keys are read afresh; above 1 it counts down.
void shopfadein(int& fadecountdown) {
  // The inn screen and the shop menu call this after presentframe, so the fade brings up a picture
  // that is already drawn. shopmenu sets the counter to 1 after a stay at the inn, which makes the
  // darkened screen come back here.
  if (fadecountdown == 1) {
    fadecountdown = 0;
    fadeinmaster(eng.palette.master);
    pollkeys();
  } else if (fadecountdown > 1) {
    fadecountdown--;
  }
}

// The map's tileset onto page 3, map layer 0 at the camera drawn and kept
// as the background.
void shopbackground() {
  // Page 3 serves twice: it holds the tiles first and is then overwritten with the finished
  // picture. That is why the tileset is loaded again on each call, and why the copy has to come
  // last.
  pageload(world.session.gamebase + ".til", gmapword(0), 3);
  drawmaplayer(world.caravan.camx, world.caravan.camy, 0, 0, drawpage(), false);
  pagecopy(drawpage(), 3);
}

// A message box of the buy and sell screens, while it has frames left.
void drawmessage(const ModalScreen& s, ShopMessage& message, int page) {
  // Each call uses up one of the message's frames, so it belongs in the loop once a frame. The box
  // allows 8 pixels a character plus 8: a text of 14 characters gets 120.
  if (message.frames <= 0) return;
  int w = 8 * static_cast<int>(message.text.size()) + 8;
  drawcenteredbox(160, 178, w, 12, message.style, page);
  drawtextedged(message.text, centertextx(message.text, 160), 173, blinkcolour(s), page);
  message.frames--;
}

void drawmoneybox(const std::string& moneyname, int page) {
  std::string text = spacednumber(world.loop.money) + " " + moneyname;
  drawcenteredbox(240, 20, 8 * static_cast<int>(text.size()) + 8, 12, 4, page);
  drawtextedged(text, centertextx(text + " ", 240), 15, uicolour(UI_TEXT), page);
}

// ---- Buy and hire -------------------------------------------------------------

// A hero entry's battle picture: frames 0..3 of its ".pt0" set and its
// 16-colour palette.
constexpr int HIREFRAMES = 4;
// Two words for width and height, then the pixels at two to a byte: 32 by 40 makes 640 bytes or
// 320 words, so a frame takes 322 words.
constexpr int HIREFRAMEWORDS = 2 + (32 * 40 / 2 + 1) / 2;
// The frame shown for each of the 16 animation steps.
constexpr int HIRESTEPFRAME[16] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 3, 3, 0};

// What the right half of the screen shows for the entry under the cursor. It is rebuilt on a
// cursor key or after an attempt to buy, not on each frame, so the records and the picture are not
// read from the lumps all the time.
struct BuyInfo {
  std::string lines[4];  // rows 1..4 below the name: description, description, equip/HP, stock
  int colour[4] = {};
  std::string price1, price2;
  bool hero = false;  // a hero entry: its picture is shown
  IntArray picture = IntArray(static_cast<size_t>(HIREFRAMES) * HIREFRAMEWORDS, 0);
  IntArray palette = IntArray(8, 0);
};

// The record goes onto page 2, used as a byte store (page 3 holds the
// background), and the frames are cut from there.
void loadhirepicture(int picture, int palette, BuyInfo& info) {
  std::fill(info.picture.begin(), info.picture.end(), 0);
  for (int f = 0; f < HIREFRAMES; f++) {
    // The sizes are written before the picture number is tested, so a hero without a picture still
    // has four well-formed, empty frames to draw.
    info.picture[static_cast<size_t>(f) * HIREFRAMEWORDS] = SPRITESETS[0].w;
    info.picture[static_cast<size_t>(f) * HIREFRAMEWORDS + 1] = SPRITESETS[0].h;
  }
  if (picture < 0) return;
  selectrecordbuffer(nullptr, 0, SPRITESETS[0].recordsize, 2);
  readbufferrecord(game.paths.gamebase + ".pt0", picture, 0);
  for (int f = 0; f < HIREFRAMES; f++)
    grabsprite(info.picture, f * HIREFRAMEWORDS, spriteframeoffset(0, f), 0, SPRITESETS[0].w, SPRITESETS[0].h, 2);
  loadpalette16(info.palette, 0, palette, 0, picture);
}

void buildbuyinfo(int shop, int mode, const ShopEntries& entries, int entry, const std::vector<std::string>& table,
                  const PartyStats& partystats, BuyInfo& info) {
  // Several lines below are set under a condition, so without this reset an entry could show the
  // equip or stock line of the one before it.
  info = BuyInfo{};
  const std::string& moneyname = table[32];
  splitpriceline(buypriceline(mode, entries, entry, moneyname), info.price1, info.price2);
  int thing = entries.at(entry, StockEntry::THING);
  if (entries.at(entry, StockEntry::KIND) == STOCK_ITEM) {
    IntArray record(ItemRecord::WORDS, 0);
    if (thing >= 0 && thing < ITEMRECORDS) loaditem(record, thing);
    std::string description = readcharstring(record, ItemRecord::DESCRIPTION, ItemRecord::DESCRIPTIONMAX, 0);
    if (description.size() > 40) description.resize(40);
    splitdescription(description, info.lines[0], info.lines[1]);
    info.colour[0] = info.colour[1] = uicolour(UI_DISABLED);
    int slot = record[ItemRecord::EQUIPSLOT];
    std::string equip = globaltext(GT_EQUIPLABEL, "Equip:", 10) + " ";
    if (slot == 1) info.lines[2] = equip + globaltext(GT_WEAPON, "Weapon", 10);
    // Slots 2 to 5 take their names from global texts 25 to 28; slot 1 has its own text above.
    // Another value leaves the line empty.
    if (slot >= 2 && slot <= 5) info.lines[2] = equip + table[static_cast<size_t>(23 + slot)];
  } else {
    IntArray hero(HeroRecord::WORDS, 0);
    if (thing >= 0) loadhero(hero, thing);
    info.hero = true;
    loadhirepicture(hero[HeroRecord::BATTLEPICTURE], hero[HeroRecord::BATTLEPALETTE], info);
    int level = hero[HeroRecord::JOINLEVEL];
    // A negative join level stands for the party's average level, so the HP shown follows the
    // party's progress.
    if (level < 0) level = partyaveragelevel(partystats);
    IntArray weapon(ItemRecord::WORDS, 0);
    int w = hero[HeroRecord::DEFAULTWEAPON];
    // Without a valid default weapon the record stays at zeros and adds nothing to the HP.
    if (w >= 0 && w < ITEMRECORDS) loaditem(weapon, w);
    long long hp = static_cast<long long>(statcurve(level, hero[HeroRecord::statlo(0)], hero[HeroRecord::stathi(0)])) +
                   weapon[ItemRecord::bonus(STAT_HP)];
    info.lines[2] = std::to_string(hp) + " " + table[0];
    // Row 1 is free for this notice because a hero entry has no description. buyflags uses the
    // same test to make the entry unaffordable.
    if (!activeslotfree()) {
      info.lines[0] = globaltext(GT_NOROOM, "No Room in Party", 20);
      info.colour[0] = uicolour(UI_DISABLED);
    }
  }
  info.colour[2] = uicolour(UI_MENU);
  int32_t counter = stockcounter(shop, entry);
  // The counter is one above the stock, so 4 is shown as 3. Unlimited stock is negative and gets
  // no line.
  if (counter > 1) {
    info.lines[3] = spacednumber(counter - 1) + " " + globaltext(GT_INSTOCK, "in stock", 20) + " ";
    info.colour[3] = uicolour(UI_MENU);
  }
}

// The search begins one step away from `from`, which is not tested itself. Starting at -1 with
// step 1 therefore finds the first visible entry; -1 as the result means there is none in that
// direction.
int nextvisible(const BuyFlags& flags, int last, int from, int step) {
  for (int j = from + step; j >= 0 && j <= last; j += step)
    if (!flags.hidden[j]) return j;
  return -1;
}

}  // namespace

void buyscreen(int shop, int mode, const IntArray& shoprecord, PartyStats& partystats) {
  std::vector<std::string> table;
  loadglobaltexts(table);
  // Guarantees that index 32, the name of the money, exists even if fewer texts were loaded.
  table.resize(33);
  ShopEntries entries;
  loadshopstock(entries, shop);
  int last = lastshopentry(shoprecord);
  // Must come before buyflags, which reads the counters to find what is sold out.
  setupstock(shop, entries, last);
  BuyFlags flags;
  buyflags(shop, mode, entries, last, flags);
  // Returns before the view and the modal screen are opened, so there is nothing to put back.
  if (flags.visible == 0) return;
  int cursor = nextvisible(flags, last, -1, 1);
  int top = 0;
  ItemsScreenView outer = openview(mode == 0 ? "buy" : "hire", cursor);
  BuyInfo info;
  buildbuyinfo(shop, mode, entries, cursor, table, partystats, info);
  ShopMessage message;
  int step = 0;  // the battle picture's animation step, every second frame
  ModalScreen s;
  beginscreen(s, false);
  while (true) {
    startframe(s);
    updateplaytime();
    if (s.blink) step = (step + 1) % 16;
    if (controlstate(CTRL_UP) > 1) {
      int j = nextvisible(flags, last, cursor, -1);
      // With nothing visible above, the cursor falls back to the first visible entry, so it stops
      // at the top instead of wrapping.
      cursor = j >= 0 ? j : nextvisible(flags, last, -1, 1);
      top = std::min(top, cursor);
      buildbuyinfo(shop, mode, entries, cursor, table, partystats, info);
    }
    if (controlstate(CTRL_DOWN) > 1) {
      int j = nextvisible(flags, last, cursor, 1);
      if (j >= 0) cursor = j;
      buildbuyinfo(shop, mode, entries, cursor, table, partystats, info);
    }
    if (controlstate(CTRL_CANCEL) > 1) {
      loadherowalkabouts();
      break;
    }
    if (controlstate(CTRL_USE) > 1) {
      // The result is not needed, since the message tells of a purchase and of a refusal alike.
      // The flags are computed for the whole list again because money, trade-ins, tags and party
      // room can change other entries too.
      buyentry(shop, mode, entries, cursor, flags.unaffordable[cursor], partystats, message);
      buyflags(shop, mode, entries, last, flags);
      // The entry just bought may have vanished, being sold out or hidden by a tag. The cursor
      // looks upwards first, then downwards, and the screen closes when nothing is left to offer.
      if (flags.hidden[cursor]) {
        int j = nextvisible(flags, last, cursor, -1);
        if (j < 0) j = nextvisible(flags, last, cursor, 1);
        if (j < 0) {
          loadherowalkabouts();
          break;
        }
        cursor = j;
        top = std::min(top, cursor);
      }
      buildbuyinfo(shop, mode, entries, cursor, table, partystats, info);
    }
    items.open.cursor = cursor;

    int page = drawpage();
    drawcenteredbox(80, 94, 150, 168, 1, page);
    drawcenteredbox(240, 94, 150, 168, 1, page);
    drawmoneybox(table[32], page);
    std::string name = stockname(entries, cursor);
    drawtextedged(name, centertextx(name, 240), 30, uicolour(UI_MENU), page);
    for (int row = 0; row < 4; row++)
      if (!info.lines[row].empty())
        drawtextedged(info.lines[row], centertextx(info.lines[row], 240), 30 + 10 * (row + 1), info.colour[row], page);
    if (info.hero) {
      drawcenteredbox(240, 130, 36, 44, 4, page);
      // The table gives a frame number, which is scaled to that frame's first word: step 11 shows
      // frame 2, at word 644.
      spritedraw(info.picture, HIRESTEPFRAME[step] * HIREFRAMEWORDS, info.palette, 0, 224, 110, page, true);
    }
    // The list: visible entries from the first shown, 15 rows.
    int row = 0;
    bool cursorshown = false;
    for (int j = top; j <= last && row < 15; j++) {
      if (flags.hidden[j]) continue;
      bool poor = flags.unaffordable[j];
      int colour = poor ? uicolour(UI_DISABLED) : uicolour(UI_MENU);
      if (j == cursor) {
        colour = poor ? blinkcolour(s, UI_MENU) : blinkcolour(s);
        cursorshown = true;
      }
      std::string entryname = stockname(entries, j);
      drawtextedged(entryname, 10, row * 10 + 15, colour, page);
      row++;
    }
    // Scrolls down by one visible entry a frame, with effect from the next frame. When the cursor
    // steps onto the 16th visible entry, this frame still shows 1 to 15 and the next shows 2 to
    // 16. If the entry at `top` is itself hidden, the first such step leaves the view as it was.
    if (row == 15 && !cursorshown && cursor > top) {
      int j = nextvisible(flags, last, top, 1);
      if (j >= 0) top = j;
    }
    // The price box is there for every entry, a narrow empty one for an
    // entry that costs nothing.
    int lines = info.price2.empty() ? 1 : 2;
    int w = 8 * static_cast<int>(std::max(info.price1.size(), info.price2.size())) + 8;
    drawcenteredbox(160, 186, w, lines == 1 ? 12 : 22, 1, page);
    drawtextedged(info.price1, centertextx(info.price1, 160), lines == 1 ? 182 : 177, uicolour(UI_TEXT), page);
    if (lines == 2) drawtextedged(info.price2, centertextx(info.price2, 160), 187, uicolour(UI_TEXT), page);
    // Drawn after the other boxes, so that the message lies on top of the price box.
    drawmessage(s, message, page);
    showframe(s);
  }
  endscreen(s);
  items.open = outer;
}

// ---- Selling --------------------------------------------------------------------

void sellscreen(int shop, const IntArray& shoprecord, PartyStats& partystats) {
  (void)partystats;
  std::vector<std::string> table;
  loadglobaltexts(table);
  table.resize(33);
  // The reference is taken after the resize, which may move the strings to new memory and would
  // leave an earlier reference dangling.
  const std::string& moneyname = table[32];
  ShopEntries entries;
  loadshopstock(entries, shop);
  int last = lastshopentry(shoprecord);
  // Needed here as well, since a party may sell before it has ever opened the buy screen. sellslot
  // adds to counters above 0, so a counter not set up would miss the item sold.
  setupstock(shop, entries, last);
  SellValues values;
  sellvalues(entries, last, values);
  int cursor = 0, top = 0;
  ItemsScreenView outer = openview("sell", cursor);
  std::string info = sellinfoline(entries, last, values, cursor, moneyname);
  ShopMessage message;
  ModalScreen s;
  beginscreen(s, false);
  while (true) {
    startframe(s);
    updateplaytime();
    int before = cursor;
    // The inventory is a grid of three columns, so up and down move by 3 and `top` stays a
    // multiple of 3.
    if (controlstate(CTRL_UP) > 1 && cursor > 2) {
      cursor -= 3;
      if (cursor < top) top -= 3;
    }
    if (controlstate(CTRL_DOWN) > 1 && cursor < INVENTORYSLOTS - 3) {
      cursor += 3;
      // The window holds 63 slots, or 21 rows. From slot 61 the cursor goes to 64, past the last
      // shown slot 62, so `top` becomes 3.
      if (cursor > top + 62) top += 3;
    }
    // Left and right wrap inside the row: left from 3 goes to 5, and right from 5 goes to 3.
    if (controlstate(CTRL_LEFT) > 1) cursor = cursor % 3 == 0 ? cursor + 2 : cursor - 1;
    if (controlstate(CTRL_RIGHT) > 1) cursor = cursor % 3 == 2 ? cursor - 2 : cursor + 1;
    // The wrap looks at columns alone, so this holds the cursor inside the inventory should the
    // last row be incomplete.
    cursor = std::clamp(cursor, 0, INVENTORYSLOTS - 1);
    if (cursor != before) info = sellinfoline(entries, last, values, cursor, moneyname);
    if (controlstate(CTRL_CANCEL) > 1) {
      loadherowalkabouts();
      break;
    }
    if (controlstate(CTRL_USE) > 1 && sellslot(shop, entries, last, values, cursor, message)) {
      // The sale may have emptied the slot or switched tags that other items depend on, so the
      // values come first and the line, which reads them, second.
      sellvalues(entries, last, values);
      info = sellinfoline(entries, last, values, cursor, moneyname);
    }
    items.open.cursor = cursor;

    int page = drawpage();
    drawcenteredbox(160, 92, 304, 176, 1, page);
    for (int slot = top; slot <= top + 62 && slot < INVENTORYSLOTS; slot++) {
      int x = (slot % 3) * 96 + 20, y = (slot - top) / 3 * 8 + 12;
      // The item test keeps an empty slot from being drawn as one that cannot be sold.
      bool no = values.unsellable[slot] && inventoryslotitem(slot) >= 0;
      int fg = no ? uicolour(UI_DISABLED) : uicolour(UI_MENU), bg = 0;
      if (slot == cursor) {
        fg = no ? uicolour(UI_BOXFILL) : blinkcolour(s);
        bg = uicolour(UI_CURSORBACKBLINK);
      }
      settextcolors(fg, bg);
      drawtext(game.inventory.slots[slot].text, x, y, page);
    }
    // Clears the background colour that the cursor's slot may have left set.
    settextcolors(uicolour(UI_MENU), 0);
    drawcenteredboxchecker(160, 180, 312, 20, 4, page);
    drawtextedged(info, centertextx(info, 160), 175, uicolour(UI_TEXT), page);
    std::string money = spacednumber(world.loop.money) + " " + moneyname;
    // It sits on the box's top edge: a band of the box's fill behind it
    // keeps the edge and the map above the box off the figures.
    const int moneyx = 310 - 8 * static_cast<int>(money.size());
    boxfill(moneyx - 1, 0, 8 * static_cast<int>(money.size()) + 2, 10, uiboxfill(1), page);
    settextcolors(uicolour(UI_BOXFILL), 0);
    drawtext(money, moneyx, 1, page);
    drawmessage(s, message, page);
    showframe(s);
  }
  endscreen(s);
  items.open = outer;
}

// ---- The inn ----------------------------------------------------------------------

bool innscreen(int& choice, int price, int& fadecountdown, PartyStats& partystats) {
  std::vector<std::string> table;
  loadglobaltexts(table);
  table.resize(33);
  const std::string& moneyname = table[32];
  const std::string pay = globaltext(GT_PAY, "Pay", 10), cancel = globaltext(GT_CANCEL, "Cancel", 10);
  const std::string costs = globaltext(GT_INNCOSTS, "THE INN COSTS", 20), have = globaltext(GT_YOUHAVE, "You have", 20);
  // Brings the caller's value to 0 or 1, which the flip with ^= 1 below depends on.
  choice = choice != 0 ? 1 : 0;
  ItemsScreenView outer = openview("inn", choice);
  ModalScreen s;
  beginscreen(s, true);
  // The drawing page as it stands becomes the background. It is copied once, before a box is
  // drawn, so that the boxes do not become part of it.
  pagecopy(drawpage(), 3);
  bool paid = false;
  while (true) {
    startframe(s);
    updateplaytime();
    if (controlstate(CTRL_CANCEL) > 1) {
      // The choice goes back to the caller, so leaving by the cancel key reads the same as
      // choosing "Cancel".
      choice = 1;
      break;
    }
    // A direction flips the choice, there being two of them. The break keeps two directions
    // pressed in the same frame from flipping it back.
    for (int c = CTRL_UP; c <= CTRL_RIGHT; c++)
      if (controlstate(c) > 1) {
        choice ^= 1;
        break;
      }
    if (controlstate(CTRL_USE) > 1) {
      // When the party has less than the price, "Pay" does nothing and the screen stays open. Only
      // the money is taken here; the caller does the healing through innrest.
      if (choice == 0 && price <= world.loop.money) {
        addmoney(-static_cast<long long>(price));
        paid = true;
        break;
      }
      if (choice == 1) break;
    }
    items.open.cursor = choice;

    int page = drawpage();
    for (int slot = 0; slot < ACTIVESLOTS; slot++) {
      if (!slotoccupied(game.party, slot)) continue;
      const std::string& name = game.party.names[slot];
      int y = slot * 10 + 5;
      drawtextedged(name, 128 - 8 * static_cast<int>(name.size()), y, uicolour(UI_TEXT), page);
      // Widened before abs, because the lowest int has no positive counterpart in int.
      std::string hp = std::to_string(std::abs(static_cast<long long>(partystats.stat[slot][ROW_CURRENT][STAT_HP]))) +
                       "/" + std::to_string(std::abs(static_cast<long long>(partystats.stat[slot][ROW_MAXIMUM][STAT_HP])));
      drawtextedged(hp, 136, y, uicolour(UI_TEXT), page);
    }
    drawcenteredboxchecker(160, 90, 200, 60, 1, page);
    boxfill(130, 92, 60, 22, uicolour(UI_CURSORBACK), page);
    std::string line1 = costs + spacednumber(price) + " " + moneyname;
    std::string line2 = have + spacednumber(world.loop.money) + " " + moneyname;
    drawtextedged(line1, centertextx(line1, 160), 70, uicolour(UI_TEXT), page);
    drawtextedged(line2, centertextx(line2, 160), 80, uicolour(UI_TEXT), page);
    drawtextedged(pay, centertextx(pay, 160), 94, choice == 0 ? blinkcolour(s) : uicolour(UI_MENU), page);
    drawtextedged(cancel, centertextx(cancel, 160), 102, choice == 1 ? blinkcolour(s) : uicolour(UI_MENU), page);
    presentframe(s);
    shopfadein(fadecountdown);
    dowait();
  }
  endscreen(s);
  items.open = outer;
  return paid;
}

// ---- The shop menu -------------------------------------------------------------------

void shopmenu(int shop, int& fadecountdown, PartyStats& partystats) {
  IntArray record;
  loadshoprecord(record, shop);
  std::string name = readcharstring(record, ShopRecord::NAME, ShopRecord::NAMEMAX, 0);
  // One place more than there are services, for the "Exit" row.
  int codes[SHOPSERVICES + 1] = {};
  std::string labels[SHOPSERVICES + 1];
  int n = 0;
  // Packs the services offered into rows without gaps. A mask of 11 has bits 0, 1 and 3 set and
  // gives Buy, Sell and Inn in rows 0 to 2, with n = 3 as the row of "Exit".
  for (int code = 0; code < SHOPSERVICES; code++)
    if (record[ShopRecord::SERVICES] & (1 << code)) {
      codes[n] = code;
      labels[n] = globaltext(LABELSLOT[code], LABEL[code], 10);
      n++;
    }
  if (n == 0) return;
  // A shop with one service opens it without showing the menu and closes when it ends. Cancel is
  // disregarded in that case, so the service does run.
  bool atonce = n == 1;
  codes[n] = -1;
  labels[n] = globaltext(GT_SHOPEXIT, "Exit", 10);
  MenuCursor cursor{0, 0, 0, n, 0, false};
  ItemsScreenView outer = openview("shop", 0);
  shopbackground();
  ModalScreen s;
  beginscreen(s, false);
  while (true) {
    startframe(s);
    updateplaytime();
    movecursor(cursor, 0);
    items.open.cursor = cursor.pt;
    bool leave = controlstate(CTRL_CANCEL) > 1 || (controlstate(CTRL_USE) > 1 && cursor.pt == n);
    if (leave && !atonce) {
      // Clears the keys that closed the menu, so that the code running next does not take the same
      // press as its own.
      eng.input.controlstate[CTRL_USE] = 0;
      eng.input.controlstate[CTRL_CANCEL] = 0;
      break;
    }
    if (atonce || controlstate(CTRL_USE) > 1) {
      bool stop = false;
      switch (codes[cursor.pt]) {
        case SERVICE_BUY: buyscreen(shop, 0, record, partystats); break;
        case SERVICE_HIRE: buyscreen(shop, 1, record, partystats); break;
        case SERVICE_SELL: sellscreen(shop, record, partystats); break;
        case SERVICE_MAP:
          // Page 3 holds the shop's background at this point, so the tileset is put back before
          // the map is drawn.
          pageload(world.session.gamebase + ".til", gmapword(0), 3);
          minimap();
          break;
        case SERVICE_TEAM:
          // The screens behind the links are optional; where one is not set, the row does nothing.
          if (items.links.teamscreen) items.links.teamscreen(true);
          break;
        case SERVICE_EQUIP:
          if (items.links.heropicker) {
            int slot = items.links.heropicker(globaltext(GT_EQUIPWHO, "Equip Who?", 20));
            if (slot >= 0) equipscreen(slot, partystats);
          }
          break;
        case SERVICE_SAVE:
          if (items.links.savescreen) items.links.savescreen();
          loadherowalkabouts();
          break;
        case SERVICE_INN: {
          int choice = 0;
          if (innscreen(choice, record[ShopRecord::INNPRICE], fadecountdown, partystats)) {
            // The rest comes before the script, which thus starts with the heroes already
            // restored.
            innrest(partystats);
            int script = record[ShopRecord::INNSCRIPT];
            if (script < 1) {
              fadeoutcolor(0, 0, 80);
              // Asks for the fade-in that must follow the fade to black. If the menu goes on, its
              // next frame does it; if the inn was the one service, the counter is left at 1 for
              // the caller.
              fadecountdown = 1;
            } else if (startscript(script, scripts.currentscript + 1, true, "inn", 1) == 1) {
              // The menu closes once the script has started, so that the script can run.
              stop = true;
            }
          }
          break;
        }
        default: break;
      }
      if (stop || atonce) break;
      // The service may have drawn over page 3, as the map does with its tileset, so the
      // background is made again.
      shopbackground();
    }

    int page = drawpage();
    int h = n * 10 + 20;
    // The centre is set so that the top edge stays at 104 whatever the number of rows. With n = 3
    // the height is 50 and the centre 129, so the box reaches 154 and holds the four rows at 109
    // to 139.
    drawcenteredbox(160, static_cast<int>(h * 0.5 + 104), 96, h, 1, page);
    drawcenteredbox(160, 90, 8 * static_cast<int>(name.size()) + 8, 16, 1, page);
    drawtextedged(name, centertextx(name, 160), 85, uicolour(UI_TEXT), page);
    for (int i = 0; i <= n; i++)
      drawtextedged(labels[i], centertextx(labels[i], 160), i * 10 + 109,
                    i == cursor.pt ? blinkcolour(s) : uicolour(UI_MENU), page);
    presentframe(s);
    shopfadein(fadecountdown);
    dowait();
  }
  endscreen(s);
  items.open = outer;
}
