// The program's music and sound options (soundfont, MIDI port, logs, audio
// capture), added to the command line and applied at start-up (musicinit).
#pragma once

#include <string>

namespace CLI {
class App;
}

struct AudioOptions {
  std::string soundfont;  // "" = the first of the usual General MIDI fonts
  std::string midiport;   // "CLIENT:PORT" = an ALSA sequencer port
  std::string midilog;    // every MIDI short message sent, one a line
  std::string soundlog;   // every sound-library call
  std::string audioout;   // a WAV file of what the player hears
};

// Adds the audio options to the program's command line; the values land in
// audio.options.
void addaudiooptions(CLI::App& app);
// After parsing: false with a one-line reason when an option names a file
// that cannot serve (a soundfont that is not a regular file).
bool checkaudiooptions(std::string& why);
