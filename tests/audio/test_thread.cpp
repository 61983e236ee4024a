// The sequencer on a real thread (the SDL backend on SDL's windowless video
// driver): the main thread changes tags and globals, copies them with
// musicsync and plays effects while the song tests them. Run under
// ThreadSanitizer to show the reads do not race.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "audio/midiseq.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "audiotest.h"
#include "engine/debuglog.h"
#include "platform/midiout.h"
#include "platform/platform.h"
#include "platform/soundlib.h"
#include "world/world.h"

namespace {

using Bytes = std::vector<uint8_t>;

int racetags[4];
int readracetag(int t) { return t >= 0 && t < 4 ? racetags[t] : 0; }
int readraceglobal(int g) { return g * 3; }

Bytes cat(std::vector<Bytes> parts) {
  Bytes out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes command(uint8_t delta, Bytes commands) {
  Bytes payload = cat({{'V', 'E', 'L', 'm'}, commands});
  return cat({{delta, 0xF0, static_cast<uint8_t>(payload.size())}, payload});
}

TEST(SequencerThread, ConditionsAndEffectsFromTheThreadDoNotRace) {
  ScratchDir dir;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!plat::init(plat::BACKEND_SDL)) GTEST_SKIP() << "SDL cannot start";
  setdebuglogpath(dir.file("g_debug.txt"));
  resetaudio();
  audio.readtag = readracetag;
  audio.readglobal = readraceglobal;
  audio.paths.workingfolder = dir.path();
  dir.write("sfx1.wav", wavfile(30));
  // label 1; if tag 2 on and global 5 >= 10: play effect 1; a note; if
  // effect 1 is playing, a second note; back to label 1.
  Bytes track = cat({command(0, {1, 1}), command(0, {16, 0, 2, 35, 0, 5, 0, 10, 49, 1, 0}),
                     Bytes{1, 0x90, 0x40, 0x64}, command(0, {20, 0, 1, 0, 0, 2, 2}), command(0, {1, 2}),
                     Bytes{1, 0x80, 0x40, 0x40}, command(0, {2, 1})});
  dir.write("song1.mid", midifile(0, 96, {track}));
  musicinit();
  playsong(1);
  for (int i = 0; i < 60; i++) {
    racetags[2] = i % 3 == 0 ? -1 : 0;
    musicsync();
    if (i % 7 == 0) playsfx(1, 0);
    issfxplaying(1);
    setvolume(i % 16);
    if (i == 30) pausesong();
    if (i == 35) resumesong();
    plat::sleepms(5);
  }
  EXPECT_TRUE(audio.seq.playing);
  musicclose();
  EXPECT_FALSE(audio.seq.playing);
  resetaudio();
  audio.paths.workingfolder.clear();
  plat::shutdown();
}

// Waits (without a time limit of its own) until the soundfont has loaded.
void waitforsynth() {
  while (true) {
    {
      std::lock_guard<std::mutex> guard(plat::midioutstate.lock);
      if (!plat::midioutstate.loading) return;
    }
    plat::sleepms(5);
  }
}

TEST(SynthesizerLoading, InAWindowTheSoundfontLoadsOffTheCallerAndTheMessagesMeanwhileAreKept) {
  ScratchDir dir;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!plat::init(plat::BACKEND_SDL)) GTEST_SKIP() << "SDL cannot start";
  bool font = false;
  for (const char* f : plat::DEFAULTSOUNDFONTS) font = font || plat::isfile(f);
  if (!font) {
    plat::shutdown();
    GTEST_SKIP() << "no General MIDI soundfont";
  }
  std::string note;
  const std::string log = dir.file("midi.txt");
  EXPECT_EQ(plat::midiopen("", "", true, plat::AUDIORATE, log, note), plat::MIDIDEV_FLUID);
  EXPECT_EQ(note, "");
  plat::midishortmsg(0xC0 | 5 << 8, 2);                 // program 5 on channel 0
  plat::midishortmsg(0x90 | 60 << 8 | 100 << 16, 3);   // a note, not kept
  waitforsynth();
  {
    std::lock_guard<std::mutex> guard(plat::midioutstate.lock);
    EXPECT_NE(plat::midioutstate.synth, nullptr);
    EXPECT_TRUE(plat::midioutstate.held.empty());
  }
  EXPECT_EQ(plat::midilatenote(), "");
  // Heard from the first note after it is ready.
  plat::midishortmsg(0x90 | 64 << 8 | 100 << 16, 3);
  std::vector<int16_t> out(2 * 4410, 0);
  plat::midirender(out.data(), 4410);
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](int16_t v) { return v != 0; }));
  EXPECT_EQ(plat::midisentcount(), 3u);
  plat::midiclose();
  const std::string text = readtext(log);
  EXPECT_NE(text.find(" C0 05\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" 90 3C 64\n"), std::string::npos) << text;

  // A soundfont that does not load leaves the null device and says why.
  dir.write("bad.sf2", std::vector<uint8_t>(100, 7));
  EXPECT_EQ(plat::midiopen(dir.file("bad.sf2"), "", true, plat::AUDIORATE, "", note), plat::MIDIDEV_FLUID);
  plat::midishortmsg(0xC0, 2);
  waitforsynth();
  EXPECT_EQ(plat::midioutstate.device, plat::MIDIDEV_NULL);
  EXPECT_NE(plat::midilatenote().find("bad.sf2 cannot be loaded"), std::string::npos);
  EXPECT_EQ(plat::midilatenote(), "");
  plat::midiclose();
  plat::shutdown();
}

}  // namespace
