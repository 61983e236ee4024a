#include "engine/palette.h"

#include "engine/engine.h"

void setpalettepending(const Palette& palette) {
  eng.palette.pending = palette;
  eng.palette.pendingset = true;
}
