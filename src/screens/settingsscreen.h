// The settings screen: window or full screen, zoom, scaling, volumes, fast-
// forward, pause on focus loss, and the keys and game-pad buttons of the
// controls. Opened from the file browser and, in play, by Ctrl+F1 (through
// eng.input.settingshook); a change takes effect at once and goes into the
// settings file when the screen closes (when the run uses that file).
#pragma once

#include <string>

// Runs the screen over whatever is on screen, in the default interface
// colours, until Esc (or "Done"); the game does not advance meanwhile and
// none of its keys reach the game.
void settingsscreen();

// The rows of the screen, in order.
enum SettingsRow {
  SETROW_DISPLAY,
  SETROW_ZOOM,
  SETROW_SCALING,
  SETROW_SMOOTH,
  SETROW_MUSIC,
  SETROW_EFFECTS,
  SETROW_FFMODE,
  SETROW_FFSPEED,
  SETROW_FOCUS,
  SETROW_KEYS,
  SETROW_PAD,
  SETROW_DONE,
  SETTINGSROWS
};

// What the screen shows for a row's value now ("Window", "2x", "On", ...);
// "" for the rows that open a list.
std::string settingsvalue(int row);
// Steps a row's value by dir (-1 or +1, wrapping where the values are a
// cycle) and applies it at once; records it in eng.settings.file.
void stepsetting(int row, int dir);
