// The sound library of the web build (soundlib.h without SDL_mixer): WAV
// files are decoded here into stereo signed 16-bit at AUDIORATE, and every
// playing sound is mixed on the platform's clock in steps of MIXFRAMES, as
// the headless mixer of the native build does. In the page each step is
// also handed to the page's audio output (an AudioWorklet, see
// web/page.js); headless it only feeds --audio-out. Ogg, MP3 and tracker
// modules are not decoded in this build: loading one fails.
#include <emscripten.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/midiout.h"
#include "platform/platform.h"
#include "platform/soundlib.h"
#include "platform/wavwrite.h"
#include "platform/wavdecode.h"

namespace plat {

SoundLibState soundlibstate;

namespace {

// Decoded samples of one sound: interleaved stereo, signed 16-bit.
struct Decoded {
  std::vector<int16_t> samples;
};

LibSound* sound(int handle) {
  SoundLibState& s = soundlibstate;
  if (handle < 1 || handle > static_cast<int>(s.sounds.size())) return nullptr;
  LibSound& l = s.sounds[static_cast<size_t>(handle - 1)];
  return l.valid ? &l : nullptr;
}

Decoded* decoded(const LibSound& l) { return static_cast<Decoded*>(l.chunk); }

}  // namespace

namespace {

// The page's audio output; nothing under node.
EM_JS(void, webaudioblock, (const int16_t* samples, int frames), {
  if (typeof Module != 'undefined' && Module.veltamorAudio) Module.veltamorAudio.block(HEAP16, samples >> 1, frames);
});

// Moves a playing sound on by one mixer step, adding its samples to s.sum
// when mix is set.
void advancesound(SoundLibState& s, LibSound& l, bool mix) {
  const std::vector<int16_t>& samples = decoded(l)->samples;
  const uint32_t total = static_cast<uint32_t>(samples.size() * 2);
  for (int i = 0; i < MIXFRAMES && l.playing; i++) {
    if (l.position >= total) {
      if (l.repeat && total > 0) {
        l.position = 0;
      } else {
        l.playing = false;
        l.position = 0;
        break;
      }
    }
    if (mix) {
      s.sum[2 * i] += samples[l.position / 2] * l.volume / 100;
      s.sum[2 * i + 1] += samples[l.position / 2 + 1] * l.volume / 100;
    }
    l.position += 4;
  }
}

// One step of the mixer (MIXFRAMES frames of the platform's clock).
void mixstep() {
  SoundLibState& s = soundlibstate;
  std::lock_guard<std::mutex> guard(s.lock);
  // Headless without an output file nothing takes the mix: the sounds only
  // move on. The page always hears it.
  const bool mix = s.wav != nullptr || !isheadless();
  if (mix) std::fill(std::begin(s.sum), std::end(s.sum), 0);
  for (LibSound& l : s.sounds) {
    if (!l.valid || !l.playing || l.paused || !l.chunk) continue;
    advancesound(s, l, mix);
  }
  if (!mix) return;
  for (int i = 0; i < 2 * MIXFRAMES; i++)
    s.block[i] =
        static_cast<int16_t>(std::clamp(s.sum[i], static_cast<int32_t>(INT16_MIN), static_cast<int32_t>(INT16_MAX)));
  midirender(s.block, MIXFRAMES);
  if (s.wav) wavappend(s.wav, s.block, MIXFRAMES, s.wavbytes);
  if (!isheadless()) webaudioblock(s.block, MIXFRAMES);
}

}  // namespace

bool audinit(const std::string& audioout, std::string& note) {
  audclose();
  SoundLibState& s = soundlibstate;
  note.clear();
  s.decoder = true;
  s.open = true;
  if (!audioout.empty()) {
    s.wav = wavopen(audioout);
    if (!s.wav) note = "cannot write " + audioout;
  }
  s.mixtask = starttask("mixer", MIXPERIODMS, mixstep);
  return true;
}

void audclose() {
  SoundLibState& s = soundlibstate;
  if (s.mixtask) stoptask(s.mixtask);
  s.mixtask = 0;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    for (LibSound& l : s.sounds) delete decoded(l);
    s.sounds.clear();
  }
  wavclose(s.wav, s.wavbytes);
  s.wav = nullptr;
  s.wavbytes = 0;
  s.decoder = false;
  s.open = false;
  s.musicowner = 0;
}

void audrelease() {}

int audloadsound(const std::string& file, int streamed) {
  SoundLibState& s = soundlibstate;
  (void)streamed;
  if (!s.decoder || file.empty()) return -1;
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return -1;
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  // Sound files larger than 64 MiB are refused rather than read whole.
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && bytes.size() < (size_t(64) << 20))
    bytes.insert(bytes.end(), buf, buf + n);
  bool toolarge = n > 0;
  std::fclose(f);
  auto d = std::make_unique<Decoded>();
  std::string why;
  if (toolarge || !decodewav(bytes, d->samples, why)) return -1;
  LibSound l;
  l.chunk = d.release();
  l.valid = true;
  std::lock_guard<std::mutex> guard(s.lock);
  for (size_t i = 0; i < s.sounds.size(); i++)
    if (!s.sounds[i].valid) {
      s.sounds[i] = l;
      return static_cast<int>(i) + 1;
    }
  s.sounds.push_back(l);
  return static_cast<int>(s.sounds.size());
}

void audunloadsound(int handle) {
  audstop(handle);
  SoundLibState& s = soundlibstate;
  std::lock_guard<std::mutex> guard(s.lock);
  LibSound* l = sound(handle);
  if (!l) return;
  delete decoded(*l);
  *l = LibSound();
}

void audplay(int handle) {
  std::lock_guard<std::mutex> guard(soundlibstate.lock);
  LibSound* l = sound(handle);
  if (!l) return;
  if (l->playing && l->paused)
    l->paused = false;
  else if (!l->playing) {
    l->playing = true;
    l->paused = false;
    l->position = 0;
  }
}

void audpause(int handle) {
  std::lock_guard<std::mutex> guard(soundlibstate.lock);
  LibSound* l = sound(handle);
  if (l && l->playing) l->paused = true;
}

void audstop(int handle) {
  std::lock_guard<std::mutex> guard(soundlibstate.lock);
  LibSound* l = sound(handle);
  if (!l) return;
  l->playing = l->paused = false;
  l->position = 0;
}

int audisplaying(int handle) {
  std::lock_guard<std::mutex> guard(soundlibstate.lock);
  LibSound* l = sound(handle);
  return l && l->playing ? 1 : 0;
}

int audisvalidsound(int handle) {
  std::lock_guard<std::mutex> guard(soundlibstate.lock);
  return sound(handle) ? 1 : 0;
}

void audsetrepeat(int handle, int repeat) {
  std::lock_guard<std::mutex> guard(soundlibstate.lock);
  LibSound* l = sound(handle);
  if (l) l->repeat = repeat != 0;
}

void audsetvolume(int handle, int percent) {
  std::lock_guard<std::mutex> guard(soundlibstate.lock);
  LibSound* l = sound(handle);
  if (l && l->chunk) l->volume = std::clamp(percent, 0, 100);
}

}  // namespace plat
