// veltamor-build: builds a game (.rpg archive or .rpgdir folder) from its
// source folder of YAML files and pictures.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "gamesource.h"
#include "toolcommon.h"

namespace {
const char* TOOL = "veltamor-build";
}

int main(int argc, char** argv) {
  CLI::App app{"Builds a game from its source folder (game.yaml, maps, pictures, songs, scripts).", TOOL};
  app.set_version_flag("--version", std::string(TOOL) + " " + VELTAMOR_VERSION);
  std::string source, output;
  bool strict = false;
  app.add_option("source", source, "The game's source folder (holding game.yaml)")->required();
  app.add_option("-o,--output", output, "The game to write: GAME.rpg, or DIR.rpgdir for an unpacked folder")
      ->required();
  app.add_flag("--strict", strict, "Treat warnings (colours not in the palette...) as errors");
  // CLI11_PARSE returns from main by itself when the arguments are wrong or when help or the
  // version was asked for, so the code below runs with both paths filled in.
  CLI11_PARSE(app, argc, argv);

  std::vector<std::string> warnings;
  std::string error;
  bool ok = buildgame(source, output, warnings, error);
  // Warnings are printed before the result is looked at, so a failed build still shows what was
  // found on the way.
  for (const std::string& w : warnings) std::fprintf(stderr, "%s: warning: %s\n", TOOL, w.c_str());
  if (!ok) {
    toolerror(TOOL, error);
    return 1;
  }
  // Strictness changes the exit code and not the build: buildgame has already written the output
  // when this returns 1.
  if (strict && !warnings.empty()) {
    toolerror(TOOL, "warnings are errors with --strict");
    return 1;
  }
  return 0;
}
