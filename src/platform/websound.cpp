// The sound library of the web build (soundlib.h without SDL_mixer): WAV
// files are decoded here into stereo signed 16-bit at AUDIORATE, and every
// playing sound is mixed on the platform's clock in steps of MIXFRAMES, as
// the headless mixer of the native build does. In the page each step is
// also handed to the page's audio output (an AudioWorklet, see
// web/page.js); headless it only feeds --audio-out. Ogg, MP3 and tracker
// modules are not decoded in this build: loading one fails.
#include <emscripten.h>

#include <algorithm>
#include <memory>

#include "platform/midiout.h"
#include "platform/platform.h"
#include "platform/soundlib.h"
#include "platform/wavwrite.h"
#include "platform/wavdecode.h"

namespace plat {

namespace {

// Decoded samples of one sound: interleaved stereo, signed 16-bit.
struct Decoded {
  std::vector<int16_t> samples;
};

Decoded* decoded(const LibSound& l) { return static_cast<Decoded*>(l.chunk); }

// The page's audio output; nothing under node.
EM_JS(void, webaudioblock, (const int16_t* samples, int frames), {
  if (typeof Module != 'undefined' && Module.veltamorAudio) Module.veltamorAudio.block(HEAP16, samples >> 1, frames);
});

// One step of the mixer (MIXFRAMES frames of the platform's clock).
void mixstep() {
  SoundLibState& s = soundlibstate;
  std::lock_guard<std::mutex> guard(s.lock);
  // Headless without an output file nothing takes the mix: the sounds only
  // move on. The page always hears it.
  const bool mix = s.wav != nullptr || !isheadless();
  mixsounds(s, mix);
  if (!mix) return;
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
  closesoundtable(s);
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
  l.samples = d->samples.data();
  l.bytes = static_cast<uint32_t>(d->samples.size() / 2 * 4);
  l.chunk = d.release();
  l.valid = true;
  std::lock_guard<std::mutex> guard(s.lock);
  return addsoundslot(l);
}

void audunloadsound(int handle) {
  audstop(handle);
  SoundLibState& s = soundlibstate;
  std::lock_guard<std::mutex> guard(s.lock);
  LibSound* l = soundslot(handle);
  if (!l) return;
  delete decoded(*l);
  *l = LibSound();
}

void audplay(int handle) {
  std::lock_guard<std::mutex> guard(soundlibstate.lock);
  LibSound* l = soundslot(handle);
  if (l) slotplay(*l);
}

void audpause(int handle) {
  std::lock_guard<std::mutex> guard(soundlibstate.lock);
  LibSound* l = soundslot(handle);
  if (l) slotpause(*l);
}

void audstop(int handle) {
  std::lock_guard<std::mutex> guard(soundlibstate.lock);
  LibSound* l = soundslot(handle);
  if (l) slotstop(*l);
}

int audisplaying(int handle) {
  std::lock_guard<std::mutex> guard(soundlibstate.lock);
  LibSound* l = soundslot(handle);
  return l && l->playing ? 1 : 0;
}

void audsetvolume(int handle, int percent) {
  std::lock_guard<std::mutex> guard(soundlibstate.lock);
  LibSound* l = soundslot(handle);
  if (l && l->chunk) l->volume = std::clamp(percent, 0, 100);
}

}  // namespace plat
