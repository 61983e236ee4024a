/*
 * Plays sounds through SDL_mixer or, headless, through a timed task that mixes by itself and uses
 * SDL_mixer only for decoding. Handles name slots in the shared table; the control calls look one
 * up under s.lock, then act on a mixer channel, on the single music stream or on the slot's own
 * play state. audinit begins with audclose, which frees the sounds but parks a working device so
 * that the next audinit can take it up again. audrelease shuts down a parked device only, so it
 * has to follow audclose.
 */
#include "platform/soundlib.h"
#include "platform/wavwrite.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cctype>

#include "platform/midiout.h"
#include "platform/platform.h"

namespace plat {

namespace {

bool ismodule(const std::string& file) {
  std::string ext;
  size_t dot = file.find_last_of('.');
  if (dot != std::string::npos) ext = file.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The ending is compared in lower case, so "Song.XM" gives "xm" and counts as a module; a name
  // without a dot leaves ext empty and does not.
  return ext == "mod" || ext == "xm" || ext == "it" || ext == "s3m";
}

// SDL: runs on the audio thread after the mixer's own channels: adds the
// synthesizer and records the result.
void postmix(void*, Uint8* stream, int len) {
  // s.lock must not be taken here: audplay and others hold it while calling SDL_mixer, which may
  // wait for the audio lock this callback runs under, and the two threads could block each other.
  SoundLibState& s = soundlibstate;
  // A frame is two 16-bit samples, 4 bytes, so a 4096-byte buffer holds 1024 frames.
  int frames = len / 4;
  midirender(reinterpret_cast<int16_t*>(stream), frames);
  if (s.wav) wavappend(s.wav, reinterpret_cast<int16_t*>(stream), frames, s.wavbytes);
}

// Headless: one step of the mixer (MIXFRAMES frames of virtual time).
void mixstep() {
  SoundLibState& s = soundlibstate;
  std::lock_guard<std::mutex> guard(s.lock);
  // Without an output file nothing takes the mix: the sounds only move on.
  const bool mix = s.wav != nullptr;
  mixsounds(s, mix);
  if (mix) wavappend(s.wav, s.block, MIXFRAMES, s.wavbytes);
}

}  // namespace

bool audinit(const std::string& audioout, std::string& note) {
  audclose();
  SoundLibState& s = soundlibstate;
  note.clear();
  bool headless = isheadless();
  // A parked device is tied to the driver it was opened with, so a change between headless and
  // audible needs a fresh one.
  if (s.parked && s.parkedheadless != headless) audrelease();
  const bool reuse = s.parked;
  s.parked = false;
  // SDL reads the driver hint when the audio subsystem starts, so it has to be set before
  // SDL_InitSubSystem.
  if (headless && !reuse) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the platform layer's own
  bool ok = reuse || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (ok && !reuse) {
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_MOD);
    // The final 0 allows no format changes: SDL converts for the hardware, and postmix can rely on
    // 16-bit stereo.
    ok = Mix_OpenAudioDevice(AUDIORATE, AUDIO_S16SYS, 2, 1024, nullptr, 0) == 0;
    if (!ok) {
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  if (!ok && !headless) {
    note = std::string("no audio device (") + SDL_GetError() + "): the game plays silently";
    return false;
  }
  // Headless carries on without a decoder: loads return -1, but the mixer task still runs and can
  // write the synthesizer's output.
  if (!ok) note = std::string("sound files cannot be decoded (") + SDL_GetError() + ")";
  s.decoder = ok;
  s.open = true;
  if (ok) {
    s.channels = Mix_AllocateChannels(32);
    // Headless the dummy device plays nothing: the mixer below does.
    if (!headless) Mix_SetPostMix(postmix, nullptr);
  }
  if (!audioout.empty()) {
    s.wav = wavopen(audioout);
    if (!s.wav) note += (note.empty() ? "" : "; ") + std::string("cannot write ") + audioout;
  }
  if (headless) s.mixtask = starttask("mixer", MIXPERIODMS, mixstep);
  return true;
}

void audclose() {
  SoundLibState& s = soundlibstate;
  // Stopped before s.lock is taken below, because mixstep takes the same lock.
  if (s.mixtask) stoptask(s.mixtask);
  s.mixtask = 0;
  // The callback is removed before closesoundtable closes the WAV file it appends to.
  if (s.decoder) Mix_SetPostMix(nullptr, nullptr);
  {
    std::lock_guard<std::mutex> guard(s.lock);
    for (LibSound& l : s.sounds) {
      if (!l.valid) continue;
      if (l.chunk) Mix_FreeChunk(static_cast<Mix_Chunk*>(l.chunk));
      if (l.music) Mix_FreeMusic(static_cast<Mix_Music*>(l.music));
    }
    s.sounds.clear();
  }
  if (s.decoder) {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    s.parked = true;
    s.parkedheadless = isheadless();
  }
  closesoundtable(s);
}

void audrelease() {
  SoundLibState& s = soundlibstate;
  if (!s.parked) return;
  s.parked = false;
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int audloadsound(const std::string& file, int streamed) {
  SoundLibState& s = soundlibstate;
  // Everything but modules is decoded whole; the streamed hint is not needed.
  (void)streamed;
  if (!s.decoder || file.empty()) return -1;
  LibSound l;
  if (ismodule(file))
    l.music = Mix_LoadMUS(file.c_str());
  else if (SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb")) {
    // The file is closed here, not by the mixer: on some failed decodes the
    // mixer left it open (72 bytes lost at every failed load).
    l.chunk = Mix_LoadWAV_RW(rw, 0);
    SDL_RWclose(rw);
  }
  if (!l.music && !l.chunk) return -1;
  if (auto* chunk = static_cast<Mix_Chunk*>(l.chunk)) {
    l.samples = reinterpret_cast<const int16_t*>(chunk->abuf);
    // Rounded down to whole stereo frames, so 4098 bytes become 4096 and the headless mixer never
    // reads half a frame. A module has no samples here, and that mixer passes over it.
    l.bytes = chunk->alen / 4 * 4;
  }
  l.valid = true;
  // Locked only now, so that a slow decode does not hold up the mixer or other calls.
  std::lock_guard<std::mutex> guard(s.lock);
  return addsoundslot(l);
}

void audunloadsound(int handle) {
  // Called before the guard below, since audstop locks the same non-recursive mutex.
  audstop(handle);
  SoundLibState& s = soundlibstate;
  std::lock_guard<std::mutex> guard(s.lock);
  LibSound* l = soundslot(handle);
  if (!l) return;
  if (l->chunk) Mix_FreeChunk(static_cast<Mix_Chunk*>(l->chunk));
  if (l->music) Mix_FreeMusic(static_cast<Mix_Music*>(l->music));
  if (s.musicowner == handle) s.musicowner = 0;
  *l = LibSound();
}

void audplay(int handle) {
  SoundLibState& s = soundlibstate;
  std::lock_guard<std::mutex> guard(s.lock);
  LibSound* l = soundslot(handle);
  if (!l) return;
  if (isheadless()) {
    slotplay(*l);
    return;
  }
  if (l->music) {
    // There is one music stream, so musicowner tells whose module is on it. SDL_mixer counts
    // paused music as playing, which is why a paused module is resumed here and not restarted.
    if (s.musicowner == handle && Mix_PlayingMusic()) {
      if (Mix_PausedMusic()) Mix_ResumeMusic();
      return;
    }
    if (Mix_PlayMusic(static_cast<Mix_Music*>(l->music), l->repeat ? -1 : 1) == 0) s.musicowner = handle;
    return;
  }
  auto* chunk = static_cast<Mix_Chunk*>(l->chunk);
  // The channel number alone proves nothing: once this sound has ended, SDL_mixer may give the
  // channel to another, so the chunk is compared too.
  if (l->channel >= 0 && Mix_Playing(l->channel) && Mix_GetChunk(l->channel) == chunk) {
    if (Mix_Paused(l->channel)) Mix_Resume(l->channel);
    return;
  }
  // The last argument counts extra rounds: 0 plays once, -1 repeats without end.
  int ch = Mix_PlayChannel(-1, chunk, l->repeat ? -1 : 0);
  if (ch < 0) {  // every channel busy: add more
    s.channels = Mix_AllocateChannels(s.channels + 16);
    ch = Mix_PlayChannel(-1, chunk, l->repeat ? -1 : 0);
  }
  // If the second try failed as well, this stores -1, which the channel >= 0 tests treat as not
  // playing.
  l->channel = ch;
}

void audpause(int handle) {
  SoundLibState& s = soundlibstate;
  std::lock_guard<std::mutex> guard(s.lock);
  LibSound* l = soundslot(handle);
  if (!l) return;
  if (isheadless()) {
    slotpause(*l);
  } else if (l->music) {
    if (s.musicowner == handle) Mix_PauseMusic();
  } else if (l->channel >= 0 && Mix_GetChunk(l->channel) == l->chunk) {
    Mix_Pause(l->channel);
  }
}

void audstop(int handle) {
  SoundLibState& s = soundlibstate;
  std::lock_guard<std::mutex> guard(s.lock);
  LibSound* l = soundslot(handle);
  if (!l) return;
  if (isheadless()) {
    slotstop(*l);
  } else if (l->music) {
    if (s.musicowner == handle) {
      Mix_HaltMusic();
      s.musicowner = 0;
    }
  } else if (l->channel >= 0 && Mix_GetChunk(l->channel) == l->chunk) {
    Mix_HaltChannel(l->channel);
    l->channel = -1;
  }
}

int audisplaying(int handle) {
  SoundLibState& s = soundlibstate;
  std::lock_guard<std::mutex> guard(s.lock);
  LibSound* l = soundslot(handle);
  if (!l) return 0;
  if (isheadless()) return l->playing ? 1 : 0;
  // Mix_PlayingMusic speaks for whichever module is on the stream, hence the owner test.
  if (l->music) return s.musicowner == handle && Mix_PlayingMusic() ? 1 : 0;
  return l->channel >= 0 && Mix_Playing(l->channel) && Mix_GetChunk(l->channel) == l->chunk ? 1 : 0;
}

void audsetvolume(int handle, int percent) {
  std::lock_guard<std::mutex> guard(soundlibstate.lock);
  LibSound* l = soundslot(handle);
  if (!l || !l->chunk) return;
  l->volume = std::clamp(percent, 0, 100);
  // Percent is scaled to SDL_mixer's 0..128, so 50 gives 64; headless, advancesound applies the
  // stored percent itself.
  if (!isheadless()) Mix_VolumeChunk(static_cast<Mix_Chunk*>(l->chunk), l->volume * MIX_MAX_VOLUME / 100);
}

}  // namespace plat
