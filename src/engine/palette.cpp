// Palettes, 16-colour palettes, default palettes and fades.
#include "engine/palette.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/display.h"
#include "engine/engine.h"
#include "platform/platform.h"

namespace {

// Sends the palette in effect to the display and shows the page last shown
// again, so that the step is seen whatever the output depth (the display
// takes new colours only with a new picture).
void showfadestep() {
  // The lock covers both calls, so the new colours and the picture that carries them go out
  // together. Callers must not hold the mutex already, as std::mutex cannot be locked twice by one
  // thread.
  std::lock_guard<std::mutex> lock(eng.input.inputmutex);
  applypalette(eng.palette.shown);
  if (eng.video.pages) presentpage(eng.video.shownpage);
}

// Blocks the caller for the whole fade. All steps run even when the colours already match, so a
// fade takes at least 32 * 15 = 480 ms.
void fadeto(const Palette& target) {
  PaletteState& p = eng.palette;
  // A queued palette takes effect first, so the fade starts from it. Left queued, it would replace
  // the faded colours at the next pageshow. The lock ends with this block because showfadestep
  // takes it again.
  if (p.pendingset) {
    std::lock_guard<std::mutex> lock(eng.input.inputmutex);
    p.shown = p.pending;
    p.pendingset = false;
    applypalette(p.shown);
  }
  for (int step = 0; step < FADESTEPS; step++) {
    fadepalettestep(p.shown, target);
    showfadestep();
    plat::sleepms(FADESTEPMS);
  }
}

// The difference is taken as int so that it can be negative, and it is limited rather than the
// result, so the target is never overshot: 200 toward 210 gives 208, then 210.
uint8_t towards(uint8_t value, uint8_t target) {
  int d = int(value) - int(target);
  if (d > FADESTEPMAX) d = FADESTEPMAX;
  if (d < -FADESTEPMAX) d = -FADESTEPMAX;
  return static_cast<uint8_t>(value - d);
}

void clearslot(int32_t* slot) { std::fill(slot, slot + PAL16WORDS, 0); }

}  // namespace

// Only one palette can wait: a second call before it is applied replaces the first.
void setpalettepending(const Palette& palette) {
  eng.palette.pending = palette;
  eng.palette.pendingset = true;
}

void palettesetall(const Palette& palette) { setpalettepending(palette); }

void setpalettegame(const std::string& gamebase) { eng.palette.gamebase = gamebase; }

bool fadepalettestep(Palette& current, const Palette& target) {
  bool moved = false;
  for (int i = 0; i < 256; i++) {
    RGB& c = current[i];
    const RGB& t = target[i];
    // The comparison comes before the move, so the step that reaches the target still returns true
    // and only the following one returns false.
    moved |= c.r != t.r || c.g != t.g || c.b != t.b;
    c.r = towards(c.r, t.r);
    c.g = towards(c.g, t.g);
    c.b = towards(c.b, t.b);
  }
  return moved;
}

void fadetocolor(int red, int green, int blue) {
  Palette target;
  // Clamping comes before the narrowing cast, which would otherwise wrap 300 to 44.
  target.fill(RGB{static_cast<uint8_t>(std::clamp(red, 0, 255)), static_cast<uint8_t>(std::clamp(green, 0, 255)),
                  static_cast<uint8_t>(std::clamp(blue, 0, 255))});
  fadeto(target);
}

void fadetopalette(const Palette& palette) { fadeto(palette); }

void fadeinmaster(const Palette& master) {
  fadetopalette(master);
  // The flag goes up only once the fade has finished, whereas fadeoutcolor lowers it before its
  // fade begins.
  eng.palette.screenfadedin = true;
}

void fadeoutcolor(int red, int green, int blue) {
  eng.palette.screenfadedin = false;
  fadetocolor(red, green, blue);
}

// The first four bytes are two 16-bit lengths, low byte first. Bytes 4, 0, 0, 3 mean a header of 4
// and records of 768, so palette 2 starts at 4 + 2 * 768 = 1540. The 64-bit product holds for any
// n.
int64_t masterpalettestart(std::span<const uint8_t> bytes, int n) {
  auto byteat = [&](size_t i) -> int { return i < bytes.size() ? bytes[i] : 0; };
  const int64_t headerlen = byteat(0) | (byteat(1) << 8);
  const int64_t recordlen = byteat(2) | (byteat(3) << 8);
  return headerlen + int64_t(n) * recordlen;
}

// All 256 entries of dest are written even when the result is false, so no old colours remain in
// it.
bool decodemasterpalette(std::span<const uint8_t> bytes, int n, Palette& dest) {
  const int64_t start = masterpalettestart(bytes, n);
  if (n < 0) bytes = bytes.first(std::min<size_t>(bytes.size(), 4));  // no palette: the header alone
  auto byteat = [&](int64_t i) -> uint8_t { return i >= 0 && i < int64_t(bytes.size()) ? bytes[size_t(i)] : 0; };
  for (int i = 0; i < 256; i++)
    dest[i] = RGB{byteat(start + 3 * i), byteat(start + 3 * i + 1), byteat(start + 3 * i + 2)};
  return n >= 0 && start + 768 <= int64_t(bytes.size());
}

void loadmasterpalette(Palette& dest, int n) {
  const std::string binfile = eng.video.workingfolder + "palettes.bin";
  if (fileexists(binfile)) {
    // The file's header gives where palette n starts; only the bytes up to
    // its end are read.
    std::vector<uint8_t> bytes;
    if (!readfilestart(binfile, 4, bytes)) {
      logdebug(binfile + " unreadable (ignored)");
      bytes.clear();
    }
    const int64_t start = masterpalettestart(bytes, n);
    // With palette 2 starting at 1540, the first 2308 bytes are read. If this read fails, the
    // emptied buffer decodes to black and the line below logs it.
    if (n >= 0 && !readfilestart(binfile, uint64_t(start) + 768, bytes)) bytes.clear();
    // Bytes the file lacks read as 0: a palette past the end is black.
    if (!decodemasterpalette(bytes, n, dest))
      logdebug("master palette " + std::to_string(n) + " is not complete in " + binfile);
    // Once "palettes.bin" exists the ".mas" lump is not consulted, even when the wanted palette is
    // incomplete.
    return;
  }
  const std::string& base = eng.palette.gamebase;
  IntArray words(768, 0);
  bsaveload(base + ".mas", words, "master palette missing from " + base);
  // 6-bit components: 0 stays 0, anything else becomes 4c + 3 (63 -> 255).
  auto widen = [](int32_t c) -> uint8_t { return c == 0 ? 0 : static_cast<uint8_t>(std::clamp(4 * c + 3, 0, 255)); };
  for (int i = 0; i < 256; i++) dest[i] = RGB{widen(words[3 * i]), widen(words[3 * i + 1]), widen(words[3 * i + 2])};
}

// The size test comes first because the word is read straight from the pointer. It also covers the
// second header word, which the callers read next.
bool palette16newlayout(std::span<const uint8_t> lump) {
  return lump.size() >= 2 * PAL16WORDS && storedwordat(lump.data()) == PAL16MAGIC;
}

uint64_t palette16extent(std::span<const uint8_t> lump, int n) {
  if (!palette16newlayout(lump)) return PAL16OLDBYTES;
  const int last = storedwordat(lump.data() + 2);
  // Records take 16 bytes and the header is one of them, so palette 3 needs (3 + 2) * 16 = 80
  // bytes. For a number the lump does not name, the header is enough.
  return n >= 0 && n <= last ? (uint64_t(n) + 2) * 2 * PAL16WORDS : 2 * PAL16WORDS;
}

bool decodepalette16(std::span<const uint8_t> lump, int n, int32_t* dest) {
  // Clearing first lets every later return leave zeros wherever no palette was copied.
  clearslot(dest);
  if (palette16newlayout(lump)) {
    const int last = storedwordat(lump.data() + 2);
    if (n < 0 || n > last) return true;
    return decoderecord(lump, PAL16WORDS, n + 1, dest, PAL16WORDS);
  }
  IntArray words(801, 0);
  decodememoryimage(lump, words);
  // Palettes lie one after another from word 0, so palette 2 is words 16 to 23.
  if (n >= 0 && n < PAL16OLDCOUNT)
    std::copy(words.begin() + PAL16WORDS * n, words.begin() + PAL16WORDS * (n + 1), dest);
  return true;
}

void loadpalette16(int32_t* table, size_t tablesize, int slot, int n, int spritetype, int spritenum) {
  // The whole slot must fit: a table of 16 integers takes slots 0 and 1. A slot that fails leaves
  // the table untouched.
  if (!table || slot < 0 || (size_t(slot) + 1) * PAL16WORDS > tablesize) {
    logdebug("loadpalette16: slot " + std::to_string(slot) + " is outside the palette table");
    return;
  }
  int32_t* dest = table + size_t(slot) * PAL16WORDS;
  const std::string& base = eng.palette.gamebase;
  const std::string lump = base + ".pal";
  // The lump's first bytes hold the header and all of an old-layout lump;
  // a palette further on in the new layout is read up to its end.
  std::vector<uint8_t> bytes;
  if (!canread(lump)) {
    logdebug("File not found loading record 0 from " + lump);
  } else if (readfilestart(lump, PAL16OLDBYTES, bytes) && bytes.size() == size_t(PAL16OLDBYTES)) {
    // Should the second read fail, the palette is missing from the bytes.
    std::vector<uint8_t> more;
    const uint64_t need = palette16extent(bytes, n);
    // The longer read goes into its own buffer, so a failure keeps the header already read and
    // decodepalette16 can still report the palette as missing.
    if (need > bytes.size() && readfilestart(lump, need, more)) bytes.swap(more);
  }
  if (palette16newlayout(bytes)) {
    if (n == -1) {
      // With no sprite to take a default from, the slot stays as it is.
      if (spritetype >= 0) loadpalette16(table, tablesize, slot, lookupdefaultpalette(spritetype, spritenum), -1, 0);
      return;
    }
  } else if (!plat::isfile(lump) || !ismemoryimage(bytes)) {
    recordfatal("16-color palletes missing from " + base);
  }
  if (!decodepalette16(bytes, n, dest)) logdebug("16-colour palette " + std::to_string(n) + " is missing from " + lump);
}

void loadpalette16(IntArray& table, int slot, int n, int spritetype, int spritenum) {
  loadpalette16(table.data(), table.size(), slot, n, spritetype, spritenum);
}

int decodedefaultpalette(std::span<const uint8_t> defpal, int spritenum) {
  // Each entry is a two-byte word, so sprite 3 needs at least 8 bytes.
  if (spritenum < 0 || (size_t(spritenum) + 1) * 2 > defpal.size()) return 0;
  return storedwordat(defpal.data() + 2 * size_t(spritenum));
}

int lookupdefaultpalette(int spritetype, int spritenum) {
  const std::string path = eng.video.workingfolder + "defpal" + std::to_string(spritetype) + ".bin";
  if (!fileexists(path)) {
    logdebug("Default palette file " + path + " does not exist");
    return 0;
  }
  std::vector<uint8_t> bytes;
  // Negative numbers are turned away before the conversion to unsigned, which would make them a
  // huge read length. Only the bytes up to the wanted word are read.
  if (spritenum < 0 || !readfilestart(path, (uint64_t(spritenum) + 1) * 2, bytes)) return 0;
  return decodedefaultpalette(bytes, spritenum);
}
