/*
 * Keeps messages off standard output and turns a failed whole-file read into error text; on
 * success the error string is left unchanged.
 */
#include "toolcommon.h"

#include <cstdio>
#include <cstring>

#include "engine/archive.h"

void toolerror(const std::string& tool, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", tool.c_str(), message.c_str());
}

bool readtoolfile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  if (!readwholefile(path, out)) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}
