/*
 * Tests the music side of the audio code: recognising and finding song files, converting them,
 * playing, pausing, fading and shutting down. Tests write small song files into a scratch folder,
 * drive the public calls and then look at the shared audio state, the logs or the written WAV.
 * Playback tests call musicinit first and musicclose last, and files that appear at closing are
 * read after that. Waiting goes through plat::sleepms, so that the sequencer and the fades can
 * move on between two checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio/music.h"
#include "audio/sound.h"
#include "audio/zuv.h"
#include "audiotest.h"
#include "engine/records.h"
#include "platform/midiout.h"
#include "platform/soundlib.h"
#include "platform/platform.h"
#include "world/world.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Nine bytes long, which is where the 9 in the converted name game.2-9.bmd comes from.
const Bytes ZUVSONG = {'C', 'B', 'M', 'F', 0x10, 60, 0x88, 0x20, 0x00};
Bytes simplemidi() { return midifile(0, 96, {Bytes{0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x40}}); }

class MusicTest : public AudioTest {};

TEST_F(MusicTest, SongFormatsByExtension) {
  struct Case {
    const char* file;
    int format;
  } cases[] = {{"a/song3.MID", FORMAT_MIDI}, {"x.12", FORMAT_ZUV}, {"x.zuv", FORMAT_ZUV}, {"b.Ogg", FORMAT_OGG},
               {"c.mp3", FORMAT_MP3},        {"d.mod", FORMAT_MOD}, {"e.xm", FORMAT_XM},   {"f.it", FORMAT_IT},
               {"g.s3m", FORMAT_S3M},        {"h.wav", FORMAT_WAV}};
  for (const Case& c : cases) EXPECT_EQ(songformat(c.file), c.format) << c.file;
  // Checked before the unknown extension is tried, since that one adds a line to the log.
  EXPECT_EQ(logtext(), "");
  EXPECT_EQ(songformat("tune.abc"), 0);
  EXPECT_NE(logtext().find("unknown format: tune.abc - abc"), std::string::npos);
}

TEST_F(MusicTest, ValidMusicFilesNeedTheirMagic) {
  dir.write("a.mid", simplemidi());
  dir.write("b.mid", std::string("RIFF...."));
  dir.write("c.7", ZUVSONG);
  dir.write("d.xm", std::string("Extended Module: tune"));
  dir.write("e.xm", std::string("Extended"));
  dir.write("f.ogg", std::string("anything"));
  EXPECT_TRUE(isvalidmusicfile(dir.file("a.mid"), FORMAT_MIDI));
  EXPECT_FALSE(isvalidmusicfile(dir.file("a.mid"), FORMAT_ZUV | FORMAT_OGG));
  // Even with every format bit allowed, a .mid file with the wrong opening bytes is refused.
  EXPECT_FALSE(isvalidmusicfile(dir.file("b.mid"), 0xFFFF));
  EXPECT_TRUE(isvalidmusicfile(dir.file("c.7"), FORMAT_ZUV));
  EXPECT_TRUE(isvalidmusicfile(dir.file("d.xm"), FORMAT_XM));
  EXPECT_FALSE(isvalidmusicfile(dir.file("e.xm"), FORMAT_XM));
  EXPECT_TRUE(isvalidmusicfile(dir.file("f.ogg"), FORMAT_OGG));
  EXPECT_FALSE(isvalidmusicfile(dir.file("missing.mid"), FORMAT_MIDI));
}

// The files are added from the least to the most preferred and none is removed, so each new answer
// shows that the later file wins over those still there.
TEST_F(MusicTest, SongLookupPrefersTheNumberedLumpThenMidi) {
  dir.write("song3.ogg", readtext(sourcepath("tests/audio/tone.ogg")));
  EXPECT_EQ(findsongfile(3), dir.file("song3.ogg"));
  dir.write("song3.mid", simplemidi());
  EXPECT_EQ(findsongfile(3), dir.file("song3.mid"));
  dir.write("game.3", ZUVSONG);
  EXPECT_EQ(findsongfile(3), dir.file("game.3"));
  EXPECT_EQ(findsongfile(4), "");
  audio.paths.workingfolder.clear();
  audio.paths.gamebase.clear();
  EXPECT_EQ(findsongfile(3), "");  // no game
}

TEST_F(MusicTest, AZuvSongIsConvertedOnceNamedByItsLengthAndDeletedAtClose) {
  Bytes song = ZUVSONG;
  song.resize(5000, 0);  // 5000 mod 4096 = 0x388
  dir.write("game.7", song);
  audio.options.midilog = dir.file("midi.log");
  musicinit();
  playsong(7);
  EXPECT_TRUE(dir.exists("game.7-388.bmd"));
  EXPECT_TRUE(audio.seq.playing);
  ASSERT_EQ(audio.music.converted.size(), 1u);
  // Moves the current song away from 7, so that the next call has to load it again instead of
  // merely resuming it.
  playsong(8);
  playsong(7);  // converted file exists: not converted again
  EXPECT_EQ(audio.music.converted.size(), 1u);
  plat::sleepms(30);
  musicclose();
  EXPECT_FALSE(dir.exists("game.7-388.bmd"));
  // The volume starts at 8 of 16, hence the factor 0.5: 96 becomes 48, which is hex 30.
  EXPECT_NE(readtext(dir.file("midi.log")).find(" 90 3C 30"), std::string::npos);  // 96 x 0.5
}

TEST_F(MusicTest, AnEarlierRunsConvertedFileIsReusedAndKept) {
  dir.write("game.2", ZUVSONG);
  dir.write("game.2-9.bmd", simplemidi());
  musicinit();
  playsong(2);
  EXPECT_TRUE(audio.seq.playing);
  // Only files listed here are deleted at closing, so a file found ready made must stay off the
  // list.
  EXPECT_TRUE(audio.music.converted.empty());
  musicclose();
  EXPECT_TRUE(dir.exists("game.2-9.bmd"));
  // The contents differ from what a conversion would be named for, so equality shows that the file
  // was not written over.
  EXPECT_EQ(dir.read("game.2-9.bmd"), simplemidi());
}

TEST_F(MusicTest, SuspendingHoldsTheSongOnlyWhenItPlays) {
  dir.write("song1.mid", simplemidi());
  musicinit();
  playsong(1);
  plat::sleepms(100);
  suspendaudio(true);
  EXPECT_TRUE(audio.seq.paused);
  int current = audio.seq.current;
  plat::sleepms(2000);
  EXPECT_EQ(audio.seq.current, current);  // the song does not move on
  suspendaudio(false);
  EXPECT_FALSE(audio.seq.paused);
  pausesong();  // paused by the game: focus coming and going leaves it paused
  suspendaudio(true);
  suspendaudio(false);
  EXPECT_TRUE(audio.seq.paused);
  musicclose();
}

TEST_F(MusicTest, PlayingTheCurrentSongResumesButAfterStopItReloads) {
  dir.write("song1.mid", simplemidi());
  audio.options.midilog = dir.file("midi.log");
  musicinit();
  playsong(1);
  plat::sleepms(100);
  pausesong();
  EXPECT_TRUE(audio.seq.paused);
  // Taken while the song is paused, so the position can change only if playsong loads the song
  // again.
  int current = audio.seq.current;
  playsong(1);
  EXPECT_FALSE(audio.seq.paused);
  EXPECT_EQ(audio.seq.current, current);  // not reloaded
  stopsong();
  // With no current song, the next playsong(1) cannot take the resuming path and has to load the
  // file.
  EXPECT_EQ(currentsong(), -1);
  EXPECT_TRUE(audio.seq.paused);
  playsong(1);
  EXPECT_FALSE(audio.seq.paused);
  EXPECT_EQ(audio.seq.current, 0);  // reloaded from the start
  musicclose();
}

TEST_F(MusicTest, OtherFormatsPlayLoopingThroughTheSoundLibrary) {
  dir.write("song5.ogg", readtext(sourcepath("tests/audio/tone.ogg")));
  audio.options.soundlog = dir.file("sound.log");
  musicinit();
  playsong(5);
  ASSERT_GE(audio.music.libslot, 0);
  // A library song sits in an ordinary sound slot under number -1, and the checks below look it up
  // by that number.
  EXPECT_EQ(audio.sound.slots[static_cast<size_t>(audio.music.libslot)].number, -1);
  plat::sleepms(1000);  // a 0.2 s tone, looping
  EXPECT_TRUE(issfxplaying(audio.music.libslot, -1));
  pausesong();
  resumesong();
  EXPECT_TRUE(issfxplaying(audio.music.libslot, -1));
  dir.write("song6.mid", simplemidi());
  playsong(6);  // the library song stops and is freed
  EXPECT_EQ(audio.music.libslot, -1);
  // The -1 passed in is the song's number; the -1 returned means that no slot holds it.
  EXPECT_EQ(findsfx(-1), -1);
  musicclose();
  std::string log = readtext(dir.file("sound.log"));
  EXPECT_NE(log.find("AudSetRepeat -1 1 1"), std::string::npos) << log;
  EXPECT_NE(log.find("AudUnloadSound -1 1"), std::string::npos) << log;
}

TEST_F(MusicTest, AFileTheLibraryRejectsIsSilence) {
  dir.write("song5.mod", std::string("not a module"));
  musicinit();
  playsong(5);
  EXPECT_EQ(audio.music.libslot, -1);
  // The number is kept although nothing plays; only the missing library slot and the log show the
  // failure.
  EXPECT_EQ(currentsong(), 5);
  EXPECT_NE(logtext().find("cannot be played"), std::string::npos);
  musicclose();
}

TEST_F(MusicTest, FadeStepsOncePerTenMillisecondsAndTheNextFadeWaits) {
  musicinit();
  int64_t start = plat::ticksms();
  fadevolume(0);
  std::vector<int> seen;
  for (int i = 0; i < 12; i++) {
    seen.push_back(getvolume());
    plat::sleepms(10);
  }
  // The first reading comes before any step. Eight steps of 10 ms lead from 8 to 0, and the last
  // readings show that the volume stays there.
  EXPECT_EQ(seen, (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0}));
  fadevolume(8);
  int64_t second = plat::ticksms();
  fadevolume(3);  // waits for the fade to 8 to end first
  // From 0 to 8 is eight steps of 10 ms, so the second call cannot return before 80 ms have
  // passed.
  EXPECT_GE(plat::ticksms() - second, 80);
  EXPECT_EQ(getvolume(), 8);
  // The fade from 8 to 3 takes five steps, or 50 ms, so 100 ms is ample.
  plat::sleepms(100);
  EXPECT_EQ(getvolume(), 3);
  EXPECT_GE(second - start, 120);
  musicclose();
}

TEST_F(MusicTest, VolumeSetsTheVelocityFactorOfTheLoadedSong) {
  dir.write("song1.mid", simplemidi());
  setvolume(4);  // before init: kept, and used by the next song
  EXPECT_EQ(getvolume(), 4);
  musicinit();
  playsong(1);
  // The factor is the volume divided by 16: 4 gives 0.25, and 12 below gives 0.75 without the song
  // being loaded again.
  EXPECT_FLOAT_EQ(audio.seq.velocityfactor, 0.25f);
  setvolume(12);
  EXPECT_FLOAT_EQ(audio.seq.velocityfactor, 0.75f);
  musicclose();
}

TEST_F(MusicTest, SongNamesComeFromSongdata) {
  EXPECT_EQ(songname(0), "");  // no file
  IntArray rec(16, 0);
  writewordstring(rec, 0, "Overture", 30);
  // Room for two records of 32 bytes. Record 0 stays zero and record 1, from byte 32, takes the 16
  // words low byte first.
  Bytes data(64, 0);
  for (int i = 0; i < 16; i++) {
    data[32 + 2 * i] = static_cast<uint8_t>(rec[i] & 0xFF);
    data[32 + 2 * i + 1] = static_cast<uint8_t>((rec[i] >> 8) & 0xFF);
  }
  dir.write("songdata.bin", data);
  EXPECT_EQ(songname(1), "Overture");
  // Now the file exists and the empty name comes from the zeroed record, unlike in the first
  // check.
  EXPECT_EQ(songname(0), "");
}

TEST_F(MusicTest, EverythingIsSafeBeforeInitAndWithoutAGame) {
  audio.paths.workingfolder.clear();
  audio.paths.gamebase.clear();
  playsong(3);
  // The requested number is remembered even though there is no game to find a file in.
  EXPECT_EQ(currentsong(), 3);
  pausesong();
  resumesong();
  stopsong();
  setvolume(5);
  EXPECT_EQ(getvolume(), 5);
  loadsong("nothing.mid", FORMAT_MIDI);
  musicclose();  // without init
  musicinit();
  playsong(2);
  musicclose();
  // Had the closing without an init counted down, the later pair would end at -1 instead of 0.
  EXPECT_EQ(audio.music.refcount, 0);
}

TEST_F(MusicTest, TheInitialisationsAreCounted) {
  musicinit();
  musicinit();
  // Two music inits take a single hold on the sound side, which is given up only when the last
  // musicclose brings the music count to 0.
  EXPECT_EQ(audio.sound.refcount, 1);
  musicclose();
  EXPECT_EQ(audio.music.refcount, 1);
  EXPECT_EQ(audio.sound.refcount, 1);
  musicclose();
  EXPECT_EQ(audio.sound.refcount, 0);
}

// Root mean square of the 16-bit samples of a WAV file written by the
// audio output.
double wavrms(const Bytes& wav, size_t& samples) {
  samples = 0;
  // The 44 header bytes are not samples. A file with nothing after them gives 0, with no division
  // by a zero count.
  if (wav.size() < 44) return 0;
  double sum = 0;
  for (size_t i = 44; i + 1 < wav.size(); i += 2) {
    // Low byte first; the cast brings the sign back, so FF FF reads as 65535 and becomes -1.
    int16_t v = static_cast<int16_t>(wav[i] | wav[i + 1] << 8);
    sum += static_cast<double>(v) * v;
    samples++;
  }
  return samples ? std::sqrt(sum / static_cast<double>(samples)) : 0;
}

// The recording has three parts: the effect from 0 to 300 ms, silence up to 400 ms, and the song
// from there to 1000 ms. Without a soundfont the song is left out and its part is not checked.
TEST_F(MusicTest, AudioOutWritesWhatIsHeard) {
  bool font = false;
  for (const char* f : plat::DEFAULTSOUNDFONTS) font = font || plat::isfile(f);
  dir.write("sfx1.wav", wavfile(300));
  audio.options.audioout = dir.file("heard.wav");
  musicinit();
  playsfx(1, 0);
  plat::sleepms(400);
  if (font) {
    dir.write("song1.mid", simplemidi());
    playsong(1);
  }
  plat::sleepms(600);
  musicclose();
  Bytes wav = dir.read("heard.wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  // The header's data size, stored low byte first in bytes 40 to 43, has to match what follows the
  // header.
  uint32_t data = static_cast<uint32_t>(wav[40] | wav[41] << 8 | wav[42] << 16 | wav[43] << 24);
  EXPECT_EQ(data, wav.size() - 44);
  // One second of virtual time, whatever the run took.
  EXPECT_NEAR(static_cast<double>(data) / (plat::AUDIORATE * 4), 1.0, 0.02);
  // 300 ms at 44100 frames a second is 13230 frames, and at 4 bytes a frame 52920 bytes. The
  // header is kept because wavrms skips it.
  Bytes effect(wav.begin(), wav.begin() + 44 + 300 * 44100 / 1000 * 4);
  // Starts 30 ms after the effect's nominal end, which leaves room for a slightly late finish.
  Bytes quiet(wav.begin() + 44 + 330 * 44100 / 1000 * 4, wav.begin() + 44 + 400 * 44100 / 1000 * 4);
  size_t n;
  EXPECT_GT(wavrms(effect, n), 1000.0);
  // This cut has no header, so one is put in front; otherwise wavrms would skip 44 bytes of real
  // samples.
  quiet.insert(quiet.begin(), wav.begin(), wav.begin() + 44);
  EXPECT_LT(wavrms(quiet, n), 1.0);
  // Placed after the effect and silence checks, so those run on machines without a soundfont as
  // well.
  if (!font) GTEST_SKIP() << "no General MIDI soundfont: the MIDI half was not heard";
  Bytes music(wav.begin() + 44 + 410 * 44100 / 1000 * 4, wav.end());
  music.insert(music.begin(), wav.begin(), wav.begin() + 44);
  EXPECT_GT(wavrms(music, n), 100.0);
}

TEST_F(MusicTest, AMissingSoundfontLeavesTheMusicSilentAndSaysSo) {
  audio.options.audioout = dir.file("heard.wav");
  audio.options.soundfont = dir.file("none.sf2");
  musicinit();
  // Music falls back to the null device, yet the sequencer still runs, as the playing flag below
  // shows.
  EXPECT_EQ(plat::midioutstate.device, plat::MIDIDEV_NULL);
  EXPECT_NE(logtext().find("none.sf2 cannot be loaded"), std::string::npos);
  dir.write("song1.mid", simplemidi());
  playsong(1);
  plat::sleepms(100);
  EXPECT_TRUE(audio.seq.playing);
  musicclose();
}

}  // namespace
