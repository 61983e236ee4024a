// Script files and their cache, the trigger table and name list, the running
// slots and the heap, the value stack and the "Script Error!" screen.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/palette.h"
#include "engine/records.h"
#include "engine/text.h"
#include "engine/video.h"
#include "script/script.h"

// On a page of its own: where the interpreter's busiest fields (the steps,
// the scriptargs, the heap) fall within a page then stays the same whatever
// other globals come before it. Placed by chance, a store to one of them
// and a load of another field or of the evaluator's stack could land 4096
// bytes apart and stall every turn of a loop (2.6 times slower).
alignas(4096) Scripts scripts;

namespace {

std::string plainnumber(int n) { return std::to_string(n); }
// A number with a blank before it unless it is negative.
int readu16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

// The counters are adjusted before the entry is reset, because the reset wipes the size they
// depend on. Callers pass an occupied entry: freeing a free one would still lower loadedcount. The
// new generation number makes what ScriptCode::callcheck remembers about the cached scripts out of
// date.
void freeentry(int e) {
  ScriptCode& c = scripts.cache[e];
  scripts.loadedwords -= c.size;
  scripts.loadedcount -= 1;
  std::vector<int32_t>().swap(c.code);
  c = ScriptCode{};
  scripts.cachegeneration += 1;
}

}  // namespace

// ---- Script files ------------------------------------------------------------

std::string scriptfilefor(int id) {
  std::string base = scripts.folder + std::to_string(id);
  if (fileexists(base + ".vkz")) return base + ".vkz";
  if (fileexists(base + ".vkx")) return base + ".vkx";
  return "";
}

// Everything is decoded into locals and copied into entry at the end, so a refused file leaves
// entry as it was. Header fields are little-endian and optional ones are read when headersize says
// they exist, since readu16 does no bounds check.
bool decodescriptfile(int id, const std::vector<uint8_t>& bytes, ScriptCode& entry) {
  // The two fields every header has; a shorter file, or a header that claims
  // more than the file holds, is refused before any field is trusted.
  if (bytes.size() < 4) {
    showscripterror("script " + plainnumber(id) + " is too short to hold a header");
    return false;
  }
  int headersize = readu16(bytes, 0);
  if (headersize < 4 || static_cast<size_t>(headersize) > bytes.size()) {
    showscripterror("script " + plainnumber(id) + " has a damaged header");
    return false;
  }
  int varcount = static_cast<int16_t>(readu16(bytes, 2));
  // A short header gives defaults: 4 bytes leave argcount at 999 and version at 0, and 6 bytes add
  // the argcount.
  int argcount = headersize >= 6 ? static_cast<int16_t>(readu16(bytes, 4)) : 999;
  int version = headersize >= 8 ? readu16(bytes, 6) : 0;
  int64_t strtable = 0;
  // A 10-byte header holds a 16-bit table offset and one of 12 bytes or more a 32-bit offset.
  // Other sizes leave it at 0, meaning no string table.
  if (headersize == 10) {
    strtable = readu16(bytes, 8);
  } else if (headersize >= 12) {
    strtable = static_cast<int64_t>(bytes[8]) | (static_cast<int64_t>(bytes[9]) << 8) |
               (static_cast<int64_t>(bytes[10]) << 16) | (static_cast<int64_t>(bytes[11]) << 24);
  }
  if (version >= 3) {
    showscripterror("script" + spacednumber(id) + " is in an unsupported format");
    return false;
  }
  int wordsize = version == 0 ? 2 : 4;
  // The division drops an incomplete last word: 11 bytes of 4-byte code give 2 words.
  int64_t words = static_cast<int64_t>(bytes.size() - static_cast<size_t>(headersize)) / wordsize;
  if (words > SCRIPTMAXWORDS) {
    showscripterror("Script " + plainnumber(id) + " exceeds maximum size");
    return false;
  }
  std::vector<int32_t> code;
  try {
    code.resize(static_cast<size_t>(words));
  } catch (const std::bad_alloc&) {
    showscripterror("Could not allocate memory to load script");
    return false;
  }
  const uint8_t* p = bytes.data() + headersize;
  if (wordsize == 2) {
    // The int16_t cast keeps the sign, so the bytes FF FF become -1 and not 65535.
    for (int64_t i = 0; i < words; i++) code[i] = static_cast<int16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  } else {
    for (int64_t i = 0; i < words; i++)
      code[i] = static_cast<int32_t>(static_cast<uint32_t>(p[4 * i]) | (static_cast<uint32_t>(p[4 * i + 1]) << 8) |
                                     (static_cast<uint32_t>(p[4 * i + 2]) << 16) |
                                     (static_cast<uint32_t>(p[4 * i + 3]) << 24));
  }
  int32_t strindex = 0;
  if (strtable != 0) {
    // The file stores a byte offset from its start, while entry.strtable is a word index into the
    // code. With a header of 8 bytes, 4-byte words and an offset of 108, the index is (108 - 8) /
    // 4 = 25. Index 0 is refused because 0 stands for no table.
    int64_t k = (strtable - headersize) / wordsize;
    // A table that starts outside the code would make the string commands
    // read beyond it: the script loads without literal strings.
    if (strtable < headersize || k >= words || k <= 0) {
      showscripterror("script " + plainnumber(id) + " has its string table outside its code");
      k = 0;
    }
    strindex = static_cast<int32_t>(k);
  }
  entry.id = id;
  entry.users = 0;
  entry.timesrun = 0;
  entry.lastused = 0;
  entry.code = std::move(code);
  entry.size = static_cast<int32_t>(words);
  // A negative count would move the next slot's heapbase backwards in startscript, so it becomes
  // 0.
  entry.varcount = std::max(varcount, 0);
  entry.argcount = argcount;
  entry.strtable = strindex;
  analysescriptcode(entry);
  return true;
}

// Returns the cache index, or -1 after showing an error. Neither a hit nor a fresh load touches
// users; the caller adds its own use. A load may evict the code of running scripts, so a codeslot
// read before the call may be -1 afterwards.
int loadscriptcode(int id) {
  for (int e = 0; e < SCRIPTCACHESIZE; e++)
    if (scripts.cache[e].id == id && id != 0) return e;
  std::string path = scriptfilefor(id);
  std::vector<uint8_t> bytes;
  if (path.empty() || !readwholefile(path, bytes)) {
    showscripterror("script id " + plainnumber(id) + " does not exist");
    return -1;
  }
  ScriptCode loaded;
  if (!decodescriptfile(id, bytes, loaded)) return -1;
  // The trim target is what may stay loaded beside the new script. With 50000 words loaded and
  // 20000 arriving, the sum passes 65536 and the target is 45536.
  if (scripts.loadedwords + loaded.size > SCRIPTMAXWORDS || scripts.loadedcount >= SCRIPTCACHESIZE)
    trimscriptcache(SCRIPTMAXWORDS - loaded.size);
  int free = -1;
  for (int e = 0; e < SCRIPTCACHESIZE && free < 0; e++)
    if (scripts.cache[e].id == 0) free = e;
  if (free < 0) {  // cannot happen after a trim, which evicts at least one
    showscripterror("Could not allocate memory to load script");
    return -1;
  }
  scripts.cache[free] = std::move(loaded);
  scripts.cachegeneration += 1;
  scripts.loadedcount += 1;
  scripts.loadedwords += scripts.cache[free].size;
  return free;
}

// Evicts entries from the lowest score upwards until at most target words remain. Entries in use
// can go too: their slots get codeslot -1 and keep ptr, state and heap variables, so
// ensurescriptcode can reload the code and the script carries on.
void trimscriptcache(int target) {
  int order[SCRIPTCACHESIZE];
  int score[SCRIPTCACHESIZE];
  int n = 0;
  for (int e = 0; e < SCRIPTCACHESIZE; e++) {
    const ScriptCode& c = scripts.cache[e];
    if (c.id == 0) continue;
    // Frequent and recent use raise the score and size lowers it. An entry run 500 times, last
    // used at 40, with 5120 words scores 200 + 40 - 20 = 220.
    int s = std::min(c.timesrun, 200) + c.lastused - c.size / 256;
    // Stable insertion: an entry goes after those of equal score.
    int at = n;
    while (at > 0 && score[at - 1] > s) {
      order[at] = order[at - 1];
      score[at] = score[at - 1];
      at--;
    }
    order[at] = e;
    score[at] = s;
    n++;
  }
  // Large targets are lowered further, which leaves spare room for later loads: 45536 becomes
  // 41100.
  if (target > 32768)
    target = static_cast<int>(std::nearbyint(target * (1.0 - (target - 32768) * 0.5 / 65536.0)));
  for (int i = 0; i < n; i++) {
    int e = order[i];
    // Read before freeentry, which sets users back to 0.
    bool used = scripts.cache[e].users != 0;
    freeentry(e);
    if (used)
      for (int s = 0; s <= scripts.currentscript && s < SCRIPTSLOTCOUNT; s++)
        if (scripts.slots[s].codeslot == e) scripts.slots[s].codeslot = -1;
    // Tested after the eviction, so at least one entry goes even when the word count already fits.
    // That matters when the cache ran out of entries and not of words.
    if (scripts.loadedwords <= target) break;
  }
}

// Ids from 16384 up are triggers: 16386 reads record 2 of the lookup file. Without a file or
// record the id comes back unchanged. A record whose first word is 0 yields 0, which startscript
// takes as nothing to run.
int resolvetrigger(int id, int table) {
  if (id < TRIGGERBASE) return id;
  std::string file = scripts.folder + "lookup" + std::to_string(table) + ".bin";
  if (!fileexists(file)) return id;
  IntArray rec(20, 0);
  if (!loadrecord(rec, file, 20, id - TRIGGERBASE)) return id;
  if (rec[0] == 0) {
    showscripterror("Script " + readwordstring(rec, 1, 36) + " is not imported");
    return 0;
  }
  return rec[0];
}

// ---- Slots and heap ----------------------------------------------------------

int startscript(int id, int slot, bool newcall, const std::string& kindname, int table) {
  if (table != 0) id = resolvetrigger(id, table);
  // The result is 1 when the script started, 0 after an error, and 2 when there was nothing to
  // start or the start was declined without a message.
  if (id == 0) return 2;
  // The last slot cannot run a script, because starting one writes the heapbase of the slot above
  // it.
  if (slot >= SCRIPTSLOTCOUNT - 1) {
    showscripterror("interpreter overloaded");
    showscripterror("failed to load " + kindname + " script " + plainnumber(id));
    return 0;
  }
  if (slot < 0) slot = 0;
  // Compares with the calling slot alone; the same script further down the stack does not prevent
  // the start.
  if (newcall && slot >= 1 && scripts.slots[slot - 1].id == id && !(scripts.hooks.reentryallowed && scripts.hooks.reentryallowed())) return 2;
  int codeslot = loadscriptcode(id);
  if (codeslot < 0) {
    showscripterror("Failed to load " + kindname + " script " + plainnumber(id));
    return 0;
  }
  ScriptCode& code = scripts.cache[codeslot];
  code.timesrun += 1;
  scripts.usecounter += 1;
  code.lastused = scripts.usecounter;
  ScriptSlot& s = scripts.slots[slot];
  s.codeslot = codeslot;
  s.state = STATE_READ;
  s.ptr = 0;
  s.retval = 0;
  s.depth = 0;
  s.id = id;
  s.kind = s.value = s.argc = s.argn = s.waitarg = 0;
  // The slot's variables begin at the heapbase set when the slot below was started; slot 0 begins
  // at 0. From base 2000, 48 variables end at 2048 and fit, while 60 are refused. At this point
  // users and currentscript are still unchanged.
  int end = s.heapbase + code.varcount;
  if (end > SCRIPTHEAPSIZE - 1) {
    showscripterror("Script heap overflow");
    showscripterror("failed to load " + kindname + " script " + plainnumber(id));
    return 0;
  }
  scripts.slots[slot + 1].heapbase = end;
  // Heap space is reused by successive scripts, so old values are cleared.
  std::fill(scripts.heap + s.heapbase, scripts.heap + end, 0);
  // Negating the state suspends the caller without losing it: 4 becomes -4.
  if (newcall && slot >= 1) scripts.slots[slot - 1].state = -scripts.slots[slot - 1].state;
  code.users += 1;
  scripts.currentscript = slot;
  return 1;
}

// Call this before using a slot's code, which may have been evicted. With counts set, the use also
// raises the entry's eviction score. If the reload fails, every script is stopped and
// currentscript is -1, so callers must check that before going on.
void ensurescriptcode(int slot, bool counts) {
  if (slot < 0 || slot >= SCRIPTSLOTCOUNT) return;
  ScriptSlot& s = scripts.slots[slot];
  if (s.codeslot == -1) {
    int e = loadscriptcode(s.id);
    if (e < 0) {
      stopallscripts();
      return;
    }
    s.codeslot = e;
    // A reload can produce a fresh entry with users at 0, so each slot that comes back adds itself
    // again.
    scripts.cache[e].users += 1;
    if (counts) scripts.cache[e].timesrun += 1;
  }
  if (counts) {
    scripts.usecounter += 1;
    scripts.cache[s.codeslot].lastused = scripts.usecounter;
  }
}

void stopallscripts() {
  for (int s = 0; s <= scripts.currentscript && s < SCRIPTSLOTCOUNT; s++) {
    int e = scripts.slots[s].codeslot;
    // Slots whose code was evicted hold -1 and have no use to give back.
    if (e >= 0 && e < SCRIPTCACHESIZE && scripts.cache[e].id != 0) scripts.cache[e].users -= 1;
  }
  scripts.currentscript = -1;
  // Recreating the stack drops values left by the stopped scripts and shrinks a grown buffer to
  // one chunk.
  stackdestroy();
  stackcreate();
}

void resetscripts() {
  stopallscripts();
  trimscriptcache(0);
}

void clearscriptstate() {
  for (int e = 0; e < SCRIPTCACHESIZE; e++)
    if (scripts.cache[e].id != 0) freeentry(e);
  // The buffer must be freed before the assignment below overwrites its pointer.
  stackdestroy();
  uint32_t generation = scripts.cachegeneration;
  const ScriptCommandHooks installed = scripts.commandhooks;  // the program's wiring outlives the reset
  // This also empties folder and hooks, which have to be set again before scripts can be loaded or
  // NPC references resolved.
  scripts = Scripts{};
  scripts.cachegeneration = generation + 1;
  scripts.commandhooks = installed;
  stackcreate();
  // Runs last, once the hooks are back and the command table is empty.
  if (scripts.commandhooks.registercommands) scripts.commandhooks.registercommands();
}

void dumpscriptstate(nlohmann::json& j) {
  j["scriptdebug"] = scripts.debug.level;
  nlohmann::json globals = nlohmann::json::object();
  for (int g = 0; g < GLOBALCOUNT; g++)
    if (scripts.globals[g] != 0) globals[std::to_string(g)] = scripts.globals[g];
  j["globals"] = globals;
  nlohmann::json running = nlohmann::json::array();
  for (int s = 0; s <= scripts.currentscript && s < SCRIPTSLOTCOUNT; s++)
    running.push_back({{"id", scripts.slots[s].id}, {"state", scripts.slots[s].state}, {"depth", scripts.slots[s].depth}});
  j["scripts"] = running;
  // Script texts may hold any byte: each is written as the character of that
  // code, so the dump stays valid UTF-8.
  auto bytestext = [](const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else {
        // Codes from 0x80 up take two bytes: 0xE9 is written as C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return out;
  };
  nlohmann::json strings = nlohmann::json::array();
  for (const ScriptString& str : scripts.strings)
    strings.push_back({{"text", bytestext(str.text)}, {"x", str.x}, {"y", str.y}, {"color", str.color},
                       {"bgcolor", str.bgcolor}, {"shown", (str.style & 1) != 0}});
  j["strings"] = strings;
}

// Sets argument i of the current script; with no script running, evicted code or an index out of
// range, the value is dropped silently. With heapbase 40, argument 2 goes to heap[42].
void setscriptarg(int i, int32_t value) {
  if (scripts.currentscript < 0 || i < 0) return;
  const ScriptSlot& s = scripts.slots[scripts.currentscript];
  int e = s.codeslot;
  if (e < 0) return;
  const ScriptCode& c = scripts.cache[e];
  if (c.argcount != 999 && i >= c.argcount) return;
  // Arguments live among the script's variables; anything beyond them has
  // no place on the heap.
  if (i >= c.varcount) return;
  scripts.heap[s.heapbase + i] = value;
}

std::string scriptnamefor(int id, int table) {
  // The same id can have another name in another game, so a changed folder empties the ring.
  if (scripts.namegame != scripts.folder) {
    scripts.namegame = scripts.folder;
    scripts.namecount = 0;
    scripts.namenext = 0;
  }
  for (int i = 0; i < scripts.namecount; i++)
    if (scripts.nameids[i] == id) return scripts.names[i];
  std::string name;
  IntArray rec(20, 0);
  std::string lookup = scripts.folder + "lookup" + std::to_string(table) + ".bin";
  if (id >= TRIGGERBASE && table > 0 && fileexists(lookup) && loadrecord(rec, lookup, 20, id - TRIGGERBASE)) {
    name = readwordstring(rec, 1, 36);
    // Brackets mark a trigger that has no script id assigned.
    if (rec[0] == 0) name = "[" + name + "]";
  } else if (id != 0) {
    // Stays as the fallback when the list has no record for the id.
    name = "[id " + std::to_string(id) + "]";
    std::string list = scripts.folder + "plotscr.lst";
    std::vector<uint8_t> bytes;
    if (fileexists(list) && readwholefile(list, bytes)) {
      // Each record takes 40 bytes: a 16-bit id, a 16-bit length and 36 bytes of text. An
      // incomplete last record is ignored, and the length is clamped to stay within the text.
      for (size_t at = 0; at + 40 <= bytes.size(); at += 40) {
        if (static_cast<int16_t>(readu16(bytes, at)) != id) continue;
        int len = clampint(static_cast<int16_t>(readu16(bytes, at + 2)), 0, 36);
        name.assign(reinterpret_cast<const char*>(bytes.data() + at + 4), static_cast<size_t>(len));
        break;
      }
    }
  } else {
    name = "[none]";
  }
  scripts.nameids[scripts.namenext] = id;
  scripts.names[scripts.namenext] = name;
  // After index 24 the ring returns to 0 and overwrites the oldest name.
  scripts.namenext = (scripts.namenext + 1) % SCRIPTNAMECACHE;
  scripts.namecount = std::min(scripts.namecount + 1, SCRIPTNAMECACHE);
  return name;
}

// Records and logs the message, then, when there is a display, blocks until a key is pressed and
// returns waitanykey's result.
int showscripterror(const std::string& message) {
  if (static_cast<int>(scripts.errors.size()) >= SCRIPTERRORKEEP) scripts.errors.erase(scripts.errors.begin());
  scripts.errors.push_back(message);
  logdebug("Script Error! " + message);
  if (eng.video.pages == nullptr) return 0;  // no display: nothing to show or wait on
  const int page = eng.video.currentpage;
  settextcolors(uicolour(UI_TEXT), 0);
  pageclear(page);
  setpalettepending(eng.palette.master);
  drawcenteredbox(160, 20, 310, 30, 3, page);
  drawtext("Script Error!", 108, 10, page);
  // Centres the text on x 160 at 4 pixels per half character: 20 characters start at x 80.
  drawtext(message, 160 - 4 * static_cast<int>(message.size()), 20, page);
  pageshow(page);
  return waitanykey();
}

// ---- Value stack ------------------------------------------------------------

void stackcreate() {
  if (scripts.stack.data != nullptr) return;
  scripts.stack.data = static_cast<uint8_t*>(std::malloc(STACKCHUNK));
  scripts.stack.top = 0;
  // With capacity 0 after a failed allocation, the next push goes through stackroom, where realloc
  // of a null pointer tries a new allocation.
  scripts.stack.capacity = scripts.stack.data ? STACKCHUNK : 0;
  if (scripts.stack.data == nullptr) logdebug("Not enough memory for stack");
}

void stackdestroy() {
  std::free(scripts.stack.data);
  // The null pointer lets stackcreate allocate again and makes a second destroy harmless.
  scripts.stack = ValueStack{};
}

// Adds one chunk per call, enough for the 2- and 4-byte pushes. The buffer may move, so pointers
// into it do not survive a push.
bool stackroom(int bytes) {
  ValueStack& st = scripts.stack;
  if (st.capacity - st.top >= bytes) return true;
  void* grown = std::realloc(st.data, static_cast<size_t>(st.capacity) + STACKCHUNK);
  // A failed realloc leaves the old block valid, so the values already pushed are kept.
  if (grown == nullptr) {
    logdebug("stack: out of memory");
    return false;
  }
  st.data = static_cast<uint8_t*>(grown);
  st.capacity += STACKCHUNK;
  return true;
}

int32_t stackunderflow() {
  logdebug("underflow");
  // Discards a partial value too, such as 2 bytes left when 4 were asked for.
  scripts.stack.top = 0;
  return 0;
}

// Keeps the low 16 bits, and stackpop16 extends the sign: pushing 40000 pops as -25536. Each push
// needs a pop of the same width, since the stack does not record sizes.
void stackpush16(int32_t v) {
  if (!stackroom(2)) return;
  int16_t w = static_cast<int16_t>(v);
  std::memcpy(scripts.stack.data + scripts.stack.top, &w, 2);
  scripts.stack.top += 2;
}

int32_t stackpop16() {
  if (scripts.stack.top < 2) return stackunderflow();
  scripts.stack.top -= 2;
  int16_t w;
  std::memcpy(&w, scripts.stack.data + scripts.stack.top, 2);
  return w;
}

// Counts bytes, not values: two 32-bit pushes give 8.
int32_t stackdepth() { return scripts.stack.top; }

// k counts back from the top in 32-bit steps: with 12 bytes in use, -1 reads at offset 8 and -3 at
// 0. A k of 0 or more, or one below the bottom, yields 0.
int32_t stackpeek32(int k) {
  int64_t at = scripts.stack.top + int64_t(k) * 4;
  if (k >= 0 || at < 0) return 0;
  int32_t v;
  std::memcpy(&v, scripts.stack.data + at, 4);
  return v;
}
