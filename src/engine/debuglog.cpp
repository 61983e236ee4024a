#include "engine/debuglog.h"

#include <cstdio>

#include "engine/engine.h"

void logdebug(const std::string& text) {
  std::FILE* f = std::fopen(eng.log.path.c_str(), "ab");
  if (!f) return;  // a log that cannot be opened is not reported anywhere
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputs("\r\n", f);
  std::fclose(f);
}

void setdebuglogpath(const std::string& path) { eng.log.path = path; }
const std::string& debuglogpath() { return eng.log.path; }
