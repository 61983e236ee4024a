// The MIDI output device of the platform layer: a FluidSynth synthesizer
// (rendered into the same audio output as the sound effects), an ALSA
// sequencer port, or a null device that only counts (and logs) what is sent.
// Every call is safe from any thread, and safe when no device is open.
// FluidSynth is loaded (dlopen) only when a synthesizer is wanted; with a
// window its soundfont loads on a thread of its own, and the music is heard
// from the moment it is ready.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace plat {

// A thread that is waited for when it goes: a run may end while the
// soundfont still loads.
struct JoiningThread {
  std::thread thread;
  ~JoiningThread() {
    if (thread.joinable()) thread.join();
  }
};

enum MidiDevice { MIDIDEV_NONE = 0, MIDIDEV_NULL = 1, MIDIDEV_FLUID = 2, MIDIDEV_ALSA = 3 };

struct MidiOutState {
  std::mutex lock;
  int device = MIDIDEV_NONE;
  void* settings = nullptr;  // fluid_settings_t
  void* synth = nullptr;     // fluid_synth_t
  int samplerate = 44100;
  int16_t render[2 * 4096] = {};  // the synthesizer's block before it is added
  // ALSA sequencer (libasound is loaded when a port is asked for).
  void* alsalib = nullptr;
  void* seq = nullptr;
  int alsaport = -1;
  std::FILE* log = nullptr;  // --midi-log
  uint64_t sent = 0;         // messages sent since midiopen
  // The soundfont loading off the main thread: while loading, the channel
  // messages (programs, controllers, bends; not notes) are kept and given
  // to the synthesizer when it is ready. latenote: why it could not start.
  JoiningThread loader;
  bool loading = false;
  std::vector<std::pair<uint32_t, int>> held;
  std::string latenote;
};

extern MidiOutState midioutstate;

// The General MIDI soundfonts looked for when none is given, in order (the
// page of the web build carries the first).
inline constexpr const char* DEFAULTSOUNDFONTS[3] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

// Opens the MIDI output: the ALSA port "CLIENT:PORT" when port is not empty;
// else FluidSynth with soundfont (or the first default that exists) when
// synth is true; else the null device. Falls back to the null device when the
// chosen one cannot open, with a message in note. logfile (may be "") gets a
// line for every message. Returns the device opened.
int midiopen(const std::string& soundfont, const std::string& port, bool synth, int samplerate,
             const std::string& logfile, std::string& note);
// Sends one short message: status + data1 * 256 + data2 * 65536, length 2
// or 3 bytes.
void midishortmsg(uint32_t message, int length);
void midiclose();
// Adds frames of the synthesizer's stereo output to out (interleaved signed
// 16-bit, saturating). Nothing when the device is not FluidSynth.
void midirender(int16_t* out, int frames);
uint64_t midisentcount();
// Why a synthesizer that was still loading when midiopen returned could not
// start ("" when it did, or is still loading); cleared by the call.
inline std::string midilatenote() {
  std::lock_guard<std::mutex> guard(midioutstate.lock);
  return std::exchange(midioutstate.latenote, std::string());
}

}  // namespace plat
