// Map lumps, map loading, map-state files and map entry.
#include "world/maps.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "audio/music.h"
#include "game/chance.h"
#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/errors.h"
#include "engine/palette.h"
#include "engine/tilemap.h"
#include "engine/video.h"
#include "game/game.h"
#include "platform/platform.h"
#include "script/script.h"
#include "world/triggers.h"
#include "world/heroes.h"
#include "world/npcs.h"
#include "game/tags.h"
#include "world/textbox.h"
#include "world/vehicles.h"
#include "world/world.h"

namespace {

std::string twodigits(int n) {
  std::string s = std::to_string(n);
  return n < 10 ? "0" + s : s;
}

// The working folder and the parts are joined without a separator, so workingfolder must already
// end with one: "map12" and "_l.tmp" give map12_l.tmp in that folder.
std::string statefile(const std::string& prefixnumber, const char* suffix) {
  return world.session.workingfolder + prefixnumber + suffix;
}

// Each value is cut into four bytes, lowest first, whatever the byte order of the machine: 300
// becomes 2C 01 00 00. decodestatewords reads this layout back.
bool write32file(const std::string& path, const std::vector<int32_t>& values) {
  std::vector<uint8_t> bytes;
  bytes.reserve(values.size() * 4);
  for (int32_t v : values)
    for (int k = 0; k < 4; k++) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
  return writewholefile(path, bytes);
}

// Reads count 32-bit values; false (values untouched) when the file is
// missing or short.
bool read32file(const std::string& path, std::vector<int32_t>& values, size_t count) {
  std::vector<uint8_t> bytes;
  return readfilestart(path, uint64_t(count) * 4, bytes) && decodestatewords(bytes, count, values);
}

constexpr size_t LAYEREDHEADER = 11;  // the memory image's 7 bytes, the width and the height

// The width and height words after a layered file's header; false when the
// file is missing, not a regular file or too short to hold them.
bool layeredsize(const std::string& file, int& w, int& h) {
  std::vector<uint8_t> head;
  return readfilestart(file, LAYEREDHEADER, head) && layeredmapsize(head, w, h);
}

constexpr size_t NPCPLACEMENTWORDS = 5 * NPCCOUNT;  // x, y, id, dir, frame blocks
constexpr size_t NPCDEFINITIONWORDS = size_t(NPCDEFCOUNT) * NPCDEFWORDS;
constexpr size_t DOORLINKWORDS = 5 * DOORLINKCOUNT;

// The words of the NPC lumps and the door links lump, as their memory
// images hold them.
void placenpcs(const IntArray& raw) {
  // The lump holds five blocks of 300 words, one block per field. Positions are in tiles and
  // become pixels, with rows counted from 1: a row word of 5 gives y = 80. Assigning a fresh
  // NPCInst first clears the remainders and extra values of the NPC that used the slot before.
  for (int i = 0; i < NPCCOUNT; i++) {
    NPCInst& n = world.map.npcs[i];
    n = NPCInst{};
    n.x = raw[i] * 20;
    n.y = (raw[300 + i] - 1) * 20;
    n.id = raw[600 + i];
    n.dir = raw[900 + i];
    n.frame = raw[1200 + i];
  }
}

void definenpcs(const IntArray& raw) {
  for (int d = 0; d < NPCDEFCOUNT; d++)
    for (int w = 0; w < NPCDEFWORDS; w++) world.map.npcdefs[d][w] = raw[d * NPCDEFWORDS + w];
  // A stored 3 in word 3 becomes 10 in memory. The state files are written after this change, so
  // decodenpcdefstate takes their words as they are; writenpcdef does not convert either.
  for (int d = 0; d < NPCDEFCOUNT; d++)
    if (world.map.npcdefs[d][3] == 3) world.map.npcdefs[d][3] = 10;
}

// Link k is spread over five blocks of 200 words: link 3 takes words 3, 203, 403, 603 and 803.
void linkdoors(const IntArray& raw, DoorLink (&links)[DOORLINKCOUNT]) {
  for (int k = 0; k < DOORLINKCOUNT; k++)
    links[k] = DoorLink{raw[k], raw[200 + k], raw[400 + k], raw[600 + k], raw[800 + k]};
}

void loadnpcplacements(int map) {
  std::string file = maplump(map, 'l');
  // When the lump cannot be read, the placements in world.map stay as they were.
  if (!canread(file)) return;
  IntArray raw(NPCPLACEMENTWORDS, 0);
  bsaveload(file, raw, "NPC placements missing from " + file);
  placenpcs(raw);
}

void loadnpcdefinitions(int map) {
  std::string file = maplump(map, 'n');
  if (!canread(file)) return;
  IntArray raw(NPCDEFINITIONWORDS, 0);
  bsaveload(file, raw, "NPC definitions missing from " + file);
  definenpcs(raw);
}

void loadgmap(int map) {
  // Records start at multiples of the stored record size; a record shorter
  // than 22 words leaves the other words as they were.
  std::string file = world.session.gamebase + ".map";
  // The stored size is in bytes and the record is read in words, so it is halved: 40 bytes give 20
  // words, and words 20 and 21 of gmap keep their values.
  int stored = storedrecordsize(4) / 2;
  if (stored <= 0 || !canread(file)) return;
  IntArray rec(static_cast<size_t>(stored), 0);
  if (!loadrecord(rec, file, stored, map)) {
    logdebug("File not found loading record " + std::to_string(map) + " from " + file);
    return;
  }
  // The smaller count bounds both arrays: a longer record must not run past the gmap words, nor a
  // shorter one past rec.
  for (int w = 0; w < std::min(stored, GMAPWORDS); w++) world.map.gmap[w] = rec[w];
}

// The tile-animation record and edge mode that go with gmap.
void applygmap() {
  // Call this after gmap has been filled, since the tileset, the animation record and the edge
  // mode are all taken from its words.
  MapState& m = world.map;
  pageclear(3);
  refreshpage3();
  loadrecord(m.tap, world.session.gamebase + ".tap", 40, gmapword(0));
  // Both animation states start afresh, so that positions reached in the old patterns do not carry
  // over into the newly loaded record.
  m.anim[0] = TileAnim{};
  m.anim[1] = TileAnim{};
  if (gmapword(5) == 2)
    setmapedge(gmapword(6));
  else
    setmapedge(-1);
}

}  // namespace

// Maps below 100 live beside the game data with the number in the extension, larger ones in the
// working folder with the number as the name. With letter t, map 7 ends in ".t07" and map 123 is
// "123.t". A negative number is treated as map 0.
std::string maplump(int map, char letter) {
  if (map < 100) return world.session.gamebase + "." + letter + twodigits(std::max(map, 0));
  return world.session.workingfolder + std::to_string(map) + "." + letter;
}

// Words 0 and 1 of a layered map are its width and height in tiles. A missing or negative word
// counts as 0, which makes the tile functions below treat every position as outside.
int mapwidth(const IntArray& map) { return map.empty() ? 0 : std::max(0, map[0]); }
int mapheight(const IntArray& map) { return map.size() < 2 ? 0 : std::max(0, map[1]); }

// Tiles follow the two size words, two to a word with the earlier one in the low byte, layer after
// layer and row after row. On a 10 x 5 map, tile (3, 2) of layer 1 is number 50 + 20 + 3 = 73:
// word 2 + 36 = 38, high byte. Positions outside the map and layers the array does not hold read
// as 0.
int maptileat(const IntArray& map, int x, int y, int layer) {
  int w = mapwidth(map), h = mapheight(map);
  if (x < 0 || y < 0 || x >= w || y >= h || layer < 0) return 0;
  int64_t i = int64_t(layer) * w * h + int64_t(y) * w + x;
  size_t e = 2 + static_cast<size_t>(i / 2);
  if (e >= map.size()) return 0;
  return i % 2 == 0 ? (map[e] & 0xFF) : ((map[e] >> 8) & 0xFF);
}

// Uses the same addressing as maptileat and changes one half of the word, keeping the neighbouring
// tile in the other half. Only the low 8 bits of value are stored, so 300 becomes 44. A position
// outside the array is ignored.
void setmaptileat(IntArray& map, int x, int y, int layer, int value) {
  int w = mapwidth(map), h = mapheight(map);
  if (x < 0 || y < 0 || x >= w || y >= h || layer < 0) return;
  int64_t i = int64_t(layer) * w * h + int64_t(y) * w + x;
  size_t e = 2 + static_cast<size_t>(i / 2);
  if (e >= map.size()) return;
  int32_t v = map[e] & 0xFFFF;
  v = i % 2 == 0 ? ((v & 0xFF00) | (value & 0xFF)) : ((v & 0x00FF) | ((value & 0xFF) << 8));
  map[e] = storedword(v);
}

// The size is handed back as stored, without a range check; layeredmapbytes and decodelayeredmap
// turn a negative size into an empty map. On false, w and h are not set.
bool layeredmapsize(std::span<const uint8_t> bytes, int& w, int& h) {
  if (bytes.size() < LAYEREDHEADER) return false;
  w = storedwordat(&bytes[7]);
  h = storedwordat(&bytes[9]);
  return true;
}

// The file length for a map of this size: 64 x 64 with 3 layers gives 11 + 12288 = 12299. The
// product is formed in 64 bits because 32767 x 32767 x 3 does not fit in a signed 32-bit integer.
uint64_t layeredmapbytes(int w, int h, int layers) {
  if (w < 0 || h < 0) w = h = 0;
  return LAYEREDHEADER + uint64_t(w) * uint64_t(h) * uint64_t(std::max(layers, 1));
}

bool decodelayeredmap(std::span<const uint8_t> bytes, IntArray& dest, int layers) {
  int w, h;
  if (!layeredmapsize(bytes, w, h)) return false;
  if (w < 0 || h < 0) w = h = 0;
  layers = std::max(layers, 1);
  size_t layer = static_cast<size_t>(w) * static_cast<size_t>(h);
  // Only the bytes of the map's own layers are used: a longer file's tail
  // is never looked at.
  size_t avail = std::min<uint64_t>(bytes.size() - LAYEREDHEADER, layeredmapbytes(w, h, layers) - LAYEREDHEADER);
  // A file that does not hold even one whole layer is damaged: its size
  // words cannot be trusted (a claimed 32767 x 32767 map would take
  // gigabytes), so it is refused and the map stays as it was.
  if (avail < layer) return false;
  // A file without all layers gives one layer; the others stay zero.
  int readlayers = avail >= layer * static_cast<size_t>(layers) ? layers : 1;
  // For a 10 x 10 map with 3 layers, 250 tile bytes are too few for 300, so readlayers is 1 and
  // only the first 100 are taken; the partial third layer is dropped along with the second.
  size_t take = std::min(avail, layer * static_cast<size_t>(readlayers));
  // Two size words plus the tiles at two per word, rounded up: 45 tiles need 23 words.
  IntArray out(2 + (layer * static_cast<size_t>(layers) + 1) / 2, 0);
  out[0] = w;
  out[1] = h;
  const uint8_t* tiles = bytes.data() + LAYEREDHEADER;
  // The even tile assigns the whole word and the odd one adds the high byte to it, so the tiles
  // must be taken in ascending order.
  for (size_t i = 0; i < take; i++) {
    size_t e = 2 + i / 2;
    if (i % 2 == 0)
      out[e] = tiles[i];
    else
      out[e] = storedword(out[e] | (tiles[i] << 8));
  }
  // dest is replaced only here, once the whole map has been built, so each earlier return of false
  // leaves the caller's map untouched.
  dest.swap(out);
  return true;
}

bool decodestatewords(std::span<const uint8_t> bytes, size_t count, std::vector<int32_t>& values) {
  // Dividing the size, rather than multiplying count by 4, keeps the test free of overflow.
  // Surplus bytes are ignored, and values is left alone when there are too few.
  if (bytes.size() / 4 < count) return false;
  values.assign(count, 0);
  // The top byte is shifted as an unsigned value, because a byte of 128 or more would not fit a
  // signed int after a shift by 24.
  for (size_t i = 0; i < count; i++)
    values[i] = static_cast<int32_t>(bytes[4 * i] | (bytes[4 * i + 1] << 8) | (bytes[4 * i + 2] << 16) |
                                     (uint32_t(bytes[4 * i + 3]) << 24));
  return true;
}

// Does the work of loadnpcplacements on an image already in memory, through the same placenpcs, so
// both routes yield the same table.
void decodenpcplacements(std::span<const uint8_t> image) {
  IntArray raw(NPCPLACEMENTWORDS, 0);
  decodememoryimage(image, raw);
  placenpcs(raw);
}

void decodenpcdefinitions(std::span<const uint8_t> image) {
  IntArray raw(NPCDEFINITIONWORDS, 0);
  decodememoryimage(image, raw);
  definenpcs(raw);
}

// Nine words per NPC, in the order storemapstate writes them, which must also be the order of the
// NPCInst fields. Positions are already in pixels and carry their remainders, so nothing is scaled
// as in placenpcs. A short file is refused before any NPC is changed.
bool decodenpcstate(std::span<const uint8_t> bytes) {
  std::vector<int32_t> v;
  if (!decodestatewords(bytes, NPCSTATEBYTES / 4, v)) return false;
  for (int i = 0; i < NPCCOUNT; i++) {
    const int32_t* p = &v[static_cast<size_t>(i) * 9];
    world.map.npcs[i] = NPCInst{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]};
  }
  return true;
}

bool decodenpcdefstate(std::span<const uint8_t> bytes) {
  std::vector<int32_t> v;
  if (!decodestatewords(bytes, NPCDEFSTATEBYTES / 4, v)) return false;
  for (int d = 0; d < NPCDEFCOUNT; d++)
    for (int w = 0; w < NPCDEFWORDS; w++) world.map.npcdefs[d][w] = v[static_cast<size_t>(d) * NPCDEFWORDS + w];
  return true;
}

// A header that is too short or a negative width gives 0, and with a width of 0 foemapvalue
// answers 0 for every position.
int foemapwidth(std::span<const uint8_t> bytes) {
  return bytes.size() < FOEMAPWIDTHEND ? 0 : std::max(0, int(storedwordat(&bytes[7])));
}

void decodedoorlinks(std::span<const uint8_t> image, DoorLink (&links)[DOORLINKCOUNT]) {
  IntArray raw(DOORLINKWORDS, 0);
  decodememoryimage(image, raw);
  linkdoors(raw, links);
}

bool loadlayeredmap(const std::string& file, IntArray& dest, int layers) {
  int w, h;
  // The header is read on its own first, because the size in it decides how many bytes to ask for
  // in the second read.
  if (!layeredsize(file, w, h)) return false;
  // Only the bytes of the map's own layers are read.
  std::vector<uint8_t> bytes;
  if (!readfilestart(file, layeredmapbytes(w, h, layers), bytes)) return false;
  if (decodelayeredmap(bytes, dest, layers)) return true;
  if (bytes.size() >= LAYEREDHEADER)
    logdebug(file + ": " + std::to_string(w) + "x" + std::to_string(h) + " map is cut short (ignored)");
  return false;
}

void savelayeredmap(const std::string& file, const IntArray& map, int layers) {
  int w = mapwidth(map), h = mapheight(map);
  // Counts the tiles plus the 4 bytes of the two size words. The loop below starts at word 0 of
  // the array, so width and height are written ahead of the tiles and together with the image's 7
  // bytes form the header that layeredmapsize expects.
  int64_t bytes = int64_t(layers) * w * h + 4;
  if (!canwrite(file)) return;
  // The memory image's length field keeps the low 16 bits; the data itself
  // is written whole so that a large map survives.
  std::vector<uint8_t> out = encodememoryimage(IntArray(), 0);
  // For 200 x 200 tiles in 3 layers the count is 120004, and these two bytes hold 54468. The
  // loaders here take the size from width and height, not from this field.
  out[5] = static_cast<uint8_t>(bytes);
  out[6] = static_cast<uint8_t>(bytes >> 8);
  for (int64_t i = 0; i < bytes; i++) {
    size_t e = static_cast<size_t>(i / 2);
    // Words the array does not have are written as 0, so the file always has the length its size
    // words call for.
    int32_t v = e < map.size() ? map[e] : 0;
    out.push_back(static_cast<uint8_t>(i % 2 == 0 ? v : v >> 8));
  }
  writewholefile(file, out);
}

void mapreaderon() { mapsetup(world.map.tilemap, world.map.passmap, 0, 0); }

void refreshpage3() {
  // The text box backdrop wins over the script backdrop, and with neither set page 3 shows the
  // map's tileset. Backdrop numbers count from 1 with 0 for none, so a value of 1 loads picture 0.
  int backdrop = genword(GEN_TEXTBOXBACKDROP) > 0 ? genword(GEN_TEXTBOXBACKDROP) : genword(GEN_SCRIPTBACKDROP);
  if (backdrop > 0)
    pageload(world.session.gamebase + ".mxs", backdrop - 1, 3);
  else
    pageload(world.session.gamebase + ".til", gmapword(0), 3);
}

void loadmapparts(int map, int flags) {
  MapState& m = world.map;
  // The parts are independent bits and can be combined. A part whose lump cannot be read keeps its
  // present contents.
  if (flags & MAPPART_GMAP) {
    loadgmap(map);
    applygmap();
  }
  if (flags & MAPPART_NPCS) loadnpcplacements(map);
  if (flags & MAPPART_NPCDEFS) loadnpcdefinitions(map);
  if (flags & MAPPART_TILES) {
    std::string f = maplump(map, 't');
    if (canread(f)) loadlayeredmap(f, m.tilemap, 3);
  }
  if (flags & MAPPART_PASS) {
    std::string f = maplump(map, 'p');
    if (canread(f)) loadlayeredmap(f, m.passmap, 1);
  }
  // Runs once, after both tables are in, so that it does not work on new placements paired with
  // old definitions when both were asked for.
  if (flags & (MAPPART_NPCS | MAPPART_NPCDEFS)) refreshnpcvisibility();
}

void storemapstate(int number, int flags, const std::string& prefix) {
  MapState& m = world.map;
  // The number is appended to the prefix: "map" and 12 give map12_l.tmp for the NPC placements.
  // dropmapstate, in contrast, expects the prefix with the number already in it.
  std::string base = prefix + std::to_string(number);
  if (flags & MAPPART_GMAP) write32file(statefile(base, "_map.tmp"), std::vector<int32_t>(m.gmap.begin(), m.gmap.begin() + GMAPWORDS));
  if (flags & MAPPART_NPCS) {
    std::vector<int32_t> v;
    v.reserve(NPCCOUNT * 9);
    for (const NPCInst& n : m.npcs)
      for (int x : {n.x, n.y, n.xleft, n.yleft, n.id, n.dir, n.frame, n.extra1, n.extra2}) v.push_back(x);
    write32file(statefile(base, "_l.tmp"), v);
  }
  if (flags & MAPPART_NPCDEFS) {
    std::vector<int32_t> v;
    for (auto& d : m.npcdefs) v.insert(v.end(), d, d + NPCDEFWORDS);
    write32file(statefile(base, "_n.tmp"), v);
  }
  if (flags & MAPPART_TILES) savelayeredmap(statefile(base, "_t.tmp"), m.tilemap, 3);
  if (flags & MAPPART_PASS) savelayeredmap(statefile(base, "_p.tmp"), m.passmap, 1);
}

void restoremapstate(int number, int flags, const std::string& prefix, int noreload) {
  // Each requested part is taken from its state file if that is usable. Otherwise noreload
  // decides: 0 loads the part from the current map's lump, any other value keeps what is in
  // memory.
  MapState& m = world.map;
  std::string base = prefix + std::to_string(number);
  // A state kept by number ("state" prefix) belongs to whatever map is
  // current: the size check and the reload use the current map's lumps.
  int map = world.loop.curmap;
  std::vector<int32_t> v;
  if (flags & MAPPART_GMAP) {
    if (read32file(statefile(base, "_map.tmp"), v, GMAPWORDS))
      std::copy(v.begin(), v.end(), m.gmap.begin());
    else if (!noreload)
      loadmapparts(map, MAPPART_GMAP);
  }
  // The NPC state files: only the bytes of their tables are read.
  auto restorenpcs = [&](int flag, const char* suffix, size_t bytes, bool (*decode)(std::span<const uint8_t>)) {
    if (!(flags & flag)) return;
    std::vector<uint8_t> held;
    // Both decoders check the length before they write, so a failed one leaves the table whole for
    // the fallback or for noreload.
    if (readfilestart(statefile(base, suffix), bytes, held) && decode(held))
      refreshnpcvisibility();
    else if (!noreload)
      loadmapparts(map, flag);
  };
  restorenpcs(MAPPART_NPCS, "_l.tmp", NPCSTATEBYTES, decodenpcstate);
  restorenpcs(MAPPART_NPCDEFS, "_n.tmp", NPCDEFSTATEBYTES, decodenpcdefstate);
  // A tile state is used only when its size matches the map's own lump.
  auto restorelayered = [&](int flag, const char* suffix, char letter, IntArray& dest, int layers) {
    if (!(flags & flag)) return;
    std::string file = statefile(base, suffix);
    int sw, sh, lw, lh;
    // The order of the tests matters: the four sizes are compared only after both headers have
    // been read, as they are unset until then. A 40 x 30 state beside a 50 x 30 lump is not used.
    bool fits = layeredsize(file, sw, sh) && layeredsize(maplump(map, letter), lw, lh) && sw == lw && sh == lh;
    if (fits && loadlayeredmap(file, dest, layers)) return;
    if (!noreload) loadmapparts(map, flag);
  };
  restorelayered(MAPPART_TILES, "_t.tmp", 't', m.tilemap, 3);
  restorelayered(MAPPART_PASS, "_p.tmp", 'p', m.passmap, 1);
}

void dropmapstate(const std::string& prefix, int flags) {
  if (flags & MAPPART_GMAP) safedelete(statefile(prefix, "_map.tmp"));
  if (flags & MAPPART_NPCS) safedelete(statefile(prefix, "_l.tmp"));
  if (flags & MAPPART_NPCDEFS) safedelete(statefile(prefix, "_n.tmp"));
  if (flags & MAPPART_TILES) safedelete(statefile(prefix, "_t.tmp"));
  if (flags & MAPPART_PASS) safedelete(statefile(prefix, "_p.tmp"));
}

void dropallmapstates() {
  for (const plat::DirEntry& e : plat::listdir(world.session.workingfolder)) {
    const std::string& n = e.name;
    // The length test comes first because n.size() - 4 would wrap around for a shorter name. Other
    // .tmp files in the folder stay, since only names beginning with "map" or "state" are removed.
    if (e.isdir || n.size() < 4 || n.compare(n.size() - 4, 4, ".tmp") != 0) continue;
    if (n.rfind("map", 0) == 0 || n.rfind("state", 0) == 0) plat::removefile(world.session.workingfolder + n);
  }
}

int foemapvalue(int x, int y) {
  MapState& m = world.map;
  // x must be checked against the width, or it would run into the next row. y has no upper check
  // here: a row beyond the data ends in EOF, which counts as 0.
  if (!m.foemap || x < 0 || y < 0 || x >= m.foewidth) return 0;
  // The tiles start after 11 header bytes: with a width of 30, position (4, 2) is at byte 11 + 60
  // + 4 = 75.
  long at = 11 + static_cast<long>(y) * m.foewidth + x;
  if (std::fseek(m.foemap, at, SEEK_SET) != 0) return 0;
  int c = std::fgetc(m.foemap);
  return c == EOF ? 0 : c;
}

void closefoemap() {
  // Clearing the pointer makes a second call harmless, and the zero width goes with having no
  // file.
  if (world.map.foemap) std::fclose(world.map.foemap);
  world.map.foemap = nullptr;
  world.map.foewidth = 0;
}

std::string mapnametext(int map) {
  IntArray rec(40, 0);
  loadrecord(rec, world.session.gamebase + ".mn", 40, map);
  // Byte 0 of the record is the length of the name and the text starts at byte 1. A length above
  // 39 is cut to 39.
  int len = std::min(bytefromwords(rec, 0), 39);
  std::string s;
  for (int i = 0; i < len; i++) s += static_cast<char>(bytefromwords(rec, 1 + i));
  return s;
}

// A bad field is logged, while a bad definition number quietly gives 0. writenpcdef makes the same
// distinction and writes nothing in either case.
int readnpcdef(int def, int field) {
  if (field < 0 || field >= NPCDEFWORDS) {
    logdebug("Attempt to read NPC data out-of-range. offset=" + std::to_string(field));
    return 0;
  }
  if (def < 0 || def >= NPCDEFCOUNT) return 0;
  return world.map.npcdefs[def][field];
}

void writenpcdef(int def, int field, int value) {
  if (field < 0 || field >= NPCDEFWORDS) {
    logdebug("Attempt to write NPC data out-of-range. offset=" + std::to_string(field) +
             " value=" + std::to_string(value));
    return;
  }
  if (def < 0 || def >= NPCDEFCOUNT) return;
  world.map.npcdefs[def][field] = value;
}

void loaddoors(int map) {
  // Below version 2 no door record is read, and the door tables stay as they are.
  if (genword(GEN_VERSION) < 2) return;
  IntArray rec(300, 0);
  loadrecord(rec, world.session.gamebase + ".dox", 300, map);
  MapState& m = world.map;
  // The record has three blocks of 100 words: column, row and presence. Rows count from 1, as in
  // the NPC lump, and are kept that way in doory; usedoor and doorcheck allow for it.
  for (int i = 0; i < DOORCOUNT; i++) {
    m.doorx[i] = rec[i];
    m.doory[i] = rec[100 + i];
    setbit(m.doorpresent, 0, i, rec[200 + i] != 0);
  }
}

// Takes the first link that starts at door d and whose two tag conditions both hold, then moves
// the party through it. Later links for the same door serve as alternatives when the tags rule out
// an earlier one. If none fits, nothing happens.
void usedoor(int d) {
  MapState& m = world.map;
  LoopState& l = world.loop;
  std::string file = maplump(l.curmap, 'd');
  if (!fileexists(file)) {
    fatalscreen("Oh no! Map" + std::to_string(l.curmap) + " doorlinks missing");
    return;
  }
  IntArray raw(DOORLINKWORDS, 0);
  bsaveload(file, raw, "Oh no! Map" + std::to_string(l.curmap) + " doorlinks missing");
  DoorLink links[DOORLINKCOUNT];
  linkdoors(raw, links);
  for (const DoorLink& link : links) {
    if (link.door != d) continue;
    if (!tagcondition(link.tag1, true) || !tagcondition(link.tag2, true)) continue;
    int oldmap = l.curmap;
    int destdoor = link.destdoor;
    l.curmap = link.destmap;
    // The destination's doors are needed before entermap loads them again, because the leader's
    // position comes from the arrival door. Column 12 and row 6 become pixel (240, 100). With a
    // destdoor out of range the leader keeps his coordinates.
    loaddoors(l.curmap);
    if (destdoor >= 0 && destdoor < DOORCOUNT) {
      world.caravan.trailx[0] = m.doorx[destdoor] * 20;
      world.caravan.traily[0] = (m.doory[destdoor] - 1) * 20;
    }
    fadeoutcolor(0, 0, 0);
    l.fadecountdown = 2;
    m.afterbattle = false;
    // Must be set before entermap, which uses it to decide whether a vehicle is kept and clears it
    // at the end.
    m.samemap = l.curmap == oldmap;
    entermap();
    l.stepcount = varyvalue(100, 60);
    return;
  }
}

// forced is a door number counted from 1, or 0 for none: 0 makes forced - 1 equal -1, which
// matches no door. While riding, doors work only if bit 8 of ridestate[9] is set or a door is
// forced.
void doorcheck(int forced) {
  if (riding() && forced == 0 && (world.ridestate[9] & 8) == 0) return;
  const Caravan& c = world.caravan;
  // Pixel (240, 100) is tile (12, 5), which matches a door stored with column 12 and row 6.
  int tx = floordiv(c.trailx[0], 20), ty = floordiv(c.traily[0], 20);
  for (int d = 0; d < DOORCOUNT; d++) {
    if (!testbit(world.map.doorpresent, 0, d)) continue;
    bool here = world.map.doorx[d] == tx && world.map.doory[d] == ty + 1;
    if (here || d == forced - 1) {
      // The search has to stop here, because usedoor may have replaced the door tables with those
      // of another map.
      usedoor(d);
      return;
    }
  }
}

void entermap() {
  // The caller sets curmap, the leader's position in trail entry 0 and the flags afterbattle,
  // samemap and positionsrestored beforehand. The flags steer the steps below and are cleared at
  // the end, so each holds for one entry.
  MapState& m = world.map;
  LoopState& l = world.loop;
  Caravan& c = world.caravan;
  // 1. Remember the map being left.
  if (l.prevmap >= 0) {
    // gmap still belongs to the map being left, so this must precede step 3, which overwrites it.
    // Word 17 governs the NPCs and word 18 the tiles and walls: 1 saves them on leaving, and above
    // 1 the entry steps ignore any saved state and load the lumps.
    if (gmapword(17) == 1) storemapstate(l.prevmap, MAPPART_NPCDEFS | MAPPART_NPCS, "map");
    if (gmapword(18) == 1) storemapstate(l.prevmap, MAPPART_TILES | MAPPART_PASS, "map");
  }
  l.prevmap = l.curmap;
  // 3. General data.
  std::vector<int32_t> saved;
  if (read32file(statefile("map" + std::to_string(l.curmap), "_map.tmp"), saved, GMAPWORDS)) {
    std::copy(saved.begin(), saved.end(), m.gmap.begin());
    // The saved words bring no tileset or animation with them; the other branch gets these through
    // loadmapparts.
    applygmap();
  } else {
    loadmapparts(l.curmap, MAPPART_GMAP);
  }
  // 4. Music.
  if (!genbit(GEN_SUSPEND, SUSPEND_AMBIENTMUSIC)) {
    // A positive word n selects song n - 1, which is not restarted if already playing, and 0 means
    // silence. With -1 the current song goes on, except after a battle, when the song from before
    // it is resumed.
    int music = gmapword(1);
    if (music > 0) {
      if (currentsong() != music - 1) playsong(music - 1);
    } else if (music == 0) {
      stopsong();
    } else if (music == -1 && m.afterbattle) {
      if (l.prebattlesong >= 0)
        playsong(l.prebattlesong);
      else
        stopsong();
    }
  }
  // 5. The name.
  l.mapnametextshown = mapnametext(l.curmap);
  // 6. Tiles and passability.
  if (gmapword(18) > 1) {
    loadmapparts(l.curmap, MAPPART_TILES | MAPPART_PASS);
  } else {
    restoremapstate(l.curmap, MAPPART_TILES, "map", 0);
    restoremapstate(l.curmap, MAPPART_PASS, "map", 0);
  }
  mapreaderon();  // the walls of the first step come from this map
  // 7. NPCs.
  if (!m.afterbattle) {
    // After a battle this block is skipped: the NPCs stay as they are in memory and the map name
    // is not timed again.
    l.mapnameframes = gmapword(4);
    if (gmapword(17) > 1) {
      loadmapparts(l.curmap, MAPPART_NPCDEFS);
      loadmapparts(l.curmap, MAPPART_NPCS);
    } else {
      restoremapstate(l.curmap, MAPPART_NPCDEFS, "map", 0);
      restoremapstate(l.curmap, MAPPART_NPCS, "map", 0);
    }
  }
  // 8. NPC pictures.
  loadnpcwalkabouts();
  refreshnpcvisibility();
  // 9. Foemap: kept open while the map is current.
  std::string foe = maplump(l.curmap, 'e');
  std::FILE* f = std::fopen(foe.c_str(), "rb");
  if (f) {
    // The old file must be closed before the new handle is stored, since closefoemap closes
    // whatever m.foemap holds and then clears it.
    closefoemap();
    m.foemap = f;
    uint8_t head[FOEMAPWIDTHEND] = {};
    size_t got = std::fread(head, 1, sizeof head, f);
    m.foewidth = foemapwidth(std::span<const uint8_t>(head, got));
  } else {
    fatalscreen("Oh no! Map" + std::to_string(l.curmap) + " foemap is missing");
  }
  // 10. Doors.
  loaddoors(l.curmap);
  // 11. A vehicle does not come along to another map.
  if (!m.afterbattle && !m.samemap) forcedismount();
  // 12. The caravan.
  if (!m.afterbattle && !m.positionsrestored) {
    // The whole trail collapses onto the leader's entry, so the followers start on his tile
    // instead of at coordinates from the old map.
    for (int i = 1; i < TRAILLEN; i++) {
      c.trailx[i] = c.trailx[0];
      c.traily[i] = c.traily[0];
      c.traildir[i] = c.traildir[0];
    }
    for (int i = 0; i < TRAILLEN; i++) c.trailz[i] = 0;
  }
  if (m.positionsrestored) {
    fillcaravan();
    // Restored positions are taken as standing still, so no remainder of an unfinished step may be
    // left.
    c.xleft[0] = c.yleft[0] = 0;
    c.herospeed[0] = 4;
  }
  // 13. Riding on after a door to the same map or a loaded game.
  if (m.samemap && riding()) {
    // The four party members sit at trail entries 0, 5, 10 and 15. This has to follow step 12,
    // which may have set the heights to 0 and the speed to 4.
    for (int h = 0; h < 4; h++) c.trailz[5 * h] = world.ridestate[21];
    c.herospeed[0] = world.ridestate[8] == 3 ? 10 : world.ridestate[8];
  }
  // 14.
  l.talknpc = -1;
  refreshherotags();
  refreshitemtags();
  // 15. Scripts.
  if (m.afterbattle) {
    // The battle result is passed to the script. The map's own entry script is not run after a
    // battle, even when word 12 names no script.
    if (gmapword(12) > 0) triggerscript(gmapword(12), "afterbattle", {m.battleresult});
  } else if (gmapword(7) > 0) {
    triggerscript(gmapword(7), "map", {gmapword(8)});
  }
  // 16.
  m.afterbattle = m.samemap = m.positionsrestored = false;
}
