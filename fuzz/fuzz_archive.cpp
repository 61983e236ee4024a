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
#include "scratch.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = scratchfolder();
  const std::string archive = root + "in.rpg", dest = root + "out/";
  writewholefile(archive, std::vector<uint8_t>(data, data + size));
  removetree(dest.substr(0, dest.size() - 1));
  plat::makedir(dest);
  unpackarchive(archive, "", dest);
  std::vector<LumpInfo> lumps;
  std::string error;
  listarchive(archive, lumps, error);
  if (!lumps.empty()) unpackarchive(archive, lumps.back().name, dest);
  unpackarchive(archive, "*a*", dest);
  // The scratch folder holds exactly the archive and the destination.
  std::vector<plat::DirEntry> entries = plat::listdir(root);
  if (entries.size() != 2 || entries[0].name != "in.rpg" || entries[1].name != "out") {
    std::fprintf(stderr, "extraction wrote outside its destination folder\n");
    std::abort();
  }
  for (const plat::DirEntry& e : plat::listdir(dest))
    if (e.isdir) {
      std::fprintf(stderr, "extraction made a folder: %s\n", e.name.c_str());
      std::abort();
    }
  return 0;
}
