// The MIDI output of the web build (midiout.h without FluidSynth or ALSA):
// in the page the synthesizer is js-synthesizer (FluidSynth in WebAssembly,
// web/page.js) playing the General MIDI soundfont the page was built with;
// under node, and wherever the page's synthesizer cannot start, the null
// device that only counts and logs what is sent.
#include <emscripten.h>

#include "platform/midilog.h"
#include "platform/midiout.h"

namespace plat {

MidiOutState midioutstate;

namespace {

// 1 when the page's synthesizer is there to take messages.
EM_JS(int, websynthopen, (), {
  if (typeof Module == 'undefined' || !Module.veltamorAudio) return 0;
  return Module.veltamorAudio.synthopen() ? 1 : 0;
});
EM_JS(void, websynthsend, (int status, int d1, int d2), {
  if (typeof Module != 'undefined' && Module.veltamorAudio) Module.veltamorAudio.midi(status, d1, d2);
});
EM_JS(void, websynthclose, (), {
  if (typeof Module != 'undefined' && Module.veltamorAudio) Module.veltamorAudio.synthclose();
});

}  // namespace

int midiopen(const std::string& soundfont, const std::string& port, bool synth, int samplerate,
             const std::string& logfile, std::string& note) {
  midiclose();
  MidiOutState& s = midioutstate;
  std::lock_guard<std::mutex> guard(s.lock);
  note.clear();
  openmidilog(s, logfile, note);
  std::string why;
  s.device = MIDIDEV_NULL;
  if (!port.empty()) {
    why = "MIDI port " + port + ": there are no MIDI ports in a browser";
  } else if (synth) {
    if (websynthopen()) {
      s.device = MIDIDEV_FLUID;
      s.samplerate = samplerate;
    } else {
      why = "the synthesizer cannot start here: MIDI songs are silent";
    }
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
  if (s.device == MIDIDEV_FLUID) websynthsend(status, d1, d2);
}

void midiclose() {
  MidiOutState& s = midioutstate;
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.device == MIDIDEV_FLUID) websynthclose();
  closemidilog(s);
  s.device = MIDIDEV_NONE;
}

// The page's synthesizer plays into its own audio node, beside the effects.
void midirender(int16_t*, int) {}

uint64_t midisentcount() {
  std::lock_guard<std::mutex> guard(midioutstate.lock);
  return midioutstate.sent;
}

}  // namespace plat
