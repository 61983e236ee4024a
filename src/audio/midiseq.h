// The MIDI sequencer: a MIDI file read into one time-ordered event list, and
// the pass that walks the list on its own thread (a periodic task, on the
// virtual clock when headless) sending channel messages to the MIDI output.
// Controller 111 marks the loop point; system-exclusive events starting
// "VELm" carry commands (labels, jumps, counted loops, calls, and conditions
// on tags, script globals and sound effects).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Events with no time between them that one pass of the sequencer plays
// before it takes the song for one whose loop takes no time, and stops it.
constexpr int ZEROTIMEEVENTS = 100000;

// One event. The list is an array whose next element is the next event.
struct MidiEvent {
  int64_t time = 0;  // absolute ticks while building, then the delta
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;  // 255 = the message has no second data byte
  uint32_t payload = 0;  // offset into MidiSong::payloads
  uint32_t length = 0;   // payload length
};

struct MidiSong {
  std::vector<MidiEvent> events;
  std::vector<uint8_t> payloads;  // every event's payload bytes, back to back
  int division = 0;               // ticks per quarter note, signed 16-bit
};

// Reads a format-0 or format-1 MIDI file into one merged list (absolute
// times). Any read fault gives false and an empty song.
bool parsemididata(const uint8_t* data, size_t size, MidiSong& out);
bool parsemidifile(const std::string& file, MidiSong& out);
// Turns the times into deltas and appends the loop-back event (a jump to
// label 0) with delta 0.
void preparesong(MidiSong& song);

// Ticks per second for a tempo in microseconds per quarter note.
int tickspersecond(int division, int tempo);

// Sends note-off for every note of every channel, resets the controllers,
// and (unless paused) sets program 0.
void silencemidi();
// Starts the sequencer over the loaded song (sets the playing flag).
void startsequencer();
// Clears the playing flag, waits for the sequencer to end and silences the
// channels if it had not done so itself.
void stopsequencer();
// One pass of the sequencer thread (what runs every 10 ms).
void sequencerpass();

// Copies the tags and globals the loaded song tests from the world (through
// audio.readtag / audio.readglobal) into the values the sequencer reads.
// Main thread only: the main loop calls it once a frame.
void musicsync();
