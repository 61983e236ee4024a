/*
 * Turns MIDI bytes into one time-ordered event list and plays it from a repeating task. Parsing
 * merges the tracks with absolute times; preparesong then makes the times deltas and adds a jump
 * back to the start, so it must run before startsequencer. Each sequencerpass turns elapsed clock
 * time into ticks and plays the events those ticks cover, while "VELm" payloads can jump, loop,
 * test conditions or drive sound effects. The main thread and the task share audio.seq through its
 * atomics, and musicsync copies in the tag and global values that conditions test.
 */
#include "audio/midiseq.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "audio/audio.h"
#include "audio/sound.h"
#include "engine/archive.h"
#include "engine/debuglog.h"
#include "platform/midiout.h"
#include "platform/platform.h"

namespace {

// Since a jump goes to label + 1, the value -1 leads to event 0, so "unset" needs a number of its
// own.
constexpr int NOLABEL = -2;  // an unset label; -1 is "before the head"

// A bounds-checked cursor. Reading past the end gives 0 and clears ok, which is never set again,
// so a caller may do several reads and test ok once afterwards.
struct Reader {
  const uint8_t* p;
  size_t size;
  size_t pos = 0;
  bool ok = true;

  uint8_t byte() {
    if (pos >= size) {
      ok = false;
      return 0;
    }
    return p[pos++];
  }
  uint32_t be(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; i++) v = v << 8 | byte();
    return v;
  }
  // A variable-length quantity of at most four bytes.
  uint32_t vlq() {
    // Seven bits a byte, high bit meaning more follow: 0x81 0x48 gives 1 * 128 + 72 = 200. A
    // fourth byte that still has the high bit set is a fault.
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) {
      uint8_t b = byte();
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) return v;
    }
    ok = false;
    return 0;
  }
};

// The track number is needed only to break ties when the tracks are merged; it is dropped once the
// events are in the song.
struct TrackEvent {
  MidiEvent e;
  int track;
};

// Reads one track's bytes into events (absolute times). False on a fault.
bool readtrack(const uint8_t* data, size_t size, int track, std::vector<TrackEvent>& out,
               std::vector<uint8_t>& payloads) {
  Reader r{data, size};
  int64_t time = 0;
  int running = 0;
  while (r.pos < r.size) {
    // Deltas add up even for bytes that are skipped later, so the following events keep their
    // place in time.
    time += r.vlq();
    uint8_t h = r.byte();
    if (!r.ok) return false;
    TrackEvent t;
    t.track = track;
    t.e.time = time;
    // Channel messages. A first byte under 0x80 is already data and reuses the last channel status
    // (running status); meta and other 0xF0-and-up events leave that status as it was.
    if (h < 0xF0) {
      uint8_t d1;
      if (h >= 0x80) {
        running = h;
        d1 = r.byte() & 0x7F;
      } else {
        d1 = h;
      }
      if (running == 0) continue;  // data before any status
      int kind = running & 0xF0;
      t.e.status = static_cast<uint8_t>(running);
      t.e.data1 = d1;
      // These two kinds carry one data byte. 255 marks the second as absent and cannot clash with
      // a real one, as those are masked to 0..127; send relies on this mark.
      if (kind == 0xC0 || kind == 0xD0)
        t.e.data2 = 255;
      else
        t.e.data2 = r.byte() & 0x7F;
      if (!r.ok) return false;
      out.push_back(t);
      continue;
    }
    t.e.status = h;
    if (h == 0xFF) {
      uint8_t type = r.byte();
      if (!r.ok) return false;
      // End of track: the event is not stored, and bytes after it are ignored because the caller
      // moves on by the chunk's length.
      if (type == 0x2F) return true;
      t.e.data1 = type;
    } else {
      t.e.data1 = 0;
    }
    uint32_t length = r.vlq();
    // Compared by subtraction because pos never exceeds size, so a huge length cannot wrap the sum
    // round.
    if (!r.ok || length > r.size - r.pos) return false;
    // An offset rather than a pointer: the vector is shared by all tracks and may reallocate as it
    // grows, and sorting the events leaves offsets valid.
    t.e.payload = static_cast<uint32_t>(payloads.size());
    t.e.length = length;
    payloads.insert(payloads.end(), r.p + r.pos, r.p + r.pos + length);
    r.pos += length;
    out.push_back(t);
  }
  return true;
}

}  // namespace

// The result is filled only after every track has been read, so a refused file leaves an empty
// song. A header with no tracks is accepted and gives no events.
bool parsemididata(const uint8_t* data, size_t size, MidiSong& out) {
  out = MidiSong();
  try {
    Reader r{data, size};
    // The header takes 14 bytes (4 + 4 + 2 + 2 + 2), so the header reads below cannot run out.
    if (size < 14 || std::memcmp(data, "MThd", 4) != 0) return false;
    r.pos = 4;
    if (r.be(4) != 6) return false;
    uint32_t format = r.be(2);
    if (format > 1) return false;
    uint32_t tracks = r.be(2);
    int division = static_cast<int16_t>(r.be(2));
    std::vector<TrackEvent> all;
    std::vector<uint8_t> payloads;
    for (uint32_t t = 0; t < tracks; t++) {
      r.be(4);  // chunk name, not checked
      uint32_t length = r.be(4);
      if (!r.ok || length > size - r.pos) return false;
      if (!readtrack(data + r.pos, length, static_cast<int>(t), all, payloads)) return false;
      r.pos += length;
    }
    // Tracks merge by time; on equal times the lower track goes first, and
    // each track keeps its own order.
    std::stable_sort(all.begin(), all.end(), [](const TrackEvent& a, const TrackEvent& b) {
      return a.e.time != b.e.time ? a.e.time < b.e.time : a.track < b.track;
    });
    // One place more than needed here, for the event preparesong appends.
    out.events.reserve(all.size() + 1);
    for (const TrackEvent& t : all) out.events.push_back(t.e);
    out.payloads = std::move(payloads);
    out.division = division;
    return true;
  } catch (const std::bad_alloc&) {
    out = MidiSong();
    return false;
  }
}

bool parsemidifile(const std::string& file, MidiSong& out) {
  std::vector<uint8_t> bytes;
  out = MidiSong();
  if (!readwholefile(file, bytes)) return false;
  return parsemididata(bytes.data(), bytes.size(), out);
}

// Run this once per parsed song: a second run would take differences of differences and append
// another jump. Times 0, 96, 96 become 0, 96, 0.
void preparesong(MidiSong& song) {
  int64_t prev = 0;
  for (MidiEvent& e : song.events) {
    int64_t t = e.time;
    e.time = t - prev;
    prev = t;
  }
  // Command 2 with operand 0, a jump to label 0. That is the head of the song unless controller
  // 111 has moved the label.
  static const uint8_t loopback[] = {'V', 'E', 'L', 'm', 2, 0};
  MidiEvent e;
  e.status = 0;
  e.payload = static_cast<uint32_t>(song.payloads.size());
  e.length = sizeof loopback;
  song.payloads.insert(song.payloads.end(), loopback, loopback + sizeof loopback);
  song.events.push_back(e);
}

// Division 120 at 500000 microseconds a beat gives 240 - 1 = 239. The product is taken in 64 bits,
// since it can exceed an int.
int tickspersecond(int division, int tempo) {
  if (tempo <= 0) return 0;
  return static_cast<int>(static_cast<int64_t>(division) * 1000000 / tempo - 1);
}

// ---- The sequencer ---------------------------------------------------------

namespace {

// The status goes in the lowest byte: 0x90, 60, 64 is packed as 0x403C90.
void send(int status, int d1, int d2) {
  if (d2 == 255)
    plat::midishortmsg(static_cast<uint32_t>(status | d1 << 8), 2);
  else
    plat::midishortmsg(static_cast<uint32_t>(status | d1 << 8 | d2 << 16), 3);
}

// A number that did not fit in the table when the song started reads as 0, like a tag that is off.
int snapshotvalue(const int* numbers, const std::atomic<int>* values, int count, int n) {
  for (int i = 0; i < count; i++)
    if (numbers[i] == n) return values[i].load(std::memory_order_relaxed);
  return 0;
}

// Adds n to a snapshot table unless it is there or the table is full.
void addsnapshot(int* numbers, int& count, int n) {
  for (int i = 0; i < count; i++)
    if (numbers[i] == n) return;
  if (count < SNAPSHOTSIZE) numbers[count++] = n;
}

// Runs the commands of one command event (payload after "VELm"). Returns the
// index of the event to play next.
int runcommands(SequencerState& q, int index) {
  const MidiEvent& e = q.song.events[static_cast<size_t>(index)];
  const uint8_t* p = q.song.payloads.data() + e.payload;
  const size_t n = e.length;
  size_t i = 4;
  // Operands past the payload read as 0. As 0 is also a valid label or counter, the cases check
  // the length themselves before acting on one.
  auto u8 = [&](size_t at) { return at < n ? p[at] : 0; };
  auto u16 = [&](size_t at) { return u8(at) << 8 | u8(at + 1); };
  // Only a condition that holds stays in this loop, so conditions in a row must all hold for the
  // command after them to run. Everything else leaves with the index of the next event.
  while (i < n) {
    int code = p[i];
    switch (code) {
      case 0:
        q.playing = false;
        return index + 1;
      case 1: {
        int l = u8(i + 1);
        if (i + 1 < n && l < 16) q.labels[l] = index;
        return index + 1;
      }
      case 2: {
        int l = u8(i + 1);
        if (i + 1 < n && l < 16 && q.labels[l] != NOLABEL) return q.labels[l] + 1;
        return index + 1;
      }
      case 3: {
        if (i + 3 >= n) return index + 1;
        int c = u8(i + 1), l = u8(i + 2), times = u8(i + 3);
        if (c >= 16 || l >= 16 || q.labels[l] == NOLABEL) return index + 1;
        // A counter of -1 is idle. With times = 3 it goes to 2, 1, 0, jumping back each time; the
        // next visit finds 0, makes it idle again and goes on. The passage is thus heard four
        // times.
        if (q.counters[c] < 0) {
          q.counters[c] = times - 1;
          return q.labels[l] + 1;
        }
        if (q.counters[c] == 0) {
          q.counters[c] = -1;
          return index + 1;
        }
        q.counters[c]--;
        return q.labels[l] + 1;
      }
      case 4: {
        int l = u8(i + 1);
        // There is one return slot, so a call made while another is pending is passed over.
        if (i + 1 < n && l < 16 && q.labels[l] != NOLABEL && q.callreturn < 0) {
          q.callreturn = index;
          return q.labels[l] + 1;
        }
        return index + 1;
      }
      case 5:
        if (q.callreturn >= 0) {
          int back = q.callreturn + 1;
          q.callreturn = -1;
          return back;
        }
        return index + 1;
      case 16:
      case 32: {
        if (i + 2 >= n) return index + 1;
        bool on = snapshotvalue(q.tagnumbers, q.tagvalues, q.tagcount, u16(i + 1)) != 0;
        // Code 16 goes on when the tag is on, code 32 when it is off.
        if (on != (code == 16)) return index + 1;
        i += 3;
        break;
      }
      case 17:
      case 33:
      case 18:
      case 19:
      case 34:
      case 35: {
        if (i + 4 >= n) return index + 1;
        int g = snapshotvalue(q.globalnumbers, q.globalvalues, q.globalcount, u16(i + 1));
        int v = u16(i + 3);
        bool pass = code == 17 ? g == v : code == 33 ? g != v : code == 18 ? g > v : code == 19 ? g < v
                                                            : code == 34 ? g <= v
                                                                         : g >= v;
        if (!pass) return index + 1;
        i += 5;
        break;
      }
      case 20:
      case 36: {
        if (i + 4 >= n) return index + 1;
        bool playing = issfxplaying(u16(i + 1), 0) != 0;
        if (playing != (code == 20)) return index + 1;
        i += 5;
        break;
      }
      case 49:
        if (i + 2 < n) playsfx(u8(i + 1), u8(i + 2) != 0, 0);
        return index + 1;
      case 50:
        if (i + 1 < n) stopsfx(u8(i + 1), 0);
        return index + 1;
      default:
        return index + 1;
    }
  }
  return index + 1;
}

bool iscommand(const MidiSong& song, const MidiEvent& e) {
  return e.length >= 4 && std::memcmp(song.payloads.data() + e.payload, "VELm", 4) == 0;
}

// Plays one event; returns the index of the next.
int playevent(SequencerState& q, int index) {
  const MidiEvent& e = q.song.events[static_cast<size_t>(index)];
  int s = e.status;
  if (s >= 0x80 && s <= 0xAF) {
    float factor = q.velocityfactor.load(std::memory_order_relaxed);
    // Applies to note-off, note-on and key pressure alike: 100 at factor 0.5 is sent as 50. The
    // clamp keeps a larger factor from spilling out of the seven data bits.
    int v = static_cast<int>(std::nearbyint(e.data2 * factor));
    send(s, e.data1, std::clamp(v, 0, 127));
  } else if (s >= 0xB0 && s <= 0xBF) {
    // Controller 111 is kept from the device and marks the loop start: the closing jump resumes at
    // the event after it.
    if (e.data1 == 111)
      q.labels[0] = index;
    else
      send(s, e.data1, e.data2);
  } else if (s >= 0xC0 && s <= 0xDF) {
    send(s, e.data1, 255);
  } else if (s >= 0xE0 && s <= 0xEF) {
    send(s, e.data1, e.data2);
  } else if (s == 0x00 || s == 0xF0) {
    if (iscommand(q.song, e)) return runcommands(q, index);
  } else if (s == 0xFF) {
    // A tempo of 0 would stop time (and divide by zero): it is ignored.
    if (e.data1 == 0x51 && e.length >= 3) {
      const uint8_t* p = q.song.payloads.data() + e.payload;
      int tempo = p[0] << 16 | p[1] << 8 | p[2];
      if (tempo > 0) q.ticksps = tickspersecond(q.song.division, tempo);
    }
  }
  return index + 1;
}

// The thread's last act: silence, and let the main thread know.
void leavesequencer(SequencerState& q) {
  // Both the task and stopsequencer may come here; the flag makes the second call do nothing.
  if (q.ended) return;
  // Cleared before silencing, because silencemidi resets the instruments only when not paused.
  q.paused = false;
  silencemidi();
  q.ended = true;
}

}  // namespace

void silencemidi() {
  for (int ch = 0; ch < 16; ch++) {
    for (int note = 0; note < 128; note++) send(0x80 | ch, note, 0);
    send(0xB0 | ch, 121, 255);
    // A paused song will not send its program changes again when it resumes, so its instruments
    // must be left alone.
    if (!audio.seq.paused) send(0xC0 | ch, 0, 255);
  }
}

void sequencerpass() {
  SequencerState& q = audio.seq;
  if (q.ended) return;
  if (!q.playing) {
    leavesequencer(q);
    return;
  }
  if (q.paused) {
    if (!q.silenced) silencemidi();
    q.silenced = true;
    // Time spent paused is not owed to the song when it goes on.
    q.prevtime = -1;
    return;
  }
  q.silenced = false;
  if (plat::isheadless()) musicsync();  // headless the pass runs on the main thread

  const int count = static_cast<int>(q.song.events.size());
  double now = plat::clockseconds();
  double elapsed = q.prevtime < 0 ? 0 : now - q.prevtime;
  q.prevtime = now;
  // At 239 ticks a second, 10 ms adds 2.39 ticks: an event with delta 2 plays and 0.39 is kept. A
  // tempo event met below changes the rate from the next pass on.
  q.accumulator += q.ticksps * elapsed;
  // Events fall due while the accumulated ticks cover their delta; what is
  // left over counts toward the next event, so the song keeps its tempo.
  int guard = 0;
  while (q.playing && q.current < count) {
    const MidiEvent& e = q.song.events[static_cast<size_t>(q.current)];
    if (static_cast<double>(e.time) > q.accumulator) break;
    q.accumulator -= static_cast<double>(e.time);
    q.current = playevent(q, q.current);
    // A loop of commands with no time between them would play for ever
    // within one pass: the song is stopped.
    if (e.time == 0 && ++guard > ZEROTIMEEVENTS) {
      logdebug("song " + std::to_string(audio.music.song) + ": its loop takes no time (stopped)");
      q.playing = false;
      break;
    }
    if (e.time != 0) guard = 0;
  }
  if (q.current >= count) q.playing = false;
  if (!q.playing) leavesequencer(q);
}

void startsequencer() {
  SequencerState& q = audio.seq;
  q.current = 0;
  q.accumulator = 0;
  q.prevtime = -1;
  q.ticksps = tickspersecond(q.song.division, 500000);
  for (int& l : q.labels) l = NOLABEL;
  q.labels[0] = -1;
  for (int& c : q.counters) c = -1;
  q.callreturn = -1;
  q.silenced = false;
  // What the song's conditions test.
  q.tagcount = q.globalcount = 0;
  for (const MidiEvent& e : q.song.events) {
    if (!((e.status == 0xF0 || e.status == 0) && iscommand(q.song, e))) continue;
    const uint8_t* p = q.song.payloads.data() + e.payload;
    // Walks only the leading conditions, with the same operand sizes as runcommands, and stops at
    // the first other command, which ends the event there too.
    for (size_t i = 4; i < e.length;) {
      int code = p[i];
      size_t operands = code == 16 || code == 32 ? 2 : (code >= 17 && code <= 20) || (code >= 33 && code <= 36) ? 4 : 0;
      if (operands == 0 || i + operands >= e.length) break;
      int num = p[i + 1] << 8 | p[i + 2];
      // Codes 20 and 36 name a sound effect, whose state is asked for directly when they run, so
      // they need no snapshot.
      if (code == 16 || code == 32) addsnapshot(q.tagnumbers, q.tagcount, num);
      else if (code != 20 && code != 36) addsnapshot(q.globalnumbers, q.globalcount, num);
      i += operands + 1;
    }
  }
  // Must follow the collecting of numbers and precede the task, so that the first pass already
  // tests current values.
  musicsync();
  q.ended = false;
  q.paused = false;
  q.playing = true;
  q.task = plat::starttask("sequencer", 10, sequencerpass);
}

void stopsequencer() {
  SequencerState& q = audio.seq;
  // Cleared first, so that a pass still to come plays nothing more; the last call then silences
  // the device if no pass has done so.
  q.playing = false;
  if (q.task) plat::stoptask(q.task);
  q.task = 0;
  leavesequencer(q);
}

void musicsync() {
  SequencerState& q = audio.seq;
  // Relaxed order is enough, as each value is read on its own and none announces another.
  for (int i = 0; i < q.tagcount; i++)
    q.tagvalues[i].store(audio.readtag ? audio.readtag(q.tagnumbers[i]) : 0, std::memory_order_relaxed);
  for (int i = 0; i < q.globalcount; i++)
    q.globalvalues[i].store(audio.readglobal ? audio.readglobal(q.globalnumbers[i]) : 0, std::memory_order_relaxed);
}
