// The ZUV converter: any input either is refused or gives a MIDI file that
// the MIDI parser reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/midiseq.h"
#include "audio/zuv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> midi;
  if (!zuvconvert(data, size, midi)) return 0;
  MidiSong song;
  if (!parsemididata(midi.data(), midi.size(), song)) std::abort();
  return 0;
}
