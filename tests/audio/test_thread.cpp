// The sequencer on a real thread (the SDL backend on SDL's windowless video
// driver): the main thread changes tags and globals, copies them with
// musicsync and plays effects while the song tests them. Run under
// ThreadSanitizer to show the reads do not race.
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/midiseq.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "audiotest.h"
#include "engine/debuglog.h"
#include "platform/platform.h"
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

}  // namespace
