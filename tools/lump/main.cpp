// veltamor-lump: lists, extracts and packs lump archives.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/records.h"
#include "platform/platform.h"
#include "toolcommon.h"

namespace {

const char* TOOL = "veltamor-lump";

int listcmd(const std::string& archive) {
  std::vector<LumpInfo> lumps;
  std::string error;
  bool ok = listarchive(archive, lumps, error);
  for (const LumpInfo& l : lumps) std::printf("%10u  %s\n", l.size, l.name.c_str());
  if (!ok) {
    toolerror(TOOL, archive + ": " + error);
    return 1;
  }
  return 0;
}

int extractcmd(const std::string& archive, std::string dest, const std::vector<std::string>& names) {
  if (!fileexists(archive)) {
    toolerror(TOOL, "cannot read " + archive);
    return 1;
  }
  if (dest.empty()) dest = ".";
  if (!direxists(dest) && !plat::makedir(dest)) {
    toolerror(TOOL, "cannot make the folder " + dest);
    return 1;
  }
  if (dest.back() != '/') dest += '/';
  // Faults in the archive are reported here rather than in g_debug.txt.
  std::vector<LumpInfo> lumps;
  std::string error;
  bool ok = listarchive(archive, lumps, error);
  setdebuglogpath("/dev/null");
  if (names.empty()) {
    unpackarchive(archive, "", dest);
  } else {
    for (const std::string& n : names) unpackarchive(archive, n, dest);
  }
  if (!ok) {
    toolerror(TOOL, archive + ": " + error + " (the lumps before it were extracted)");
    return 1;
  }
  return 0;
}

int packcmd(const std::string& archive, const std::vector<std::string>& inputs) {
  std::vector<LumpEntry> entries;
  auto addfile = [&](const std::string& path) {
    LumpEntry e;
    e.name = namewithoutfolder(path);
    std::string error;
    if (!readtoolfile(path, e.data, error)) {
      toolerror(TOOL, error);
      return false;
    }
    entries.push_back(std::move(e));
    return true;
  };
  for (const std::string& in : inputs) {
    if (direxists(in)) {
      std::string folder = in.back() == '/' ? in : in + "/";
      for (const plat::DirEntry& d : plat::listdir(folder))
        if (!d.isdir && !addfile(folder + d.name)) return 1;
    } else if (!addfile(in)) {
      return 1;
    }
  }
  std::string error;
  if (!packarchive(archive, entries, error)) {
    toolerror(TOOL, error);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Lists, extracts and packs lump archives (.rpg games and .vkp script archives).", TOOL};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string(TOOL) + " " + VELTAMOR_VERSION);

  std::string archive, dest;
  std::vector<std::string> names, inputs;
  auto list = app.add_subcommand("list", "List the lumps of ARCHIVE with their sizes");
  list->add_option("archive", archive, "The archive")->required();
  auto extract = app.add_subcommand("extract", "Extract lumps (all, or the NAMEs given) into a folder");
  extract->add_option("archive", archive, "The archive")->required();
  extract->add_option("names", names, "Lump names to extract (default: all)");
  extract->add_option("-o,--output", dest, "Destination folder (default: the current folder)");
  auto pack = app.add_subcommand("pack", "Pack files (or every file of folders) into ARCHIVE, in order");
  pack->add_option("archive", archive, "The archive to write")->required();
  pack->add_option("inputs", inputs, "Files or folders")->required();
  CLI11_PARSE(app, argc, argv);

  if (*list) return listcmd(archive);
  if (*extract) return extractcmd(archive, dest, names);
  return packcmd(archive, inputs);
}
