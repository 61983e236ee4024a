// veltamor-lump: lists, extracts and packs lump archives.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/records.h"
#include "pictures.h"
#include "platform/platform.h"
#include "toolcommon.h"

namespace {

const char* TOOL = "veltamor-lump";

// Used only to compare names. The cast to unsigned char is needed because tolower is undefined for
// negative values, which a plain char may hold for non-ASCII letters.
std::string lowercase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

int listcmd(const std::string& archive) {
  std::vector<LumpInfo> lumps;
  std::string error;
  bool ok = listarchive(archive, lumps, error);
  // Printed before the result is checked, so a damaged archive still shows the lumps that were
  // found ahead of the fault.
  for (const LumpInfo& l : lumps) std::printf("%10u  %s\n", l.size, l.name.c_str());
  if (!ok) {
    toolerror(TOOL, fileexists(archive) ? archive + ": " + error : "cannot read " + archive);
    return 1;
  }
  return 0;
}

// Lists the archive first, to learn its names and any fault, then lets unpackarchive write the
// files. The exit code is 1 when a name matched nothing or the archive is damaged, even though
// other lumps may have been extracted.
int extractcmd(const std::string& archive, std::string dest, const std::vector<std::string>& names) {
  if (!fileexists(archive)) {
    toolerror(TOOL, "cannot read " + archive);
    return 1;
  }
  // An empty destination becomes the current folder here, before dest.back() is called, which
  // needs at least one character. The closing slash lets file names be appended directly.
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
  int code = 0;
  if (names.empty()) {
    // The empty mask asks for all lumps.
    unpackarchive(archive, "", dest);
  } else {
    for (const std::string& n : names) {
      // A name may be a wildcard mask; letter case does not count.
      const std::string mask = lowercase(n);
      bool found = std::any_of(lumps.begin(), lumps.end(),
                               [&](const LumpInfo& l) { return wildcardmatch(lowercase(l.name), mask); });
      if (found) {
        unpackarchive(archive, n, dest);
      } else if (ok) {  // a damaged archive is reported below
        // An unmatched name does not end the loop: the remaining names are still extracted, and
        // only the exit code remembers the failure.
        toolerror(TOOL, archive + " has no lump " + n);
        code = 1;
      }
    }
  }
  if (!ok) {
    toolerror(TOOL, archive + ": " + error + " (the lumps before it were extracted)");
    return 1;
  }
  return code;
}

// Reads all inputs into memory and checks them before packarchive is called, so an unreadable file
// or a name clash ends the command with no archive written. Entries keep the order of the inputs.
int packcmd(const std::string& archive, const std::vector<std::string>& inputs) {
  std::vector<LumpEntry> entries;
  auto addfile = [&](const std::string& path) {
    LumpEntry e;
    // Only the last part of the path becomes the lump name, so "a/x.t" and "b/x.t" clash in the
    // check further down.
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
      // Folders are not entered recursively: subfolders are skipped, and a file that cannot be
      // read ends the whole command.
      for (const plat::DirEntry& d : plat::listdir(folder))
        if (!d.isdir && !addfile(folder + d.name)) return 1;
    } else if (!addfile(in)) {
      return 1;
    }
  }
  // Reached when the inputs are folders without files of their own.
  if (entries.empty()) {
    toolerror(TOOL, "no files to pack into " + archive);
    return 1;
  }
  // The game finds a lump by its name in lower case: two inputs of one name
  // would leave the second unreachable.
  for (size_t i = 0; i < entries.size(); i++)
    for (size_t j = 0; j < i; j++)
      if (lowercase(entries[i].name) == lowercase(entries[j].name)) {
        toolerror(TOOL, "two inputs give the lump " + entries[i].name);
        return 1;
      }
  std::string error;
  if (!packarchive(archive, entries, error)) {
    toolerror(TOOL, error);
    return 1;
  }
  return 0;
}

// Converts a PNG picture into the bytes of a picture lump.
int picturecmd(const std::string& kind, const std::string& input, const std::string& output,
               const std::string& palettefile, int spritekind, bool mas) {
  Picture picture;
  std::string error;
  if (!readpng(input, picture, error)) {
    toolerror(TOOL, input + ": " + error);
    return 1;
  }
  // The built-in palette stands unless a palette picture replaces it. This has to be settled
  // before any colour is matched against it.
  Palette master = defaultmasterpalette();
  if (!palettefile.empty()) {
    Picture p;
    if (!readpng(palettefile, p, error) || !picturetopalette(p, master, error)) {
      toolerror(TOOL, palettefile + ": " + error);
      return 1;
    }
  }
  std::vector<std::string> warnings;
  ColourMatcher m;
  // The matcher keeps pointers to master and warnings, so both must outlive each conversion that
  // uses it.
  m.palette = &master;
  m.what = input;
  m.warnings = &warnings;
  std::vector<uint8_t> out;
  bool ok = true;
  if (kind == "tileset" || kind == "backdrop") {
    // The page is built row by row and then reordered into the four planes in which page files are
    // stored.
    std::vector<uint8_t> page;
    ok = picturetopage(picture, m, page, error);
    if (ok) out = pagetoplanes(page);
  } else if (kind == "sprites") {
    std::vector<SpriteSet> sets;
    // The kind indexes the table of seven sprite kinds, so it is checked before the conversion.
    // Leaving the option out gives -1, which ends in this same message.
    ok = spritekind >= 0 && spritekind <= 6;
    if (!ok) error = "--sprite-kind is 0..6 (.pt0 .. .pt6)";
    if (ok) ok = picturetosprites(picture, spritekind, m, sets, error);
    // Records go back to back into one lump. It has no room for the sets' palettes, so these are
    // printed to standard output for the user to note.
    for (size_t i = 0; ok && i < sets.size(); ++i) {
      out.insert(out.end(), sets[i].record.begin(), sets[i].record.end());
      std::printf("set %zu palette:", i);
      for (int c = 0; c < 16; ++c) std::printf(" %d", sets[i].palette[c]);
      std::printf("\n");
    }
  } else if (kind == "font") {
    std::vector<int32_t> font;
    ok = picturetofont(picture, font, error);
    if (ok) out = fontlump(font);
  } else if (kind == "palette") {
    // Here the input picture itself supplies the colours; the palette chosen with --palette plays
    // no part.
    Palette p;
    ok = picturetopalette(picture, p, error);
    if (ok) out = mas ? maslump(p) : palettesbinlump({p});
  } else {
    ok = false;
    error = "--kind is tileset, backdrop, sprites, font or palette";
  }
  // Warnings come before the result is checked, so they also appear when the conversion failed.
  for (const std::string& w : warnings) std::fprintf(stderr, "%s: warning: %s\n", TOOL, w.c_str());
  if (!ok) {
    toolerror(TOOL, input + ": " + error);
    return 1;
  }
  // The output is opened only after the conversion succeeded, so a bad picture leaves an existing
  // lump as it was.
  if (!writewholefile(output, out)) {
    toolerror(TOOL, "cannot write " + output);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Lists, extracts and packs lump archives (.rpg games and .vkp script archives).", TOOL};
  // Exactly one subcommand must be given. That lets the subcommands share variables such as
  // archive, and lets the last return below stand for pack without a test.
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
  std::string kind, input, output, palettefile;
  // A value outside 0..6 marks the option as not given, so sprites cannot silently use kind 0.
  int spritekind = -1;
  bool mas = false;
  auto picture = app.add_subcommand("picture", "Convert a PNG picture into a picture lump");
  picture->add_option("--kind", kind, "tileset, backdrop, sprites, font or palette")->required();
  picture->add_option("input", input, "The PNG picture")->required();
  picture->add_option("-o,--output", output, "The lump to write")->required();
  picture->add_option("--palette", palettefile, "A palette picture to match colours against (default: the builder's palette)");
  picture->add_option("--sprite-kind", spritekind, "For sprites: 0..6, the .pt lump the sheet is for");
  picture->add_flag("--mas", mas, "For palette: write the old .mas lump instead of palettes.bin");
  // This macro returns from main by itself on a usage error and for the help and version flags, so
  // the lines below see only complete arguments.
  CLI11_PARSE(app, argc, argv);

  if (*picture) return picturecmd(kind, input, output, palettefile, spritekind, mas);

  if (*list) return listcmd(archive);
  if (*extract) return extractcmd(archive, dest, names);
  return packcmd(archive, inputs);
}
