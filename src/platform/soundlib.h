// The sound library of the platform layer: load, unload, play, pause, stop
// and query sounds (WAV, Ogg, MP3 as decoded samples; MOD, XM, IT, S3M as
// music). With SDL it plays through SDL_mixer, which owns the audio device
// and into whose output the MIDI synthesizer is mixed. Headless it decodes
// through SDL_mixer on SDL's silent "dummy" driver but mixes on its own, on
// the virtual clock, so the same run always hears the same thing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

constexpr int AUDIORATE = 44100;  // frames a second, stereo, signed 16-bit
constexpr int MIXPERIODMS = 10;   // headless: the mixer's step
constexpr int MIXFRAMES = AUDIORATE * MIXPERIODMS / 1000;

struct LibSound {
  bool valid = false;
  void* chunk = nullptr;  // Mix_Chunk: decoded samples
  void* music = nullptr;  // Mix_Music: tracker modules
  int channel = -1;       // SDL: the mixer channel last used
  bool repeat = false;
  int volume = 100;  // percent of the decoded samples heard (chunks only)
  // Headless playback state.
  bool playing = false;
  bool paused = false;
  uint32_t position = 0;  // bytes into the chunk's samples
};

struct SoundLibState {
  std::mutex lock;
  bool open = false;     // audinit succeeded
  bool decoder = false;  // SDL_mixer is open (device, or the dummy driver)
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

// Opens the audio output (and starts the headless mixer). audioout, when not
// empty, receives everything heard as a WAV file. False with a message in
// note when there is no audio device; every later call then fails quietly.
bool audinit(const std::string& audioout, std::string& note);
void audclose();
// Closes a parked audio device for good (waits for its thread).
void audrelease();
// A handle (> 0), or -1 when the file cannot be loaded.
int audloadsound(const std::string& file, int streamed);
void audunloadsound(int handle);
void audplay(int handle);
void audpause(int handle);
void audstop(int handle);
int audisplaying(int handle);
int audisvalidsound(int handle);
void audsetrepeat(int handle, int repeat);
// How loud a decoded sound plays, in percent (clamped to 0..100); a tracker
// module plays at the music stream's volume and is left alone.
void audsetvolume(int handle, int percent);

}  // namespace plat
