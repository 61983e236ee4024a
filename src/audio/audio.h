// The music and sound subsystem's process-wide state: one plain struct, one
// instance (`audio`), reset by resetaudio() (tests; never while music runs).
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "audio/midiseq.h"
#include "audio/options.h"
#include "audio/sound.h"

constexpr int SNAPSHOTSIZE = 64;  // distinct tags (and globals) a song may test

// The front end (song, volume, device lifetime, converted files).
struct MusicState {
  int refcount = 0;
  int song = -1;  // current song number, -1 none
  std::atomic<int> volume{8};
  bool midiloaded = false;  // a MIDI song is loaded (its thread may run)
  int libslot = -1;         // slot of a song played by the sound library
  std::vector<std::string> converted;  // MIDI files this run made from ZUV
  // The fade task: at most one; the main thread waits for it before the next.
  int fadetask = 0;
  std::atomic<bool> fading{false};
  std::atomic<int> fadevalue{0};
  int fadetarget = 0;
  // suspendaudio: everything is held while the window has no focus; the
  // MIDI song and the library's sounds that it paused, to play on after.
  bool suspended = false;
  bool suspendedmidi = false;
  std::vector<int> suspendedslots;
};

// The loaded song and the sequencer thread's own state.
struct SequencerState {
  MidiSong song;
  std::atomic<bool> playing{false};
  std::atomic<bool> paused{false};
  std::atomic<float> velocityfactor{0.5f};
  std::atomic<bool> ended{true};  // the thread has left (and silenced)
  int task = 0;
  // Thread-side state, reset by startsequencer.
  int current = 0;  // event index; events.size() = none
  double accumulator = 0;
  double prevtime = -1;
  int ticksps = 0;
  int labels[16] = {};  // event index; label 0 = -1 (before the head); unset -2
  int counters[16] = {};
  int callreturn = -1;
  bool silenced = false;
  // What the song's conditions test: numbers collected when it is loaded,
  // values copied by musicsync on the main thread.
  int tagnumbers[SNAPSHOTSIZE] = {};
  int tagcount = 0;
  std::atomic<int> tagvalues[SNAPSHOTSIZE] = {};
  int globalnumbers[SNAPSHOTSIZE] = {};
  int globalcount = 0;
  std::atomic<int> globalvalues[SNAPSHOTSIZE] = {};
};

// Sound effects: the slot table and its lock.
struct SoundState {
  int refcount = 0;
  std::vector<SfxSlot> slots;
  // Files the sound library could not load: not tried again until the
  // effects are closed (the game ends).
  std::vector<std::string> failed;
  // Effects that could not be played: the first failure of each is logged,
  // the rest counted and logged once when the effects close.
  struct Failure {
    std::string what;  // "sound effect 4", "sound slot 2"
    int more = 0;
  };
  std::vector<Failure> failures;
  std::recursive_mutex lock;
  std::FILE* log = nullptr;  // --sound-log
  int volume = 100;  // the effects' volume in percent (songs played here keep theirs)
};

// Where songs and sound effects are looked for, set by the session once the
// game is unpacked: workingfolder ends in "/" (empty: the video's working
// folder), gamebase is the working folder + the game's base name.
struct AudioPaths {
  std::string workingfolder;
  std::string gamebase;
};

struct Audio {
  AudioOptions options;
  AudioPaths paths;
  MusicState music;
  SequencerState seq;
  SoundState sound;
  // The world's tags and script globals, set by the integrator; null reads 0.
  // Called on the main thread only (musicsync).
  int (*readtag)(int tag) = nullptr;      // -1 or 1 when on, 0 when off
  int (*readglobal)(int global) = nullptr;
};

extern Audio audio;

// Closes whatever music is open and puts every table back to its start
// value (the options stay).
void resetaudio();
// Adds the audio part of the --dump-state record: song, volume.
void dumpaudiostate(nlohmann::json& j);
