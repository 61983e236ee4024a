// Sprites, sprite sets, tilesets and tile-map drawing.
#pragma once

struct SpriteState {
  // Filled in with the sprite and tile-map part.
};
