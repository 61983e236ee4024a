// Loaders and savers of the definition records.
#include "game/records.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "game/game.h"

// ---- Files -----------------------------------------------------------------

std::string herofile() { return game.paths.gamebase + ".dt0"; }

std::string enemyfile(int fromcopy) {
  return fromcopy ? game.paths.workingfolder + "dt1.tmp" : game.paths.gamebase + ".dt1";
}

std::string attackfile() { return game.paths.gamebase + ".dt6"; }
std::string attackextensionfile() { return game.paths.workingfolder + "attack.bin"; }
std::string itemfile() { return game.paths.gamebase + ".itm"; }

std::string formationfile(int fromcopy) {
  return fromcopy ? game.paths.workingfolder + "for.tmp" : game.paths.gamebase + ".for";
}

std::string formationsetfile() { return game.paths.gamebase + ".efs"; }

namespace {

// The stored attack record size: read from its file once a battle.
void readattacksizes() {
  AttackStore& a = game.attacks;
  if (a.sizeread) return;
  a.storedsize = storedrecordsize(0);
  a.recordwords = recordsizeof(0);
  a.sizeread = true;
}

int storedattacksize() {
  if (!game.attacks.open) return storedrecordsize(0);
  readattacksizes();
  return game.attacks.storedsize;
}

}  // namespace

int attackbuffersize() {
  if (!game.attacks.open) return AttackRecord::BASEWORDS + 1 + recordsizeof(0);
  readattacksizes();
  return AttackRecord::BASEWORDS + 1 + game.attacks.recordwords;
}

// ---- Loaders ---------------------------------------------------------------

namespace {

// A negative record number would read or write at the start of the file
// (record -1 means "the current position" to loadrecord): it names no
// record, so it is logged and nothing is read or written.
bool validrecord(int n, const std::string& path) {
  if (n >= 0) return true;
  logdebug("No record " + std::to_string(n) + " in " + path);
  return false;
}

}  // namespace

void loadhero(IntArray& buffer, int n) {
  if (validrecord(n, herofile())) loadrecord(buffer, herofile(), HeroRecord::WORDS, n);
}

void loadenemy(IntArray& buffer, int n, int fromcopy) {
  if (validrecord(n, enemyfile(fromcopy))) loadrecord(buffer, enemyfile(fromcopy), EnemyRecord::WORDS, n);
}

void loaditem(IntArray& buffer, int n) {
  if (validrecord(n, itemfile())) loadrecord(buffer, itemfile(), ItemRecord::WORDS, n);
}

bool decodeattackextension(std::span<const uint8_t> extension, int storedsize, IntArray& buffer) {
  const size_t base = AttackRecord::BASEWORDS;
  const int words = storedsize / 2;
  if (words <= 0) return true;
  // The record goes through a scratch array one element longer, all of it
  // to words 40 on; the spare element is dropped when the buffer has no
  // room for it.
  IntArray scratch(static_cast<size_t>(words) + 1, 0);
  decoderecordwords(extension, words, scratch.data(), scratch.size());
  bool fits = buffer.size() >= base + static_cast<size_t>(words);
  if (!fits)
    logdebug("loadattack: " + std::to_string(base + words) + " ints will not fit in " + std::to_string(buffer.size()) +
             " element array");
  for (size_t i = 0; i < scratch.size() && base + i < buffer.size(); i++) buffer[base + i] = scratch[i];
  return fits;
}

bool decodeattack(std::span<const uint8_t> base, std::span<const uint8_t> extension, int storedsize, IntArray& buffer) {
  bool whole = decoderecordwords(base, AttackRecord::BASEWORDS, buffer.data(), buffer.size()) &&
               buffer.size() >= AttackRecord::BASEWORDS;
  return decodeattackextension(extension, storedsize, buffer) && whole;
}

// A missing "attack.bin" is logged and leaves words 40 on as they were; a
// record past its end gives zeros there.
// During a battle a record read whole (both files there, the base record
// complete, no complaint) is kept in the attack store and copied from
// there the next time it is asked for into a buffer of the same size.
void loadattack(IntArray& buffer, int n) {
  AttackStore& store = game.attacks;
  if (store.open && n >= 0)
    for (const StoredAttack& a : store.records)
      if (a.n == n && a.buffersize == buffer.size()) {
        std::copy(a.words.begin(), a.words.end(), buffer.begin());
        return;
      }
  if (!validrecord(n, attackfile())) return;
  const size_t base = AttackRecord::BASEWORDS;
  bool whole = loadrecord(buffer, attackfile(), AttackRecord::BASEWORDS, n) && buffer.size() >= base;
  auto keep = [&](size_t end) {
    if (whole && store.open) store.records.push_back({n, buffer.size(), IntArray(buffer.begin(), buffer.begin() + long(end))});
  };
  int stored = storedattacksize();
  int words = stored / 2;
  if (words <= 0) {
    keep(base);
    return;
  }
  std::string path = attackextensionfile();
  if (!canread(path)) {
    logdebug("File not found loading record " + std::to_string(n) + " from " + path);
    return;
  }
  // Records start at multiples of the stored length, even an odd one.
  std::vector<uint8_t> extension;
  whole = readfilerange(path, uint64_t(n) * uint64_t(stored), uint64_t(words) * 2, extension) && whole;
  whole = decodeattackextension(extension, stored, buffer) && whole;
  keep(std::min(buffer.size(), base + static_cast<size_t>(words) + 1));
}

void loadformation(IntArray& buffer, int n, int fromcopy) {
  if (!validrecord(n, formationfile(fromcopy))) return;
  selectrecordbuffer(buffer, FormationRecord::BYTES, -1);
  readbufferrecord(formationfile(fromcopy), n, 0);
}

void loadformationset(IntArray& buffer, int n) {
  if (!validrecord(n, formationsetfile())) return;
  selectrecordbuffer(buffer, FormationSetRecord::BYTES, -1);
  readbufferrecord(formationsetfile(), n, 0);
}

// ---- Savers ----------------------------------------------------------------

void savehero(const IntArray& buffer, int n) {
  if (validrecord(n, herofile())) writerecord(buffer, herofile(), HeroRecord::WORDS, n);
}

void saveenemy(const IntArray& buffer, int n, int tocopy) {
  if (validrecord(n, enemyfile(tocopy))) writerecord(buffer, enemyfile(tocopy), EnemyRecord::WORDS, n);
}

void saveitem(const IntArray& buffer, int n) {
  if (validrecord(n, itemfile())) writerecord(buffer, itemfile(), ItemRecord::WORDS, n);
}

void saveattack(const IntArray& buffer, int n) {
  if (!validrecord(n, attackfile())) return;
  game.attacks.records.clear();
  writerecord(buffer, attackfile(), AttackRecord::BASEWORDS, n);
  int stored = storedrecordsize(0);
  int words = stored / 2;
  if (words <= 0) return;
  IntArray extension(static_cast<size_t>(words), 0);
  for (int i = 0; i < words; i++) {
    size_t k = static_cast<size_t>(AttackRecord::BASEWORDS + i);
    if (k < buffer.size()) extension[static_cast<size_t>(i)] = buffer[k];
  }
  std::string path = attackextensionfile();
  if (!canwrite(path)) return;
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (!f) return;
  // Past the end of the file the gap fills with zeros.
  if (std::fseek(f, static_cast<long>(int64_t(n) * stored), SEEK_SET) == 0)
    writerecord(extension.data(), f, words, -1);
  std::fclose(f);
}

// ---- Texts -----------------------------------------------------------------

std::string heroname(const IntArray& hero) { return readcharstring(hero, HeroRecord::NAME, HeroRecord::NAMEMAX, 0); }

// The battle takes as many characters as the length word says, with no cap.
std::string enemyname(const IntArray& enemy) {
  return readcharstring(enemy, EnemyRecord::NAME, EnemyRecord::WORDS - 1, 0);
}

std::string attackname(const IntArray& attack) {
  return readcharstring(attack, AttackRecord::NAME, AttackRecord::NAMEMAX, 0);
}

std::string itemname(const IntArray& item) { return readcharstring(item, ItemRecord::NAME, ItemRecord::NAMEMAX, 0); }
