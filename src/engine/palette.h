// Master palette, 16-colour palettes, default palettes and fades.
#pragma once

#include "engine/video.h"

struct PaletteState {
  Palette master = {};   // the game's master palette as loaded
  Palette shown = {};    // the palette in effect on the display
  Palette pending = {};  // applied by the next pageshow when pendingset
  bool pendingset = false;
};

// Queues a palette to be applied by the next pageshow (under the input mutex).
void setpalettepending(const Palette& palette);
