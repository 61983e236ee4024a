// The main menu, the minimap, the quit confirmation, the party order and
// team screen, the hero picker and hero naming.
#pragma once

#include <string>

#include "engine/screenkit.h"

// Menu entry codes.
enum MenuEntry {
  ENTRY_QUIT = 0,
  ENTRY_STATUS = 1,
  ENTRY_MAP = 2,
  ENTRY_SPELLS = 3,
  ENTRY_ITEMS = 4,
  ENTRY_EQUIP = 5,
  ENTRY_SAVE = 6,
  ENTRY_VOLUME = 7,
  ENTRY_ORDER = 8,
};

// The entries of the menu in order: Items, Spells, Status, Equip,
// Order/Team, Map, Save, Quit, Volume; Map is left out when gmap(2) is 0 and
// Save when gmap(3) is 0. Returns the count written to codes.
int menuentries(int codes[9]);
// The text of an entry (its global text, or its default).
std::string menuentrytext(int code);

constexpr int MENUCODES = 9;

// The main menu's state: its entries (codes and texts) and the cursor.
struct MainMenu {
  int codes[MENUCODES] = {};
  std::string texts[MENUCODES];
  int count = 0;
  MenuCursor cursor;
};

// Sets the menu up: the entries of this map, the cursor on the first.
void openmainmenu(MainMenu& m);
// One frame of the menu: play time and timers (a timer that interrupts
// closes the menu), the cursor, the volume entry's left and right, and use,
// which opens the entry's screen (the items screen may close the menu).
// False when the menu closes.
bool mainmenustep(MainMenu& m);
// Draws one frame of the menu over the world from the state.
void drawmainmenu(const MainMenu& m, const ModalScreen& s, int page);
// Runs the main menu.
void mainmenu();
void minimap();
void quitconfirm();
// Exchanges every per-slot party table of party slots a and b, then reloads
// the party's walkabouts.
void swapslots(int a, int b);
// The order screen, or with teammode the team screen with the reserve list.
void teamscreen(bool teammode);
// The slot of an active hero (0..3) the player picks, or -1. Without
// `always`, one active hero or none is returned at once.
int heropicker(const std::string& prompt, bool always);
// The naming screen for the hero in party slot `slot`.
void heronaming(int slot);
// One frame of typing into text (at most one change, maxlen characters).
void textentry(std::string& text, int maxlen);
// The character scan code `code` types, with or without Shift; 0 none.
char keychar(int code, bool shift);
// A row of the team screen: a party slot (an active one, 0..3, or one of
// the reserve, 4..40), or the "-REMOVE-" row that stands for the lowest
// empty reserve slot (slot -1 when every reserve slot is filled).
struct TeamRow {
  int slot = -1;
  bool remove = false;
};
// Whether the team screen swaps the picked row with the target row.
bool teamswapallowed(const TeamRow& picked, const TeamRow& target);
