// Record files, the record buffer, bit sets, stored strings, memory images,
// global texts, record sizes and the shared helpers.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/records.h"
#include "engine/video.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

class RecordsTest : public EngineTest {
 protected:
  // A file of n bytes 0, 1, 2, ... (mod 256).
  std::string counting(const std::string& name, size_t n) {
    Bytes b(n);
    // Each byte equals its own offset, so a word read from offset p must be p | (p + 1) << 8.
    // Offset 4, for example, gives 0x0504, and a wrong seek shows up at once.
    for (size_t i = 0; i < n; i++) b[i] = static_cast<uint8_t>(i);
    dir.write(name, b);
    return dir.file(name);
  }
};

// A word is stored low byte first and keeps 16 bits: 70000 is 0x11170, so 0x1170 is stored and
// 4464 comes back. From 32768 to 65535 the value returns negative.
TEST_F(RecordsTest, StoredWordsSignExtendAndKeepTheLow16Bits) {
  struct Case {
    int32_t value;
    uint8_t lo, hi;
    int32_t readback;
  } cases[] = {
      {-1, 0xFF, 0xFF, -1},       {70000, 0x70, 0x11, 4464}, {32767, 0xFF, 0x7F, 32767},
      {32768, 0x00, 0x80, -32768}, {-32768, 0x00, 0x80, -32768}, {65535, 0xFF, 0xFF, -1}, {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    IntArray a = {c.value};
    writerecord(a, dir.file("w.bin"), 1, 0);
    EXPECT_EQ(dir.read("w.bin"), (Bytes{c.lo, c.hi})) << c.value;
    // A marker that none of the cases reads back, so a load that stores nothing is noticed.
    IntArray back = {12345};
    EXPECT_TRUE(loadrecord(back, dir.file("w.bin"), 1, 0));
    EXPECT_EQ(back[0], c.readback) << c.value;
    // storedword gives the same result as the round trip through the file.
    EXPECT_EQ(storedword(c.value), c.readback);
  }
}

// Record r of n words starts at byte r * n * 2 and must lie wholly inside the 50 bytes. Record 4
// of 5 words is bytes 40 to 49 and just fits; record 2 of 10 words would need bytes 40 to 59 and
// fails. A count of zero or less fails too.
TEST_F(RecordsTest, LoadRecordNeedsTheWholeRecord) {
  std::string f = counting("r.bin", 50);
  struct Case {
    int record, count;
    bool ok;
  } cases[] = {{2, 10, false}, {1, 10, true}, {0, 25, true}, {0, 26, false}, {4, 5, true}, {5, 5, false},
               {0, 0, false},  {0, -3, false}};
  for (const Case& c : cases) {
    IntArray a(30, 77);
    EXPECT_EQ(loadrecord(a, f, c.count, c.record), c.ok) << c.record << "/" << c.count;
    if (c.ok) {
      // Record 1 of 10 words starts at byte 20, so the first element must be 0x1514.
      int first = c.record * c.count * 2;
      EXPECT_EQ(a[0], first | ((first + 1) << 8));
      // The element after the record keeps its marker: the load does not write beyond count.
      EXPECT_EQ(a[c.count], 77);
    } else {
      // An incomplete record leaves the array untouched, whereas a missing file clears the
      // requested elements. It is not logged either.
      EXPECT_EQ(a, IntArray(30, 77));
    }
  }
  EXPECT_EQ(logtext(), "");
}

TEST_F(RecordsTest, LoadRecordOnAnOpenFileAtTheCurrentPosition) {
  std::string f = counting("r.bin", 12);
  std::FILE* fp = std::fopen(f.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  IntArray a(2);
  EXPECT_TRUE(loadrecord(a, fp, 2, 1));   // bytes 4..7
  EXPECT_EQ(a, (IntArray{0x0504, 0x0706}));
  // Record -1 means no seek, so the read continues where the previous one ended. The file stays
  // open and the caller closes it.
  EXPECT_TRUE(loadrecord(a, fp, 2, -1));  // the next four bytes
  EXPECT_EQ(a, (IntArray{0x0908, 0x0B0A}));
  EXPECT_FALSE(loadrecord(a, fp, 2, -1));  // at the end
  std::fclose(fp);
}

TEST_F(RecordsTest, LoadRecordIntoASmallArrayLogsAndStoresWhatFits) {
  std::string f = counting("r.bin", 40);
  IntArray a(5, -9);
  // The load still counts as a success although only 5 of the 10 words are kept; the log line is
  // the only sign of the loss.
  EXPECT_TRUE(loadrecord(a, f, 10, 0));
  EXPECT_EQ(a[4], 8 | (9 << 8));
  EXPECT_EQ(loglines(), (Lines{"loadrecord: 10 ints will not fit in 5 element array"}));
}

TEST_F(RecordsTest, LoadRecordOfAMissingFileZeroFills) {
  IntArray a(4, 5);
  EXPECT_FALSE(loadrecord(a, dir.file("none.dt0"), 3, 7));
  // Only the three requested elements are cleared; the fourth keeps its 5.
  EXPECT_EQ(a, (IntArray{0, 0, 0, 5}));
  EXPECT_EQ(loglines(), (Lines{dir.file("none.dt0") + " unreadable (ignored)",
                               "File not found loading record 7 from " + dir.file("none.dt0")}));
}

TEST_F(RecordsTest, RecordsFromBytes) {
  const Bytes file = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  struct Case {
    int record, count;
    bool ok;
    IntArray want;  // the array of three afterwards
  } cases[] = {
      {0, 3, true, {0x0100, 0x0302, 0x0504}},
      {1, 2, true, {0x0504, 0x0706, -9}},
      {4, 1, true, {0x0908, -9, -9}},
      {2, 2, false, {-9, -9, -9}},  // the bytes end inside it
      {5, 1, false, {-9, -9, -9}},  // it starts where they end
      {9, 4, false, {-9, -9, -9}},  // past the end
      {-1, 1, false, {-9, -9, -9}},
      {0, 0, false, {-9, -9, -9}},
      {0, 6, false, {-9, -9, -9}},
  };
  for (const Case& c : cases) {
    IntArray a(3, -9);
    EXPECT_EQ(decoderecord(file, c.count, c.record, a.data(), a.size()), c.ok) << c.record << "/" << c.count;
    EXPECT_EQ(a, c.want) << c.record << "/" << c.count;
  }
  EXPECT_EQ(logtext(), "");
  // An odd number of bytes: the last one belongs to no word.
  IntArray a(3, -9);
  EXPECT_FALSE(decoderecordwords(Bytes{1, 0, 2, 0, 3}, 3, a.data(), a.size()));
  EXPECT_TRUE(decoderecordwords(Bytes{1, 0, 2, 0, 3}, 2, a.data(), a.size()));
  EXPECT_EQ(a, (IntArray{1, 2, -9}));
  EXPECT_TRUE(decoderecordwords(Bytes{0xFF, 0xFF, 0, 0x80, 7, 7}, 3, a.data(), 2));
  EXPECT_EQ(a, (IntArray{-1, -32768, -9}));
  EXPECT_EQ(loglines(), (Lines{"loadrecord: 3 ints will not fit in 2 element array"}));
}

TEST_F(RecordsTest, WriteRecordKeepsTheOtherRecords) {
  std::string f = counting("r.bin", 12);
  // Record 1 of two words covers bytes 4 to 7; everything around it has to survive, so the file
  // must not be truncated on opening.
  writerecord(IntArray{-2, 0x1234}, f, 2, 1);
  EXPECT_EQ(dir.read("r.bin"), (Bytes{0, 1, 2, 3, 0xFE, 0xFF, 0x34, 0x12, 8, 9, 10, 11}));
  // Record 4 occupies bytes 16 to 19, which takes the 12-byte file to 20 bytes.
  writerecord(IntArray{1, 2}, f, 2, 4);  // past the end: the file grows
  EXPECT_EQ(dir.read("r.bin").size(), 20u);
  // An array shorter than count writes a whole record, the rest as 0.
  writerecord(IntArray{7}, f, 2, 0);
  Bytes got = dir.read("r.bin");
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 6), (Bytes{7, 0, 0, 0, 0xFE, 0xFF}));
  // Unlike the joystick settings, a record file does not get its missing folder created: the write
  // is dropped and logged.
  writerecord(IntArray{1}, dir.path() + "nofolder/x", 1, 0);
  EXPECT_EQ(loglines(), (Lines{dir.path() + "nofolder/x unreadable (ignored)"}));
}

TEST_F(RecordsTest, WriteRecordOnAnOpenFileAtTheCurrentPosition) {
  std::string f = counting("r.bin", 6);
  std::FILE* fp = std::fopen(f.c_str(), "r+b");
  ASSERT_NE(fp, nullptr);
  // With record -1 the word goes to the position set here, byte 2, low byte first.
  std::fseek(fp, 2, SEEK_SET);
  int32_t v[1] = {0x4241};
  writerecord(v, fp, 1, -1);
  std::fclose(fp);
  EXPECT_EQ(dir.read("r.bin"), (Bytes{0, 1, 0x41, 0x42, 4, 5}));
}

TEST_F(RecordsTest, RecordBufferInArrayMode) {
  std::string f = counting("b.bin", 30);
  IntArray a(8, 0);
  // The size is in bytes here, not in words as for loadrecord, and page -1 selects the array as
  // the store.
  selectrecordbuffer(a, 5, -1);  // records of 5 bytes: the last element gets one byte
  // Record 2 is bytes 10 to 14. Byte 14 lands alone in the low half of element 2, with a zero high
  // half.
  readbufferrecord(f, 2, 0);
  EXPECT_EQ(a[0], 10 | (11 << 8));
  EXPECT_EQ(a[2], 14);
  EXPECT_EQ(a[3], 0);
  readbufferrecord(f, 6, 0);  // past the end: zeros
  EXPECT_EQ(a[0], 0);
  a[0] = -1;
  a[1] = 0x0201;
  // Only the low byte, 3, belongs to the 5-byte record. The high byte 4 must not reach the file,
  // so byte 10 keeps its value.
  a[2] = 0x0403;
  writebufferrecord(f, 1, 0);
  Bytes got = dir.read("b.bin");
  EXPECT_EQ(Bytes(got.begin() + 5, got.begin() + 10), (Bytes{0xFF, 0xFF, 1, 2, 3}));
  EXPECT_EQ(got[10], 10);
}

TEST_F(RecordsTest, RecordBufferFromBytes) {
  IntArray a(4, 0);
  struct Case {
    int size;
    Bytes bytes;
    IntArray want;
  } cases[] = {
      {5, {1, 2, 3, 4, 5, 6}, {0x0201, 0x0403, 5, -1}},  // the byte past the record is not used
      {5, {1, 2, 3}, {0x0201, 3, 0, -1}},                // bytes the span lacks are 0
      {4, {}, {0, 0, -1, -1}},
      {9, {0xFF, 0xFF}, {-1, 0, 0, 0}},  // a record longer than the array
      {0, {1, 2}, {-1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    a.assign(4, -1);
    selectrecordbuffer(a, c.size, -1);
    putbufferrecord(c.bytes, 0);
    EXPECT_EQ(a, c.want) << c.size;
  }
  // A negative record number reads the start of the file.
  std::string f = counting("b.bin", 30);
  selectrecordbuffer(a, 4, -1);
  readbufferrecord(f, -3, 0);
  EXPECT_EQ(a, (IntArray{0x0100, 0x0302, -1, -1}));
  allocpages();
  selectrecordbuffer(eng.records.buffer, 6, 1);
  pixelput(3, 2, 77, 1);
  pixelput(6, 2, 88, 1);
  putbufferrecord(Bytes{9, 8}, 2);
  EXPECT_EQ(pixelget(1, 2, 1), 8);
  EXPECT_EQ(pixelget(3, 2, 1), 0);
  EXPECT_EQ(pixelget(6, 2, 1), 88);
}

TEST_F(RecordsTest, RecordBufferInPageModeUsesThePageAsByteStore) {
  // The pages must exist before the buffer can use one of them as its store.
  allocpages();
  std::string f = counting("p.bin", 2000);
  selectrecordbuffer(eng.records.buffer, 640, 2);
  EXPECT_EQ(eng.video.currentpage, 2);
  // The last argument counts rows of 320 pixels: 3 * 320 = 960. The 640 bytes fill rows 3 and 4,
  // and row 5 stays zero.
  readbufferrecord(f, 1, 3);  // bytes 640..1279 to pixel offset 960
  EXPECT_EQ(pixelget(0, 3, 2), 640 % 256);
  EXPECT_EQ(pixelget(319, 4, 2), (640 + 639) % 256);
  EXPECT_EQ(pixelget(0, 5, 2), 0);
  pixelput(5, 3, 0xAB, 2);
  // Writes the same two rows to a new file, so the pixel put at column 5 of row 3 becomes byte 5
  // of record 0.
  writebufferrecord(dir.file("q.bin"), 0, 3);
  Bytes q = dir.read("q.bin");
  ASSERT_EQ(q.size(), 640u);
  EXPECT_EQ(q[5], 0xAB);
  EXPECT_EQ(q[6], (640 + 6) % 256);
}

// Bit b counted from element w lives in element w + b / 16 at bit b % 16. Bit 17 from element 1 is
// therefore bit 1 of element 2, the same bit as number 33 from element 0.
TEST_F(RecordsTest, BitSets) {
  IntArray set(4, 0);
  setbit(set, 0, 0, 1);
  setbit(set, 1, 17, 1);  // element 2, bit 1
  setbit(set, 0, 63, 1);  // the last bit of the last element
  EXPECT_EQ(set, (IntArray{1, 0, 2, 0x8000}));
  EXPECT_EQ(testbit(set, 0, 33), 1);
  EXPECT_EQ(testbit(set, 2, 1), 1);
  EXPECT_EQ(testbit(set, 0, 34), 0);
  EXPECT_EQ(testbit(set, 3, 15), 1);
  setbit(set, 0, 0, 0);
  setbit(set, 2, 1, 5);  // any non-zero value sets
  EXPECT_EQ(set[0], 0);
  EXPECT_EQ(logtext(), "");
  // Both calls would land in element 4 of a four-element array. They change nothing and are logged
  // with the upper bound 3.
  setbit(set, 0, 64, 1);
  setbit(set, 3, 16, 1);
  EXPECT_EQ(set, (IntArray{0, 0, 2, 0x8000}));
  EXPECT_EQ(loglines(), (Lines{"setbit overflow: ub 3, w 0, b 64", "setbit overflow: ub 3, w 3, b 16"}));
  // A stored word -1 has all 16 bits set.
  IntArray neg = {-1};
  EXPECT_EQ(testbit(neg, 0, 15), 1);
  setbit(neg, 0, 15, 0);
  // Compared as a stored word, because only the low 16 bits matter once the sign bit has been
  // cleared.
  EXPECT_EQ(storedword(neg[0]), 0x7FFF);
}

TEST_F(RecordsTest, WordAndCharStrings) {
  // Length 7, then "ABCDEFG" two a word, low byte first.
  IntArray w = {9, 7, 'A' | ('B' << 8), 'C' | ('D' << 8), 'E' | ('F' << 8), 'G' | ('x' << 8), 'y'};
  // The second argument is the element holding the length and the third a cap on it, so a cap of 3
  // cuts the text to "ABC".
  EXPECT_EQ(readwordstring(w, 1, 40), "ABCDEFG");
  EXPECT_EQ(readwordstring(w, 1, 3), "ABC");
  // A negative length reads as an empty text.
  w[1] = -4;
  EXPECT_EQ(readwordstring(w, 1, 40), "");
  w[1] = 100;  // runs off the array: zeros
  // The length of 100 is capped at 11: nine characters, the zero high byte of the last element,
  // and one zero from beyond the array. The explicit 11 keeps those zeros in the expected string.
  EXPECT_EQ(readwordstring(w, 1, 11), std::string("ABCDEFGxy\0\0", 11));

  // One value per element: the length 3 is at 0, and the last argument skips one more element, so
  // the text covers 'h', 300 and 'i'. The skipped 300 still uses up one of the three places, so
  // 'j' is not reached.
  IntArray c = {3, 99, 'h', 300, 'i', 'j'};
  EXPECT_EQ(readcharstring(c, 0, 10, 1), "hi");  // 300 is skipped
  EXPECT_EQ(readcharstring(c, 0, 1, 0), "c");
  IntArray back(8, 0);
  writewordstring(back, 0, "Hello", 10);
  EXPECT_EQ(readwordstring(back, 0, 10), "Hello");
  writecharstring(back, 0, "Hi", 10, 2);
  EXPECT_EQ(readcharstring(back, 0, 10, 2), "Hi");
}

TEST_F(RecordsTest, ByteStrings) {
  IntArray a = {0x4241, 0x4443, 0x0046};
  std::string t(4, '?');
  // Copies as many bytes as the target string already holds, here four, starting at byte 1, the
  // high half of element 0.
  wordstobytes(a, 1, t);
  EXPECT_EQ(t, "BCDF");
  EXPECT_EQ(bytefromwords(a, 4), 'F');
  EXPECT_EQ(bytefromwords(a, 5), 0);
  // An even position replaces the whole element, an odd one the high byte.
  bytestowords("z", a, 0);
  EXPECT_EQ(a[0], 'z');
  // Byte 3 is the high half of element 1: 0x4443 becomes 0xFF43, which is kept sign-extended as
  // -189.
  bytestowords(std::string("\xFF", 1), a, 3);
  EXPECT_EQ(a[1], storedword(0xFF43));
  EXPECT_EQ(a[1], -189);
  bytestowords("pq", a, 5);  // 'q' would land beyond the array: dropped
  EXPECT_EQ(a[2], 0x7046);
  EXPECT_EQ(a.size(), 3u);
}

// Positions count bytes from 1, so position 1 is offset 0, and -1 continues at the current place.
TEST_F(RecordsTest, SingleWordsAtOneBasedPositions) {
  std::string f = counting("w.bin", 8);
  std::FILE* fp = std::fopen(f.c_str(), "r+b");
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(readword(fp, 1), 0x0100);
  EXPECT_EQ(readword(fp, -1), 0x0302);
  EXPECT_EQ(readword(fp, 8), 0);  // only one byte left
  // Position 3 is offset 2, so -2 fills bytes 2 and 3 and the following write, with -1, fills
  // bytes 4 and 5.
  writeword(fp, 3, -2);
  writeword(fp, -1, 0x1234);
  writeword(fp, -2, 0x5555);  // below -1: nothing
  std::fclose(fp);
  EXPECT_EQ(dir.read("w.bin"), (Bytes{0, 1, 0xFE, 0xFF, 0x34, 0x12, 6, 7}));
}

// ---- Memory images ---------------------------------------------------------

class MemoryImageTest : public RecordsTest {
 protected:
  // The fatal screen waits for a key: give it taps of Space for a while,
  // with a run limit so that a screen that never returns fails the test.
  void armfatalscreen() {
    // Without pages and a display the fatal screen would only log and not wait for a key.
    allocpages();
    initvideo();
    std::vector<plat::InputEvent> taps;
    // Taps start 50 ms from now and come every 200 ms, each held for 60 ms. They end 10 seconds
    // before the run limit, so a screen that reacts to keys has plenty of chances.
    for (int64_t t = plat::ticksms() + 50; t < plat::ticksms() + 20000; t += 200) {
      taps.push_back({t, 57, true});
      taps.push_back({t + 60, 57, false});
    }
    plat::setscriptedinput(taps);
    plat::setrunlimit(plat::ticksms() + 30000);
  }
  void TearDown() override {
    // The limit is lifted before the clean-up, so that it cannot end the run there.
    plat::setrunlimit(-1);
    closevideo();
    RecordsTest::TearDown();
  }
  // Loads an image and turns the exception thrown at the run limit into false, so that a fatal
  // screen that hangs becomes a failed assertion.
  bool loads(const std::string& file, IntArray& a) {
    try {
      bsaveload(file, a, "cannot load the thing");
    } catch (const plat::RunEnded&) {
      return false;
    }
    return true;
  }
};

TEST_F(MemoryImageTest, WriteThenLoad) {
  IntArray a = {1, -1, 70000, 0x1234};
  // The size is in bytes. The 7-byte header starts with 0xFD and holds the length, low byte first,
  // in its last two bytes; the data follows.
  bsavewrite(dir.file("m.bin"), a, 7);  // odd: the low byte of element 3 ends it
  EXPECT_EQ(dir.read("m.bin"), (Bytes{0xFD, 0x99, 0x99, 0, 0, 7, 0, 1, 0, 0xFF, 0xFF, 0x70, 0x11, 0x34}));
  // The marker shows which elements the load reaches: the odd seventh byte does not make a word,
  // so element 3 stays 55.
  IntArray back(10, 55);
  ASSERT_TRUE(loads(dir.file("m.bin"), back));
  // 7 bytes are 3 whole words; the rest of the array is left alone.
  EXPECT_EQ(back, (IntArray{1, -1, 4464, 55, 55, 55, 55, 55, 55, 55}));
  EXPECT_EQ(logtext(), "");
}

TEST_F(MemoryImageTest, ArrayBoundAndShortFile) {
  IntArray a(100);
  for (int i = 0; i < 100; i++) a[i] = i + 1;
  bsavewrite(dir.file("m.bin"), a, 200);
  // The array sets the bound: of the 100 stored words only the first three are loaded, without a
  // log line.
  IntArray small(3, 0);
  ASSERT_TRUE(loads(dir.file("m.bin"), small));
  EXPECT_EQ(small, (IntArray{1, 2, 3}));
  // A length field larger than the data: the missing words read as 0.
  Bytes b = dir.read("m.bin");
  // Keeps the header and two words while the length field still says 200 bytes, so the other three
  // elements of the array are cleared.
  b.resize(7 + 4);
  dir.write("short.bin", b);
  IntArray c(5, 9);
  ASSERT_TRUE(loads(dir.file("short.bin"), c));
  EXPECT_EQ(c, (IntArray{1, 2, 0, 0, 0}));
  // Two bytes are too few for a header, so nothing is loaded and the array keeps its earlier
  // contents.
  dir.write("header.bin", Bytes{0xFD, 0x99});
  ASSERT_TRUE(loads(dir.file("header.bin"), c));
  EXPECT_EQ(c, (IntArray{1, 2, 0, 0, 0}));
  EXPECT_EQ(logtext(), "");
}

TEST_F(MemoryImageTest, MissingFileOrBadMagicShowTheFatalScreen) {
  armfatalscreen();
  IntArray a(3, 4);
  // True means the screen came up and returned after a key press. The load then ends without
  // touching the array.
  ASSERT_TRUE(loads(dir.file("none.bin"), a));
  EXPECT_EQ(a, (IntArray{4, 4, 4}));  // nothing loaded
  EXPECT_NE(logtext().find("fatal error:cannot load the thing"), std::string::npos);
  // A wrong magic byte: after the user goes on, loading goes on.
  dir.write("bad.bin", Bytes{0xFC, 0, 0, 0, 0, 2, 0, 0x34, 0x12});
  // The header's length of 2 bytes covers a single word, so only the first element changes.
  ASSERT_TRUE(loads(dir.file("bad.bin"), a));
  EXPECT_EQ(a, (IntArray{0x1234, 4, 4}));
}

TEST(MemoryImage, DecodedFromBytes) {
  const IntArray words = {1, -1, 0x1234, -32768};
  struct Case {
    Bytes bytes;
    bool mark;
    IntArray want;  // an array of three, 9 before
  } cases[] = {
      {encodememoryimage(words, 8), true, {1, -1, 0x1234}},
      {encodememoryimage(words, 5), true, {1, -1, 9}},  // the odd byte makes no word
      {{0xFD, 0, 0, 0, 0, 4, 0, 1}, true, {1, 0, 9}},   // words past the end read as 0
      {{0xFD, 0x99}, true, {9, 9, 9}},                  // no length field: length 0
      {{0xFC, 0, 0, 0, 0, 2, 0, 5, 0}, false, {5, 9, 9}},
      {{}, false, {9, 9, 9}},
  };
  for (const Case& c : cases) {
    IntArray a(3, 9);
    EXPECT_EQ(ismemoryimage(c.bytes), c.mark) << c.bytes.size();
    decodememoryimage(c.bytes, a);
    EXPECT_EQ(a, c.want) << c.bytes.size();
  }
  IntArray whole(4, 0);
  decodememoryimage(encodememoryimage(words, 8), whole);
  EXPECT_EQ(whole, words);
}

// ---- Global texts ----------------------------------------------------------

class GlobalTextTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // A slot takes 11 bytes, one for the length and ten for characters. The 16 bytes after slot 85
    // leave room for a text that overruns it.
    Bytes stt(86 * 11 + 16, 0);
    // Writes the length and the characters without a bound, so a text of more than ten characters
    // spills into the next slot.
    auto put = [&](int slot, const std::string& s) {
      stt[slot * 11] = static_cast<uint8_t>(s.size());
      for (size_t i = 0; i < s.size(); i++) stt[slot * 11 + 1 + i] = static_cast<uint8_t>(s[i]);
    };
    put(0, "Health");
    put(1, "");
    put(2, "ten chars!");
    put(32, "Coins");
    // Slot 85 starts at byte 935 and its 15 letters fill bytes 936 to 950, although slot 86 would
    // start at 946.
    put(85, "Fifteen letters");  // runs into slot 86
    dir.write("game.stt", stt);
    setglobaltextfile(dir.file("game.stt"));
  }
};

// The default applies only where the file has no such entry. The length byte and maxlen bound the
// text, not the slot width, so slot 85 can give all 15 letters.
TEST_F(GlobalTextTest, Entries) {
  struct Case {
    int slot;
    const char* deflt;
    int maxlen;
    std::string want;
  } cases[] = {
      {0, "HP", 10, "Health"},
      {0, "HP", 3, "Hea"},
      {1, "MP", 10, ""},  // length byte 0: the empty text, not the default
      {2, "x", 10, "ten chars!"},
      {32, "Gold", 10, "Coins"},
      {85, "Trade for", 20, "Fifteen letters"},
      {85, "Trade for", 10, "Fifteen le"},
      {200, "Far", 10, "Far"},  // past the end of the file
      {-1, "Neg", 10, "Neg"},
  };
  for (const Case& c : cases) EXPECT_EQ(globaltext(c.slot, c.deflt, c.maxlen), c.want) << c.slot;
}

TEST_F(GlobalTextTest, AFileEndingInsideAnEntryGivesTheDefault) {
  const Bytes whole = dir.read("game.stt");
  // The file ends at byte 949. The length byte promises one letter more, and an incomplete entry
  // gives the default instead of a shortened text.
  Bytes stt(whole.begin(), whole.begin() + 85 * 11 + 15);  // "Fifteen letter": one character short
  dir.write("game.stt", stt);
  EXPECT_EQ(globaltext(85, "Trade for", 20), "Trade for");
  // One byte more completes the entry, although the file still ends right behind its last letter.
  stt.assign(whole.begin(), whole.begin() + 85 * 11 + 16);
  dir.write("game.stt", stt);
  EXPECT_EQ(globaltext(85, "Trade for", 20), "Fifteen letters");
  // A file that ends exactly where a slot starts does not define it.
  stt.resize(85 * 11);
  dir.write("game.stt", stt);
  EXPECT_EQ(globaltext(85, "Trade for", 20), "Trade for");
  setglobaltextfile(dir.file("none.stt"));
  EXPECT_EQ(globaltext(0, "HP", 10), "HP");
}

TEST(GlobalTexts, EntriesFromBytes) {
  using B = std::vector<uint8_t>;
  struct Case {
    B entry;
    int maxlen;
    std::string want;
  } cases[] = {
      {{}, 10, "deflt"},             // no length byte
      {{0}, 10, ""},                 // the empty text
      {{3, 'a', 'b'}, 10, "deflt"},  // one character short
      {{3, 'a', 'b', 'c', 'd'}, 10, "abc"},
      {{3, 'a', 'b', 'c'}, 2, "ab"},
      {{3, 'a', 'b', 'c'}, -1, ""},
      {{2, 0, 'x'}, 10, std::string("\0x", 2)},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeglobaltext(c.entry, "deflt", c.maxlen), c.want) << c.entry.size();
  // The table takes what the bytes hold, even of an entry they end inside.
  std::vector<std::string> table(40, "old");
  B bytes(11 + 4, 0);
  bytes[0] = 12;  // at most 10 characters are taken
  for (int i = 1; i < 11; i++) bytes[i] = static_cast<uint8_t>('a' + i - 1);
  bytes[11] = 5;
  bytes[12] = 'X';
  bytes[13] = 'Y';
  bytes[14] = 'Z';
  decodeglobaltexts(bytes, table);
  EXPECT_EQ(table[0], "abcdefghij");
  EXPECT_EQ(table[1], "XYZ");
  EXPECT_EQ(table[2], "");
  EXPECT_EQ(table[32], "");
  EXPECT_EQ(table[33], "old");
}

// Slots 0 to 32 replace the table's contents, and the empty text of slot 1 replaces "old" as well.
// Without a file the table keeps what it had.
TEST_F(GlobalTextTest, TableOfTheFirst33Slots) {
  std::vector<std::string> table(33, "old");
  loadglobaltexts(table);
  EXPECT_EQ(table[0], "Health");
  EXPECT_EQ(table[1], "");
  EXPECT_EQ(table[2], "ten chars!");
  EXPECT_EQ(table[32], "Coins");
  setglobaltextfile(dir.file("none.stt"));
  std::vector<std::string> kept(33, "kept");
  loadglobaltexts(kept);
  EXPECT_EQ(kept[5], "kept");
}

// ---- Record sizes ----------------------------------------------------------

TEST_F(RecordsTest, RecordSizes) {
  setbinsizefile(dir.file("binsize.bin"));
  // Missing file: max(assumed, own) / 2.
  int absent[5] = {60, 42, 16, 17, 22};
  for (int k = 0; k < 5; k++) EXPECT_EQ(recordsizeof(k), absent[k]) << k;
  EXPECT_EQ(storedrecordsize(1), 64);
  EXPECT_EQ(storedrecordsize(4), 40);
  // Stored lengths: kind 0 longer than ours, kind 1 shorter; the file holds
  // words 0..2 only, so kinds 3 and 4 keep the assumed lengths.
  dir.write("binsize.bin", Bytes{200, 0, 10, 0, 64, 0, 1});
  EXPECT_EQ(recordsizeof(0), 100);
  EXPECT_EQ(recordsizeof(1), 42);
  // The stored length is reported as it stands, even where our own longer one decides the record
  // size.
  EXPECT_EQ(storedrecordsize(1), 10);
  EXPECT_EQ(recordsizeof(2), 32);
  EXPECT_EQ(recordsizeof(3), 17);
  EXPECT_EQ(storedrecordsize(4), 40);
  // A kind outside the five known ones has size 0.
  EXPECT_EQ(recordsizeof(5), 0);
}

TEST(RecordSizes, FromBytes) {
  using B = std::vector<uint8_t>;
  struct Case {
    B binsize;
    int kind, want;
  } cases[] = {
      {{}, 0, 0},
      {{}, 1, 64},
      {{}, 4, 40},
      {{200, 0, 10}, 0, 200},
      {{200, 0, 10}, 1, 64},  // word 1 is not whole: the assumed length
      {{0xFE, 0xFF}, 0, -2},
      {{1, 1, 1, 1, 1, 1, 1, 1, 7, 0}, 4, 7},
      {{1, 1}, -1, 0},
      {{1, 1}, 5, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(decodestoredrecordsize(c.binsize, c.kind), c.want) << c.kind;
}

// ---- Numbers and names -----------------------------------------------------

TEST(Helpers, ClampAndWrap) {
  EXPECT_EQ(clampint(5, 0, 10), 5);
  EXPECT_EQ(clampint(-5, 0, 10), 0);
  EXPECT_EQ(clampint(15, 0, 10), 10);
  EXPECT_EQ(clampint(5, 10, 0), 0);  // hi first
  struct Case {
    int v, lo, hi, step, want;
  } cases[] = {{3, 0, 5, 1, 4}, {5, 0, 5, 1, 0}, {5, 0, 5, 3, 2}, {0, 0, 5, -1, 5},
               {1, 0, 5, -3, 4}, {2, 1, 3, 0, 2}, {3, 1, 3, 1, 1}, {1, 1, 3, -1, 3}};
  // The range includes both ends: from 5 a step of 3 gives 8, and 8 less the 6 values of 0 to 5 is
  // 2. Below the range the same 6 is added, so 1 - 3 = -2 becomes 4.
  for (const Case& c : cases) EXPECT_EQ(wrapint(c.v, c.lo, c.hi, c.step), c.want) << c.v << "+" << c.step;
}

TEST(Helpers, SpacedNumberAndDuration) {
  // A number that is not negative gets a space in the place of the minus sign.
  EXPECT_EQ(spacednumber(0), " 0");
  EXPECT_EQ(spacednumber(42), " 42");
  EXPECT_EQ(spacednumber(-7), "-7");
  // Small letters give totals and capitals give two-digit remainders: 3725 seconds are 62 whole
  // minutes for %m but 02 for %M, next to the hour. An unknown letter vanishes with its percent
  // sign, and so does a lone percent sign at the end.
  struct Case {
    int64_t s;
    const char* fmt;
    const char* want;
  } cases[] = {
      {65, "%m:%S", "1:05"},       {3725, "%H:%M:%S", "01:02:05"}, {3725, "%h %m %s", "1 62 3725"},
      {9, "100%% %S", "100% 09"}, {9, "a%xb", "ab"},              {9, "end%", "end"},
      {0, "%M%S", "0000"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatduration(c.s, c.fmt), c.want) << c.fmt;
}

TEST(Helpers, FileNames) {
  EXPECT_EQ(namewithoutfolder("/games/quest.rpg"), "quest.rpg");
  EXPECT_EQ(namewithoutfolder("quest.rpg"), "quest.rpg");
  EXPECT_EQ(namewithoutextension("/games/quest.rpg"), "/games/quest");
  // A dot in a folder name does not start an extension; only the last dot of the file name itself
  // does.
  EXPECT_EQ(namewithoutextension("/my.games/quest"), "/my.games/quest");
  EXPECT_EQ(extensionof("/games/quest.rpg"), "rpg");
  EXPECT_EQ(extensionof("/my.games/quest"), "");
  EXPECT_EQ(extensionof("a.b.c"), "c");
}

}  // namespace
