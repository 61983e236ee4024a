// Shared fixture of the audio tests: a fresh headless platform, engine and
// audio state, the working folder in the test's scratch folder, and small
// writers of MIDI and WAV files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "testutil.h"

class AudioTest : public EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Lines of a log file (the MIDI or sound log).
  std::vector<std::string> lines(const std::string& file) const;
};

// A MIDI file from raw track bodies (each without its end-of-track).
std::vector<uint8_t> midifile(int format, int division, const std::vector<std::vector<uint8_t>>& tracks);
// A variable-length quantity.
std::vector<uint8_t> vlq(uint32_t v);
// A mono 16-bit WAV of a square wave: ms milliseconds at rate.
std::vector<uint8_t> wavfile(int ms, int rate = 22050);
// The MIDI log lines whose status is not a note-off of silencing: the
// messages the song itself sent (silencing sends 0x8n with velocity 0).
std::vector<std::string> songlines(const std::vector<std::string>& log);
// Path of a python3 that has mido, or "" when there is none.
std::string pythonwithmido();
