// veltamor-scriptc: compiles plot-script sources into a ".vkp" archive (or
// the member files in a folder).
#include <CLI/CLI.hpp>
#include <iostream>

#include "engine/archive.h"
#include "scriptcompiler.h"

// Reads all the sources, compiles them in one go and writes the result only when there were no
// errors. The exit code is 2 when no destination was given and 1 when reading, compiling or
// writing failed.
int main(int argc, char** argv) {
  CLI::App app{"Compiles plot scripts into the compiled-scripts archive of a game", "veltamor-scriptc"};
  app.set_version_flag("--version", std::string("veltamor-scriptc ") + VELTAMOR_VERSION);
  std::vector<std::string> inputs;
  std::string output;
  std::string folder;
  bool version0 = false;
  app.add_option("sources", inputs, "Script source files")->required();
  app.add_option("-o,--output", output, "The \".vkp\" archive to write");
  app.add_option("--folder", folder, "Write the member files into this folder instead");
  app.add_flag("--version0", version0, "Emit 16-bit code of the old format (no strings)");
  CLI11_PARSE(app, argc, argv);
  // One destination is enough; with both, the archive is written first and then the member files.
  if (output.empty() && folder.empty()) {
    std::cerr << "scriptc: give -o FILE.vkp or --folder FOLDER\n";
    return 2;
  }
  // Every file is loaded before compiling starts, because a script may call one from another file.
  std::vector<ScriptSource> sources;
  for (const std::string& path : inputs) {
    std::vector<uint8_t> bytes;
    if (!readwholefile(path, bytes)) {
      std::cerr << path << ": cannot be read\n";
      return 1;
    }
    sources.push_back({path, std::string(bytes.begin(), bytes.end())});
  }
  ScriptCompileOptions options;
  options.version0 = version0;
  CompiledScripts compiled;
  if (!compilescripts(sources, options, compiled)) {
    // All the errors are printed, not just the first, so one run shows everything to mend.
    for (const std::string& e : compiled.errors) std::cerr << e << "\n";
    return 1;
  }
  if (!output.empty()) {
    std::string error;
    if (!packscripts(compiled, output, error)) {
      std::cerr << output << ": " << error << "\n";
      return 1;
    }
  }
  if (!folder.empty()) {
    if (folder.back() != '/') folder += '/';
    // Stops at the first member that cannot be written; those before it stay in the folder.
    for (const LumpEntry& m : compiled.members)
      if (!writewholefile(folder + m.name, m.data)) {
        std::cerr << folder + m.name << ": cannot be written\n";
        return 1;
      }
  }
  return 0;
}
