// The walkabout pictures of the caravan and the NPC definitions: eight
// 20x20 frames a slot, 0..3 the caravan, 4 + d NPC definition d, each with
// its 16-colour palette.
#pragma once

// Loads walkabout picture `picture` and palette `palette` into a slot.
void loadwalkaboutslot(int slot, int picture, int palette);
void clearwalkaboutslot(int slot);
// The party's pictures into slots 0..3 (empty party slots cleared).
void loadherowalkabouts();
// Only the NPC definitions' pictures (map entry).
void loadnpcwalkabouts();
// The party's and the 36 definitions' walkabout pictures and palettes.
void loadwalkabouts();
// Draws frame `frame` of walkabout picture slot `slot` with palette slot
// `palslot`, transparent.
void drawwalkabout(int slot, int frame, int palslot, int x, int y, int page);
