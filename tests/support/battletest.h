// Shared fixture of the battle and record tests: a fresh engine and battle
// state whose game lumps and working copies live in the scratch folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "engine/records.h"
#include "game/game.h"
#include "testutil.h"

class BattleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    battle = Battle{};
    game.paths.gamebase = dir.file("game");
    game.paths.workingfolder = dir.path();
    setbinsizefile(dir.file("binsize.bin"));
  }

  // The stored form of words: 16-bit little-endian each.
  static std::vector<uint8_t> wordbytes(const IntArray& words) { return storedwordbytes(words); }

  // A file of `records` records of `count` words; record n holds `rec` and
  // every other word holds its own index + 1000 (so strays show).
  void writerecords(const std::string& name, int count, int records, int n, const IntArray& rec) {
    IntArray all(static_cast<size_t>(count) * records);
    for (size_t i = 0; i < all.size(); i++) all[i] = static_cast<int32_t>(1000 + i % 20000);
    for (int i = 0; i < count && i < static_cast<int>(rec.size()); i++) all[static_cast<size_t>(n) * count + i] = rec[i];
    dir.write(name, wordbytes(all));
  }

  void writebinsize(int kind0) { dir.write("binsize.bin", wordbytes({kind0, 64, 0, 0, 40})); }
};
