// The plot-script compiler: our own small language (docs/scripts.md) turned
// into the compiled script files, the trigger table "lookup1.bin", the name
// list "plotscr.lst" and the ".vkp" archive that holds them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/archive.h"  // LumpEntry

struct ScriptSource {
  std::string path;  // used in messages
  std::string text;
};

struct ScriptCompileOptions {
  bool version0 = false;  // 16-bit code of the old format (no string table)
};

struct CompiledScripts {
  // "N.vkx" for every script, then "lookup1.bin" and "plotscr.lst".
  std::vector<LumpEntry> members;
  std::map<std::string, int> ids;       // script name -> id
  std::map<std::string, int> triggers;  // script name -> trigger number
  std::vector<std::string> errors;      // "file:line:column: message"
};

// Compiles every source together (scripts may call scripts of other files).
// Returns false when there was any error; out.errors lists them all.
bool compilescripts(const std::vector<ScriptSource>& sources, const ScriptCompileOptions& options,
                    CompiledScripts& out);
// The ".vkp" archive bytes of the compiled members.
bool packscripts(const CompiledScripts& compiled, const std::string& vkpfile, std::string& error);
// The code words (after the header) of one compiled script member; empty
// when the member is missing. For tests and the tool's listing.
std::vector<int32_t> scriptcodewords(const CompiledScripts& compiled, int id);
