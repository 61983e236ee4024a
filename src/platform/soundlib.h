// The sound library of the platform layer: load, unload, play, pause, stop
// and query sounds (WAV, Ogg, MP3 as decoded samples; MOD, XM, IT, S3M as
// music). With SDL it plays through SDL_mixer, which owns the audio device
// and into whose output the MIDI synthesizer is mixed. Headless it decodes
// through SDL_mixer on SDL's silent "dummy" driver but mixes on its own, on
// the virtual clock, so the same run always hears the same thing. The table
// of sounds and the mixer are shared with the page's library (soundtable.h).
#pragma once

#include <string>

#include "platform/soundtable.h"

namespace plat {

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
// audisvalidsound and audsetrepeat, which only read and set the table of
// sounds, are declared in soundtable.h.
// How loud a decoded sound plays, in percent (clamped to 0..100); a tracker
// module plays at the music stream's volume and is left alone.
void audsetvolume(int handle, int percent);

}  // namespace plat
