#include "engine/debuglog.h"

#include <cstdio>

#include "engine/engine.h"
#include "engine/errors.h"

void logdebug(const std::string& rawtext) {
  // The private working folder means nothing to the user: its files are
  // named after the game file.
  const std::string text = publicpaths(rawtext);
  std::FILE* f = std::fopen(eng.log.path.c_str(), "ab");
  if (!f) return;  // a log that cannot be opened is not reported anywhere
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputs("\r\n", f);
  std::fclose(f);
}

void setdebuglogpath(const std::string& path) { eng.log.path = path; }
const std::string& debuglogpath() { return eng.log.path; }
