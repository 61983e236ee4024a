#include "audio/options.h"

#include <CLI/CLI.hpp>

#include "audio/audio.h"

void addaudiooptions(CLI::App& app) {
  AudioOptions& o = audio.options;
  app.add_option("--soundfont", o.soundfont, "General MIDI soundfont (.sf2) for MIDI songs")
      ->check(CLI::ExistingFile);
  app.add_option("--midi-port", o.midiport, "Send MIDI songs to the ALSA sequencer port CLIENT:PORT");
  app.add_option("--midi-log", o.midilog, "Write every MIDI message sent to FILE (\"MS STATUS DATA1 DATA2\")");
  app.add_option("--sound-log", o.soundlog, "Write every sound-library call to FILE");
  app.add_option("--audio-out", o.audioout, "Write what the player hears to FILE.wav");
}
