/*
 * Keeps a table of loaded sounds and drives the sound library through it. A play request by number
 * looks for a loaded slot, loads the effect's file if there is none, then starts it; a request by
 * slot index works only on what is already loaded. The table, the list of files that failed and
 * the call log are shared under one recursive lock, so routines can call each other while holding
 * it. sfxinit and sfxclose are counted: the last close frees the slots, writes the failure counts
 * and shuts the library.
 */
#include "audio/sound.h"

#include <algorithm>
#include <cmath>

#include "audio/audio.h"
#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "platform/soundlib.h"

namespace {

// --sound-log: one line a library call, "MS CALL SOUND ARGS [= RESULT]".
void logcall(const char* call, int number, const std::string& args, int result, bool hasresult) {
  // Effect 4 loaded as handle 7 gives a line such as "1200 AudLoadSound 4 /game/sfx4.ogg 1 = 7".
  // With no log open this returns at once.
  std::FILE* f = audio.sound.log;
  if (!f) return;
  std::fprintf(f, "%lld %s %d%s%s", static_cast<long long>(plat::ticksms()), call, number, args.empty() ? "" : " ",
               args.c_str());
  if (hasresult) std::fprintf(f, " = %d", result);
  std::fputc('\n', f);
  std::fflush(f);  // the log is read while the game runs
}

int libisvalid(const SfxSlot& s) {
  int r = plat::audisvalidsound(s.handle);
  logcall("AudIsValidSound", s.number, std::to_string(s.handle), r, true);
  return r;
}
int libisplaying(const SfxSlot& s) {
  int r = plat::audisplaying(s.handle);
  logcall("AudIsPlaying", s.number, std::to_string(s.handle), r, true);
  return r;
}

// The slot addressed by n (a slot index when byslot, else a sound number);
// -1 when there is none.
int addressed(int n, int byslot) {
  // A lookup by number goes through findsfx, which also asks the library whether the handle is
  // still valid; a lookup by index checks just the bounds and the inuse flag.
  if (!byslot) return findsfx(n);
  SoundState& s = audio.sound;
  if (n < 0 || n >= static_cast<int>(s.slots.size()) || !s.slots[static_cast<size_t>(n)].inuse) return -1;
  return n;
}

// Without a sound device every effect fails, every time it is played: the
// log gets one line an effect, and the count of the others at the end.
void notefailure(const std::string& what) {
  // The text itself is the key. If effect 4 fails three times, the first is logged at once and
  // more ends at 2, which logfailurecounts reports as "failed 2 more times".
  std::vector<SoundState::Failure>& f = audio.sound.failures;
  auto it = std::find_if(f.begin(), f.end(), [&](const SoundState::Failure& x) { return x.what == what; });
  if (it != f.end()) {
    it->more++;
    return;
  }
  f.push_back({what, 0});
  logdebug("failed: " + what);
}

void logfailurecounts() {
  for (const SoundState::Failure& f : audio.sound.failures)
    if (f.more > 0)
      logdebug(f.what + " failed " + std::to_string(f.more) + (f.more == 1 ? " more time" : " more times"));
  audio.sound.failures.clear();
}

void applyvolume(const SfxSlot& s) {
  if (s.number < 0) return;  // a song
  plat::audsetvolume(s.handle, audio.sound.volume);
  logcall("AudSetVolume", s.number, std::to_string(s.handle) + " " + std::to_string(audio.sound.volume), 0, false);
}

std::string workingfolder() {
  return !audio.paths.workingfolder.empty() ? audio.paths.workingfolder : eng.video.workingfolder;
}

}  // namespace

// The log is opened before the library so that AudInit is its first line. A log that cannot be
// written is noted and sound goes on without it.
void sfxinit() {
  SoundState& s = audio.sound;
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (s.refcount++ > 0) return;
  if (!audio.options.soundlog.empty() && !s.log) {
    s.log = std::fopen(audio.options.soundlog.c_str(), "w");
    if (!s.log) logdebug("cannot write the sound log " + audio.options.soundlog);
  }
  std::string note;
  bool ok = plat::audinit(audio.options.audioout, note);
  logcall("AudInit", 0, "", 0, false);
  if (!note.empty()) logdebug(note);
  (void)ok;
}

// The slots are freed while the library is still open, since freesfx asks it about each handle.
// The log is closed last so that it still receives the AudUnloadSound and AudClose lines.
void sfxclose() {
  SoundState& s = audio.sound;
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (s.refcount <= 0) return;
  if (--s.refcount > 0) return;
  for (int i = 0; i < static_cast<int>(s.slots.size()); i++) freesfx(i);
  s.slots.clear();
  s.failed.clear();
  logfailurecounts();
  plat::audclose();
  logcall("AudClose", 0, "", 0, false);
  if (s.log) std::fclose(s.log);
  s.log = nullptr;
}

// Returns the lowest matching slot. n = -1 matches whatever valid sound comes first, songs and
// effects alike.
int findsfx(int n) {
  SoundState& s = audio.sound;
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  for (int i = 0; i < static_cast<int>(s.slots.size()); i++) {
    const SfxSlot& slot = s.slots[static_cast<size_t>(i)];
    if (slot.inuse && libisvalid(slot) && (n == -1 || slot.number == n)) return i;
  }
  return -1;
}

// Returns the slot index, or -1 when the file cannot be loaded. The first free slot is reused, so
// an index held after freesfx may come to mean another sound.
int loadsfx(const std::string& file, int n) {
  SoundState& s = audio.sound;
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  int slot = -1;
  for (int i = 0; i < static_cast<int>(s.slots.size()); i++)
    if (!s.slots[static_cast<size_t>(i)].inuse) {
      slot = i;
      break;
    }
  if (slot < 0) {
    int count = static_cast<int>(s.slots.size());
    slot = count;
    // Grows by a tenth plus three, rounded: 0 slots become 3, 3 become 6 (6.3) and 6 become 10
    // (9.6). New entries start out free. The resize can move the table, so references to slots
    // must be taken after it.
    s.slots.resize(static_cast<size_t>(std::nearbyint(count * 1.1 + 3)));
  }
  // The test is case-sensitive: "ogg" and "mp3" are streamed, "OGG" is not.
  std::string tail = file.size() >= 3 ? file.substr(file.size() - 3) : file;
  int streamed = tail == "mp3" || tail == "ogg" ? 1 : 0;
  // An earlier failure is not retried until the effects close. The empty name, which sfxfile
  // returns when no file exists, is never listed and so reaches the library each time.
  if (!file.empty() && std::find(s.failed.begin(), s.failed.end(), file) != s.failed.end()) return -1;
  int handle = plat::audloadsound(file, streamed);
  logcall("AudLoadSound", n, (file.empty() ? "\"\"" : file) + " " + std::to_string(streamed), handle, true);
  if (handle == -1) {
    if (!file.empty()) s.failed.push_back(file);
    return -1;
  }
  SfxSlot& t = s.slots[static_cast<size_t>(slot)];
  t.inuse = -1;
  t.number = n;
  t.handle = handle;
  t.paused = 0;
  if (s.volume != 100) applyvolume(t);  // a sound is loaded at full volume
  return slot;
}

// byslot decides what n means and whether loading is allowed: a number is loaded on demand, a slot
// index is not. Does nothing before sfxinit.
void playsfx(int n, int loop, int byslot) {
  SoundState& s = audio.sound;
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (s.refcount <= 0) return;
  int i = addressed(n, byslot);
  if (i < 0 && !byslot) i = loadsfx(sfxfile(n), n);
  if (i < 0) {
    notefailure((byslot ? "sound slot " : "sound effect ") + std::to_string(n));
    return;
  }
  SfxSlot& t = s.slots[static_cast<size_t>(i)];
  // The paused flag is tested too, so a held sound gets through to audplay whatever the library
  // reports for it.
  if (libisplaying(t) && !t.paused) return;  // a playing effect is not restarted
  t.paused = 0;
  plat::audsetrepeat(t.handle, loop);
  logcall("AudSetRepeat", t.number, std::to_string(t.handle) + " " + std::to_string(loop), 0, false);
  plat::audplay(t.handle);
  logcall("AudPlay", t.number, std::to_string(t.handle), 0, false);
}

// n counts from 1, so n = 3 plays effect 2. The stop comes first because playsfx would leave a
// still playing effect alone instead of starting it over.
void playmenusound(int n) {
  if (n == 0) return;
  stopsfx(n - 1);
  playsfx(n - 1, 0);
}

void pausesfx(int n, int byslot) {
  SoundState& s = audio.sound;
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  int i = addressed(n, byslot);
  if (i < 0) return;
  SfxSlot& t = s.slots[static_cast<size_t>(i)];
  // A sound that has already finished is not marked as paused; otherwise suspendaudio would take
  // it for a held one and start it again on resuming.
  if (!libisplaying(t) || t.paused) return;
  t.paused = -1;
  plat::audpause(t.handle);
  logcall("AudPause", t.number, std::to_string(t.handle), 0, false);
}

// The sound stays loaded in its slot, ready for the next play. Clearing the flag keeps a stopped
// sound from counting as paused.
void stopsfx(int n, int byslot) {
  SoundState& s = audio.sound;
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  int i = addressed(n, byslot);
  if (i < 0) return;
  SfxSlot& t = s.slots[static_cast<size_t>(i)];
  plat::audstop(t.handle);
  logcall("AudStop", t.number, std::to_string(t.handle), 0, false);
  t.paused = 0;
}

int issfxplaying(int n, int byslot) {
  SoundState& s = audio.sound;
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  int i = addressed(n, byslot);
  if (i < 0) return 0;
  return libisplaying(s.slots[static_cast<size_t>(i)]) ? -1 : 0;
}

// Takes a slot index, not an effect number. The slot is cleared even when the library no longer
// knows the handle, and the other slots keep their indexes.
void freesfx(int slot) {
  SoundState& s = audio.sound;
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (slot < 0 || slot >= static_cast<int>(s.slots.size())) return;
  SfxSlot& t = s.slots[static_cast<size_t>(slot)];
  if (!t.inuse) return;
  if (libisvalid(t)) {
    plat::audunloadsound(t.handle);
    logcall("AudUnloadSound", t.number, std::to_string(t.handle), 0, false);
  }
  t = SfxSlot();
}

std::string sfxfile(int n) {
  std::string base = workingfolder() + "sfx" + std::to_string(n);
  for (const char* ext : {".ogg", ".mp3", ".wav"})
    if (fileexists(base + ext)) return base + ext;
  return "";
}

void setsfxvolume(int percent) {
  SoundState& s = audio.sound;
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  s.volume = std::clamp(percent, 0, 100);
  for (const SfxSlot& t : s.slots)
    if (t.inuse) applyvolume(t);
}

int getsfxvolume() {
  std::lock_guard<std::recursive_mutex> guard(audio.sound.lock);
  return audio.sound.volume;
}

int sfxslotcount() {
  std::lock_guard<std::recursive_mutex> guard(audio.sound.lock);
  return static_cast<int>(audio.sound.slots.size());
}
