// The lump archive (a plain concatenation of named lumps) and the small file
// utilities the whole program uses. Folder arguments end in "/".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Extracts the lumps of archive whose lowercased name matches mask (empty:
// every lump) into destfolder, which ends in "/". Problems are logged and end
// the extraction; what was extracted before stays.
void unpackarchive(const std::string& archive, const std::string& mask, const std::string& destfolder);
// Copies source/name to destfolder when source is a folder; otherwise
// extracts the one lump name from the archive source.
void unpacklump(const std::string& source, const std::string& name, const std::string& destfolder);
bool wildcardmatch(const std::string& name, const std::string& mask);

bool fileexists(const std::string& path);
// Probe a file for reading (or reading and writing); a failure logs
// path + " unreadable (ignored)".
bool canread(const std::string& path);
bool canwrite(const std::string& path);
bool direxists(const std::string& path);
void filecopy(const std::string& source, const std::string& dest);
// Writes the names (without folder) of the entries matching mask (a path
// with wildcards, "folder/*.*") into listfile, one a line. kind 0 lists
// files, kind 16 folders. listfile is always created.
void listfiles(const std::string& mask, int kind, const std::string& listfile);
// The folder for temporary files, ending in "/": TMPDIR, TEMP or TMP when it
// names an existing folder, else /tmp, else the program's folder.
std::string tempfolder();
void safedelete(const std::string& path);

// Whole-file reads are bounded: by what the file's format can hold where
// the caller knows it, else by this.
constexpr uint64_t WHOLEFILEMAX = uint64_t(256) << 20;
// Reads a whole regular file of at most maxbytes. False, with out empty,
// when it cannot be opened or read, is not a regular file (errno EINVAL; a
// FIFO or a device is never opened for a blocking read) or is larger
// (errno EFBIG; nothing is read then).
bool readwholefile(const std::string& path, std::vector<uint8_t>& out, uint64_t maxbytes = WHOLEFILEMAX);
// Reads at most maxbytes from the start of a regular file (all of a shorter
// one); false as readwholefile, never for the size.
bool readfilestart(const std::string& path, uint64_t maxbytes, std::vector<uint8_t>& out);
// Reads at most maxbytes from byte offset on (fewer where the file ends,
// none when it ends before offset); false as readwholefile, never for the
// size. Record readers take only the bytes of the record they want.
bool readfilerange(const std::string& path, uint64_t offset, uint64_t maxbytes, std::vector<uint8_t>& out);
// "PATH is too large (N bytes, at most M)" or "PATH unreadable (...)": why
// a bounded read of path failed, from the errno it left.
std::string readfailure(const std::string& path, uint64_t maxbytes);
bool writewholefile(const std::string& path, const std::vector<uint8_t>& data);

// Writing archives: one entry in the same layout the reader takes.
struct LumpEntry {
  std::string name;
  std::vector<uint8_t> data;
};
// Encodes size as the archive's four size bytes (high half first, each half
// little-endian) and back.
void encodelumpsize(uint32_t size, uint8_t out[4]);
uint32_t decodelumpsize(const uint8_t in[4]);
// Builds an archive from entries. Returns false with a message when a name is
// empty, longer than 50 bytes or holds a path separator or a 0 byte.
bool packarchive(const std::string& archive, const std::vector<LumpEntry>& entries, std::string& error);
// Lists an archive's entries (name, size, data offset) without extracting;
// stops where the extraction would stop. Returns false on a fault, with the
// message the extraction logs.
struct LumpInfo {
  std::string name;
  uint32_t size;
  uint64_t offset;
};
bool listarchive(const std::string& archive, std::vector<LumpInfo>& out, std::string& error);
// The same walk without keeping the entries: visit is called for each one
// until it returns false.
bool walklumps(const std::string& archive, const std::function<bool(const LumpInfo&)>& visit, std::string& error);
// An archive holds at most this many lumps (every map's six lumps for the
// 32768 maps a game can number, and its other lumps, fit many times); an
// archive with more is damaged, and the walk stops there.
constexpr uint64_t MAXLUMPS = uint64_t(1) << 20;
