// The program's music and sound options (soundfont, MIDI port, logs, audio
// capture), added to the command line and applied at start-up.
#pragma once

namespace CLI {
class App;
}

struct AudioOptions;

// Adds the audio options to the program's command line.
void addaudiooptions(CLI::App& app);
