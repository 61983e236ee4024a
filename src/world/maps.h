// Map lumps, loading, map-state files and map entry.
#pragma once

#include <string>

#include "engine/records.h"

// Flags of the map parts.
constexpr int MAPPART_GMAP = 1;
constexpr int MAPPART_NPCS = 2;
constexpr int MAPPART_NPCDEFS = 4;
constexpr int MAPPART_TILES = 8;
constexpr int MAPPART_PASS = 16;

std::string maplump(int map, char letter);
// Reads a layered map file into dest (word 0 width, word 1 height, then the
// tile bytes two to a word). A file shorter than all layers gives one layer
// and zeros. False (dest left as it was) when the file is missing or has no
// size words.
bool loadlayeredmap(const std::string& file, IntArray& dest, int layers);
// Writes a layered map array as a memory image of layers*w*h + 4 bytes.
void savelayeredmap(const std::string& file, const IntArray& map, int layers);
int mapwidth(const IntArray& map);
int mapheight(const IntArray& map);
// The tile byte at (x, y, layer) of a layered map array; 0 outside it.
int maptileat(const IntArray& map, int x, int y, int layer);
void setmaptileat(IntArray& map, int x, int y, int layer, int value);

void loadmapparts(int map, int flags);
void storemapstate(int number, int flags, const std::string& prefix);
void restoremapstate(int number, int flags, const std::string& prefix, int noreload);
void dropmapstate(const std::string& prefix, int flags);
void dropallmapstates();
int foemapvalue(int x, int y);
void closefoemap();
std::string mapnametext(int map);
int readnpcdef(int def, int field);
void writenpcdef(int def, int field, int value);
void loaddoors(int map);
// Uses door d of the current map: follows its first matching link.
void usedoor(int d);
// After the leader's step (forced 0) or for a script or textbox door
// (forced = door + 1): uses the door under the leader, or door forced - 1.
void doorcheck(int forced);
void entermap();
// Points the map reader at the tile map and the passability map (it reads
// them as they are then, whatever reloads them in between).
void mapreaderon();
// Loads the tileset of gmap(0) onto page 3, or the backdrop a script or
// textbox shows there.
void refreshpage3();
