#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "audio/music.h"
#include "audio/sound.h"
#include "audiotest.h"
#include "platform/platform.h"

namespace {

class SoundTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    audio.options.soundlog = dir.file("sound.log");
  }
  // Calls of the sound log whose name is call (e.g. "AudPlay").
  int count(const std::string& call) {
    int n = 0;
    for (const std::string& l : lines(dir.file("sound.log")))
      if (l.find(" " + call + " ") != std::string::npos) n++;
    return n;
  }
};

TEST_F(SoundTest, TheFourthLoadedSoundGrowsTheTableFromThreeToSix) {
  for (int n = 1; n <= 4; n++) dir.write("sfx" + std::to_string(n) + ".wav", wavfile(100));
  musicinit();
  EXPECT_EQ(sfxslotcount(), 0);
  int counts[4];
  for (int n = 1; n <= 4; n++) {
    playsfx(n, 0);
    counts[n - 1] = sfxslotcount();
  }
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(counts[2], 3);
  EXPECT_EQ(counts[3], 6);
  for (int n = 1; n <= 4; n++) EXPECT_EQ(findsfx(n), n - 1);
  // A freed slot is the next one taken.
  freesfx(1);
  EXPECT_EQ(findsfx(2), -1);
  dir.write("sfx9.wav", wavfile(100));
  playsfx(9, 0);
  EXPECT_EQ(findsfx(9), 1);
  EXPECT_EQ(sfxslotcount(), 6);
}

TEST_F(SoundTest, APlayingEffectIsNotRestartedAndEndsOnTheVirtualClock) {
  dir.write("sfx4.wav", wavfile(200));
  musicinit();
  playsfx(4, 0);
  plat::sleepms(100);
  playsfx(4, 0);  // still audible: no restart
  EXPECT_EQ(count("AudPlay"), 1);
  plat::sleepms(90);
  EXPECT_TRUE(issfxplaying(4));
  plat::sleepms(30);  // 220 ms after the start: over (not restarted at 100)
  EXPECT_FALSE(issfxplaying(4));
  playsfx(4, 0);  // finished: plays again
  EXPECT_EQ(count("AudPlay"), 2);
  EXPECT_TRUE(issfxplaying(4));
}

TEST_F(SoundTest, PauseThenPlayResumesWhereItWas) {
  dir.write("sfx4.wav", wavfile(200));
  musicinit();
  playsfx(4, 0);
  plat::sleepms(100);
  pausesfx(4);
  pausesfx(4);  // already paused: no second call
  EXPECT_EQ(count("AudPause"), 1);
  plat::sleepms(500);
  EXPECT_TRUE(issfxplaying(4));  // a paused sound still counts as playing
  playsfx(4, 0);
  EXPECT_EQ(count("AudPlay"), 2);
  plat::sleepms(80);
  EXPECT_TRUE(issfxplaying(4));
  plat::sleepms(40);  // 100 + 120 ms heard: over
  EXPECT_FALSE(issfxplaying(4));
}

// Focus lost: what plays is held and plays on after; what the game had
// paused itself stays paused.
TEST_F(SoundTest, SuspendingHoldsWhatPlaysAndLeavesTheGamesOwnPauses) {
  dir.write("sfx4.wav", wavfile(200));
  dir.write("sfx5.wav", wavfile(200));
  musicinit();
  playsfx(4, 0);
  playsfx(5, 0);
  pausesfx(5);  // the game's own pause
  plat::sleepms(100);
  suspendaudio(true);
  EXPECT_EQ(count("AudPause"), 2);
  plat::sleepms(1000);
  EXPECT_TRUE(issfxplaying(4));  // held, not over
  suspendaudio(true);            // a second time: nothing more
  EXPECT_EQ(count("AudPause"), 2);
  suspendaudio(false);
  plat::sleepms(80);
  EXPECT_TRUE(issfxplaying(4));
  plat::sleepms(40);  // 100 + 120 ms heard: over
  EXPECT_FALSE(issfxplaying(4));
  EXPECT_EQ(audio.sound.slots[static_cast<size_t>(findsfx(5))].paused, -1);  // still the game's pause
  musicclose();
}

TEST_F(SoundTest, LoopingEffectsPlayUntilStopped) {
  dir.write("sfx2.wav", wavfile(50));
  musicinit();
  playsfx(2, 1);
  plat::sleepms(500);
  EXPECT_TRUE(issfxplaying(2));
  stopsfx(2);
  EXPECT_FALSE(issfxplaying(2));
}

TEST_F(SoundTest, OggIsPreferredOverWavAndLoadedStreamed) {
  dir.write("sfx4.wav", wavfile(100));
  dir.write("sfx4.ogg", readtext(sourcepath("tests/audio/tone.ogg")));
  EXPECT_EQ(sfxfile(4), dir.file("sfx4.ogg"));
  musicinit();
  playsfx(4, 0);
  std::string log = readtext(dir.file("sound.log"));
  EXPECT_NE(log.find("AudLoadSound 4 " + dir.file("sfx4.ogg") + " 1 = 1"), std::string::npos) << log;
  EXPECT_TRUE(issfxplaying(4));
  plat::sleepms(300);  // the tone lasts 0.2 s
  EXPECT_FALSE(issfxplaying(4));
}

TEST_F(SoundTest, MissingAndUnknownEffectsLogFailedAndDoNothing) {
  musicinit();
  playsfx(7, 0);
  EXPECT_NE(logtext().find("failed"), std::string::npos);
  EXPECT_NE(readtext(dir.file("sound.log")).find("AudLoadSound 7 \"\" 0 = -1"), std::string::npos);
  EXPECT_EQ(sfxslotcount(), 3);  // the table grew, the slot stays free
  pausesfx(8);
  stopsfx(8);
  EXPECT_FALSE(issfxplaying(8));
  playsfx(2, 0, -1);  // no such slot
  dir.write("sfx5.wav", std::string("RIFF not really a wave file"));
  playsfx(5, 0);
  EXPECT_FALSE(issfxplaying(5));
}

// With no sound device every effect fails each time it is played: the log
// names each one once and counts the rest when the effects close.
TEST_F(SoundTest, EachEffectsFailureIsLoggedOnceAndTheRestCounted) {
  musicinit();
  for (int i = 0; i < 5; i++) playsfx(7, 0);
  playsfx(3, 0);
  playsfx(2, 0, -1);
  playsfx(2, 0, -1);
  EXPECT_EQ(loglines(), (std::vector<std::string>{"failed: sound effect 7", "failed: sound effect 3",
                                                   "failed: sound slot 2"}));
  musicclose();
  EXPECT_EQ(loglines(), (std::vector<std::string>{"failed: sound effect 7", "failed: sound effect 3",
                                                   "failed: sound slot 2", "sound effect 7 failed 4 more times",
                                                   "sound slot 2 failed 1 more time"}));
  musicinit();  // the next game starts counting again
  playsfx(7, 0);
  EXPECT_EQ(loglines().back(), "failed: sound effect 7");
  musicclose();
}

TEST_F(SoundTest, AFileThatFailedToLoadIsNotTriedAgainUntilTheEffectsClose) {
  dir.write("sfx5.wav", std::string("RIFF not really a wave file"));
  musicinit();
  for (int i = 0; i < 4; i++) playsfx(5, 0);
  EXPECT_EQ(count("AudLoadSound"), 1);
  musicclose();
  musicinit();  // another game, with a new sound log: tried again
  playsfx(5, 0);
  EXPECT_EQ(count("AudLoadSound"), 1);
  musicclose();
}

TEST_F(SoundTest, CallsBeforeInitAreSafe) {
  dir.write("sfx1.wav", wavfile(100));
  playsfx(1, 0);
  pausesfx(1);
  stopsfx(1);
  EXPECT_FALSE(issfxplaying(1));
  freesfx(0);
  sfxclose();
}

// The loudest sample of what the audio output heard.
int loudest(const std::vector<uint8_t>& wav) {
  int peak = 0;
  for (size_t i = 44; i + 1 < wav.size(); i += 2)
    peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(wav[i] | wav[i + 1] << 8))));
  return peak;
}

TEST_F(SoundTest, TheEffectsVolumeScalesWhatIsHeard) {
  dir.write("sfx1.wav", wavfile(100));
  // The volume set, and the share of the full-volume wave heard (percent).
  const int cases[][2] = {{100, 100}, {50, 50}, {0, 0}, {150, 100}, {-5, 0}};
  int full = 0;
  for (const auto& c : cases) {
    audio.options.audioout = dir.file("heard.wav");
    setsfxvolume(c[0]);
    musicinit();
    playsfx(1, 0);
    plat::sleepms(150);
    musicclose();
    int peak = loudest(dir.read("heard.wav"));
    if (c[0] == 100) full = peak;
    EXPECT_NEAR(peak, full * c[1] / 100, 1) << c[0];
  }
  EXPECT_GT(full, 4000);
}

TEST_F(SoundTest, AChangedVolumeReachesTheLoadedEffectsButNotALibrarySong) {
  dir.write("sfx1.wav", wavfile(300));
  dir.write("song5.ogg", readtext(sourcepath("tests/audio/tone.ogg")));
  musicinit();
  playsfx(1, 1);
  playsong(5);
  EXPECT_EQ(count("AudSetVolume"), 0);  // loaded at full volume
  setsfxvolume(30);
  EXPECT_EQ(getsfxvolume(), 30);
  std::vector<std::string> set;
  for (const std::string& l : lines(dir.file("sound.log")))
    if (l.find(" AudSetVolume ") != std::string::npos) set.push_back(l.substr(l.find(' ') + 1));
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].rfind("AudSetVolume 1 ", 0), 0u) << set[0];
  EXPECT_EQ(set[0].substr(set[0].size() - 3), " 30") << set[0];
  // An effect loaded later plays at the new volume from the start.
  dir.write("sfx2.wav", wavfile(100));
  playsfx(2, 0);
  EXPECT_EQ(count("AudSetVolume"), 2);
  musicclose();
}

}  // namespace
