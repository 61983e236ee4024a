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
  std::lock_guard<std::mutex> lock(eng.input.inputmutex);
  applypalette(eng.palette.shown);
  if (eng.video.pages) presentpage(eng.video.shownpage);
}

void fadeto(const Palette& target) {
  PaletteState& p = eng.palette;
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

uint8_t towards(uint8_t value, uint8_t target) {
  int d = int(value) - int(target);
  if (d > FADESTEPMAX) d = FADESTEPMAX;
  if (d < -FADESTEPMAX) d = -FADESTEPMAX;
  return static_cast<uint8_t>(value - d);
}

void clearslot(int32_t* slot) { std::fill(slot, slot + PAL16WORDS, 0); }

}  // namespace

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
    moved |= c.r != t.r || c.g != t.g || c.b != t.b;
    c.r = towards(c.r, t.r);
    c.g = towards(c.g, t.g);
    c.b = towards(c.b, t.b);
  }
  return moved;
}

void fadetocolor(int red, int green, int blue) {
  Palette target;
  target.fill(RGB{static_cast<uint8_t>(std::clamp(red, 0, 255)), static_cast<uint8_t>(std::clamp(green, 0, 255)),
                  static_cast<uint8_t>(std::clamp(blue, 0, 255))});
  fadeto(target);
}

void fadetopalette(const Palette& palette) { fadeto(palette); }

void fadeinmaster(const Palette& master) {
  fadetopalette(master);
  eng.palette.screenfadedin = true;
}

void fadeoutcolor(int red, int green, int blue) {
  eng.palette.screenfadedin = false;
  fadetocolor(red, green, blue);
}

int64_t masterpalettestart(std::span<const uint8_t> bytes, int n) {
  auto byteat = [&](size_t i) -> int { return i < bytes.size() ? bytes[i] : 0; };
  const int64_t headerlen = byteat(0) | (byteat(1) << 8);
  const int64_t recordlen = byteat(2) | (byteat(3) << 8);
  return headerlen + int64_t(n) * recordlen;
}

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
    if (n >= 0 && !readfilestart(binfile, uint64_t(start) + 768, bytes)) bytes.clear();
    // Bytes the file lacks read as 0: a palette past the end is black.
    if (!decodemasterpalette(bytes, n, dest))
      logdebug("master palette " + std::to_string(n) + " is not complete in " + binfile);
    return;
  }
  const std::string& base = eng.palette.gamebase;
  IntArray words(768, 0);
  bsaveload(base + ".mas", words, "master palette missing from " + base);
  // 6-bit components: 0 stays 0, anything else becomes 4c + 3 (63 -> 255).
  auto widen = [](int32_t c) -> uint8_t { return c == 0 ? 0 : static_cast<uint8_t>(std::clamp(4 * c + 3, 0, 255)); };
  for (int i = 0; i < 256; i++) dest[i] = RGB{widen(words[3 * i]), widen(words[3 * i + 1]), widen(words[3 * i + 2])};
}

void loadpalette16(int32_t* table, size_t tablesize, int slot, int n, int spritetype, int spritenum) {
  if (!table || slot < 0 || (size_t(slot) + 1) * PAL16WORDS > tablesize) {
    logdebug("loadpalette16: slot " + std::to_string(slot) + " is outside the palette table");
    return;
  }
  int32_t* dest = table + size_t(slot) * PAL16WORDS;
  const std::string& base = eng.palette.gamebase;
  const std::string lump = base + ".pal";
  int32_t header[PAL16WORDS] = {};
  loadrecord(header, PAL16WORDS, lump, PAL16WORDS, 0);
  if (header[0] == PAL16MAGIC) {
    const int last = header[1];
    if (n == -1 && spritetype >= 0) {
      loadpalette16(table, tablesize, slot, lookupdefaultpalette(spritetype, spritenum), -1, 0);
    } else if (n == -1) {
      // no sprite to take a default from: the slot stays as it is
    } else if (n >= 0 && n <= last) {
      clearslot(dest);
      if (!loadrecord(dest, PAL16WORDS, lump, PAL16WORDS, n + 1))
        logdebug("16-colour palette " + std::to_string(n) + " is missing from " + lump);
    } else {
      clearslot(dest);
    }
    return;
  }
  IntArray words(801, 0);
  bsaveload(lump, words, "16-color palletes missing from " + base);
  if (n >= 0 && n < PAL16OLDCOUNT)
    std::copy(words.begin() + PAL16WORDS * n, words.begin() + PAL16WORDS * (n + 1), dest);
  else
    clearslot(dest);
}

void loadpalette16(IntArray& table, int slot, int n, int spritetype, int spritenum) {
  loadpalette16(table.data(), table.size(), slot, n, spritetype, spritenum);
}

int lookupdefaultpalette(int spritetype, int spritenum) {
  const std::string path = eng.video.workingfolder + "defpal" + std::to_string(spritetype) + ".bin";
  if (!fileexists(path)) {
    logdebug("Default palette file " + path + " does not exist");
    return 0;
  }
  std::vector<uint8_t> bytes;
  if (spritenum < 0 || !readfilestart(path, (uint64_t(spritenum) + 1) * 2, bytes) || (size_t(spritenum) + 1) * 2 > bytes.size())
    return 0;
  return static_cast<int16_t>(bytes[2 * size_t(spritenum)] | (bytes[2 * size_t(spritenum) + 1] << 8));
}
