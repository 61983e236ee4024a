// Record files of 16-bit stored words held as 32-bit integers, the shared
// record buffer, bit sets, stored strings, memory images, global texts,
// record sizes, and the numeric and file-name helpers used everywhere.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

using IntArray = std::vector<int32_t>;

// The record part of the engine's state: the record buffer's selection (an
// array target, or a video page), and the lumps that globaltext and
// recordsizeof read.
struct RecordsState {
  int32_t* array = nullptr;
  size_t arraysize = 0;
  int size = 0;     // record size in bytes
  int page = -1;    // -1 = array mode
  IntArray buffer = IntArray(32768, 0);  // the shared scratch array
  std::string globaltextfile;  // the ".stt" lump
  std::string binsizefile;     // "binsize.bin" in the working folder
  // Reports a missing or damaged lump the game cannot do without (the fatal
  // screen, set by resetengine); nullptr only logs the message.
  void (*fatalhook)(const std::string& message) = nullptr;
};

// Sign-extends the low 16 bits.
inline int32_t storedword(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }
// The stored word (signed, little-endian) at p[0], p[1].
inline int16_t storedwordat(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// The stored words of one record from its bytes: false (array untouched)
// when the bytes hold fewer than count words; a record longer than the array
// logs and fills what fits.
bool decoderecordwords(std::span<const uint8_t> bytes, int count, int32_t* array, size_t arraysize);
// Record `record` (of count words) from a file's bytes; false as above when
// the bytes end inside it or before it, or for a negative record number.
bool decoderecord(std::span<const uint8_t> file, int count, int record, int32_t* array, size_t arraysize);
// Open-file forms: record -1 reads or writes at the current position.
bool loadrecord(int32_t* array, size_t arraysize, std::FILE* file, int count, int record);
bool loadrecord(IntArray& array, std::FILE* file, int count, int record);
// Named-file form: a missing file logs and fills array[0..count-1] with 0.
bool loadrecord(IntArray& array, const std::string& filename, int count, int record);
bool loadrecord(int32_t* array, size_t arraysize, const std::string& filename, int count, int record);
void writerecord(const int32_t* array, std::FILE* file, int count, int record);
void writerecord(const IntArray& array, const std::string& filename, int count, int record);
void writerecord(const int32_t* array, const std::string& filename, int count, int record);

void selectrecordbuffer(int32_t* array, size_t arraysize, int size, int page);
void selectrecordbuffer(IntArray& array, int size, int page);
// Puts one record's bytes into the selected buffer (the array's stored
// words, or the page from the start of row); bytes the span lacks are 0.
void putbufferrecord(std::span<const uint8_t> bytes, int row);
// The record of the selected size from a file; a negative record number
// reads from the start of the file, as record 0.
void readbufferrecord(const std::string& filename, int record, int row);
void writebufferrecord(const std::string& filename, int record, int row);

void setbit(int32_t* set, size_t setsize, int w, int b, int value);
void setbit(IntArray& set, int w, int b, int value);
int testbit(const int32_t* set, int w, int b);
int testbit(const IntArray& set, int w, int b);

std::string readwordstring(const IntArray& array, int k, int maxlen);
std::string readcharstring(const IntArray& array, int k, int maxlen, int skip);
// Writers of the same packings (the inverse of the readers).
void writewordstring(IntArray& array, int k, const std::string& text, int maxlen);
void writecharstring(IntArray& array, int k, const std::string& text, int maxlen, int skip);
void wordstobytes(const IntArray& array, int byteoffset, std::string& text);
void bytestowords(const std::string& text, IntArray& array, int byteoffset);
int bytefromwords(const IntArray& array, int i);

int32_t readword(std::FILE* file, int64_t position);
void writeword(std::FILE* file, int64_t position, int32_t value);

// Reports a lump the game cannot do without through the fatal hook (the
// message is only logged when no hook is set).
void recordfatal(const std::string& message);

// Memory images: 0xFD, segment, offset, length, then stored words.
// True when bytes start with the mark 0xFD.
bool ismemoryimage(std::span<const uint8_t> bytes);
// The image's stored words into array, as many as the length field names
// and the array holds; header bytes and words past the end of bytes read as
// 0. The mark is not checked.
void decodememoryimage(std::span<const uint8_t> bytes, IntArray& array);
// A missing file, or one without the mark, shows the fatal screen (message).
void bsaveload(const std::string& filename, IntArray& array, const std::string& message);
void bsavewrite(const std::string& filename, const IntArray& array, int bytes);
// Encodes a memory image in memory (the builder and the map-state writer).
std::vector<uint8_t> encodememoryimage(const IntArray& array, int bytes);
// Every element as a stored word: its low 16 bits, little-endian.
std::vector<uint8_t> storedwordbytes(const IntArray& words);

// Global texts: 11-byte slots of the ".stt" lump (set by the session), a
// length byte then the characters.
constexpr int GLOBALTEXTSLOT = 11;
// An entry from the bytes at its slot on (as many as the file holds, up to
// 256): deflt when they hold no length byte or not all of its characters;
// at most maxlen characters.
std::string decodeglobaltext(std::span<const uint8_t> entry, const std::string& deflt, int maxlen);
std::string globaltext(int slot, const std::string& deflt, int maxlen);
// Slots 0..32 from the lump's first bytes: at most 10 characters each, as
// many as the bytes hold, empty past their end.
void decodeglobaltexts(std::span<const uint8_t> bytes, std::vector<std::string>& table);
void loadglobaltexts(std::vector<std::string>& table);
// The path of the ".stt" lump that globaltext reads.
void setglobaltextfile(const std::string& path);

// Record sizes of the binary lumps from "binsize.bin" in the working folder.
int recordsizeof(int kind);
// The length in bytes with which lump kind k was written (stored in
// "binsize.bin", or the length assumed when it is absent): records of that
// lump start at multiples of it.
int storedrecordsize(int kind);
// The same from the bytes of "binsize.bin" (or a start of them).
int decodestoredrecordsize(std::span<const uint8_t> binsize, int kind);
void setbinsizefile(const std::string& path);

int clampint(int v, int lo, int hi);
// a / b rounded towards minus infinity (b > 0): the tile of a pixel position
// that may be negative.
inline int floordiv(int a, int b) { return static_cast<int>(a >= 0 ? a / b : -((-int64_t(a) + b - 1) / b)); }
int wrapint(int v, int lo, int hi, int step);
std::string spacednumber(int n);
std::string formatduration(int64_t seconds, const std::string& format);
std::string namewithoutfolder(const std::string& path);
std::string namewithoutextension(const std::string& path);
std::string extensionof(const std::string& path);
