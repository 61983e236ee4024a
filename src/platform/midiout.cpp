// FluidSynth, ALSA and null MIDI output. ALSA is reached through dlopen so
// that the program also runs where libasound is missing.
#include "platform/midiout.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <unistd.h>
#include <fluidsynth.h>

#include <algorithm>
#include <climits>

#include "platform/midilog.h"
#include "platform/platform.h"

namespace plat {

// Sends short MIDI messages to one open device at a time and mixes the synthesizer's sound into a
// caller's buffer. midiopen closes what was open, chooses the device and stores its handles here;
// midishortmsg then splits each packed message for sendfluid or sendalsa, while midirender draws
// audio from the same synth. The public functions take this object's mutex, so no handle is freed
// while another thread sends or renders. The helpers in the unnamed namespace take no lock and
// rely on midiopen or midishortmsg holding it.
MidiOutState midioutstate;

namespace {

// The libasound entry points used, resolved at open.
struct AlsaCalls {
  // These signatures must match libasound's by hand: dlsym returns an untyped address, so the
  // compiler cannot check them.
  int (*open)(snd_seq_t**, const char*, int, int) = nullptr;
  int (*close)(snd_seq_t*) = nullptr;
  int (*setname)(snd_seq_t*, const char*) = nullptr;
  int (*createport)(snd_seq_t*, const char*, unsigned int, unsigned int) = nullptr;
  int (*parseaddress)(snd_seq_t*, snd_seq_addr_t*, const char*) = nullptr;
  int (*connectto)(snd_seq_t*, int, int, int) = nullptr;
  int (*outputdirect)(snd_seq_t*, snd_seq_event_t*) = nullptr;
};
AlsaCalls alsa;

// F is deduced from the member passed in, so the address is cast to that member's own signature. A
// missing symbol gives false, which ends the chain of && in openalsa.
template <typename F>
bool resolve(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

// On success s owns the library and the sequencer until midiclose. On failure everything opened
// here is released again and s.seq and s.alsalib stay null.
bool openalsa(MidiOutState& s, const std::string& port, std::string& note) {
  s.alsalib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!s.alsalib) {
    note = "MIDI port " + port + ": libasound is not available";
    return false;
  }
  bool ok = resolve(s.alsalib, "snd_seq_open", alsa.open) && resolve(s.alsalib, "snd_seq_close", alsa.close) &&
            resolve(s.alsalib, "snd_seq_set_client_name", alsa.setname) &&
            resolve(s.alsalib, "snd_seq_create_simple_port", alsa.createport) &&
            resolve(s.alsalib, "snd_seq_parse_address", alsa.parseaddress) &&
            resolve(s.alsalib, "snd_seq_connect_to", alsa.connectto) &&
            resolve(s.alsalib, "snd_seq_event_output_direct", alsa.outputdirect);
  snd_seq_t* seq = nullptr;
  // The test of ok comes first because alsa.open may be null when a symbol was missing.
  if (!ok || alsa.open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
    note = "MIDI port " + port + ": the ALSA sequencer cannot be opened";
    dlclose(s.alsalib);
    s.alsalib = nullptr;
    return false;
  }
  alsa.setname(seq, "veltamor");
  int me = alsa.createport(seq, "music", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  snd_seq_addr_t addr{};
  // A port text such as "128:0" parses to client 128, port 0. A negative port number from
  // createport skips the two calls after it.
  if (me < 0 || alsa.parseaddress(seq, &addr, port.c_str()) < 0 ||
      alsa.connectto(seq, me, addr.client, addr.port) < 0) {
    note = "MIDI port " + port + " cannot be connected";
    // The sequencer closes before dlclose, since the close function itself lives in the library.
    alsa.close(seq);
    dlclose(s.alsalib);
    s.alsalib = nullptr;
    return false;
  }
  s.seq = seq;
  s.alsaport = me;
  return true;
}

void sendalsa(MidiOutState& s, int status, int d1, int d2) {
  // The snd_seq_ev_ names are header macros that fill the struct, so they need no entry in
  // AlsaCalls.
  snd_seq_event_t ev;
  snd_seq_ev_clear(&ev);
  snd_seq_ev_set_source(&ev, s.alsaport);
  snd_seq_ev_set_subs(&ev);
  snd_seq_ev_set_direct(&ev);
  // The low four bits are the channel and the high four the kind: 0x93 is a note-on for channel 3,
  // counted from 0.
  int ch = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80: snd_seq_ev_set_noteoff(&ev, ch, d1, d2); break;
    case 0x90: snd_seq_ev_set_noteon(&ev, ch, d1, d2); break;
    case 0xA0: snd_seq_ev_set_keypress(&ev, ch, d1, d2); break;
    case 0xB0: snd_seq_ev_set_controller(&ev, ch, d1, d2); break;
    case 0xC0: snd_seq_ev_set_pgmchange(&ev, ch, d1); break;
    case 0xD0: snd_seq_ev_set_chanpress(&ev, ch, d1); break;
    // ALSA wants the bend signed around 0. With d1 = 0 and d2 = 64 the 14-bit value is 8192, which
    // becomes 0, the centre.
    case 0xE0: snd_seq_ev_set_pitchbend(&ev, ch, (d1 | (d2 << 7)) - 8192); break;
    // Returning here keeps an event with no type set from being sent.
    default: return;
  }
  alsa.outputdirect(static_cast<snd_seq_t*>(s.seq), &ev);
}

// The libfluidsynth entry points used, resolved when it is loaded.
struct FluidCalls {
  void* lib = nullptr;
  decltype(&fluid_set_log_function) setlogfunction = nullptr;
  decltype(&new_fluid_settings) newsettings = nullptr;
  decltype(&delete_fluid_settings) deletesettings = nullptr;
  decltype(&fluid_settings_setnum) setnum = nullptr;
  decltype(&new_fluid_synth) newsynth = nullptr;
  decltype(&delete_fluid_synth) deletesynth = nullptr;
  decltype(&fluid_synth_sfload) sfload = nullptr;
  decltype(&fluid_synth_noteon) noteon = nullptr;
  decltype(&fluid_synth_noteoff) noteoff = nullptr;
  decltype(&fluid_synth_key_pressure) keypressure = nullptr;
  decltype(&fluid_synth_cc) cc = nullptr;
  decltype(&fluid_synth_program_change) programchange = nullptr;
  decltype(&fluid_synth_channel_pressure) channelpressure = nullptr;
  decltype(&fluid_synth_pitch_bend) pitchbend = nullptr;
  decltype(&fluid_synth_write_s16) writes16 = nullptr;
  // libgomp's, when FluidSynth was built with OpenMP (found through it).
  void (*ompsetnumthreads)(int) = nullptr;
};
FluidCalls fluid;

// Loads libfluidsynth once a run (it stays loaded: its libraries' own
// threads and handlers do not all go away with dlclose).
bool loadfluidlibrary(std::string& note) {
  if (fluid.lib) return true;
  void* lib = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    note = "the synthesizer library libfluidsynth.so.3 is not available: MIDI songs are silent";
    return false;
  }
  FluidCalls f;
  f.lib = lib;
  const bool ok = resolve(lib, "fluid_set_log_function", f.setlogfunction) &&
                  resolve(lib, "new_fluid_settings", f.newsettings) &&
                  resolve(lib, "delete_fluid_settings", f.deletesettings) &&
                  resolve(lib, "fluid_settings_setnum", f.setnum) && resolve(lib, "new_fluid_synth", f.newsynth) &&
                  resolve(lib, "delete_fluid_synth", f.deletesynth) && resolve(lib, "fluid_synth_sfload", f.sfload) &&
                  resolve(lib, "fluid_synth_noteon", f.noteon) && resolve(lib, "fluid_synth_noteoff", f.noteoff) &&
                  resolve(lib, "fluid_synth_key_pressure", f.keypressure) && resolve(lib, "fluid_synth_cc", f.cc) &&
                  resolve(lib, "fluid_synth_program_change", f.programchange) &&
                  resolve(lib, "fluid_synth_channel_pressure", f.channelpressure) &&
                  resolve(lib, "fluid_synth_pitch_bend", f.pitchbend) &&
                  resolve(lib, "fluid_synth_write_s16", f.writes16);
  resolve(lib, "omp_set_num_threads", f.ompsetnumthreads);
  if (!ok) {
    note = "the synthesizer library libfluidsynth.so.3 lacks what the program calls: MIDI songs are silent";
    dlclose(lib);
    return false;
  }
  fluid = f;
  return true;
}

// FluidSynth splits the loading of samples and the mixing of each block
// among OpenMP threads, which spin between blocks (libgomp reads its wait
// policy once, when the process starts): a team of one, set for the
// calling thread, has no threads to spin. The output is the same.
void onethread() {
  if (fluid.ompsetnumthreads) fluid.ompsetnumthreads(1);
}

void sendfluid(MidiOutState& s, int status, int d1, int d2) {
  auto* synth = static_cast<fluid_synth_t*>(s.synth);
  int ch = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80: fluid.noteoff(synth, ch, d1); break;
    case 0x90:
      if (d2 == 0)
        fluid.noteoff(synth, ch, d1);
      else
        fluid.noteon(synth, ch, d1, d2);
      break;
    case 0xA0: fluid.keypressure(synth, ch, d1, d2); break;
    case 0xB0: fluid.cc(synth, ch, d1, d2); break;
    case 0xC0: fluid.programchange(synth, ch, d1); break;
    case 0xD0: fluid.channelpressure(synth, ch, d1); break;
    case 0xE0: fluid.pitchbend(synth, ch, d1 | (d2 << 7)); break;
    default: break;
  }
}

// The soundfont to load: soundfont, or the first default that exists; ""
// with a message in note when there is none or it cannot be read safely.
std::string chosenfont(const std::string& soundfont, std::string& note) {
  std::string font = soundfont;
  if (font.empty())
    for (const char* f : DEFAULTSOUNDFONTS)
      if (isfile(f)) {
        font = f;
        break;
      }
  if (font.empty()) {
    note = "no General MIDI soundfont found: MIDI songs are silent";
    return "";
  }
  // Reading a pipe or a device would block the program for good.
  if (!isfile(font) && !isdir(font) && ::access(font.c_str(), F_OK) == 0) {
    note = "soundfont " + font + " is not a regular file: MIDI songs are silent";
    return "";
  }
  return font;
}

// A synthesizer with font loaded (the slow part: the whole soundfont is
// read); false with a message in note.
bool makesynth(const std::string& font, int samplerate, void*& settingsout, void*& synthout, std::string& note) {
  if (!loadfluidlibrary(note)) return false;
  // FluidSynth's own chatter stays out of the terminal.
  for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid.setlogfunction(level, nullptr, nullptr);
  fluid_settings_t* settings = fluid.newsettings();
  if (!settings) {
    note = "the synthesizer cannot start: MIDI songs are silent";
    return false;
  }
  fluid.setnum(settings, "synth.sample-rate", samplerate);
  fluid.setnum(settings, "synth.gain", 0.5);
  onethread();
  fluid_synth_t* synth = fluid.newsynth(settings);
  if (!synth || fluid.sfload(synth, font.c_str(), 1) == FLUID_FAILED) {
    note = "soundfont " + font + " cannot be loaded: MIDI songs are silent";
    if (synth) fluid.deletesynth(synth);
    fluid.deletesettings(settings);
    return false;
  }
  settingsout = settings;
  synthout = synth;
  return true;
}

// The loader thread: makes the synthesizer, then hands it the channel
// messages sent meanwhile; on failure the device becomes the null one.
void loadsynth(std::string font, int samplerate) {
  MidiOutState& s = midioutstate;
  void* settings = nullptr;
  void* synth = nullptr;
  std::string note;
  const bool ok = makesynth(font, samplerate, settings, synth, note);
  std::lock_guard<std::mutex> guard(s.lock);
  s.loading = false;
  if (!ok) {
    s.device = MIDIDEV_NULL;
    s.latenote = note;
  } else {
    s.settings = settings;
    s.synth = synth;
    for (const auto& [message, length] : s.held)
      sendfluid(s, message & 0xFF, (message >> 8) & 0xFF, length >= 3 ? (message >> 16) & 0xFF : 0);
  }
  s.held.clear();
}

}  // namespace

int midiopen(const std::string& soundfont, const std::string& port, bool synth, int samplerate,
             const std::string& logfile, std::string& note) {
  midiclose();
  MidiOutState& s = midioutstate;
  std::lock_guard<std::mutex> guard(s.lock);
  note.clear();
  openmidilog(s, logfile, note);
  std::string why;
  if (!port.empty()) {
    s.device = openalsa(s, port, why) ? MIDIDEV_ALSA : MIDIDEV_NULL;
  } else if (synth) {
    const std::string font = chosenfont(soundfont, why);
    s.samplerate = samplerate;
    if (font.empty()) {
      s.device = MIDIDEV_NULL;
    } else if (isheadless()) {
      // Headless the synthesizer is there from the first message, so that
      // a recorded run always hears the same.
      s.device = makesynth(font, samplerate, s.settings, s.synth, why) ? MIDIDEV_FLUID : MIDIDEV_NULL;
    } else {
      // In a window the soundfont loads while the game starts.
      s.device = MIDIDEV_FLUID;
      s.loading = true;
      s.latenote.clear();
      s.loader.thread = std::thread(loadsynth, font, samplerate);
    }
  } else {
    s.device = MIDIDEV_NULL;
  }
  if (!why.empty()) note = note.empty() ? why : note + "; " + why;
  return s.device;
}

void midishortmsg(uint32_t message, int length) {
  MidiOutState& s = midioutstate;
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.device == MIDIDEV_NONE) return;
  int status = message & 0xFF, d1 = (message >> 8) & 0xFF, d2 = length >= 3 ? (message >> 16) & 0xFF : 0;
  logmidimessage(s, status, d1, d2, length);
  if (s.device == MIDIDEV_FLUID && s.synth) {
    sendfluid(s, status, d1, d2);
  } else if (s.device == MIDIDEV_FLUID && s.loading) {
    // Notes are not kept: the music is heard from the first note after the
    // synthesizer is ready, with the programs and controllers set before.
    const int kind = status & 0xF0;
    constexpr size_t HELDMAX = 4096;
    if (kind >= 0xB0 && kind != 0xF0 && s.held.size() < HELDMAX) s.held.push_back({message, length});
  } else if (s.device == MIDIDEV_ALSA) {
    sendalsa(s, status, d1, d2);
  }
}

void midiclose() {
  MidiOutState& s = midioutstate;
  // A soundfont still loading is waited for (its thread takes the lock).
  if (s.loader.thread.joinable()) s.loader.thread.join();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.synth) fluid.deletesynth(static_cast<fluid_synth_t*>(s.synth));
  if (s.settings) fluid.deletesettings(static_cast<fluid_settings_t*>(s.settings));
  s.synth = nullptr;
  s.settings = nullptr;
  s.loading = false;
  s.held.clear();
  if (s.seq) alsa.close(static_cast<snd_seq_t*>(s.seq));
  s.seq = nullptr;
  s.alsaport = -1;
  if (s.alsalib) dlclose(s.alsalib);
  s.alsalib = nullptr;
  closemidilog(s);
  s.device = MIDIDEV_NONE;
}

void midirender(int16_t* out, int frames) {
  MidiOutState& s = midioutstate;
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.device != MIDIDEV_FLUID || !s.synth) return;
  auto* synth = static_cast<fluid_synth_t*>(s.synth);
  onethread();  // the audio thread's first block, or the headless mixer's
  const int block = static_cast<int>(sizeof s.render / sizeof s.render[0] / 2);
  while (frames > 0) {
    int n = std::min(frames, block);
    fluid.writes16(synth, n, s.render, 0, 2, s.render, 1, 2);
    for (int i = 0; i < 2 * n; i++) {
      int v = out[i] + s.render[i];
      out[i] = static_cast<int16_t>(std::clamp(v, static_cast<int>(INT16_MIN), static_cast<int>(INT16_MAX)));
    }
    out += 2 * n;
    frames -= n;
  }
}

// midiclose leaves the count alone, so it can still be read after closing; midiopen sets it back
// to 0.
uint64_t midisentcount() {
  std::lock_guard<std::mutex> guard(midioutstate.lock);
  return midioutstate.sent;
}

}  // namespace plat
