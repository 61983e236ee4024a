// The definition-record loaders and savers.
#include <functional>

#include "game/game.h"
#include "game/records.h"
#include "battletest.h"

namespace {

// One loader and saver pair per record kind, with the file it reads.
struct Kind {
  // Names the kind in the failure trace, since each loop runs the same checks for every entry.
  const char* label;
  int words;
  // A function and not a stored string, so the path is worked out when a test asks for it and
  // follows the folders set in game.paths at that moment.
  std::string (*file)();
  std::function<void(IntArray&, int)> load;
  std::function<void(const IntArray&, int)> save;
};

// Enemies appear twice because the last argument of loadenemy and saveenemy picks the file: 1 is
// the working copy dt1.tmp, 0 is game.dt1. Attacks are listed with their base words only; the
// extension in attack.bin has its own tests further down.
std::vector<Kind> kinds() {
  return {
      {"hero", HeroRecord::WORDS, herofile, loadhero, savehero},
      {"enemy copy", EnemyRecord::WORDS, [] { return enemyfile(1); },
       [](IntArray& b, int n) { loadenemy(b, n, 1); }, [](const IntArray& b, int n) { saveenemy(b, n, 1); }},
      {"enemy lump", EnemyRecord::WORDS, [] { return enemyfile(0); },
       [](IntArray& b, int n) { loadenemy(b, n, 0); }, [](const IntArray& b, int n) { saveenemy(b, n, 0); }},
      {"item", ItemRecord::WORDS, itemfile, loaditem, saveitem},
      {"attack", AttackRecord::BASEWORDS, attackfile, loadattack, saveattack},
  };
}

// Gives neighbouring words different values, so a load from a wrong offset shows. Results run from
// -30000 to 29999 for seeds and indexes of zero or more, which fits a signed 16-bit word and so
// survives a save and load unchanged. With seed 7, word 0 is -29993 and word 1 is -29956.
IntArray pattern(int words, int seed) {
  IntArray r(static_cast<size_t>(words));
  for (int i = 0; i < words; i++) r[static_cast<size_t>(i)] = (i * 37 + seed) % 60000 - 30000;
  return r;
}

}  // namespace

// Lump names are the game base plus an extension, while dt1.tmp, for.tmp and attack.bin sit in the
// working folder under fixed names. Where a path function takes an argument, 1 selects the working
// copy and 0 the game's own lump.
TEST_F(BattleTest, LumpPathsFollowTheGameBaseAndWorkingFolder) {
  EXPECT_EQ(herofile(), dir.file("game.dt0"));
  EXPECT_EQ(enemyfile(0), dir.file("game.dt1"));
  EXPECT_EQ(enemyfile(1), dir.file("dt1.tmp"));
  EXPECT_EQ(attackfile(), dir.file("game.dt6"));
  EXPECT_EQ(attackextensionfile(), dir.file("attack.bin"));
  EXPECT_EQ(itemfile(), dir.file("game.itm"));
  EXPECT_EQ(formationfile(0), dir.file("game.for"));
  EXPECT_EQ(formationfile(1), dir.file("for.tmp"));
  EXPECT_EQ(formationsetfile(), dir.file("game.efs"));
}

TEST_F(BattleTest, EachLoaderReadsItsRecordAtItsOffset) {
  for (const Kind& k : kinds()) {
    SCOPED_TRACE(k.label);
    IntArray rec = pattern(k.words, 7);
    rec[1] = -1;  // 0xFFFF reads as -1 (a default palette)
    // Cuts the scratch folder off the front, because the writing helpers take a name inside that
    // folder and not a full path.
    std::string name = k.file().substr(dir.path().size());
    writerecords(name, k.words, 4, 2, rec);
    // Five elements more than the record, filled with 77, so a loader that writes too far changes
    // a value the last check looks at.
    IntArray buf(static_cast<size_t>(k.words) + 5, 77);
    k.load(buf, 2);
    EXPECT_EQ(IntArray(buf.begin(), buf.begin() + k.words), rec);
    EXPECT_EQ(buf[static_cast<size_t>(k.words)], 77);  // nothing past the record
  }
}

TEST_F(BattleTest, MissingFileGivesAZeroRecordAndLogsIt) {
  for (const Kind& k : kinds()) {
    SCOPED_TRACE(k.label);
    // The fill of 9 proves that the zeros come from the loader. A missing file clears the record's
    // words, unlike a file that exists but is too short, which leaves them as they were.
    IntArray buf(static_cast<size_t>(k.words) + 1, 9);
    k.load(buf, 3);
    EXPECT_EQ(IntArray(buf.begin(), buf.begin() + k.words), IntArray(static_cast<size_t>(k.words), 0));
    EXPECT_EQ(buf[static_cast<size_t>(k.words)], 9);
    EXPECT_NE(logtext().find("File not found loading record 3 from " + k.file()), std::string::npos) << logtext();
  }
}

// A record that is only partly in the file counts as absent: the half that could be read must not
// reach the buffer.
TEST_F(BattleTest, RecordPastTheEndOfAShortFileLeavesTheBufferAlone) {
  for (const Kind& k : kinds()) {
    SCOPED_TRACE(k.label);
    std::string name = k.file().substr(dir.path().size());
    // Two whole records and half of the third.
    IntArray all = pattern(k.words * 2 + k.words / 2, 3);
    dir.write(name, wordbytes(all));
    IntArray buf(static_cast<size_t>(k.words), 5);
    k.load(buf, 2);
    EXPECT_EQ(buf, IntArray(static_cast<size_t>(k.words), 5));
    // Record 1 is the last whole one and must still load, so the short tail affects only the
    // record it belongs to. Its first word is element k.words of the written pattern.
    k.load(buf, 1);
    EXPECT_EQ(buf[0], all[static_cast<size_t>(k.words)]);
  }
}

TEST_F(BattleTest, NegativeRecordNumberReadsAndWritesNothing) {
  for (const Kind& k : kinds()) {
    SCOPED_TRACE(k.label);
    std::string name = k.file().substr(dir.path().size());
    IntArray rec = pattern(k.words, 1);
    writerecords(name, k.words, 1, 0, rec);
    IntArray buf(static_cast<size_t>(k.words), 5);
    k.load(buf, -1);
    EXPECT_EQ(buf, IntArray(static_cast<size_t>(k.words), 5));
    // The buffer still holds 5s here, which differ from the stored record. If -1 were taken as
    // record 0, or clamped to it, reading record 0 back would show the 5s.
    k.save(buf, -1);
    IntArray back(static_cast<size_t>(k.words), 0);
    k.load(back, 0);
    EXPECT_EQ(back, rec);
  }
  EXPECT_NE(logtext().find("No record -1 in "), std::string::npos);
}

TEST_F(BattleTest, SaveThenLoadRoundTripsAndKeepsTheNeighbours) {
  for (const Kind& k : kinds()) {
    SCOPED_TRACE(k.label);
    std::string name = k.file().substr(dir.path().size());
    // Three records are written and only the middle one is saved over, so damage on either side is
    // caught by loading records 0 and 2 afterwards.
    IntArray before = pattern(k.words * 3, 11);
    dir.write(name, wordbytes(before));
    IntArray rec = pattern(k.words, 5);
    rec[0] = -1;
    rec[2] = 70000;  // stored as its low 16 bits: 4464
    k.save(rec, 1);
    IntArray back(static_cast<size_t>(k.words), 0);
    k.load(back, 1);
    // Only word 2 comes back changed: 70000 - 65536 = 4464. The -1 in word 0 is stored as 0xFFFF
    // and returns as -1.
    IntArray expect = rec;
    expect[2] = 4464;
    EXPECT_EQ(back, expect);
    k.load(back, 0);
    EXPECT_EQ(back, IntArray(before.begin(), before.begin() + k.words));
    k.load(back, 2);
    EXPECT_EQ(back, IntArray(before.begin() + 2 * k.words, before.end()));
    // Three records of two bytes per word make six bytes for each word of the record, so saving in
    // place must neither grow nor cut the file.
    EXPECT_EQ(dir.read(name).size(), static_cast<size_t>(k.words) * 6);
  }
}

TEST_F(BattleTest, SavingIntoAMissingFileCreatesIt) {
  IntArray rec = pattern(EnemyRecord::WORDS, 2);
  saveenemy(rec, 1, 1);
  std::vector<uint8_t> bytes = dir.read("dt1.tmp");
  // Saving record 1 into nothing must give two records, the first of them zero filler: WORDS * 2
  // records * 2 bytes. The assertion stops the test before the loop indexes a shorter array.
  ASSERT_EQ(bytes.size(), static_cast<size_t>(EnemyRecord::WORDS) * 4);
  for (int i = 0; i < EnemyRecord::WORDS * 2; i++) EXPECT_EQ(bytes[static_cast<size_t>(i)], 0) << i;
  IntArray back(EnemyRecord::WORDS, 0);
  loadenemy(back, 1, 1);
  EXPECT_EQ(back, rec);
}

// ---- Attacks: ".dt6" plus "attack.bin" --------------------------------------

TEST_F(BattleTest, AttackExtensionComesFromItsStoredRecordSize) {
  // The size is in bytes, so 120 means 60 extension words per record. With 40 base words and one
  // spare element that makes the 101 of attackbuffersize.
  writebinsize(120);
  writerecords("game.dt6", 40, 5, 3, pattern(40, 1));
  IntArray ext(60 * 5);
  // Each word holds its own index in the file, so a loaded value tells exactly where it was read.
  for (size_t i = 0; i < ext.size(); i++) ext[i] = static_cast<int32_t>(i);
  dir.write("attack.bin", wordbytes(ext));
  ASSERT_EQ(attackbuffersize(), 101);
  IntArray buf(static_cast<size_t>(attackbuffersize()), 55);
  loadattack(buf, 3);
  EXPECT_EQ(IntArray(buf.begin(), buf.begin() + 40), pattern(40, 1));
  // Record 3 starts at byte 360: word 180 of the file.
  for (int w = 40; w < 100; w++) EXPECT_EQ(buf[static_cast<size_t>(w)], 180 + w - 40) << w;
  EXPECT_EQ(buf[100], 0);  // the spare element of the scratch record
}

TEST_F(BattleTest, AttackExtensionOfAnOlderGameIsShorterAndTheBufferKeepsItsSize) {
  writebinsize(20);  // ten extension words stored per record
  writerecords("game.dt6", 40, 3, 2, pattern(40, 4));
  IntArray ext(10 * 3);
  // Words count up from 500. At ten words per record, record 2 starts at word 20, hence the 520
  // expected in element 40.
  for (size_t i = 0; i < ext.size(); i++) ext[i] = static_cast<int32_t>(500 + i);
  dir.write("attack.bin", wordbytes(ext));
  EXPECT_EQ(attackbuffersize(), 101);  // this player's 120 bytes still count
  IntArray buf(static_cast<size_t>(attackbuffersize()), 0);
  loadattack(buf, 2);
  for (int w = 40; w < 50; w++) EXPECT_EQ(buf[static_cast<size_t>(w)], 520 + w - 40) << w;
  for (int w = 50; w < 101; w++) EXPECT_EQ(buf[static_cast<size_t>(w)], 0) << w;
}

// A size that is absent or 0 means there is no extension to read, so attack.bin is ignored without
// a log line even when it exists. A positive size with no attack.bin is logged. In all three cases
// elements 40 to 100 keep the caller's values.
TEST_F(BattleTest, AttackWithoutExtensionChangesOnlyTheFirstFortyWords) {
  struct Case {
    const char* label;
    int binsize;     // the size "binsize.bin" gives attack.bin; -1 = no such file
    bool extension;  // "attack.bin" exists
    bool logged;
  };
  for (Case c : {Case{"no binsize.bin", -1, true, false}, Case{"binsize 0", 0, true, false},
                 Case{"attack.bin missing", 120, false, true}}) {
    SCOPED_TRACE(c.label);
    // A new folder for each case keeps files of the previous one from being found. The game base,
    // the working folder and the binsize file must all be pointed at it before loading.
    ScratchDir other;
    game.paths.gamebase = other.file("game");
    game.paths.workingfolder = other.path();
    setbinsizefile(other.file("binsize.bin"));
    if (c.binsize >= 0) other.write("binsize.bin", wordbytes({c.binsize}));
    // Ten records' worth of bytes set to 1; if they were read, elements would become 257 (0x0101)
    // instead of staying 66.
    if (c.extension) other.write("attack.bin", std::vector<uint8_t>(1200, 1));
    IntArray dt6 = pattern(80, 9);
    other.write("game.dt6", wordbytes(dt6));
    IntArray buf(101, 66);
    loadattack(buf, 1);
    EXPECT_EQ(IntArray(buf.begin(), buf.begin() + 40), IntArray(dt6.begin() + 40, dt6.end()));
    EXPECT_EQ(IntArray(buf.begin() + 40, buf.end()), IntArray(61, 66));
    EXPECT_EQ(logtext().find("from " + other.file("attack.bin")) != std::string::npos, c.logged) << logtext();
  }
}

TEST_F(BattleTest, AttackPastTheEndOfTheExtensionReadsZeros) {
  writebinsize(120);
  writerecords("game.dt6", 40, 5, 4, pattern(40, 2));
  // At 120 bytes per record, record 4 would start at byte 480 of a 240-byte file. The file exists,
  // so the extension and the spare element become 0, whereas a missing file leaves them alone.
  dir.write("attack.bin", std::vector<uint8_t>(240, 0x11));  // records 0 and 1 only
  IntArray buf(101, 66);
  loadattack(buf, 4);
  EXPECT_EQ(IntArray(buf.begin() + 40, buf.end()), IntArray(61, 0));
}

TEST_F(BattleTest, SavedAttackExtensionLandsAtItsRecord) {
  writebinsize(120);
  dir.write("attack.bin", std::vector<uint8_t>(120, 0x22));
  IntArray rec = pattern(101, 3);
  // Loading sets the spare element to 0, so it must be 0 here for the whole-buffer comparison
  // below to hold.
  rec[100] = 0;
  saveattack(rec, 2);
  std::vector<uint8_t> bytes = dir.read("attack.bin");
  ASSERT_EQ(bytes.size(), 360u);
  EXPECT_EQ(bytes[0], 0x22);
  EXPECT_EQ(bytes[120], 0);  // the gap before record 2 fills with zeros
  IntArray back(101, 9);
  loadattack(back, 2);
  EXPECT_EQ(back, rec);
  // The base file grows too: records 0 to 2 at 80 bytes each.
  EXPECT_EQ(dir.read("game.dt6").size(), 240u);
}

TEST_F(BattleTest, AttacksReadDuringABattleAreTheFilesWordsEveryTime) {
  // Within a battle a record is read from the files once and copied after
  // that: the words must be the files' own each time, for a buffer of either
  // size (the longer keeps its words past the record), for a record past the
  // end of attack.bin, after a save, and in the next battle.
  writebinsize(120);
  writerecords("game.dt6", 40, 5, 1, pattern(40, 5));
  writerecords("game.dt6", 40, 5, 4, pattern(40, 6));
  IntArray ext(60 * 2);
  for (size_t i = 0; i < ext.size(); i++) ext[i] = static_cast<int32_t>(700 + i);
  dir.write("attack.bin", wordbytes(ext));  // records 0 and 1 only
  // Clears the open flag so loadattack goes to the files, giving the reference to compare with. It
  // leaves the flag set, so it may only be called between openattackstore and closeattackstore.
  auto fromfiles = [&](int n, size_t size, int fill) {
    game.attacks.open = false;
    IntArray buf(size, fill);
    loadattack(buf, n);
    game.attacks.open = true;
    return buf;
  };
  openattackstore();
  for (int round = 0; round < 3; round++)
    for (int n : {1, 4})
      for (size_t size : {size_t(101), size_t(130)}) {
        SCOPED_TRACE("record " + std::to_string(n) + ", " + std::to_string(size) + " words, round " + std::to_string(round));
        // The fill changes each round (40, 41, 42), so elements past the record must be this
        // caller's own and not ones kept from an earlier load.
        IntArray buf(size, 40 + round);
        loadattack(buf, n);
        EXPECT_EQ(buf, fromfiles(n, size, 40 + round));
      }
  IntArray changed = fromfiles(1, 101, 0);
  // One change falls in the base words and one in the extension (its word 5), so the load after
  // the save must show both halves updated.
  changed[3] = 1234;
  changed[45] = 4321;
  saveattack(changed, 1);
  IntArray back(101, 0);
  loadattack(back, 1);
  EXPECT_EQ(back, changed);
  closeattackstore();
  // The file changes while the store is closed; a copy kept from the first battle would still give
  // the words of seed 6.
  writerecords("game.dt6", 40, 5, 4, pattern(40, 7));  // between battles
  openattackstore();
  IntArray next(101, 0);
  loadattack(next, 4);
  EXPECT_EQ(IntArray(next.begin(), next.begin() + 40), pattern(40, 7));
  closeattackstore();
}

TEST_F(BattleTest, AttackFromTheBytesOfItsTwoRecords) {
  const std::vector<uint8_t> base = wordbytes(pattern(40, 8));
  IntArray ext(61);
  for (size_t i = 0; i < ext.size(); i++) ext[i] = static_cast<int32_t>(900 + i);
  // One word more than a full 60-word extension, so the bytes also cover the odd stored length of
  // 121.
  const std::vector<uint8_t> extension = wordbytes(ext);  // 122 bytes
  auto first = [](const std::vector<uint8_t>& b, size_t n) {
    return std::vector<uint8_t>(b.begin(), b.begin() + long(n));
  };
  // Words 40 on: `words` extension words (900, 901, ... or zeros), the
  // spare 0, then the buffer's own 5s.
  auto tail = [](size_t buffer, int words, bool zeros) {
    IntArray t(buffer - 40, 5);
    // Runs one step past the extension to place the spare 0, and stops at the buffer's end. For
    // 101 elements and one word it gives 900, 0, then 5s; for 70 elements it gives 900 to 929 and
    // no spare.
    for (int i = 0; i <= words && size_t(i) < t.size(); i++) t[size_t(i)] = i < words && !zeros ? 900 + i : 0;
    return t;
  };
  struct Case {
    const char* label;
    std::vector<uint8_t> base, extension;
    // Bytes per extension record, halved and rounded down to words: 121 gives 60 and 3 gives 1.
    // Zero or less means no extension, leaving the rest of the buffer alone. If fewer bytes are
    // supplied than this asks for, the whole extension reads as zeros, not just the lacking part.
    int stored;
    size_t buffer;
    // The expected return value. It is false for a short base or a buffer that is too small, yet
    // the parts that can be filled still are; lacking extension bytes do not make it false.
    bool whole;
    IntArray head, rest;
    bool logged;
  } cases[] = {
      {"both whole", base, first(extension, 120), 120, 101, true, pattern(40, 8), tail(101, 60, false), false},
      {"odd stored length", base, extension, 121, 101, true, pattern(40, 8), tail(101, 60, false), false},
      {"one extension word", base, extension, 3, 101, true, pattern(40, 8), tail(101, 1, false), false},
      {"extension the bytes lack", base, first(extension, 100), 120, 101, true, pattern(40, 8), tail(101, 60, true),
       false},
      {"no extension", base, extension, 0, 101, true, pattern(40, 8), IntArray(61, 5), false},
      {"negative stored length", base, extension, -8, 101, true, pattern(40, 8), IntArray(61, 5), false},
      {"short base", first(base, 78), first(extension, 120), 120, 101, false, IntArray(40, 5), tail(101, 60, false),
       false},
      {"buffer too short", base, first(extension, 120), 120, 70, false, pattern(40, 8), tail(70, 60, false), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    IntArray buf(c.buffer, 5);
    // Counted before the call, so lines logged by earlier cases are not taken for this one's.
    size_t logged = loglines().size();
    EXPECT_EQ(decodeattack(c.base, c.extension, c.stored, buf), c.whole);
    EXPECT_EQ(IntArray(buf.begin(), buf.begin() + 40), c.head);
    EXPECT_EQ(IntArray(buf.begin() + 40, buf.end()), c.rest);
    EXPECT_EQ(loglines().size() > logged, c.logged);
  }
  // Relies on the short buffer being the last case in the table: 40 base words plus 60 extension
  // words need 100 elements.
  EXPECT_EQ(loglines().back(), "loadattack: 100 ints will not fit in 70 element array");
}

// ---- Names ------------------------------------------------------------------

TEST_F(BattleTest, RecordNamesUseTheirLengthWords) {
  IntArray enemy(EnemyRecord::WORDS, 0);
  enemy[0] = 5;
  const char* text = "SlimeKingOfTheDeepCaves";
  // Word 0 holds the length and the letters follow from word 1, one per word. All 23 are written,
  // so the length word alone decides where the name ends.
  for (int i = 0; i < 23; i++) enemy[1 + static_cast<size_t>(i)] = text[i];
  EXPECT_EQ(enemyname(enemy), "Slime");
  enemy[0] = 20;  // the battle applies no cap: words 17..20 join the name
  EXPECT_EQ(enemyname(enemy), "SlimeKingOfTheDeepCa");

  IntArray hero(HeroRecord::WORDS, 0);
  writecharstring(hero, HeroRecord::NAME, "Bartholomew Smith", 99, 0);
  EXPECT_EQ(heroname(hero), "Bartholomew Smit");  // at most 16
  IntArray item(ItemRecord::WORDS, 0);
  writecharstring(item, ItemRecord::NAME, "Longsword", 99, 0);
  EXPECT_EQ(itemname(item), "Longswor");  // at most 8
  IntArray attack(101, 0);
  writecharstring(attack, AttackRecord::NAME, "Fireball Storm", 99, 0);
  EXPECT_EQ(attackname(attack), "Fireball S");  // at most 10
}

// ---- Formations and formation sets ------------------------------------------

TEST_F(BattleTest, FormationReadsItsEnemiesFromTheWorkingCopy) {
  IntArray f(FormationRecord::WORDS, 0);
  f[FormationRecord::enemy(0)] = 3;
  f[FormationRecord::x(0)] = 10;
  f[FormationRecord::y(0)] = 20;
  f[FormationRecord::enemy(5)] = 1;
  f[FormationRecord::x(5)] = 100;
  f[FormationRecord::MUSIC] = -1;
  writerecords("for.tmp", FormationRecord::WORDS, 3, 1, f);
  // The same record in game.for is all zeros, so reading the wrong one of the two files cannot
  // pass.
  writerecords("game.for", FormationRecord::WORDS, 3, 1, IntArray(40, 0));
  IntArray buf(FormationRecord::WORDS, 9);
  loadformation(buf, 1, 1);
  EXPECT_EQ(buf, f);
  std::vector<int> filled;
  for (int e = 0; e < FormationRecord::ENTRIES; e++)
    if (buf[static_cast<size_t>(FormationRecord::enemy(e))] > 0) filled.push_back(e);
  EXPECT_EQ(filled, (std::vector<int>{0, 5}));
  loadformation(buf, 1, 0);
  EXPECT_EQ(buf, IntArray(40, 0));
}

// Formations differ from the hero, enemy, item and attack base records: past the end they read as
// zeros, and a missing file leaves the buffer as it was.
TEST_F(BattleTest, FormationPastTheEndReadsZerosAndAMissingFileChangesNothing) {
  writerecords("for.tmp", FormationRecord::WORDS, 1, 0, pattern(40, 1));
  IntArray buf(FormationRecord::WORDS, 9);
  loadformation(buf, 4, 1);
  EXPECT_EQ(buf, IntArray(40, 0));
  IntArray set(FormationSetRecord::WORDS, 9);
  loadformationset(set, 0);
  EXPECT_EQ(set, IntArray(25, 9));
  EXPECT_NE(logtext().find(dir.file("game.efs") + " unreadable (ignored)"), std::string::npos);
}

TEST_F(BattleTest, FormationSetHoldsARateAndTwentyFormations) {
  IntArray s(FormationSetRecord::WORDS, 0);
  s[FormationSetRecord::RATE] = 12;
  s[FormationSetRecord::formation(0)] = 4;
  s[FormationSetRecord::formation(19)] = 7;
  // The last of the 25 words, set negative to show that the record is read to its end with signs
  // kept. Record 9 is also the last of the ten in the file.
  s[24] = -3;
  writerecords("game.efs", FormationSetRecord::WORDS, 10, 9, s);
  IntArray buf(FormationSetRecord::WORDS, 0);
  loadformationset(buf, 9);
  EXPECT_EQ(buf, s);
}
