// The status screen of the main menu.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/party.h"

constexpr int STATUSLINES = 26;

// What the status screen shows of one hero besides its stats: whether one
// of its battle-menu spell lists is an MP list or a level-MP list, its
// battle bit set, and the element lines.
struct StatusHero {
  bool hasmp = false;
  bool haslevelmp = false;
  int32_t bits[PARTYBITWORDS] = {};
  std::string line[STATUSLINES];
  int lines = 0;
};

// Sets up the hero of party slot `slot`; table holds global texts 0..32.
void setupstatushero(int slot, const std::vector<std::string>& table, StatusHero& hero);

// The status screen's state: the party slot shown, the page (0 stats, 1
// element lines, 2 rename), the element lines' scroll, the global texts
// 0..32 and the labels, and the hero's lines.
struct StatusScreen {
  int slot = 0;
  int page = 0;
  int scroll = 0;
  std::vector<std::string> table;
  std::string experience, level, fornext;
  StatusHero hero;
};

// Sets the state up on party slot `slot` (0 outside the active party).
void openstatusscreen(StatusScreen& st, int slot);
// One frame of the controls: cancel closes the screen (false), use turns
// the page, left and right go to the previous or next hero, up and down
// scroll the element lines; the rename page opens the naming screen when
// the hero may be renamed.
bool statusstep(StatusScreen& st);
// Draws one frame of the screen from the state on page `page` (over the
// background the screen drew at its start).
void drawstatusscreen(const StatusScreen& st, const PartyStats& partystats, int page);
// Runs the status screen on party slot `slot`, which follows the hero shown
// and ends on the last one.
void statusscreen(int& slot, PartyStats& partystats);
