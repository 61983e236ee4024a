// The MIDI file parser, and the sequencer over what it produced: the list is
// prepared and played for a few passes on the virtual clock with no output
// device, so command events with any operands run too.
#include <cstddef>
#include <cstdint>

#include "audio/audio.h"
#include "audio/midiseq.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MidiSong song;
  if (!parsemididata(data, size, song)) return 0;
  if (!plat::isheadless() || plat::ticksms() > 1000000000) plat::init(plat::BACKEND_HEADLESS);
  preparesong(song);
  audio.seq.song = std::move(song);
  startsequencer();
  plat::sleepms(100);
  stopsequencer();
  audio.seq.song = MidiSong();
  return 0;
}
