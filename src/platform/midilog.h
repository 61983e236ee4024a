// What both MIDI outputs (midiout.cpp, webmidi.cpp) keep of the messages
// sent: their count and the --midi-log, a line a message, "MS STATUS D1 D2"
// in hex (D2 only for 3-byte messages), MS the platform's clock. Every call
// expects midioutstate.lock to be held.
#pragma once

#include <string>

#include "platform/midiout.h"

namespace plat {

// Starts the count again and opens logfile ("" for no log) into s.log; when
// it cannot be written, says so in note.
void openmidilog(MidiOutState& s, const std::string& logfile, std::string& note);
// Counts one message sent and logs it.
void logmidimessage(MidiOutState& s, int status, int d1, int d2, int length);
void closemidilog(MidiOutState& s);

}  // namespace plat
