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
// Runs the status screen on party slot `slot`, which follows the hero shown
// and ends on the last one.
void statusscreen(int& slot, PartyStats& partystats);
