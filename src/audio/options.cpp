/*
 * Binds the command-line options to the fields of audio.options and vets the soundfont.
 * checkaudiooptions has to run after parsing, since only then do the fields hold the user's
 * values.
 */
#include "audio/options.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include "audio/audio.h"
#include "platform/platform.h"

void addaudiooptions(CLI::App& app) {
  AudioOptions& o = audio.options;
  app.add_option("--soundfont", o.soundfont, "General MIDI soundfont (.sf2) for MIDI songs");
  app.add_option("--midi-port", o.midiport, "Send MIDI songs to the ALSA sequencer port CLIENT:PORT");
  app.add_option("--midi-log", o.midilog, "Write every MIDI message sent to FILE (\"MS STATUS DATA1 DATA2\")");
  app.add_option("--sound-log", o.soundlog, "Write every sound-library call to FILE");
  app.add_option("--audio-out", o.audioout, "Write what the player hears to FILE.wav");
}

bool checkaudiooptions(std::string& why) {
  const std::string& font = audio.options.soundfont;
  // The synthesizer would block for good reading a pipe or a device.
  if (!font.empty() && !plat::isfile(font)) {
    // access only tells whether the path exists, which separates a pipe or device from a missing
    // file.
    why = "--soundfont " + font + (plat::isdir(font) ? ": is a folder" : ::access(font.c_str(), F_OK) == 0 ? ": not a regular file" : ": no such file");
    return false;
  }
  return true;
}
