// Map lumps, loading, map-state files and map entry.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/records.h"
#include "world/world.h"

// Flags of the map parts.
constexpr int MAPPART_GMAP = 1;
constexpr int MAPPART_NPCS = 2;
constexpr int MAPPART_NPCDEFS = 4;
constexpr int MAPPART_TILES = 8;
constexpr int MAPPART_PASS = 16;

std::string maplump(int map, char letter);

// Readers over the bytes of a map's files, from the file's first byte.
// The width and height words of a layered map (or foe map) after its
// 7-byte header; false when the bytes are too short to hold them.
bool layeredmapsize(std::span<const uint8_t> bytes, int& w, int& h);
// How many bytes from the start decodelayeredmap looks at for a map of
// w x h tiles in `layers` layers.
uint64_t layeredmapbytes(int w, int h, int layers);
// Decodes a layered map into dest (word 0 width, word 1 height, then the
// tile bytes two to a word; a negative size is 0 x 0). Bytes that hold one
// layer but not all give that layer and zeros. False (dest left as it
// was) without the size words, or when the bytes do not hold one whole
// layer (the size words of such a file cannot be trusted).
bool decodelayeredmap(std::span<const uint8_t> bytes, IntArray& dest, int layers);
// The `count` 32-bit little-endian values of a map-state file; false
// (values untouched) when the bytes hold fewer.
bool decodestatewords(std::span<const uint8_t> bytes, size_t count, std::vector<int32_t>& values);
// The NPC placements ("l") and definitions ("n") lumps of a map, as memory
// images, into the current map's NPCs and definitions.
void decodenpcplacements(std::span<const uint8_t> image);
void decodenpcdefinitions(std::span<const uint8_t> image);
// The map-state files of the NPCs ("_l": x, y, xleft, yleft, id, dir,
// frame and two more values an NPC) and of the definitions ("_n") into the
// current map; false (the map untouched) when the bytes hold less than the
// whole table.
constexpr size_t NPCSTATEBYTES = size_t(NPCCOUNT) * 9 * 4;
constexpr size_t NPCDEFSTATEBYTES = size_t(NPCDEFCOUNT) * NPCDEFWORDS * 4;
bool decodenpcstate(std::span<const uint8_t> bytes);
bool decodenpcdefstate(std::span<const uint8_t> bytes);
// One door link of the "d" lump: door `door` leads to door `destdoor` of
// map `destmap` when both tag conditions hold.
struct DoorLink {
  int door = 0, destdoor = 0, destmap = 0, tag1 = 0, tag2 = 0;
};
void decodedoorlinks(std::span<const uint8_t> image, DoorLink (&links)[DOORLINKCOUNT]);
// The foe map's width from its first bytes (0 when they end before the
// width word, or for a negative width); its tile (x, y) is the byte at
// 11 + y * width + x.
constexpr size_t FOEMAPWIDTHEND = 9;
int foemapwidth(std::span<const uint8_t> bytes);

// Reads a layered map file into dest as decodelayeredmap does (only the
// bytes of the map's own layers); false (dest left as it was) when the file
// is missing, is not a regular file or has no size words, and when it is
// cut short (which the debug log says).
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
