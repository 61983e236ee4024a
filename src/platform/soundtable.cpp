/*
 * Holds the table of sounds and mixes it in software, one block per call. A slot's valid, playing
 * and paused flags decide whether mixsounds moves it on. The slot functions and mixsounds take no
 * lock themselves and count on the caller holding s.lock.
 */
#include "platform/soundtable.h"

#include <algorithm>
#include <climits>

#include "platform/midiout.h"
#include "platform/wavwrite.h"

namespace plat {

SoundLibState soundlibstate;

LibSound* soundslot(int handle) {
  SoundLibState& s = soundlibstate;
  // Handles start at 1, so handle 1 is sounds[0], and the -1 of a failed load finds nothing.
  if (handle < 1 || handle > static_cast<int>(s.sounds.size())) return nullptr;
  LibSound& l = s.sounds[static_cast<size_t>(handle - 1)];
  return l.valid ? &l : nullptr;
}

int addsoundslot(const LibSound& l) {
  SoundLibState& s = soundlibstate;
  // Freed slots are used first: after unloading handle 2 of 3, the next load returns 2 again.
  for (size_t i = 0; i < s.sounds.size(); i++)
    if (!s.sounds[i].valid) {
      s.sounds[i] = l;
      return static_cast<int>(i) + 1;
    }
  s.sounds.push_back(l);
  return static_cast<int>(s.sounds.size());
}

void slotplay(LibSound& l) {
  if (l.playing && l.paused)
    l.paused = false;
  else if (!l.playing) {
    l.playing = true;
    l.paused = false;
    l.position = 0;
  }
}

void slotpause(LibSound& l) {
  if (l.playing) l.paused = true;
}

void slotstop(LibSound& l) {
  l.playing = l.paused = false;
  l.position = 0;
}

namespace {

// Moves a playing sound on by one mixer step; with mix, its samples are
// added to s.sum.
void advancesound(SoundLibState& s, LibSound& l, bool mix) {
  const int16_t* samples = l.samples;
  const uint32_t total = l.bytes;
  for (int i = 0; i < MIXFRAMES && l.playing; i++) {
    if (l.position >= total) {
      // Without the total > 0 test an empty repeating sound would wrap to 0 and read past its
      // data.
      if (l.repeat && total > 0) {
        l.position = 0;
      } else {
        l.playing = false;
        l.position = 0;
        break;
      }
    }
    if (mix) {
      // position counts bytes: at 8, the third frame, samples 4 and 5 are read.
      s.sum[2 * i] += samples[l.position / 2] * l.volume / 100;
      s.sum[2 * i + 1] += samples[l.position / 2 + 1] * l.volume / 100;
    }
    l.position += 4;
  }
}

}  // namespace

void mixsounds(SoundLibState& s, bool mix) {
  if (mix) std::fill(std::begin(s.sum), std::end(s.sum), 0);
  for (LibSound& l : s.sounds) {
    if (!l.valid || !l.playing || l.paused || !l.samples) continue;
    advancesound(s, l, mix);
  }
  if (!mix) return;
  // Clamped only after summing: 30000 + 10000 becomes 32767 and does not wrap round.
  for (int i = 0; i < 2 * MIXFRAMES; i++)
    s.block[i] =
        static_cast<int16_t>(std::clamp(s.sum[i], static_cast<int32_t>(INT16_MIN), static_cast<int32_t>(INT16_MAX)));
  midirender(s.block, MIXFRAMES);
}

void closesoundtable(SoundLibState& s) {
  // Needs the byte count, so it comes before the reset.
  wavclose(s.wav, s.wavbytes);
  s.wav = nullptr;
  s.wavbytes = 0;
  s.decoder = false;
  s.open = false;
  s.musicowner = 0;
}

int audisvalidsound(int handle) {
  std::lock_guard<std::mutex> guard(soundlibstate.lock);
  return soundslot(handle) ? 1 : 0;
}

void audsetrepeat(int handle, int repeat) {
  std::lock_guard<std::mutex> guard(soundlibstate.lock);
  LibSound* l = soundslot(handle);
  // Headless this takes effect at the sound's next end; SDL_mixer gets it only when audplay starts
  // the sound.
  if (l) l->repeat = repeat != 0;
}

}  // namespace plat
