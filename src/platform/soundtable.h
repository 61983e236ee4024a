// The table of loaded sounds and the mixer that both sound libraries share
// (soundlib.cpp over SDL_mixer, websound.cpp in the page): a slot a handle,
// the play, pause and stop rules of a sound mixed on the platform's clock,
// and the mixer's step that sums the playing sounds with the synthesizer.
// Each library keeps its own decoding and output. Every call but the two
// table queries at the end expects soundlibstate.lock to be held.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

namespace plat {

constexpr int AUDIORATE = 44100;  // frames a second, stereo, signed 16-bit
constexpr int MIXPERIODMS = 10;   // the mixer's step (headless, and the page)
constexpr int MIXFRAMES = AUDIORATE * MIXPERIODMS / 1000;

struct LibSound {
  bool valid = false;
  void* chunk = nullptr;  // the library's decoded samples (SDL: Mix_Chunk)
  void* music = nullptr;  // Mix_Music: tracker modules
  // What the mixer plays of a decoded sound: interleaved stereo signed
  // 16-bit, whole frames.
  const int16_t* samples = nullptr;
  uint32_t bytes = 0;
  int channel = -1;  // SDL: the mixer channel last used
  bool repeat = false;
  int volume = 100;  // percent of the decoded samples heard (chunks only)
  // Playback state of the mixer.
  bool playing = false;
  bool paused = false;
  uint32_t position = 0;  // bytes into the samples
};

struct SoundLibState {
  std::mutex lock;
  bool open = false;     // audinit succeeded
  bool decoder = false;  // sounds can be decoded (SDL: SDL_mixer is open)
  // Closing the audio device waits for its thread (a buffer's time), so
  // audclose leaves it open and silent, parked for the next audinit or for
  // the end of the process. parkedheadless: the mode it was opened in.
  bool parked = false;
  bool parkedheadless = false;
  int channels = 0;
  int mixtask = 0;
  int musicowner = 0;  // SDL: handle whose music is in the music stream
  std::vector<LibSound> sounds;  // handle h is sounds[h - 1]
  std::FILE* wav = nullptr;      // --audio-out
  uint32_t wavbytes = 0;
  int16_t block[2 * MIXFRAMES] = {};
  int32_t sum[2 * MIXFRAMES] = {};
};

extern SoundLibState soundlibstate;

// The sound behind handle, or null when it names no loaded sound.
LibSound* soundslot(int handle);
// Puts l into the first free slot (or a new one) and returns its handle.
int addsoundslot(const LibSound& l);
// A stopped sound starts from its beginning, a paused one goes on.
void slotplay(LibSound& l);
void slotpause(LibSound& l);
void slotstop(LibSound& l);
// One step of the mixer: every playing sound moves on by MIXFRAMES frames
// (to its end, where it stops or starts again when repeating). With mix the
// sounds are summed into s.block, saturating, and the synthesizer added.
void mixsounds(SoundLibState& s, bool mix);
// The end of audclose in both libraries, once the mixer is stopped and the
// sounds are freed: closes --audio-out and marks the library closed.
void closesoundtable(SoundLibState& s);

// The table queries of the sound library (soundlib.h), the same in both.
int audisvalidsound(int handle);
void audsetrepeat(int handle, int repeat);

}  // namespace plat
