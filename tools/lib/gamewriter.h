// The lumps of a game, written from its tables (GameData, filled by the
// game-source reader or by a test) exactly as the player reads them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/archive.h"  // LumpEntry
#include "engine/records.h"  // IntArray
#include "engine/video.h"    // Palette

// Record sizes in words of the record lumps.
constexpr int HEROLUMPWORDS = 318, ENEMYLUMPWORDS = 160, ATTACKLUMPWORDS = 100, ITEMLUMPWORDS = 100,
              FORMATIONLUMPWORDS = 40, FORMATIONSETLUMPWORDS = 25, SHOPLUMPWORDS = 20, STOCKLUMPWORDS = 42,
              STOCKLUMPENTRIES = 50, VEHICLELUMPWORDS = 40, GMAPLUMPWORDS = 22, NPCDEFLUMPWORDS = 15,
              GENLUMPWORDS = 199, TEXTBOXLUMPBYTES = 400, TAPLUMPWORDS = 40;
// The record lengths in bytes that "binsize.bin" states for lump kinds 0..4.
constexpr int LUMPBINSIZES[5] = {120, 84, 32, 34, 44};

struct MapData {
  IntArray gmap = IntArray(GMAPLUMPWORDS, 0);
  std::string name;
  int width = 0, height = 0;
  std::vector<uint8_t> tiles;          // 3 layers of width*height bytes
  std::vector<uint8_t> pass;           // width*height
  std::vector<uint8_t> foe;            // width*height
  IntArray doors = IntArray(300, 0);   // x[100], y + 1 [100], present[100]
  IntArray links = IntArray(1000, 0);  // five arrays of 200
  IntArray npcdefs = IntArray(36 * NPCDEFLUMPWORDS, 0);
  IntArray npcs = IntArray(1500, 0);  // x, y + 1, def + 1, dir, frame: five arrays of 300
};

struct FileData {
  std::string name;  // song or effect name (song names go to "songdata.bin")
  std::string ext;   // "zuv", "mid", "ogg", "wav", ...
  std::vector<uint8_t> bytes;
};

struct GameData {
  std::string base = "game";  // the lump base name, at most 8 characters
  std::string title, caption;
  IntArray gen = IntArray(GENLUMPWORDS, 0);
  Palette master = {};
  std::vector<std::vector<uint8_t>> palettes16;  // 16 master indices each
  std::vector<int32_t> font;                     // 1024 words
  std::map<int, std::string> texts;              // global-text slot -> text
  std::vector<std::vector<uint8_t>> tilesets;    // row-major 320x200 pages
  std::vector<IntArray> tileanims;               // 40 words per tileset
  std::vector<std::vector<uint8_t>> backdrops;   // row-major 320x200 pages
  std::vector<std::vector<uint8_t>> sprites[7];  // records of .pt0 .. .pt6
  std::vector<int> defpal[7];                    // default 16-colour palette per sprite
  std::vector<IntArray> heroes, enemies, attacks, items, formations, formationsets, shops, vehicles;
  std::vector<IntArray> stock;                  // per shop: 50 entries of 42 words
  std::vector<std::vector<uint8_t>> textboxes;  // 400 bytes each
  std::map<int, std::string> tagnames;
  std::vector<MapData> maps;
  std::vector<FileData> songs, sfx;
  std::vector<LumpEntry> scriptmembers;  // members of the ".vkp" archive
};

// Little-endian stored words of the low 16 bits of each element.
std::vector<uint8_t> wordbytes(const IntArray& words);
// Records padded (or cut) to count words each, back to back.
std::vector<uint8_t> recordbytes(const std::vector<IntArray>& records, int count);
// A layered map file: memory image of the width, height and tile bytes.
std::vector<uint8_t> layeredmap(int width, int height, const std::vector<uint8_t>& tiles);
// The ".stt" lump: every default text of the program, with texts laid over
// it; fails when a text runs into the slot of another.
bool globaltextlump(const std::map<int, std::string>& texts, std::vector<uint8_t>& out, std::string& error);
// Lump archive bytes, in the layout packarchive writes.
std::vector<uint8_t> archivebytes(const std::vector<LumpEntry>& entries);
// The name of the per-map lump (letter "t", "p", "e", "l", "n", "d").
std::string maplumpname(const std::string& base, int map, char letter);

// Every lump of the game, in a fixed order.
bool writegamelumps(const GameData& game, std::vector<LumpEntry>& out, std::string& error);
// Writes the game as one archive, or as a folder of lumps when path ends in
// ".rpgdir" (the folder is created; lumps in it are replaced).
bool writegame(const GameData& game, const std::string& path, std::string& error);
