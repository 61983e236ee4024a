/*
 * Gives a running program its own folder, holding owner.pid and playing.tmp, and clears away what
 * dead copies left. makeworkingfolder first removes folders whose recorded process no longer
 * exists, then creates its own; removeworkingfolder later takes down the whole pair, not just the
 * playing.tmp path it is given. Folder arguments for creating and cleaning must end in a slash,
 * because names are appended directly.
 */
#include "engine/workfolder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/platform.h"

namespace {

constexpr const char* PREFIX = "veltamor-";

bool endswith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A folder of ours whose owner process has gone.
bool stale(const std::string& folder) {
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  std::ifstream in(folder + "/owner.pid");
  long pid = 0;
  // A folder without a readable pid counts as live: its owner may not have written it yet.
  if (!(in >> pid) || pid <= 0) return false;
  if (pid == ::getpid()) return false;
  // Signal 0 sends nothing and just probes; another error, such as EPERM, means the process
  // exists.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

void removetree(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // Children go first because rmdir needs an empty folder.
    for (const plat::DirEntry& e : plat::listdir(path)) removetree(path + "/" + e.name);
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

std::string makeworkingfolder(const std::string& tempfolder) {
  for (const plat::DirEntry& e : plat::listdir(tempfolder))
    if (e.isdir && e.name.rfind(PREFIX, 0) == 0 && stale(tempfolder + e.name)) removetree(tempfolder + e.name);
  std::string own = plat::makeprivatedir(tempfolder + PREFIX);
  if (own.empty()) return "";
  {
    std::ofstream pid(own + "/owner.pid");
    pid << ::getpid() << "\n";
  }
  std::string work = own + "/playing.tmp";
  if (::mkdir(work.c_str(), 0700) != 0) {
    removetree(own);
    return "";
  }
  return work + "/";
}

void removeworkingfolder(const std::string& workingfolder) {
  std::string work = workingfolder;
  while (!work.empty() && work.back() == '/') work.pop_back();
  auto slash = work.rfind('/');
  if (slash == std::string::npos) return;
  std::string own = work.substr(0, slash);
  // Only the folder pair this program made: <temp>/veltamor-XXXXXX/playing.tmp.
  if (work.substr(slash + 1) != "playing.tmp") return;
  // With no slash left, npos + 1 is 0 and the whole name is tested.
  if (own.substr(own.rfind('/') + 1).rfind(PREFIX, 0) != 0) return;
  removetree(own);
}

void cleanfolderfiles(const std::string& folder, bool onlytemp) {
  for (const plat::DirEntry& e : plat::listdir(folder)) {
    if (e.isdir) continue;
    if (onlytemp) {
      const std::string& n = e.name;
      bool temp = endswith(n, ".tmp") || endswith(n, ".vkx") || endswith(n, ".vkz") || endswith(n, ".bmd") ||
                  n == "scripts.txt" || n == "vk";
      if (!temp) continue;
    }
    plat::removefile(folder + e.name);
  }
}
