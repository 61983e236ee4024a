// Record files, the record buffer, bit sets, stored strings, memory images,
// global texts, record sizes and the shared helpers.
#include "engine/records.h"

#include <algorithm>
#include <cstring>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/video.h"
#include "platform/platform.h"

namespace {

// Puts the read position back, so loadrecord can measure the file between its seek and its read.
int64_t filelength(std::FILE* f) {
  long here = std::ftell(f);
  std::fseek(f, 0, SEEK_END);
  long len = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return len;
}

}  // namespace

// ---- Records ---------------------------------------------------------------

bool decoderecordwords(std::span<const uint8_t> bytes, int count, int32_t* array, size_t arraysize) {
  // Halving the byte count avoids doubling count, which could overflow. An odd last byte is
  // ignored: 5 bytes hold 2 words.
  if (count <= 0 || bytes.size() / 2 < static_cast<size_t>(count)) return false;
  if (static_cast<size_t>(count) > arraysize)
    logdebug("loadrecord: " + std::to_string(count) + " ints will not fit in " + std::to_string(arraysize) +
             " element array");
  size_t fit = std::min(static_cast<size_t>(count), arraysize);
  for (size_t i = 0; i < fit; i++) array[i] = storedwordat(bytes.data() + 2 * i);
  return true;
}

// Record 3 of 40 words starts at byte 3 * 40 * 2 = 240. An offset exactly at the end passes the
// check here and gives an empty span, which decoderecordwords then refuses.
bool decoderecord(std::span<const uint8_t> file, int count, int record, int32_t* array, size_t arraysize) {
  if (count <= 0 || record < 0) return false;
  uint64_t at = uint64_t(record) * uint64_t(count) * 2;
  if (at > file.size()) return false;
  return decoderecordwords(file.subspan(static_cast<size_t>(at)), count, array, arraysize);
}

// The whole record must be in the file before anything is read, so a short file leaves the array
// untouched. After a success the position stands behind the record, and repeated calls with record
// -1 walk through consecutive records.
bool loadrecord(int32_t* array, size_t arraysize, std::FILE* file, int count, int record) {
  if (count <= 0 || !file) return false;
  if (record >= 0) std::fseek(file, static_cast<long>(int64_t(record) * count * 2), SEEK_SET);
  int64_t pos = std::ftell(file);
  int64_t len = filelength(file);
  if (pos < 0 || len < pos + int64_t(count) * 2) return false;
  std::vector<uint8_t> raw(static_cast<size_t>(count) * 2);
  if (std::fread(raw.data(), 1, raw.size(), file) != raw.size()) return false;
  return decoderecordwords(raw, count, array, arraysize);
}

bool loadrecord(IntArray& array, std::FILE* file, int count, int record) {
  return loadrecord(array.data(), array.size(), file, count, record);
}

// Only a file that fails canread clears the array. A record cut short by the end of the file also
// returns false but leaves the old contents, so false alone does not mean zeros.
bool loadrecord(int32_t* array, size_t arraysize, const std::string& filename, int count, int record) {
  if (!canread(filename)) {
    logdebug("File not found loading record " + std::to_string(record) + " from " + filename);
    // A negative count must become 0 before the cast: as a size_t it would be huge and the whole
    // array would be cleared.
    size_t n = std::min(static_cast<size_t>(std::max(count, 0)), arraysize);
    std::fill(array, array + n, 0);
    return false;
  }
  if (count <= 0) return false;
  // Record -1 is the current position, the start of a file just opened.
  const uint64_t at = record >= 0 ? uint64_t(record) * uint64_t(count) * 2 : 0;
  std::vector<uint8_t> raw;
  if (!readfilerange(filename, at, uint64_t(count) * 2, raw)) return false;
  return decoderecordwords(raw, count, array, arraysize);
}

bool loadrecord(IntArray& array, const std::string& filename, int count, int record) {
  return loadrecord(array.data(), array.size(), filename, count, record);
}

// The array must hold at least count elements, as its size is not known here. Each element is cut
// to its low 16 bits, low byte first: 0x1234 is written as 34 12 and -1 as FF FF.
void writerecord(const int32_t* array, std::FILE* file, int count, int record) {
  if (count <= 0 || !file) return;
  if (record >= 0) std::fseek(file, static_cast<long>(int64_t(record) * count * 2), SEEK_SET);
  std::vector<uint8_t> raw(static_cast<size_t>(count) * 2);
  for (int i = 0; i < count; i++) {
    raw[2 * i] = static_cast<uint8_t>(array[i]);
    raw[2 * i + 1] = static_cast<uint8_t>(array[i] >> 8);
  }
  std::fwrite(raw.data(), 1, raw.size(), file);
}

void writerecord(const int32_t* array, const std::string& filename, int count, int record) {
  if (!canwrite(filename)) return;
  // "r+b" keeps the other records: "wb" would empty the file. It does not create a file, so a
  // missing one is left missing and nothing is written.
  std::FILE* f = std::fopen(filename.c_str(), "r+b");
  if (!f) return;
  writerecord(array, f, count, record);
  std::fclose(f);
}

// An array shorter than count still writes a whole record (the missing
// elements as 0), so that the record lands at record * count * 2.
void writerecord(const IntArray& array, const std::string& filename, int count, int record) {
  if (count > static_cast<int>(array.size())) {
    // Padding a copy leaves the caller's array at its own length.
    IntArray padded(array);
    padded.resize(static_cast<size_t>(count), 0);
    writerecord(padded.data(), filename, count, record);
    return;
  }
  writerecord(array.data(), filename, count, record);
}

// ---- Record buffer ---------------------------------------------------------

void selectrecordbuffer(int32_t* array, size_t arraysize, int size, int page) {
  // The selection is shared state that putbufferrecord, readbufferrecord and writebufferrecord
  // work from, so it has to be made before they are called. The array is borrowed, not owned, and
  // must outlive the selection. A page of 0 or more takes precedence over the array.
  RecordsState& r = eng.records;
  r.array = array;
  r.arraysize = arraysize;
  r.size = std::max(size, 0);
  r.page = page;
  // Array mode (-1) and page numbers out of range leave the current video page as it was.
  if (page >= 0 && page < PAGECOUNT) eng.video.currentpage = page;
}

// Only the vector's data pointer is kept, so resizing the vector later can leave the selection
// pointing at freed memory. Select it again after a resize.
void selectrecordbuffer(IntArray& array, int size, int page) {
  selectrecordbuffer(array.data(), array.size(), size, page);
}

// In page mode each byte is one pixel, and a record longer than the rest of its row runs on into
// the next row. In array mode row is ignored and two bytes make one element.
void putbufferrecord(std::span<const uint8_t> bytes, int row) {
  RecordsState& r = eng.records;
  const size_t size = static_cast<size_t>(r.size);
  auto byteat = [&](size_t i) -> uint8_t { return i < bytes.size() && i < size ? bytes[i] : 0; };
  if (r.page >= 0) {
    uint8_t* px = pagepixels(r.page);
    if (!px) return;
    int64_t start = int64_t(row) * PAGEW;
    for (size_t i = 0; i < size; i++) {
      int64_t o = start + int64_t(i);
      // The test is made for each byte, so a record partly off the page still puts down the part
      // that lies on it. On a 320-wide page, 400 bytes from the last row set 320 pixels and drop
      // 80.
      if (o >= 0 && o < PAGESIZE) px[o] = byteat(i);
    }
  } else if (r.array) {
    // An odd size rounds up: 5 bytes fill 3 elements, the last with a high byte of 0, because
    // byteat gives 0 from the record size on.
    size_t words = std::min((size + 1) / 2, r.arraysize);
    for (size_t j = 0; j < words; j++) r.array[j] = static_cast<int16_t>(byteat(2 * j) | (byteat(2 * j + 1) << 8));
  }
}

// Offsets are multiples of the selected size in bytes, not of a word count as in loadrecord: with
// size 40, record 3 starts at byte 120. If the file cannot be read, the buffer keeps its contents.
void readbufferrecord(const std::string& filename, int record, int row) {
  RecordsState& r = eng.records;
  if (!canread(filename)) return;
  // A negative record number cannot be sought to: the read starts at the
  // start of the file. Bytes past the end read as 0.
  const uint64_t at = record > 0 ? uint64_t(record) * uint64_t(r.size) : 0;
  std::vector<uint8_t> raw;
  if (!readfilerange(filename, at, uint64_t(r.size), raw)) return;
  putbufferrecord(raw, row);
}

void writebufferrecord(const std::string& filename, int record, int row) {
  RecordsState& r = eng.records;
  if (!canwrite(filename)) return;
  // Starting from zeros lets a record be written at its full size even when part of it lies off
  // the page or past the end of the array.
  std::vector<uint8_t> raw(static_cast<size_t>(r.size), 0);
  if (r.page >= 0) {
    const uint8_t* px = pagepixels(r.page);
    if (!px) return;
    int64_t start = int64_t(row) * PAGEW;
    for (int64_t i = 0; i < r.size; i++) {
      int64_t o = start + i;
      if (o >= 0 && o < PAGESIZE) raw[static_cast<size_t>(i)] = px[o];
    }
  } else if (r.array) {
    for (size_t i = 0; i < raw.size(); i++) {
      size_t j = i / 2;
      if (j >= r.arraysize) break;
      // Even bytes come from the low half of an element and odd ones from the high half: byte 5 is
      // the high half of element 2.
      raw[i] = static_cast<uint8_t>(i % 2 == 0 ? r.array[j] : r.array[j] >> 8);
    }
  }
  std::FILE* f = std::fopen(filename.c_str(), "r+b");
  if (!f) return;
  std::fseek(f, static_cast<long>(int64_t(record) * r.size), SEEK_SET);
  if (!raw.empty()) std::fwrite(raw.data(), 1, raw.size(), f);
  std::fclose(f);
}

// ---- Bit sets --------------------------------------------------------------

void setbit(int32_t* set, size_t setsize, int w, int b, int value) {
  // Each element holds 16 bits, counted from element w: w 10 and b 35 give element 12 and bit 3,
  // so the mask is 8. A negative bit, or an element outside the set, is logged and changes
  // nothing.
  int64_t element = int64_t(w) + (b >= 0 ? b / 16 : -((15 - b) / 16));
  if (b < 0 || element < 0 || element >= static_cast<int64_t>(setsize)) {
    logdebug("setbit overflow: ub " + std::to_string(int64_t(setsize) - 1) + ", w " + std::to_string(w) + ", b " +
             std::to_string(b));
    return;
  }
  // The element is not sign-extended afterwards: setting bit 15 of a 0 gives 32768, not -32768.
  // testbit and writerecord look only at the low 16 bits, so both forms mean the same to them.
  int32_t mask = 1 << (b % 16);
  if (value)
    set[element] |= mask;
  else
    set[element] &= ~mask;
}

void setbit(IntArray& set, int w, int b, int value) { setbit(set.data(), set.size(), w, b, value); }

// Nothing is checked here: b must not be negative and element w + b / 16 must exist. The IntArray
// form makes these checks first.
int testbit(const int32_t* set, int w, int b) { return (set[w + b / 16] >> (b % 16)) & 1; }

// A bit outside the set reads as 0 without a log message, where setbit would log one.
int testbit(const IntArray& set, int w, int b) {
  int64_t element = int64_t(w) + b / 16;
  if (b < 0 || element < 0 || element >= static_cast<int64_t>(set.size())) return 0;
  return testbit(set.data(), w, b);
}

// ---- Stored strings --------------------------------------------------------

static int32_t elementat(const IntArray& a, int64_t i) {
  // Reading outside the array gives 0. The string readers and encodememoryimage count on this when
  // a stored length or a requested size goes past the end.
  return i >= 0 && i < static_cast<int64_t>(a.size()) ? a[static_cast<size_t>(i)] : 0;
}

// Byte 7 is the high half of element 3. The masks remove the sign extension, so an element of -2
// gives the bytes 0xFE and 0xFF.
int bytefromwords(const IntArray& array, int i) {
  if (i < 0) return 0;
  int32_t e = elementat(array, i / 2);
  return i % 2 == 0 ? (e & 0xFF) : ((e >> 8) & 0xFF);
}

// Element k holds the length, and the characters follow two to an element from k + 1. With k = 4
// the first character is byte 2 * 5 = 10, the low half of element 5.
std::string readwordstring(const IntArray& array, int k, int maxlen) {
  int len = clampint(elementat(array, k), 0, maxlen);
  std::string s;
  for (int i = 0; i < len; i++) s += static_cast<char>(bytefromwords(array, 2 * (k + 1) + i));
  return s;
}

// Here each character has an element of its own, and skip leaves a gap after the length: with k =
// 0 and skip = 1 the length is in element 0 and the first character in element 2.
std::string readcharstring(const IntArray& array, int k, int maxlen, int skip) {
  int len = clampint(elementat(array, k), 0, maxlen);
  std::string s;
  for (int i = 1; i <= len; i++) {
    int32_t v = elementat(array, int64_t(k) + skip + i);
    // Such elements are left out, so the result can be shorter than the stored length. Negative
    // values pass and keep their low 8 bits.
    if (v >= 256) continue;
    s += static_cast<char>(v & 0xFF);
  }
  return s;
}

void writewordstring(IntArray& array, int k, const std::string& text, int maxlen) {
  int len = clampint(static_cast<int>(text.size()), 0, maxlen);
  if (k < 0 || k >= static_cast<int>(array.size())) return;
  array[k] = len;
  for (int i = 0; i < len; i++) {
    int64_t e = int64_t(k) + 1 + i / 2;
    if (e >= static_cast<int64_t>(array.size())) break;
    uint8_t c = static_cast<uint8_t>(text[i]);
    int32_t v = array[e] & 0xFFFF;
    // Only one half of the element changes: "AB" gives 0x4241. After a text of odd length the last
    // high half keeps its earlier content, which the stored length tells readers to ignore.
    v = i % 2 == 0 ? ((v & 0xFF00) | c) : ((v & 0x00FF) | (c << 8));
    // Brings the value back to the signed form that loaded words have: 0xC341 becomes -15551.
    array[e] = storedword(v);
  }
}

void writecharstring(IntArray& array, int k, const std::string& text, int maxlen, int skip) {
  int len = clampint(static_cast<int>(text.size()), 0, maxlen);
  if (k < 0 || k >= static_cast<int>(array.size())) return;
  array[k] = len;
  for (int i = 1; i <= len; i++) {
    int64_t e = int64_t(k) + skip + i;
    if (e >= static_cast<int64_t>(array.size())) break;
    // Going through uint8_t stores characters above 127 as 128 to 255 instead of as negative
    // numbers.
    array[e] = static_cast<uint8_t>(text[i - 1]);
  }
}

// The current length of text decides how many bytes are read, so the caller must size it first.
// Bytes outside the array become 0.
void wordstobytes(const IntArray& array, int byteoffset, std::string& text) {
  for (size_t i = 0; i < text.size(); i++) text[i] = static_cast<char>(bytefromwords(array, byteoffset + int(i)));
}

void bytestowords(const std::string& text, IntArray& array, int byteoffset) {
  for (size_t i = 0; i < text.size(); i++) {
    int64_t pos = int64_t(byteoffset) + int64_t(i);
    int64_t e = pos / 2;
    if (pos < 0 || e >= static_cast<int64_t>(array.size())) continue;
    uint8_t c = static_cast<uint8_t>(text[i]);
    // A low byte replaces the whole element and a high byte keeps the low one. A text that ends on
    // a low byte thus clears the half after it, while one that starts at an odd offset preserves
    // the half before it.
    int32_t v = pos % 2 == 0 ? c : ((array[e] & 0xFF) | (c << 8));
    array[e] = storedword(v);
  }
}

// ---- Single words ----------------------------------------------------------

int32_t readword(std::FILE* file, int64_t position) {
  // Positions count from 1, so position 1 is the first byte, and -1 reads on from the current
  // position. Other positions below 1 and a short read give 0, which cannot be told from a stored
  // 0.
  if (!file || position < -1 || position == 0) return 0;
  if (position > 0) std::fseek(file, static_cast<long>(position - 1), SEEK_SET);
  uint8_t b[2] = {0, 0};
  if (std::fread(b, 1, 2, file) != 2) return 0;
  return storedwordat(b);
}

// Positions work as in readword. With -1 there is no seek, so the caller must seek or flush when
// it switches between reading and writing on one stream, as the C library requires.
void writeword(std::FILE* file, int64_t position, int32_t value) {
  if (!file || position < -1 || position == 0) return;
  if (position > 0) std::fseek(file, static_cast<long>(position - 1), SEEK_SET);
  uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  std::fwrite(b, 1, 2, file);
}

// ---- Memory images ---------------------------------------------------------

void recordfatal(const std::string& message) {
  // Control returns to the caller when no hook is set or when the hook returns, so callers still
  // have to handle the failure themselves.
  if (eng.records.fatalhook)
    eng.records.fatalhook(message);
  else
    logdebug(message);
}

void bsaveload(const std::string& filename, IntArray& array, const std::string& message) {
  // The caller sizes the array beforehand, as its size limits the read: 100 elements need 7 header
  // bytes and 200 more.
  std::vector<uint8_t> bytes;
  // The image's words past the array are never used: only what it holds is
  // read.
  if (!plat::isfile(filename) || !readfilestart(filename, 7 + 2 * uint64_t(array.size()), bytes)) {
    recordfatal(message);
    return;
  }
  // An image without its mark is reported, and what it holds still read.
  if (!ismemoryimage(bytes)) {
    recordfatal(message);
    if (bytes.empty()) return;
  }
  decodememoryimage(bytes, array);
}

bool ismemoryimage(std::span<const uint8_t> bytes) { return !bytes.empty() && bytes[0] == 0xFD; }

void decodememoryimage(std::span<const uint8_t> bytes, IntArray& array) {
  auto byteat = [&](size_t i) -> uint32_t { return i < bytes.size() ? bytes[i] : 0; };
  // The length counts bytes, low byte first: 0x2C 0x01 is 300, or 150 words. Elements after the
  // last decoded word keep their old values.
  size_t length = byteat(5) | (byteat(6) << 8);
  size_t n = std::min(length / 2, array.size());
  for (size_t i = 0; i < n; i++) array[i] = static_cast<int16_t>(byteat(7 + 2 * i) | (byteat(8 + 2 * i) << 8));
}

std::vector<uint8_t> encodememoryimage(const IntArray& array, int bytes) {
  bytes = std::max(bytes, 0);
  std::vector<uint8_t> out;
  out.reserve(7 + static_cast<size_t>(bytes));
  out.push_back(0xFD);
  // This segment and the offset of 0 only fill their places in the header: decodememoryimage does
  // not look at them.
  out.push_back(0x99);
  out.push_back(0x99);
  out.push_back(0);
  out.push_back(0);
  // The length field has 16 bits, so bytes must stay below 65536 for the image to be decoded in
  // full.
  out.push_back(static_cast<uint8_t>(bytes));
  out.push_back(static_cast<uint8_t>(bytes >> 8));
  for (int i = 0; i < bytes / 2; i++) {
    int32_t v = elementat(array, i);
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  // An odd size ends with half an element: 5 bytes are elements 0 and 1 and the low byte of
  // element 2.
  if (bytes % 2) out.push_back(static_cast<uint8_t>(elementat(array, bytes / 2)));
  return out;
}

// Unlike a memory image this has no header or length, so a reader has to know the number of
// elements.
std::vector<uint8_t> storedwordbytes(const IntArray& words) {
  std::vector<uint8_t> out;
  out.reserve(2 * words.size());
  for (int32_t v : words) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  return out;
}

// The size is in bytes, not elements: saving 100 elements takes 200.
void bsavewrite(const std::string& filename, const IntArray& array, int bytes) {
  if (!canwrite(filename)) return;
  writewholefile(filename, encodememoryimage(array, bytes));
}

// ---- Global texts ----------------------------------------------------------

void setglobaltextfile(const std::string& path) { eng.records.globaltextfile = path; }

// The stored length is checked in full before maxlen cuts the text: a length of 12 with 9
// characters behind it gives deflt even when maxlen is 5. A length of 0 is a defined, empty text
// and does not give deflt.
std::string decodeglobaltext(std::span<const uint8_t> entry, const std::string& deflt, int maxlen) {
  // A slot past the end of the file, or an entry whose characters the file
  // does not hold in full, is not defined by the game: the default stands.
  if (entry.empty() || entry.size() < size_t(1) + entry[0]) return deflt;
  size_t n = std::min<size_t>(entry[0], static_cast<size_t>(std::max(maxlen, 0)));
  return std::string(entry.begin() + 1, entry.begin() + 1 + static_cast<long>(n));
}

std::string globaltext(int slot, const std::string& deflt, int maxlen) {
  if (slot < 0) return deflt;
  // The length byte and the most characters it can name.
  std::vector<uint8_t> entry;
  // Reading 256 bytes and not just one slot allows a long text to run on over the slots after it:
  // slot 2 starts at byte 22 and may reach byte 277.
  if (!readfilerange(eng.records.globaltextfile, uint64_t(slot) * GLOBALTEXTSLOT, 256, entry)) return deflt;
  return decodeglobaltext(entry, deflt, maxlen);
}

// When the file cannot be read the table keeps its earlier texts; it is not cleared.
void loadglobaltexts(std::vector<std::string>& table) {
  std::vector<uint8_t> bytes;
  if (!readfilestart(eng.records.globaltextfile, 33 * GLOBALTEXTSLOT, bytes)) return;
  decodeglobaltexts(bytes, table);
}

void decodeglobaltexts(std::span<const uint8_t> bytes, std::vector<std::string>& table) {
  if (table.size() < 33) table.resize(33);
  for (int i = 0; i <= 32; i++) {
    size_t at = static_cast<size_t>(i) * GLOBALTEXTSLOT;
    if (at >= bytes.size()) {
      table[i].clear();
      continue;
    }
    // The limit of 10 keeps a text inside its own 11-byte slot, where globaltext would let it run
    // on.
    int len = std::min<int>(bytes[at], 10);
    std::string s;
    for (int c = 0; c < len && at + 1 + c < bytes.size(); c++) s += static_cast<char>(bytes[at + 1 + c]);
    table[i] = s;
  }
}

// ---- Record sizes ----------------------------------------------------------

void setbinsizefile(const std::string& path) { eng.records.binsizefile = path; }

namespace {
// Sizes in bytes by kind, for entries the stored sizes do not reach. A 0 here lets OWNSIZE decide
// in recordsizeof.
constexpr int ASSUMEDSIZE[] = {0, 64, 0, 0, 40};
// The least size in bytes for each kind. Both tables must keep five entries in the same order, as
// the checks for kinds 0 to 4 guard the indexing.
constexpr int OWNSIZE[] = {120, 84, 32, 34, 44};
}  // namespace

int decodestoredrecordsize(std::span<const uint8_t> binsize, int kind) {
  if (kind < 0 || kind > 4) return 0;
  const size_t at = 2 * static_cast<size_t>(kind);
  // Each kind is checked by itself, so 4 bytes still give the stored sizes of kinds 0 and 1, and
  // the others get assumed ones.
  return binsize.size() >= at + 2 ? storedwordat(binsize.data() + at) : ASSUMEDSIZE[kind];
}

// The file is read again at each call, up to the end of the entry wanted, so a new path or changed
// file counts from the next call on.
int storedrecordsize(int kind) {
  if (kind < 0 || kind > 4) return 0;
  std::vector<uint8_t> bytes;  // a missing file leaves it empty
  readfilestart(eng.records.binsizefile, uint64_t(2 * kind + 2), bytes);
  return decodestoredrecordsize(bytes, kind);
}

// The result is in words, and may be more than a stored record holds: a stored size of 100 with an
// own size of 120 gives 60 words. Use storedrecordsize, not this, to find where a record starts.
int recordsizeof(int kind) {
  if (kind < 0 || kind > 4) return 0;
  return std::max(storedrecordsize(kind), OWNSIZE[kind]) / 2;
}

// ---- Numbers and names -----------------------------------------------------

int clampint(int v, int lo, int hi) { return v > hi ? hi : std::max(v, lo); }

int wrapint(int v, int lo, int hi, int step) {
  // The sum and the range are 64-bit so that values near the limits of int do not overflow.
  int64_t r = int64_t(v) + step;
  int64_t range = int64_t(hi) - lo + 1;
  // An empty range gives lo, and this also keeps the divisor below from being 0.
  if (range <= 0) return lo;
  // The remainder handles steps longer than the range. For 0 to 4, going from 4 by 1 gives 0, and
  // going from 0 by -7 gives 4 - 6 % 5 = 3.
  if (r > hi) r = lo + (r - hi - 1) % range;
  if (r < lo) r = hi - (lo - r - 1) % range;
  return static_cast<int>(r);
}

// The space stands where a minus sign would: 5 gives " 5" and -5 gives "-5".
std::string spacednumber(int n) {
  std::string s = std::to_string(n);
  return n >= 0 ? " " + s : s;
}

// Small letters give running totals and capitals two-digit clock parts: for 3725 seconds
// "%H:%M:%S" gives 01:02:05 and "%m" gives 62.
std::string formatduration(int64_t seconds, const std::string& format) {
  auto two = [](int64_t v) {
    std::string s = std::to_string(v);
    return v < 10 ? "0" + s : s;
  };
  std::string out;
  for (size_t i = 0; i < format.size(); i++) {
    char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    // Steps on to the code letter, so that the loop goes on after it. A percent sign at the very
    // end is dropped.
    if (++i >= format.size()) break;
    switch (format[i]) {
      case 'H': out += two((seconds / 3600) % 60); break;
      case 'M': out += two((seconds / 60) % 60); break;
      case 'S': out += two(seconds % 60); break;
      case 'h': out += std::to_string(seconds / 3600); break;
      case 'm': out += std::to_string(seconds / 60); break;
      case 's': out += std::to_string(seconds); break;
      case '%': out += '%'; break;
      default: break;  // an unknown code is dropped with its percent sign
    }
  }
  return out;
}

// A path that ends in a slash gives an empty name.
std::string namewithoutfolder(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A dot inside a folder name is not an extension: Linux folders often have
// dots ("/home/me/my.games/quest"), and cutting there would name the wrong
// file (the save file of a game folder, for one).
std::string namewithoutextension(const std::string& path) {
  // Only the last dot counts: "quest.old.sav" becomes "quest.old".
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return path;
  return path.substr(0, dot);
}

// The dot is not part of the result and the letter case is kept. A name that ends in a dot gives
// "", the same as one without a dot.
std::string extensionof(const std::string& path) {
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return "";
  return path.substr(dot + 1);
}
