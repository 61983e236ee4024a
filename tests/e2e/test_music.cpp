// Music end to end: the demo's title screen plays the town song (a ZUV song)
// in the real program, headless. The MIDI log must follow the song's own
// notes at its tempo, loop at its loop point, and be the same on every run;
// the rendered WAV must carry the song.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

// A converted ZUV song has 37 ticks a quarter note and plays at the default
// tempo of 500000 us a quarter: 37 * 1000000 / 500000 - 1 ticks a second.
constexpr double ZUVTICKSPERSECOND = 73;
// The sequencer plays in passes 10 ms apart; an event may wait one pass.
constexpr double PASSMS = 10;

struct Note {
  int channel, note;
  long tick;  // from the song's loop point
};

// The note-ons of one pass through a ZUV song from its loop point (label 0)
// to its end, and the length of that pass in ticks. The reading follows
// notes, waits, instruments and labels only: the test's song has no jumps.
struct ZuvSong {
  std::vector<Note> notes;
  long looplength = 0;
};

ZuvSong readzuv(const std::vector<uint8_t>& bytes) {
  ZuvSong song;
  EXPECT_GE(bytes.size(), 4u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CBMF");
  long tick = 0;
  bool looping = false;
  for (size_t i = 4; i < bytes.size();) {
    const int b = bytes[i++];
    const int n = b & 15;
    if (b < 0x10) break;
    if (b >= 0x80) {
      tick += (b - 127) * 4;
    } else if (b < 0x20) {
      if (looping) song.notes.push_back({n, bytes.at(i), tick});
      i++;
    } else if (b >= 0x30 && b < 0x40) {
      i += 11;
    } else if (b < 0x30 || (b >= 0x40 && b < 0x50)) {
      // note off, ignored command
    } else if (b == 0x50) {
      looping = true;
      tick = 0;
    } else if (b > 0x50 && b < 0x60) {
      // a label that nothing jumps to
    } else {
      ADD_FAILURE() << "the song has a command (0x" << std::hex << b << ") this reading does not follow";
    }
  }
  song.looplength = tick;
  return song;
}

struct MidiMessage {
  long ms;
  int status, data1, data2;  // data2 -1 for two-byte messages
};

// "MS STATUS DATA1 [DATA2]" a line, the bytes in hex.
std::vector<MidiMessage> readmidilog(const std::string& text) {
  std::vector<MidiMessage> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    MidiMessage m{0, 0, 0, -1};
    int fields = std::sscanf(line.c_str(), "%ld %x %x %x", &m.ms, &m.status, &m.data1, &m.data2);
    EXPECT_GE(fields, 3) << "malformed line: " << line;
    if (fields >= 3) out.push_back(m);
  }
  return out;
}

class MusicRunTest : public ::testing::Test {
 protected:
  ScratchDir dir;

  // Runs the demo headless for ms with the extra options; the debug log and
  // the working folder stay in the scratch folder.
  void play(int ms, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--headless", "--run-for", std::to_string(ms)};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(builtpath("demo.rpg"));
    const int pid = spawnbuilt("veltamor", args, {"TMPDIR=" + dir.path().substr(0, dir.path().size() - 1)},
                               dir.path(), dir.file("output.txt"));
    ASSERT_EQ(waitbuilt(pid), 0) << readtext(dir.file("output.txt"));
  }
};

// Two and a half passes through the town song: every note-on of the song in
// order, each at its own tick at 73 ticks a second from the first one (no
// drift over the passes), and the song starting again at its loop point.
TEST_F(MusicRunTest, TitleSongNotesFollowTheZuvAtItsTempo) {
  std::vector<uint8_t> zuv;
  {
    std::FILE* f = std::fopen(sourcepath("demo/music/town.zuv").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    for (int c; (c = std::fgetc(f)) != EOF;) zuv.push_back(uint8_t(c));
    std::fclose(f);
  }
  const ZuvSong song = readzuv(zuv);
  ASSERT_GE(song.notes.size(), 4u);
  ASSERT_GT(song.looplength, 0);
  const double passms = song.looplength * 1000 / ZUVTICKSPERSECOND;
  const int runms = 1000 + int(passms * 2.5);

  play(runms, {"--midi-log", dir.file("midi.txt")});
  std::vector<MidiMessage> ons;
  for (const MidiMessage& m : readmidilog(readtext(dir.file("midi.txt"))))
    if ((m.status & 0xF0) == 0x90 && m.data2 > 0) ons.push_back(m);
  // Only the last pass may be cut short by the end of the run.
  ASSERT_GE(ons.size(), song.notes.size() * 2 + 1);

  const long first = ons[0].ms;
  EXPECT_GT(first, 0);
  for (size_t i = 0; i < ons.size(); i++) {
    const size_t pass = i / song.notes.size();
    const Note& want = song.notes[i % song.notes.size()];
    SCOPED_TRACE("note-on " + std::to_string(i) + " at " + std::to_string(ons[i].ms) + " ms");
    EXPECT_EQ(ons[i].status & 15, want.channel);
    EXPECT_EQ(ons[i].data1, want.note);
    const double ticks = double(pass) * double(song.looplength) + double(want.tick - song.notes[0].tick);
    const double expected = double(first) + ticks * 1000 / ZUVTICKSPERSECOND;
    EXPECT_NEAR(double(ons[i].ms), expected, PASSMS + 1);
  }
}

// The virtual clock drives the sequencer, the volume fade and the mixer: the
// same run gives the same log and the same WAV to the byte.
TEST_F(MusicRunTest, SameRunGivesTheSameMidiLogAndWav) {
  play(6000, {"--midi-log", dir.file("a.txt"), "--audio-out", dir.file("a.wav")});
  play(6000, {"--midi-log", dir.file("b.txt"), "--audio-out", dir.file("b.wav")});
  const std::string a = readtext(dir.file("a.txt")), b = readtext(dir.file("b.txt"));
  EXPECT_GT(a.size(), 100u);
  EXPECT_EQ(a, b);
  const std::vector<uint8_t> wa = dir.read("a.wav"), wb = dir.read("b.wav");
  EXPECT_GT(wa.size(), 44u);
  EXPECT_TRUE(wa == wb) << "the WAVs differ";
}

// --audio-out: a 44100 Hz stereo 16-bit WAV as long as the run, silent before
// the title's song starts and sounding in every half second after it.
TEST_F(MusicRunTest, AudioOutWritesTheSongAsAWav) {
  constexpr int RUNMS = 4000;
  play(RUNMS, {"--audio-out", dir.file("out.wav"), "--midi-log", dir.file("midi.txt")});
  const std::vector<uint8_t> wav = dir.read("out.wav");
  ASSERT_GE(wav.size(), 44u);
  auto u32 = [&](size_t at) { return uint32_t(wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 | uint32_t(wav[at + 3]) << 24); };
  auto u16 = [&](size_t at) { return int(wav[at] | wav[at + 1] << 8); };
  ASSERT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  ASSERT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
  EXPECT_EQ(u32(4), wav.size() - 8);
  size_t data = 0, datalen = 0;
  bool format = false;
  for (size_t at = 12; at + 8 <= wav.size();) {
    const std::string id(wav.begin() + long(at), wav.begin() + long(at) + 4);
    const size_t len = u32(at + 4);
    if (id == "fmt ") {
      ASSERT_GE(len, 16u);
      EXPECT_EQ(u16(at + 8), 1);        // PCM
      EXPECT_EQ(u16(at + 10), 2);       // stereo
      EXPECT_EQ(u32(at + 12), 44100u);  // Hz
      EXPECT_EQ(u16(at + 22), 16);      // bits
      format = true;
    } else if (id == "data") {
      data = at + 8;
      datalen = std::min(len, wav.size() - data);
    }
    at += 8 + len + (len & 1);
  }
  ASSERT_TRUE(format);
  ASSERT_GT(data, 0u);
  // One stereo frame of 4 bytes for each 1/44100 s of the run, within 10 ms.
  EXPECT_NEAR(double(datalen) / 4 / 44100 * 1000, RUNMS, 10);

  // The song's first message tells where the sound must begin.
  const std::vector<MidiMessage> midi = readmidilog(readtext(dir.file("midi.txt")));
  ASSERT_FALSE(midi.empty());
  const long start = midi[0].ms;
  auto peak = [&](long fromms, long toms) {
    int best = 0;
    for (size_t f = size_t(fromms) * 441 / 10; f < size_t(toms) * 441 / 10 && data + 4 * f + 3 < data + datalen; f++)
      for (size_t c = 0; c < 2; c++) {
        const int v = int16_t(u16(data + 4 * f + 2 * c));
        best = std::max(best, v < 0 ? -v : v);
      }
    return best;
  };
  EXPECT_LT(peak(0, start - 20), 50) << "sound before the song started";
  for (long t = start + 100; t + 500 <= RUNMS; t += 500) {
    SCOPED_TRACE("from " + std::to_string(t) + " ms");
    EXPECT_GT(peak(t, t + 500), 200);
  }
}

}  // namespace
