/*
 * Checks the MIDI parser, the tick rate and the sequencer, which runs on the platform's virtual
 * clock. Small byte builders make the tracks and midifile wraps them into files. The parser tests
 * read these from memory; the sequencer tests write them as songs, play them for a set virtual
 * time and read the MIDI log back as timed messages. A velocity of 100 shows up there as 32 hex
 * (50), because the default volume halves it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "audio/midiseq.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "audiotest.h"
#include "platform/platform.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes cat(std::vector<Bytes> parts) {
  Bytes out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes ev(uint32_t delta, Bytes message) { return cat({vlq(delta), message}); }
Bytes tempo(uint32_t delta, uint32_t us) {
  return ev(delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8),
                    static_cast<uint8_t>(us)});
}
// A sysex message whose payload is the tag VELm followed by command bytes. The length counts the
// tag too: the single command {0} gives F0 05 and then five bytes.
Bytes command(uint32_t delta, Bytes commands) {
  Bytes payload = cat({{'V', 'E', 'L', 'm'}, commands});
  return cat({vlq(delta), {0xF0}, vlq(static_cast<uint32_t>(payload.size())), payload});
}

struct Line {
  long ms;
  std::string message;  // "90 3C 32"
};
// Splits at the first space only, so messages of two and of three bytes both come through whole. A
// line must begin with a number, or std::stol throws.
std::vector<Line> parse(const std::vector<std::string>& lines) {
  std::vector<Line> out;
  for (const std::string& l : lines) {
    size_t sp = l.find(' ');
    out.push_back({std::stol(l.substr(0, sp)), l.substr(sp + 1)});
  }
  return out;
}

// The readers below are plain functions with no context argument, so their values are globals.
// They outlast a test, which is why SetUp zeroes them. An index out of range reads as 0.
int tagstate[8];
int readtesttag(int tag) { return tag >= 0 && tag < 8 ? tagstate[tag] : 0; }
int globalstate[4];
int readtestglobal(int g) { return g >= 0 && g < 4 ? globalstate[g] : 0; }

class SequencerTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    audio.options.midilog = dir.file("midi.log");
    for (int& t : tagstate) t = 0;
    for (int& g : globalstate) g = 0;
  }
  // Plays a one-track song for ms of virtual time; the song's own messages.
  std::vector<Line> play(const Bytes& track, int ms, int division = 101) {
    dir.write("song1.mid", midifile(0, division, {track}));
    stopsong();  // a fresh song each time, not a resumed one
    musicinit();
    playsong(1);
    plat::sleepms(ms);
    musicclose();
    // Read after musicclose, so the silencing at the end is in the log too and songlines has to
    // drop it. The log holds this run only; tests that play several times count on that.
    return parse(songlines(lines(dir.file("midi.log"))));
  }
};

// 100 ticks a second with division 101: one tick is 10 ms.
const Bytes TEMPO100 = tempo(0, 1000000);

TEST(MidiParse, RunningStatusMetaAndSysex) {
  Bytes track = cat({ev(0, {0x90, 0x3C, 0x64}), ev(5, {0x3E, 0x50}),  // running status
                     ev(0, {0xC3, 0x07}), ev(0, {0x08}),               // running status, one data byte
                     ev(1, {0xFF, 0x01, 0x02, 'h', 'i'}), ev(2, {0xF0, 0x03, 1, 2, 3})});
  Bytes file = midifile(0, 96, {track});
  MidiSong song;
  ASSERT_TRUE(parsemididata(file.data(), file.size(), song));
  // The end-of-track that midifile appends is not among the events.
  ASSERT_EQ(song.events.size(), 6u);
  EXPECT_EQ(song.division, 96);
  const MidiEvent& e1 = song.events[1];
  EXPECT_EQ(e1.time, 5);
  EXPECT_EQ(e1.status, 0x90);
  EXPECT_EQ(e1.data1, 0x3E);
  EXPECT_EQ(e1.data2, 0x50);
  EXPECT_EQ(song.events[3].status, 0xC3);
  EXPECT_EQ(song.events[3].data1, 0x08);
  // 255 marks a missing second data byte; a real one is at most 127.
  EXPECT_EQ(song.events[3].data2, 255);
  EXPECT_EQ(song.events[4].status, 0xFF);
  EXPECT_EQ(song.events[4].data1, 0x01);
  EXPECT_EQ(std::string(song.payloads.begin() + song.events[4].payload,
                        song.payloads.begin() + song.events[4].payload + song.events[4].length),
            "hi");
  // Parsed times count from the start of the song: 5 + 1 + 2 = 8.
  EXPECT_EQ(song.events[5].time, 8);
  EXPECT_EQ(song.events[5].data1, 0);
  EXPECT_EQ(song.events[5].length, 3u);
}

TEST(MidiParse, TracksMergeByTimeLowerTrackFirstOnTies) {
  Bytes t0 = cat({ev(0, {0x90, 1, 1}), ev(10, {0x90, 2, 1})});
  Bytes t1 = cat({ev(10, {0x91, 3, 1}), ev(0, {0x91, 4, 1}), ev(5, {0x91, 5, 1})});
  Bytes t2 = cat({ev(5, {0x92, 6, 1})});
  // The tracks go in as t2, t1, t0. At tick 10 t1 is therefore the lower track, and its notes 3
  // and 4 come before note 2 of t0. Note 1 is still first, since time counts before track order.
  Bytes file = midifile(1, 96, {t2, t1, t0});
  MidiSong song;
  ASSERT_TRUE(parsemididata(file.data(), file.size(), song));
  std::vector<int> notes;
  for (const MidiEvent& e : song.events) notes.push_back(e.data1);
  EXPECT_EQ(notes, (std::vector<int>{1, 6, 3, 4, 2, 5}));
  // Turns the absolute times 0, 5, 10, 10, 10, 15 into waits since the event before, and appends
  // an event with status 0 as the end mark.
  preparesong(song);
  std::vector<int64_t> deltas;
  for (const MidiEvent& e : song.events) deltas.push_back(e.time);
  EXPECT_EQ(deltas, (std::vector<int64_t>{0, 5, 5, 0, 0, 5, 0}));
  EXPECT_EQ(song.events.back().status, 0);
}

TEST(MidiParse, BadFilesGiveNothing) {
  Bytes good = midifile(0, 96, {cat({ev(0, {0x90, 1, 1})})});
  Bytes format2 = midifile(2, 96, {cat({ev(0, {0x90, 1, 1})})});
  // Byte 7 is the low byte of the header length; byte 11, changed below, is that of the track
  // count.
  Bytes length7 = good;
  length7[7] = 7;
  Bytes cut = good;
  cut.resize(cut.size() - 3);
  Bytes missingtrack = good;
  missingtrack[11] = 2;
  // Claims 127 payload bytes where the track has five left: the 1 and the end-of-track.
  Bytes longpayload = midifile(0, 96, {cat({ev(0, {0xF0, 0x7F, 1})})});
  Bytes longvlq = midifile(0, 96, {Bytes{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 1, 1}});
  struct Case {
    const char* what;
    Bytes data;
    bool ok;
  } cases[] = {{"good", good, true},
               {"format 2", format2, false},
               {"header length 7", length7, false},
               {"truncated", cut, false},
               {"fewer tracks than said", missingtrack, false},
               {"payload past the track", longpayload, false},
               {"five-byte delta", longvlq, false},
               {"empty", Bytes{}, false},
               {"not MIDI", bytesof("RIFF0000WAVEfmt "), false}};
  for (const Case& c : cases) {
    MidiSong song;
    EXPECT_EQ(parsemididata(c.data.data(), c.data.size(), song), c.ok) << c.what;
    if (!c.ok) {
      // Events read before the fault must not stay behind.
      EXPECT_TRUE(song.events.empty()) << c.what;
    }
  }
}

// The expected rates are one below the plain quotient: 96 ticks a quarter at 250,000 us would be
// 384 a second, but 383 is wanted. That is why the timing tests use division 101, which gives a
// round 100. A tempo of 0 gives 0 instead of a division by zero.
TEST(MidiTempo, TicksPerSecond) {
  EXPECT_EQ(tickspersecond(96, 250000), 383);
  EXPECT_EQ(tickspersecond(37, 500000), 73);
  EXPECT_EQ(tickspersecond(101, 1000000), 100);
  EXPECT_EQ(tickspersecond(96, 0), 0);
}

// Note 3C lies before controller 111 and is heard once; 3E lies after it and repeats. The wait of
// 10 ticks after the controller is part of the loop, so the second round begins its note at 400
// ms, not at 300.
TEST_F(SequencerTest, IntroductionPlaysOnceThenTheSongLoopsAfterTheLoopPoint) {
  Bytes track = cat({TEMPO100, ev(0, {0xC0, 0x05}), ev(0, {0x90, 0x3C, 100}), ev(10, {0x80, 0x3C, 64}),
                     ev(0, {0xB0, 111, 127}), ev(10, {0x90, 0x3E, 100}), ev(10, {0x80, 0x3E, 64})});
  std::vector<Line> got = play(track, 800);
  ASSERT_GE(got.size(), 7u);
  std::vector<std::string> order;
  for (size_t i = 0; i < 7; i++) order.push_back(got[i].message);
  EXPECT_EQ(order, (std::vector<std::string>{"C0 05", "90 3C 32", "80 3C 20", "90 3E 32", "80 3E 20", "90 3E 32",
                                             "80 3E 20"}));
  // A tick is 10 ms; the loop goes back to just after the controller.
  long t0 = got[1].ms;
  long expect[] = {0, 100, 200, 300, 400, 500};
  for (int i = 0; i < 6; i++) EXPECT_NEAR(got[static_cast<size_t>(i) + 1].ms - t0, expect[i], 10) << i;
  for (const Line& l : got) EXPECT_NE(l.message, "B0 6F 7F");  // the loop point is not sent
}

TEST_F(SequencerTest, ACountedLoopPlaysFourTimesThenGoesOn) {
  // Command 1 marks a point and command 3 goes back to it three times, so the first note is heard
  // 1 + 3 = 4 times. Command 0 then stops the song.
  Bytes track = cat({TEMPO100, command(0, {1, 1}), ev(1, {0x90, 0x40, 100}), ev(1, {0x80, 0x40, 64}),
                     command(0, {3, 0, 1, 3}), ev(1, {0x90, 0x41, 100}), ev(1, {0x80, 0x41, 64}),
                     command(0, {0})});
  std::vector<Line> got = play(track, 500);
  std::vector<std::string> order;
  for (const Line& l : got) order.push_back(l.message);
  std::vector<std::string> expect;
  for (int i = 0; i < 4; i++) expect.insert(expect.end(), {"90 40 32", "80 40 20"});
  expect.insert(expect.end(), {"90 41 32", "80 41 20"});
  EXPECT_EQ(order, expect);
  EXPECT_FALSE(audio.seq.playing);
}

TEST_F(SequencerTest, ASongWhoseLoopTakesNoTimeIsStoppedWithOneLogLine) {
  // The loop point, then only a text event: the loop plays no time at all.
  Bytes track = cat({TEMPO100, ev(0, {0x90, 0x3C, 100}), ev(0, {0xB0, 111, 127}), ev(0, {0xFF, 0x01, 0x01, 'x'})});
  std::vector<Line> got = play(track, 300);
  // Nothing in the loop waits, so a sequencer that just followed it would never get out.
  EXPECT_FALSE(audio.seq.playing);
  std::string log = logtext();
  const std::string note = "its loop takes no time (stopped)";
  ASSERT_NE(log.find(note), std::string::npos) << log;
  EXPECT_EQ(log.find(note), log.rfind(note));
}

TEST_F(SequencerTest, TheVelocityFactorScalesNoteVelocitiesRoundingHalvesToEven) {
  struct Case {
    int volume;
    int velocity;
    const char* sent;
  } cases[] = {{8, 100, "90 3C 32"}, {12, 100, "90 3C 4B"}, {1, 40, "90 3C 02"},
               {1, 56, "90 3C 04"},  {0, 100, "90 3C 00"}, {40, 100, "90 3C 7F"}};
  // The velocity sent is velocity x volume / 16. For volume 1, 40 gives 2.5 and goes down to 2,
  // while 56 gives 3.5 and goes up to 4. Volume 40 would give 250 and is capped at 127, hex 7F. At
  // volume 0 the note-on is still sent, with velocity 0.
  for (const Case& c : cases) {
    setvolume(c.volume);
    std::vector<Line> got = play(cat({ev(0, {0x90, 0x3C, static_cast<uint8_t>(c.velocity)}), command(0, {0})}), 50);
    ASSERT_EQ(got.size(), 1u) << c.volume;
    EXPECT_EQ(got[0].message, c.sent) << "volume " << c.volume << " velocity " << c.velocity;
  }
}

TEST_F(SequencerTest, ATempoChangeSetsTheSpeedOfWhatFollows) {
  // 100 ticks a second, then 201 (tempo 500,000 at division 101).
  Bytes track = cat({TEMPO100, ev(0, {0x90, 1, 100}), ev(10, {0x90, 2, 100}), tempo(0, 500000),
                     ev(201, {0x90, 3, 100}), tempo(0, 0), ev(201, {0x90, 4, 100}), command(0, {0})});
  // 10 ticks at 100 a second take 100 ms, and 201 ticks at 201 a second take one second. The last
  // gap equals the one before it only if the rate stays at 201.
  std::vector<Line> got = play(track, 3000);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_NEAR(got[1].ms - got[0].ms, 100, 10);
  EXPECT_NEAR(got[2].ms - got[1].ms, 1000, 10);
  EXPECT_NEAR(got[3].ms - got[2].ms, 1000, 10);  // a tempo of 0 is ignored
}

TEST_F(SequencerTest, TagAndGlobalConditionsChooseTheBranch) {
  audio.readtag = readtesttag;
  audio.readglobal = readtestglobal;
  // When tag 5 is on and global 2 >= 7 the song stops before its notes.
  Bytes track = cat({command(0, {16, 0, 5, 35, 0, 2, 0, 7, 0}), ev(0, {0x90, 1, 100}), ev(0, {0x90, 2, 100}),
                     command(0, {0})});
  struct Case {
    int tag, global;
    std::vector<std::string> sent;
  } cases[] = {{0, 9, {"90 01 32", "90 02 32"}}, {-1, 6, {"90 01 32", "90 02 32"}}, {-1, 7, {}}, {1, 300, {}}};
  // Both -1 and 1 count as a tag that is on. Global 6 just misses the limit of 7, and 7 just meets
  // it.
  for (const Case& c : cases) {
    tagstate[5] = c.tag;
    globalstate[2] = c.global;
    std::vector<Line> got = play(track, 50);
    std::vector<std::string> order;
    for (const Line& l : got) order.push_back(l.message);
    EXPECT_EQ(order, c.sent) << "tag " << c.tag << " global " << c.global;
  }
}

TEST_F(SequencerTest, SoundCommandsPlayAndTestEffects) {
  dir.write("sfx4.wav", wavfile(500));
  audio.options.soundlog = dir.file("sound.log");
  // Play effect 4 once, then send note 9 every 5 ticks (25 ms) while it plays.
  Bytes track = cat({command(0, {49, 4, 0}), command(0, {1, 1}), ev(5, {0x90, 9, 100}),
                     command(0, {20, 0, 4, 0, 0, 2, 1}), command(0, {0})});
  dir.write("song1.mid", midifile(0, 101, {track}));
  musicinit();
  playsong(1);
  plat::sleepms(20);
  EXPECT_TRUE(issfxplaying(4));
  plat::sleepms(1000);
  EXPECT_FALSE(issfxplaying(4));
  EXPECT_FALSE(audio.seq.playing);  // the effect ended, so the song stopped
  musicclose();
  std::vector<Line> got = parse(songlines(lines(dir.file("midi.log"))));
  EXPECT_GE(got.size(), 18u);  // 500 ms of effect, one note each 25 ms
  EXPECT_LE(got.size(), 22u);
  for (const Line& l : got) EXPECT_EQ(l.message, "90 09 32");
  std::string sounds = readtext(dir.file("sound.log"));
  EXPECT_NE(sounds.find("AudLoadSound 4 " + dir.file("sfx4.wav") + " 0 = 1"), std::string::npos) << sounds;
}

TEST_F(SequencerTest, PauseSilencesOnceAndResumingOwesNothing) {
  Bytes track = cat({TEMPO100, ev(0, {0xB0, 111, 0})});
  // 100 notes 100 ms apart last ten seconds, longer than the test runs, so looping plays no part
  // in the counts.
  for (int i = 0; i < 100; i++) track = cat({track, ev(10, {0x90, static_cast<uint8_t>(i), 100})});
  dir.write("song1.mid", midifile(0, 101, {track}));
  musicinit();
  playsong(1);
  plat::sleepms(250);
  pausesong();
  plat::sleepms(1000);
  long resumed = static_cast<long>(plat::ticksms());
  playsong(1);  // the current song: resumes
  plat::sleepms(300);
  musicclose();
  std::vector<Line> all = parse(lines(dir.file("midi.log")));
  int silencing = 0, programs = 0;
  for (const Line& l : all) {
    // The pause began 1000 ms before resumed. Both bounds are strict, so messages stamped with the
    // very moment of the pause or of the resume are left out; the silencing is expected in a later
    // pass than the pausesong call.
    if (l.ms > resumed - 1000 && l.ms < resumed && l.message.rfind("8", 0) == 0) silencing++;
    if (l.ms > resumed - 1000 && l.ms < resumed && l.message.rfind("C", 0) == 0) programs++;
  }
  EXPECT_EQ(silencing, 16 * 128);  // once, not every pass
  EXPECT_EQ(programs, 0);          // paused: no program change
  std::vector<Line> song = parse(songlines(lines(dir.file("midi.log"))));
  int after = 0;
  for (const Line& l : song)
    if (l.ms >= resumed && l.ms < resumed + 300) after++;
  // Had the song's time run on during the pause, about ten notes would be due at once here.
  EXPECT_GE(after, 2);
  EXPECT_LE(after, 4);  // about one note every 100 ms, no burst of owed notes
}

TEST_F(SequencerTest, EveryChannelIsSilencedWhenTheSongStops) {
  std::vector<std::string> log;
  play(cat({ev(0, {0x90, 1, 100}), command(0, {0})}), 50);
  log = lines(dir.file("midi.log"));
  // The one note, then for each of 16 channels 128 note-offs, a controller reset and a program
  // change to 0, which makes 130.
  ASSERT_EQ(log.size(), 1u + 16 * 130);
  std::istringstream first(log[1]);
  std::string ms, status, d1, d2;
  first >> ms >> status >> d1 >> d2;
  EXPECT_EQ(status + " " + d1 + " " + d2, "80 00 00");
  auto endswith = [](const std::string& l, const std::string& tail) {
    return l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
  };
  int resets = 0;
  for (const std::string& l : log) resets += endswith(l, " BF 79") ? 1 : 0;
  EXPECT_EQ(resets, 1);  // controller 121 as a two-byte message
  EXPECT_NE(log.back().find("CF 00"), std::string::npos);
}

TEST_F(SequencerTest, ASongThatDoesNotParseLeavesSilenceAfterStoppingThePrevious) {
  dir.write("song1.mid", midifile(0, 101, {cat({ev(0, {0x90, 1, 100}), ev(10, {0x80, 1, 0})})}));
  Bytes bad = midifile(2, 96, {cat({ev(0, {0x90, 1, 1})})});
  dir.write("song2.mid", bad);
  musicinit();
  playsong(1);
  plat::sleepms(30);
  EXPECT_TRUE(audio.seq.playing);
  playsong(2);
  EXPECT_FALSE(audio.seq.playing);
  // The song asked for counts as current even when its file cannot be played.
  EXPECT_EQ(currentsong(), 2);
  EXPECT_NE(logtext().find("song2.mid is not a MIDI song"), std::string::npos);
  musicclose();
}

}  // namespace
