// The lump archive (a plain concatenation of named lumps) and the small file
// utilities the whole program uses. Folder arguments end in "/".
#pragma once

#include <cstdint>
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

// Reads a whole file; false when it cannot be opened.
bool readwholefile(const std::string& path, std::vector<uint8_t>& out);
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
