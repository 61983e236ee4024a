/*
 * Turns a song number or a file into sound. playsong finds the file, songformat picks a code from
 * its extension, and loadsong unloads the previous song before handing MIDI to the sequencer or
 * another format to a slot of the sound library. The routines share the global audio state, where
 * midiloaded and libslot tell pausing, resuming and unloading which player holds the song.
 * musicinit and musicclose are counted and must be paired; loading, pausing and resuming do
 * nothing while the count is zero. Fades run as a periodic task that calls setvolume.
 */
#include "audio/music.h"

#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "audio/audio.h"
#include "audio/zuv.h"
#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/records.h"
#include "platform/midiout.h"
#include "platform/platform.h"
#include "platform/soundlib.h"

Audio audio;

namespace {

std::string workingfolder() {
  return !audio.paths.workingfolder.empty() ? audio.paths.workingfolder : eng.video.workingfolder;
}

// A dot before the last slash belongs to a folder name, so "my.game/song" has no extension, while
// "a/SONG.MID" gives "mid".
std::string lowerextension(const std::string& file) {
  size_t dot = file.find_last_of('.');
  size_t slash = file.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = file.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Stops whatever is loaded: the MIDI song (its thread waited for, its list
// freed) and a song played by the sound library.
void unloadsong() {
  MusicState& m = audio.music;
  if (m.midiloaded) {
    stopsequencer();
    audio.seq.song = MidiSong();
    audio.seq.paused = false;
    m.midiloaded = false;
  }
  // The -1 passed to stopsfx makes it take the number as a slot index, not as an effect number.
  if (m.libslot >= 0) {
    stopsfx(m.libslot, -1);
    freesfx(m.libslot);
    m.libslot = -1;
  }
}

// The fade task's step: one volume value every 10 ms, toward the target.
void fadestep() {
  MusicState& m = audio.music;
  if (!m.fading) return;
  int v = m.fadevalue;
  // The flag drops one step after the target is reached: from 8 to 6 the steps set 7, then 6, and
  // the third clears fading.
  if (v == m.fadetarget) {
    m.fading = false;
    return;
  }
  v += v < m.fadetarget ? 1 : -1;
  m.fadevalue = v;
  setvolume(v);
}

// Settles a fade whether or not it has run out. With finish, an unfinished fade jumps to its
// target; without it, the volume stays where the last step left it.
void endfade(bool finish) {
  MusicState& m = audio.music;
  if (m.fadetask) plat::stoptask(m.fadetask);
  m.fadetask = 0;
  if (m.fading && finish) setvolume(m.fadetarget);
  m.fading = false;
}

}  // namespace

// Runs the real close paths until both counts are zero, because they stop the sequencer and free
// the slots; the fields are overwritten only after that. The second loop drops sound references
// taken through sfxinit directly, beyond the one musicinit holds.
void resetaudio() {
  while (audio.music.refcount > 0) musicclose();
  while (audio.sound.refcount > 0) sfxclose();
  // fadevolume does not look at the count, so a fade can be running even though music was never
  // opened.
  endfade(false);
  AudioOptions options = audio.options;
  audio.paths = AudioPaths{};
  MusicState& m = audio.music;
  m.song = -1;
  m.volume = 8;
  m.midiloaded = false;
  m.libslot = -1;
  m.converted.clear();
  m.suspended = m.suspendedmidi = false;
  m.suspendedslots.clear();
  audio.seq.song = MidiSong();
  audio.seq.playing = false;
  audio.seq.paused = false;
  audio.seq.velocityfactor = 0.5f;
  audio.seq.ended = true;
  audio.seq.task = 0;
  audio.seq.tagcount = audio.seq.globalcount = 0;
  audio.sound.slots.clear();
  audio.sound.failed.clear();
  audio.sound.failures.clear();
  audio.sound.volume = 100;
  audio.readtag = nullptr;
  audio.readglobal = nullptr;
  audio.options = options;
}

void musicinit() {
  MusicState& m = audio.music;
  if (m.refcount++ > 0) return;
  sfxinit();
  const AudioOptions& o = audio.options;
  // Headless the synthesizer is only worth its start-up when its output is
  // recorded; with SDL it needs the audio device that the sound library
  // opened.
  bool synth = plat::isheadless() ? !o.audioout.empty() : plat::soundlibstate.decoder;
  std::string note;
  int device = plat::midiopen(o.soundfont, o.midiport, synth, plat::AUDIORATE, o.midilog, note);
  if (!note.empty()) logdebug(note);
  (void)device;
}

// Only the last close does the work. The fade ends first, at its target volume; the song is
// unloaded while the slot table still exists; the converted files go once no song is loaded; and
// sfxclose comes last, paired with the sfxinit in musicinit.
void musicclose() {
  MusicState& m = audio.music;
  if (m.refcount <= 0) return;
  if (--m.refcount > 0) return;
  audio.seq.playing = false;
  audio.seq.paused = false;
  endfade(true);
  unloadsong();
  plat::midiclose();
  if (std::string late = plat::midilatenote(); !late.empty()) logdebug(late);
  for (const std::string& f : m.converted)
    if (fileexists(f)) safedelete(f);
  m.converted.clear();
  sfxclose();
}

// For song 12 the file gamebase + ".12" wins over song12.mid, which wins over song12.mp3, and so
// on in list order.
std::string findsongfile(int n) {
  std::string folder = workingfolder();
  if (folder.empty() || n < 0) return "";
  const std::string& gamebase = audio.paths.gamebase;
  std::string num = std::to_string(n);
  if (!gamebase.empty() && fileexists(gamebase + "." + num)) return gamebase + "." + num;
  std::string b = folder + "song" + num;
  for (const char* ext : {".mid", ".mp3", ".ogg", ".mod", ".xm", ".s3m"})
    if (fileexists(b + ext)) return b + ext;
  return "";
}

void playsong(int n) {
  MusicState& m = audio.music;
  // A synthesizer that failed to start while the game started says why.
  if (std::string late = plat::midilatenote(); !late.empty()) logdebug(late);
  // Asking for the current number continues the song instead of restarting it. After stopsong the
  // number is -1, so the same song is loaded afresh.
  if (n == m.song) {
    resumesong();
    return;
  }
  std::string file = findsongfile(n);
  if (!file.empty()) playsongfile(file);
  m.song = n;
}

void playsongfile(const std::string& file) { loadsong(file, songformat(file)); }

void loadsong(const std::string& file, int format) {
  MusicState& m = audio.music;
  if (m.refcount <= 0) return;
  std::string song = file;
  if (format == FORMAT_ZUV) {
    long length = 0;
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
      std::fseek(f, 0, SEEK_END);
      length = std::ftell(f);
      std::fclose(f);
    }
    char hex[16];
    // The low 12 bits of the length go into the name: 5000 bytes give 5000 % 4096 = 904, hex 388,
    // so the name ends in "-388.bmd". A file already there is reused, and only those made here
    // enter converted, the list musicclose deletes.
    std::snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(length % 4096));
    song = file + "-" + hex + ".bmd";
    if (!fileexists(song)) {
      zuvtomidi(file, song);
      m.converted.push_back(song);
    }
    format = FORMAT_MIDI;
  }
  // The old sequencer must have ended before parsemidifile writes into the song it walks. A file
  // that then fails to load leaves nothing loaded.
  unloadsong();
  if (format == FORMAT_MIDI) {
    SequencerState& q = audio.seq;
    if (!parsemidifile(song, q.song)) {
      logdebug(song + " is not a MIDI song (ignored)");
      return;
    }
    preparesong(q.song);
    q.velocityfactor = m.volume / 16.0f;
    m.midiloaded = true;
    startsequencer();
    return;
  }
  // Effect number -1 marks the slot as a song, which the effects' volume leaves alone.
  int slot = loadsfx(song, -1);
  if (slot < 0) {
    logdebug(song + " cannot be played (ignored)");
    return;
  }
  m.libslot = slot;
  playsfx(slot, 1, -1);
}

void stopsong() {
  audio.music.song = -1;
  pausesong();
}

void pausesong() {
  MusicState& m = audio.music;
  if (m.refcount <= 0) return;
  if (m.midiloaded && !audio.seq.paused) audio.seq.paused = true;
  if (m.libslot >= 0) pausesfx(m.libslot, -1);
}

void resumesong() {
  MusicState& m = audio.music;
  if (m.refcount <= 0) return;
  if (m.midiloaded) audio.seq.paused = false;
  if (m.libslot >= 0) playsfx(m.libslot, 1, -1);
}

// A repeated call with the same state returns at once, so a second suspend cannot overwrite the
// list of held slots. The lock is recursive, which lets issfxplaying and pausesfx take it again
// inside the loop.
void suspendaudio(bool on) {
  MusicState& m = audio.music;
  if (on == m.suspended) return;
  m.suspended = on;
  SoundState& s = audio.sound;
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (on) {
    m.suspendedmidi = m.refcount > 0 && m.midiloaded && !audio.seq.paused;
    if (m.suspendedmidi) audio.seq.paused = true;
    m.suspendedslots.clear();
    for (size_t i = 0; i < s.slots.size(); i++) {
      const SfxSlot& t = s.slots[i];
      if (t.inuse && !t.paused && issfxplaying(static_cast<int>(i), -1)) {
        pausesfx(static_cast<int>(i), -1);
        m.suspendedslots.push_back(static_cast<int>(i));
      }
    }
    return;
  }
  if (m.suspendedmidi && m.midiloaded) audio.seq.paused = false;
  m.suspendedmidi = false;
  for (int i : m.suspendedslots) {
    // Still paused as it was left: play it on where it stopped.
    if (i < static_cast<int>(s.slots.size()) && s.slots[static_cast<size_t>(i)].inuse &&
        s.slots[static_cast<size_t>(i)].paused) {
      // Calls the library directly because playsfx wants a loop value and would overwrite the one
      // the sound was started with.
      SfxSlot& t = s.slots[static_cast<size_t>(i)];
      t.paused = 0;
      plat::audplay(t.handle);
    }
  }
  m.suspendedslots.clear();
}

// The value is kept even with no music open, and loadsong applies it to the next MIDI song. Volume
// 8 gives a velocity factor of 0.5, volume 16 gives 1.0.
void setvolume(int v) {
  MusicState& m = audio.music;
  m.volume = v;
  if (m.refcount > 0 && m.midiloaded) audio.seq.velocityfactor = v / 16.0f;
}

int getvolume() { return audio.music.volume; }

void fadevolume(int target) {
  MusicState& m = audio.music;
  // Wait for the fade in progress (virtual time passes headless).
  while (m.fading) plat::sleepms(1);
  endfade(false);
  m.fadetarget = target;
  m.fadevalue = m.volume.load();
  // Raised before the task starts, since a step that finds it false does nothing. The function
  // returns while the fade is still running.
  m.fading = true;
  setvolume(m.fadevalue);
  m.fadetask = plat::starttask("fade", 10, fadestep);
}

int songformat(const std::string& file) {
  std::string ext = lowerextension(file);
  static const struct {
    const char* ext;
    int code;
  } formats[] = {{"zuv", FORMAT_ZUV}, {"mid", FORMAT_MIDI}, {"mod", FORMAT_MOD}, {"ogg", FORMAT_OGG},
                 {"mp3", FORMAT_MP3}, {"xm", FORMAT_XM},    {"it", FORMAT_IT},   {"s3m", FORMAT_S3M},
                 {"wav", FORMAT_WAV}};
  for (const auto& f : formats)
    if (ext == f.ext) return f.code;
  // An all-digit extension such as ".12" counts as ZUV, which fits the names findsongfile builds
  // from gamebase.
  bool number = !ext.empty();
  for (char c : ext) number = number && std::isdigit(static_cast<unsigned char>(c));
  if (number) return FORMAT_ZUV;
  logdebug("unknown format: " + file + " - " + ext);
  return 0;
}

// mask is a sum of SongFormat bits; an unknown format is 0 and fails whatever the mask. Three
// formats must also begin with their signature, and a file shorter than it fails; the others are
// accepted by extension without being opened.
bool isvalidmusicfile(const std::string& file, int mask) {
  int format = songformat(file);
  if ((format & mask) == 0) return false;
  const char* magic = format == FORMAT_ZUV ? "CBMF" : format == FORMAT_MIDI ? "MThd" : format == FORMAT_XM ? "Extended Module: " : nullptr;
  if (!magic) return true;
  std::string want = magic;
  std::string got(want.size(), '\0');
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  size_t n = std::fread(got.data(), 1, got.size(), f);
  std::fclose(f);
  return n == want.size() && got == want;
}

std::string songname(int n) {
  std::string file = workingfolder() + "songdata.bin";
  if (workingfolder().empty() || n < 0 || !fileexists(file)) return "";
  IntArray record(16, 0);
  loadrecord(record, file, 16, n);
  return readwordstring(record, 0, 30);
}

int currentsong() { return audio.music.song; }

void dumpaudiostate(nlohmann::json& j) {
  j["song"] = currentsong();
  j["volume"] = getvolume();
  j["audio_suspended"] = audio.music.suspended;
}
