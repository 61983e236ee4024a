// Master palette, 16-colour palettes, default palettes and fades.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/records.h"
#include "engine/video.h"

constexpr int FADESTEPS = 32;    // enough for any component: 32 * 8 = 256
constexpr int FADESTEPMAX = 8;   // the most a component moves in one step
constexpr int FADESTEPMS = 15;   // pause after each step
constexpr int PAL16WORDS = 8;    // integers in one 16-colour palette slot
constexpr int PAL16MAGIC = 4444; // word 0 of a ".pal" lump in the new layout
constexpr int PAL16OLDCOUNT = 100;  // palettes of an old-layout ".pal" lump
// An old-layout ".pal" lump is a memory image of 801 words: its first bytes
// up to this many hold all of it, and the header of the new layout.
constexpr int PAL16OLDBYTES = 7 + 2 * 801;

struct PaletteState {
  Palette master = {};   // the game's master palette as loaded
  Palette shown = {};    // the palette in effect on the display
  Palette pending = {};  // applied by the next pageshow when pendingset
  bool pendingset = false;
  bool screenfadedin = false;  // set by fadeinmaster, cleared by fadeoutcolor
  // The game's lumps: gamebase + ".mas" and ".pal". "palettes.bin" and the
  // "defpal" files are read from the video working folder.
  std::string gamebase;
};

// Queues a palette to be applied by the next pageshow (under the input mutex).
void setpalettepending(const Palette& palette);
void palettesetall(const Palette& palette);
// Names the game whose palette lumps the loaders read (working folder + the
// game's base name).
void setpalettegame(const std::string& gamebase);

// Fades move every component of the palette in effect toward the target by
// at most 8 a step, 32 steps 15 ms apart, showing each step; the target is in
// effect afterwards.
void fadetocolor(int red, int green, int blue);
void fadetopalette(const Palette& palette);
void fadeinmaster(const Palette& master);
void fadeoutcolor(int red, int green, int blue);
// One step of a fade: moves current toward target; true while anything moved.
bool fadepalettestep(Palette& current, const Palette& target);

// Master palette n from "palettes.bin", or else from the ".mas" lump.
void loadmasterpalette(Palette& dest, int n);
// The core of the "palettes.bin" reader over the file's bytes (or a start of
// them): where palette n starts (the header's length + n times the record
// length), and palette n itself, bytes past the end reading as 0 (for a
// negative n only the header is read); true when the bytes hold all of it.
int64_t masterpalettestart(std::span<const uint8_t> bytes, int n);
bool decodemasterpalette(std::span<const uint8_t> bytes, int n, Palette& dest);
// Fills slot `slot` (integers 8*slot..8*slot+7) of table with 16-colour
// palette n; n = -1 with a sprite type asks for that sprite's default.
// In the new layout a missing lump or record is logged; an old-layout lump
// that is missing or lacks the memory-image mark shows the fatal screen.
void loadpalette16(int32_t* table, size_t tablesize, int slot, int n, int spritetype, int spritenum);
void loadpalette16(IntArray& table, int slot, int n, int spritetype, int spritenum);
// The core of the ".pal" reader over the lump's bytes (or a start of them).
// The new layout starts with a header record of PAL16WORDS words:
// PAL16MAGIC, then the last palette's number; palette n is record n + 1.
// Anything else is the old layout, a memory image of PAL16OLDCOUNT palettes.
bool palette16newlayout(std::span<const uint8_t> lump);
// How many of the lump's first bytes palette n needs (the header says).
uint64_t palette16extent(std::span<const uint8_t> lump, int n);
// Palette n into dest (PAL16WORDS integers): zeros for a number the lump
// does not hold (-1 among them; a sprite's default is the caller's to find);
// false, with zeros, when the new layout names palette n but the bytes end
// inside it.
bool decodepalette16(std::span<const uint8_t> lump, int n, int32_t* dest);
// The default 16-colour palette of sprite spritenum of type spritetype
// (stored word spritenum of "defpal<type>.bin"); 0 when the file is missing.
int lookupdefaultpalette(int spritetype, int spritenum);
// The same from the file's bytes (or a start of them): 0 when they do not
// hold that word.
int decodedefaultpalette(std::span<const uint8_t> defpal, int spritenum);
// Colour k (0..15) of a 16-colour palette slot that starts at slot[0].
inline int palette16colour(const int32_t* slot, int k) { return (slot[k / 2] >> (8 * (k % 2))) & 0xFF; }
