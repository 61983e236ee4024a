/*
 * Feeds small hand-built CBMF byte streams to the converter and compares the MIDI that comes out
 * with tracks worked out by hand. A typical case builds a song with zuv(), turns it into a MIDI
 * file in memory with convert(), and lets track() check and strip the header, so that track bytes
 * alone are compared with pieces joined by cat(). Other cases go through files in the scratch
 * folder, query the instrument tables directly or hand the result to a separate MIDI reader. In a
 * song byte below 0x80 the high half selects the command and the low half a channel or label;
 * bytes from 0x80 up are waits.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "audio/midiseq.h"
#include "audio/zuv.h"
#include "audiotest.h"
#include "engine/archive.h"

namespace {

// Takes ints so that bytes above 127 can be listed without casts. No end command is added: a song
// that needs one lists its own 0x00, which lets other cases stop in the middle of a command.
std::vector<uint8_t> zuv(std::initializer_list<int> commands) {
  std::vector<uint8_t> out = {'C', 'B', 'M', 'F'};
  for (int c : commands) out.push_back(static_cast<uint8_t>(c));
  return out;
}

// A failed conversion is recorded but does not stop the test; the caller then gets whatever is in
// the buffer.
std::vector<uint8_t> convert(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(zuvconvert(in.data(), in.size(), out));
  return out;
}

// The track bytes after the header and the track length; checks both.
std::vector<uint8_t> track(const std::vector<uint8_t>& midi) {
  // Format 0, one track, 37 ticks per quarter note. These 18 bytes end with the track's tag, so
  // the four length bytes start at index 18 and the events at index 22.
  static const uint8_t header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 37, 'M', 'T', 'r', 'k'};
  EXPECT_GE(midi.size(), 22u);
  // EXPECT_GE lets the test run on, so this return is what keeps the length bytes and the iterator
  // at 22 within the data.
  if (midi.size() < 22) return {};
  EXPECT_EQ(0, std::memcmp(midi.data(), header, sizeof header));
  // The length is big-endian and must cover exactly the rest of the file.
  uint32_t length = static_cast<uint32_t>(midi[18] << 24 | midi[19] << 16 | midi[20] << 8 | midi[21]);
  EXPECT_EQ(length, midi.size() - 22);
  return std::vector<uint8_t>(midi.begin() + 22, midi.end());
}

// End of track after a delta of 0. A song that ends with a wait still pending needs its own
// ending, because that wait becomes the delta here.
const std::vector<uint8_t> END = {0x00, 0xFF, 0x2F, 0x00};

std::vector<uint8_t> cat(std::vector<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class ZuvTest : public AudioTest {};

TEST_F(ZuvTest, NoteWaitNoteOffGivesTheExampleTrack) {
  // The wait 0x88 gives (0x88 - 127) x 4 = 36 = 0x24 ticks. The note off carries no note number of
  // its own: 60 is remembered from the note on of channel 0.
  std::vector<uint8_t> midi = convert(zuv({0x10, 60, 0x88, 0x20, 0x00}));
  std::vector<uint8_t> expect = {0x00, 0x90, 0x3C, 0x60, 0x24, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(track(midi), expect);
  EXPECT_EQ(midi[21], 12);
}

TEST_F(ZuvTest, DeltasAreVariableLengthQuantities) {
  struct Case {
    std::vector<uint8_t> waits;
    std::vector<uint8_t> delta;
  } cases[] = {
      {{0xFF, 0xFF}, {0x88, 0x00}},        // 2 x 512 = 1024
      {{0x80}, {0x04}},                    // (0x80 - 127) x 4
      {{0x9E}, {0x7C}},                    // 124: one byte
      {{0x9F}, {0x81, 0x00}},              // 128: two bytes
      {{}, {0x00}},                        // no wait: a single 0
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> in = {'C', 'B', 'M', 'F'};
    // The waits come before the first note, so their sum must appear as that note's delta. Two
    // waits of 512 merge into 1024 = 8 x 128 + 0, written 0x88 0x00.
    in.insert(in.end(), c.waits.begin(), c.waits.end());
    in.insert(in.end(), {0x13, 0x40, 0x00});
    std::vector<uint8_t> expect = cat({c.delta, {0x93, 0x40, 0x60}, END});
    EXPECT_EQ(track(convert(in)), expect) << "first wait " << (c.waits.empty() ? 0 : c.waits[0]);
  }
}

TEST_F(ZuvTest, RepeatConvertsTheStretchThreeTimes) {
  // label 0, note on/off on channel 1, repeat from label 0 twice more.
  // Jumps land after the label command, so the loop controller is written
  // once, on the one pass through 0x50.
  std::vector<uint8_t> loop = {0x00, 0xB0, 0x6F, 0x7F};
  std::vector<uint8_t> pass = {0x00, 0x91, 0x30, 0x60, 0x04, 0x81, 0x30, 0x40};
  // The operand 2 counts the repeats after the first pass, which makes three passes. The wait 0x80
  // is 4 ticks, the delta before each note off.
  std::vector<uint8_t> midi = convert(zuv({0x50, 0x11, 0x30, 0x80, 0x21, 0x60, 2, 0x00}));
  EXPECT_EQ(track(midi), cat({loop, pass, pass, pass, END}));
}

TEST_F(ZuvTest, JumpsResumeDirectlyAfterTheLabel) {
  // The command right after label 1 is a note on: it is played whole on the
  // repeat, not cut by a byte.
  std::vector<uint8_t> pass = {0x00, 0x92, 0x45, 0x60, 0x00, 0x82, 0x45, 0x40};
  // Unlike label 0, label 1 writes no controller, so the track holds nothing but the notes.
  EXPECT_EQ(track(convert(zuv({0x51, 0x12, 0x45, 0x22, 0x61, 1, 0x00}))), cat({pass, pass, END}));
}

TEST_F(ZuvTest, CallRunsTheLabelledStretchAndReturns) {
  // label 2: note 0x20 on ch 0, return; then call label 2; a last note.
  // First pass: note 0x20, return (none pending), then the call jumps back:
  // note 0x20 again, return -> after the call: note 0x21.
  std::vector<uint8_t> n20 = {0x00, 0x90, 0x20, 0x60};
  std::vector<uint8_t> n21 = {0x00, 0x90, 0x21, 0x60};
  // The operand 255 turns the repeat command into a call. The same 0x70 is passed twice: it falls
  // through at first and jumps back once the call is pending.
  EXPECT_EQ(track(convert(zuv({0x52, 0x10, 0x20, 0x70, 0x62, 255, 0x10, 0x21, 0x00}))), cat({n20, n20, n21, END}));
}

// The operand of a jump that does nothing must still be consumed. Were the 255 after 0x65 read as
// a command, it would be a wait and give the next note a delta of 512. In the case without an end
// command, 0x90 is (144 - 127) x 4 = 68 = 0x44 ticks, carried by the end of track.
TEST_F(ZuvTest, UnsetLabelsTruncationAndIgnoredCommands) {
  struct Case {
    const char* what;
    std::vector<uint8_t> in;
    std::vector<uint8_t> track;
  } cases[] = {
      {"jump to an unset label", zuv({0x65, 3, 0x10, 1, 0x00}), cat({{0x00, 0x90, 0x01, 0x60}, END})},
      {"call to an unset label", zuv({0x65, 255, 0x10, 1, 0x00}), cat({{0x00, 0x90, 0x01, 0x60}, END})},
      {"k = 254 does nothing", zuv({0x51, 0x61, 254, 0x10, 1}), cat({{0x00, 0x90, 0x01, 0x60}, END})},
      {"0x4n and a stray return are ignored", zuv({0x43, 0x77, 0x10, 1}), cat({{0x00, 0x90, 0x01, 0x60}, END})},
      {"no end command", zuv({0x10, 1, 0x90}), cat({{0x00, 0x90, 0x01, 0x60}, {0x44, 0xFF, 0x2F, 0x00}})},
      {"note cut short", zuv({0x10}), END},
      {"definition cut short", zuv({0x30, 1, 2, 3}), END},
      {"empty song", zuv({}), END},
  };
  for (const Case& c : cases) EXPECT_EQ(track(convert(c.in)), c.track) << c.what;
}

TEST_F(ZuvTest, NotAZuvSongWritesNothing) {
  // Filled beforehand to show that a rejected song leaves the caller's buffer as it was, both when
  // the input is shorter than the signature and when the signature differs.
  std::vector<uint8_t> out = {1, 2, 3};
  std::vector<uint8_t> bad = {'C', 'B', 'M'};
  EXPECT_FALSE(zuvconvert(bad.data(), bad.size(), out));
  bad = bytesof("MThd....");
  EXPECT_FALSE(zuvconvert(bad.data(), bad.size(), out));
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));

  dir.write("x.zuv", bad);
  zuvtomidi(dir.file("x.zuv"), "");
  EXPECT_FALSE(dir.exists("x.zuv.mid"));
  zuvtomidi(dir.file("missing.zuv"), dir.file("out.mid"));
  EXPECT_FALSE(dir.exists("out.mid"));
}

TEST_F(ZuvTest, ZuvtomidiReplacesTheOutputFile) {
  dir.write("a.3", zuv({0x10, 60, 0x88, 0x20, 0x00}));
  // The old file is longer than the 34 bytes expected, so a tail left behind by writing over it in
  // place would show in the size.
  dir.write("a.3.mid", std::string("old contents that are longer than the new file ............"));
  // The result is looked for under the whole input name with .mid added; the .3 is kept.
  zuvtomidi(dir.file("a.3"), "");
  std::vector<uint8_t> midi = dir.read("a.3.mid");
  EXPECT_EQ(midi.size(), 22u + 12u);
  EXPECT_EQ(std::string(midi.begin(), midi.begin() + 4), "MThd");
}

TEST_F(ZuvTest, EndlessNestingStopsAtTheLimitAndIsLogged) {
  // Sixteen nested repeats of 253 would unroll for ever.
  std::vector<uint8_t> in = {'C', 'B', 'M', 'F'};
  for (int n = 0; n < 16; n++) in.push_back(static_cast<uint8_t>(0x50 | n));
  in.insert(in.end(), {0x10, 0x40, 0x80});
  // Jumps run from label 15 down to label 0, so the label set last is closed first and the loops
  // nest. Each multiplies the passes by 254.
  for (int n = 15; n >= 0; n--) in.insert(in.end(), {static_cast<uint8_t>(0x60 | n), 253});
  std::vector<uint8_t> out;
  // Reaching the limit still counts as success: the output is cut short but closed properly, which
  // the parse below relies on.
  ASSERT_TRUE(zuvconvert(in.data(), in.size(), out));
  EXPECT_NE(logtext().find("zuv song too long"), std::string::npos);
  MidiSong song;
  EXPECT_TRUE(parsemididata(out.data(), out.size(), song));  // still a whole MIDI file
}

TEST_F(ZuvTest, ProgramChangesComeFromTheInstrumentTables) {
  struct Case {
    const char* what;
    std::vector<uint8_t> def;
    int program;
  } cases[] = {
      {"table 1 ACGPIANO", {0x21, 0x31, 0x4F, 0x80, 0xF2, 0x72, 0x52, 0x73, 0x00, 0x00, 0x06}, 0},
      {"table 1 ACPIANO", {0x01, 0x01, 0x4B, 0x83, 0xF2, 0x92, 0x50, 0x76, 0x00, 0x00, 0x06}, 1},
      {"table 2 ACOUPNO1 (and its twin ACOUPNO2)", {0x02, 0x01, 0x50, 0x0E, 0xF1, 0xD2, 0x50, 0x76, 0x00, 0x00, 0x06}, 1},
      {"in neither table", {0x21, 0x31, 0x4F, 0x80, 0xF2, 0x72, 0x52, 0x73, 0x00, 0x00, 0x07}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fmprogram(c.def.data()), c.program) << c.what;
    // 0x35 takes the eleven definition bytes that follow and becomes a program change on channel
    // 5. A definition found in neither table gives program 0.
    std::vector<uint8_t> in = zuv({0x35});
    in.insert(in.end(), c.def.begin(), c.def.end());
    EXPECT_EQ(track(convert(in)), cat({{0x00, 0xC5, static_cast<uint8_t>(c.program)}, END})) << c.what;
  }
}

TEST_F(ZuvTest, EveryTableRowMapsToItsProgram) {
  const int map[128] = {1,   0,   1,   4,   5,   2,   4,  3,  16, 17, 18,  20,  19,  20,  19,  21,  6,   6,   6,
                        7,   7,   7,   8,   8,   62,  63, 62, 63, 38, 39,  38,  39,  90,  22,  52,  98,  97,  99,
                        112, 54,  112, 96,  68,  89,  80, 53, 112, 80, 49, 44,  49,  45,  40,  41,  42,  42,  43,
                        46,  46,  24,  25,  27,  29,  104, 32, 32, 33, 33, 36, 37,  35,  35,  73,  73,  72,  72,
                        74,  75,  64,  65,  66,  67,  71,  71, 68, 69, 70, 22, 56,  59,  57,  57,  60,  60,  58,
                        61,  61,  11,  11,  10,  15,  9,   14, 13, 12, 107, 106, 77, 78, 78, 76, 121, 47, 117, 118, 114,
                        127, 116, 116, 119, 107, 13, 55, 116, 123, 105, 94, 123};
  for (int i = 0; i < 128; i++) {
    EXPECT_EQ(fmtable2program[i], map[i]) << "map row " << i;
    // In table 1 the row number is itself the program, whereas table 2 needs the map.
    EXPECT_EQ(fmprogram(fmtable1[i]), i) << "table 1 row " << i;
    // Rows may repeat: the first equal row of table 2 decides.
    int first = i;
    // The first equal row gives the expected program. If rows 0 and 1 were equal, row 1 would have
    // to give map[0] = 1 and not its own 0.
    for (int j = 0; j < i; j++)
      if (std::memcmp(fmtable2[j], fmtable2[i], FMDEFBYTES) == 0) {
        first = j;
        break;
      }
    EXPECT_EQ(fmprogram(fmtable2[i]), map[first]) << "table 2 row " << i;
  }
}

TEST_F(ZuvTest, AnIndependentMidiReaderReadsTheConvertedSong) {
  std::string py = pythonwithmido();
  if (py.empty()) GTEST_SKIP() << "python3 with mido is not installed";
  std::vector<uint8_t> def(fmtable1[40], fmtable1[40] + FMDEFBYTES);  // VIOLIN
  std::vector<uint8_t> in = zuv({0x50, 0x32});
  in.insert(in.end(), def.begin(), def.end());
  // The waits 0x90, 0xFF 0xFF and 0x84 are 68, 1024 and 20 ticks, the times expected from the
  // reader below.
  for (int c : {0x12, 67, 0x90, 0x22, 0xFF, 0xFF, 0x12, 69, 0x84, 0x22, 0x00}) in.push_back(static_cast<uint8_t>(c));
  dir.write("s.zuv", in);
  zuvtomidi(dir.file("s.zuv"), dir.file("s.mid"));
  dir.write("read.py",
            "import sys, mido\n"
            "m = mido.MidiFile(sys.argv[1])\n"
            "print(m.type, len(m.tracks), m.ticks_per_beat)\n"
            "for msg in m.tracks[0]:\n"
            "    print(msg)\n");
  // Error output goes to the same file, so a failing script shows its message in the assertion.
  std::string cmd = py + " " + dir.file("read.py") + " " + dir.file("s.mid") + " > " + dir.file("out.txt") + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << readtext(dir.file("out.txt"));
  std::string expect =
      "0 1 37\n"
      "control_change channel=0 control=111 value=127 time=0\n"
      "program_change channel=2 program=40 time=0\n"
      "note_on channel=2 note=67 velocity=96 time=0\n"
      "note_off channel=2 note=67 velocity=64 time=68\n"
      "note_on channel=2 note=69 velocity=96 time=1024\n"
      "note_off channel=2 note=69 velocity=64 time=20\n"
      "MetaMessage('end_of_track', time=0)\n";
  EXPECT_EQ(readtext(dir.file("out.txt")), expect);
}

}  // namespace
