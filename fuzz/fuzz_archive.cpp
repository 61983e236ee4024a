// Fuzzes the lump-archive extraction: each input is written as an archive
// and extracted into a scratch folder, whole and with a single-lump mask,
// then listed. Nothing may appear outside the destination folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/workfolder.h"
#include "platform/platform.h"

namespace {

struct FuzzArchive {
  std::string root;     // scratch folder, ending in "/"
  std::string archive;  // root + "in.rpg"
  std::string dest;     // root + "out/"
};

FuzzArchive fuzz;

void cleanup() { removetree(fuzz.root.substr(0, fuzz.root.size() - 1)); }

void setup() {
  std::string made = plat::makeprivatedir(tempfolder() + "veltamor-fuzz-");
  if (made.empty()) std::abort();
  fuzz.root = made + "/";
  fuzz.archive = fuzz.root + "in.rpg";
  fuzz.dest = fuzz.root + "out/";
  setdebuglogpath("/dev/null");
  std::atexit(cleanup);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz.root.empty()) setup();
  writewholefile(fuzz.archive, std::vector<uint8_t>(data, data + size));
  removetree(fuzz.dest.substr(0, fuzz.dest.size() - 1));
  plat::makedir(fuzz.dest);
  unpackarchive(fuzz.archive, "", fuzz.dest);
  std::vector<LumpInfo> lumps;
  std::string error;
  listarchive(fuzz.archive, lumps, error);
  if (!lumps.empty()) unpackarchive(fuzz.archive, lumps.back().name, fuzz.dest);
  unpackarchive(fuzz.archive, "*a*", fuzz.dest);
  // The scratch folder holds exactly the archive and the destination.
  std::vector<plat::DirEntry> entries = plat::listdir(fuzz.root);
  if (entries.size() != 2 || entries[0].name != "in.rpg" || entries[1].name != "out") {
    std::fprintf(stderr, "extraction wrote outside its destination folder\n");
    std::abort();
  }
  for (const plat::DirEntry& e : plat::listdir(fuzz.dest))
    if (e.isdir) {
      std::fprintf(stderr, "extraction made a folder: %s\n", e.name.c_str());
      std::abort();
    }
  return 0;
}
