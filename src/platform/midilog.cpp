/*
 * Counts the MIDI messages sent and writes them to an optional log, where a null s.log means
 * counting only.
 */
#include "platform/midilog.h"

#include "platform/platform.h"

namespace plat {

void openmidilog(MidiOutState& s, const std::string& logfile, std::string& note) {
  s.sent = 0;
  if (logfile.empty()) return;
  s.log = std::fopen(logfile.c_str(), "w");
  if (!s.log) note = "cannot write the MIDI log " + logfile;
}

void logmidimessage(MidiOutState& s, int status, int d1, int d2, int length) {
  // Counted before the log check, so the total is right without a log.
  s.sent++;
  if (!s.log) return;
  if (length >= 3)
    std::fprintf(s.log, "%lld %02X %02X %02X\n", static_cast<long long>(ticksms()), status, d1, d2);
  else
    std::fprintf(s.log, "%lld %02X %02X\n", static_cast<long long>(ticksms()), status, d1);
}

void closemidilog(MidiOutState& s) {
  if (s.log) std::fclose(s.log);
  // Cleared so that a second close does nothing.
  s.log = nullptr;
}

}  // namespace plat
