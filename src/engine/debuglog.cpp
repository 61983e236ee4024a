#include "engine/debuglog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "platform/platform.h"

namespace {

// The game file's own name, without its folder ("" before a game is chosen).
std::string gamefilename() {
  std::string g = eng.input.gamefile;
  while (!g.empty() && g.back() == '/') g.pop_back();
  return g.substr(g.rfind('/') + 1);
}

}  // namespace

std::string publicpaths(const std::string& text) {
  const std::string& work = eng.video.workingfolder;
  std::string game = gamefilename();
  if (work.empty() || game.empty()) return text;
  std::string base = eng.palette.gamebase;  // working folder + the game's base name
  std::string out;
  size_t at = 0;
  while (true) {
    size_t found = text.find(work, at);
    if (found == std::string::npos) break;
    out += text.substr(at, found - at);
    size_t name = found + work.size();
    size_t end = text.find(' ', name);
    if (end == std::string::npos) end = text.size();
    std::string rest = text.substr(name, end - name);
    if (!base.empty() && text.compare(found, end - found, base) == 0)
      out += game;
    else
      out += rest.empty() ? game : game + ": " + rest;
    at = end;
  }
  return out + text.substr(at);
}

void logdebug(const std::string& rawtext) {
  // The private working folder means nothing to the user: its files are
  // named after the game file.
  const std::string text = publicpaths(rawtext);
  LogState& log = eng.log;
  std::FILE* f = std::fopen(log.path.c_str(), "ab");
  if (!f && errno == ENOENT && log.makefolder) {
    size_t slash = log.path.rfind('/');
    if (slash != std::string::npos && plat::makefolders(log.path.substr(0, slash + 1), true))
      f = std::fopen(log.path.c_str(), "ab");
  }
  if (!f) {
    // Said once a run; the game goes on without its log.
    if (!log.warned) std::fprintf(stderr, "veltamor: cannot write the debug log %s: %s\n", log.path.c_str(), std::strerror(errno));
    log.warned = true;
    return;
  }
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputs("\r\n", f);
  std::fclose(f);
}

void setdebuglogpath(const std::string& path, bool makefolder) {
  eng.log.path = path;
  eng.log.makefolder = makefolder;
  eng.log.warned = false;
}
const std::string& debuglogpath() { return eng.log.path; }
