// The save file on disk: where it is, reading it, and replacing it under a
// lock through an unnamed file.
#include "world/savefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/debuglog.h"
#include "platform/platform.h"
#include "world/world.h"

namespace {

constexpr int MAXLINKS = 40;
constexpr int LOCKWAITMS = 10000;  // another program's save takes milliseconds
constexpr size_t MAXKEYNAME = 64;

std::string folderof(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string nameof(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool folderwritable(const std::string& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

std::string errortext(int err) { return std::strerror(err); }

bool savefailed(const std::string& why) {
  world.save.failure = why;
  logdebug("save failed: " + why);
  return false;
}

// Follows a chain of symbolic links from path to the file it ends on, which
// need not exist yet. False, with why, for a chain that loops or is broken.
bool followlinks(const std::string& path, std::string& out, std::string& why) {
  std::string p = path;
  for (int i = 0; i <= MAXLINKS; i++) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      out = p;
      return true;
    }
    char buf[PATH_MAX];
    ssize_t n = ::readlink(p.c_str(), buf, sizeof buf);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf)) {
      why = "cannot follow the link " + p;
      return false;
    }
    std::string to(buf, static_cast<size_t>(n));
    p = to[0] == '/' ? to : folderof(p) + to;
  }
  why = "cannot follow the link " + path + ": " + errortext(ELOOP);
  return false;
}

// The save beside the game can be written: the file (where a link leads) and
// its folder. A file that is not a regular one stays the save file, so that
// saving names the fault.
bool besidewritable(const std::string& beside) {
  std::string target, why;
  if (!followlinks(beside, target, why)) return true;
  struct stat st;
  if (::stat(target.c_str(), &st) != 0) return folderwritable(folderof(target));
  if (!S_ISREG(st.st_mode)) return true;
  return ::access(target.c_str(), W_OK) == 0 && folderwritable(folderof(target));
}

uint64_t fnv1a(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// The readable part of a fallback file's name: letters, digits, ".", "-",
// "_" and the bytes of other scripts kept; the rest become "_".
std::string readablename(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                c == '.' || c >= 0x80;
    out += keep ? static_cast<char>(c) : '_';
    if (out.size() >= MAXKEYNAME) break;
  }
  if (out.empty()) out = "game";
  if (out[0] == '.') out[0] = '_';
  return out;
}

std::string absolutepath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real) {
    std::string out = real;
    std::free(real);
    return out;
  }
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return !p.empty() && p[0] == '/' ? p : plat::currentfolder() + p;
}

int64_t nanoseconds(const struct timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Says once a run that a file is not a save file.
void notregular(const std::string& path) {
  std::vector<std::string>& said = world.save.notregular;
  if (std::find(said.begin(), said.end(), path) != said.end()) return;
  said.push_back(path);
  logdebug(path + " is not a regular file (not read as a save file)");
}

// Opens a regular file for reading: stat first, so that a FIFO or a device
// is never opened; -1 when it is missing, unreadable or not a regular file.
int openregular(const std::string& path, struct stat& st) {
  if (::stat(path.c_str(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    notregular(path);
    return -1;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    notregular(path);
    return -1;
  }
  return fd;
}

bool readall(int fd, uint8_t* data, size_t size, int64_t at, size_t& got) {
  got = 0;
  while (got < size) {
    ssize_t n = ::pread(fd, data + got, size - got, static_cast<off_t>(at + int64_t(got)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool writeall(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads a whole file of at most MAXSAVEFILEBYTES from fd.
bool readwhole(int fd, const struct stat& st, const std::string& path, std::vector<uint8_t>& out, std::string& why) {
  if (st.st_size > MAXSAVEFILEBYTES) {
    why = path + " is larger than a save file can be";
    return false;
  }
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  if (!readall(fd, out.data(), out.size(), 0, got)) {
    why = path + " cannot be read: " + errortext(errno);
    return false;
  }
  out.resize(got);
  return true;
}

// Opens the save file, making it (empty) when there is none, and takes the
// lock on it. When another program renamed a new file over it while we
// waited, that one is opened and locked instead. locked is false where the
// file system has no locks; created is true when this call made the file.
bool lockcurrent(const std::string& target, int& fd, struct stat& st, bool& locked, bool& created, std::string& why) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LOCKWAITMS);
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  while (true) {
    created = false;
    if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      why = target + " is not a regular file";
      return false;
    }
    fd = ::open(target.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(target.c_str(), flags | O_CREAT | O_EXCL, 0666);
      if (fd < 0 && errno == EEXIST) continue;  // another program made it first
      created = fd >= 0;
    }
    if (fd < 0) {
      why = "cannot write " + target + ": " + errortext(errno);
      return false;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      why = target + " is not a regular file";
      return false;
    }
    locked = true;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) {
        locked = false;  // no locks here: save as before, alone
        logdebug(target + ": no file locks on this file system (" + errortext(errno) + ")");
        break;
      }
      if (std::chrono::steady_clock::now() > deadline || plat::pendingsignal() != 0) {
        ::close(fd);
        why = target + " is being written by another program";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    struct stat now;
    if (!locked) return true;
    if (::stat(target.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
      ::fstat(fd, &st);  // as it is now that no one else writes it
      return true;
    }
    ::close(fd);  // replaced while we waited
  }
}

bool sameascache(const SaveFileCache& c, const std::string& path, const struct stat& st) {
  return c.fd >= 0 && c.path == path && c.dev == uint64_t(st.st_dev) && c.ino == uint64_t(st.st_ino) &&
         c.size == int64_t(st.st_size) && c.mtimens == nanoseconds(st.st_mtim) && c.ctimens == nanoseconds(st.st_ctim);
}

// Gives an unnamed file the name temp.
bool linkin(int fd, const std::string& temp) {
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  return ::linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0;
}

// Writes contents, synced, to a new file in folder that ends up named temp:
// an unnamed file given its name once complete where the file system can,
// else a file made under that name. With unique, temp gets a unique ending
// (no lock keeps other programs off a fixed name). The open file, or -1 with
// why (and nothing left behind).
int writenewfile(const std::string& folder, std::string& temp, bool unique, mode_t mode,
                 const std::vector<uint8_t>& contents, const std::string& target, std::string& why) {
  auto written = [&](int fd) {
    bool ok = ::fchmod(fd, mode) == 0 || errno == EPERM;
    ok = ok && writeall(fd, contents.data(), contents.size()) && ::fsync(fd) == 0;
    if (!ok) why = "cannot write " + target + ": " + errortext(errno);
    return ok;
  };
  if (!unique) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0) {
      if (!written(fd)) {
        ::close(fd);
        return -1;
      }
      if (linkin(fd, temp)) return fd;
      ::close(fd);  // it cannot be named here: write a named file instead
    }
  }
  int fd;
  if (unique) {
    std::string pattern = temp + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) temp = name.data();
  } else {
    fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  }
  if (fd < 0) {
    why = "cannot write in " + folder + ": " + errortext(errno);
    return -1;
  }
  if (!written(fd)) {
    ::close(fd);
    ::unlink(temp.c_str());
    return -1;
  }
  return fd;
}

}  // namespace

std::string usersavefile() {
  std::string base = plat::getenv("XDG_DATA_HOME");
  if (base.empty() || base[0] != '/') {
    std::string home = plat::getenv("HOME");
    base = home.empty() ? std::string("/tmp") : home + "/.local/share";
  }
  if (base.back() != '/') base += '/';
  const SessionState& s = world.session;
  std::string name = nameof(s.savefile);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".sav") == 0) name.resize(name.size() - 4);
  // Two games of one name in two folders keep their saves apart.
  std::string game = absolutepath(s.gamefile.empty() ? s.savefile : s.gamefile);
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(game)));
  return base + "veltamor/saves/" + readablename(name) + "-" + hash + ".sav";
}

SavePlace saveplace() {
  const SessionState& s = world.session;
  const std::string& beside = s.savefile;
  if (!s.savefolder.empty()) {
    std::string folder = s.savefolder;
    if (folder.back() != '/') folder += '/';
    std::string file = folder + nameof(beside);
    return {file, file == beside ? std::string() : beside};
  }
  if (besidewritable(beside)) return {beside, ""};
  return {usersavefile(), beside};
}

std::string savefileforreading() {
  SavePlace p = saveplace();
  if (p.seed.empty()) return p.file;
  struct stat st;
  if (::stat(p.file.c_str(), &st) == 0 && !(S_ISREG(st.st_mode) && st.st_size == 0)) return p.file;
  return p.seed;
}

size_t readsavebytes(int64_t at, size_t count, std::vector<uint8_t>& out) {
  out.assign(count, 0);
  if (at < 0) return 0;
  struct stat st;
  int fd = openregular(savefileforreading(), st);
  if (fd < 0) return 0;
  size_t got = 0;
  readall(fd, out.data(), count, at, got);
  ::close(fd);
  return got;
}

bool putsavebytes(std::vector<uint8_t>& contents, int64_t at, std::span<const uint8_t> bytes) {
  if (at < 0 || bytes.size() > uint64_t(MAXSAVEFILEBYTES) || at > MAXSAVEFILEBYTES - int64_t(bytes.size()))
    return false;
  size_t end = static_cast<size_t>(at) + bytes.size();
  if (contents.size() < end) contents.resize(end, 0);
  std::copy(bytes.begin(), bytes.end(), contents.begin() + at);
  return true;
}

void closesavefile() {
  SaveFileCache& c = world.save.cache;
  if (c.fd >= 0) ::close(c.fd);
  c = SaveFileCache{};
}

bool writesavebytes(int64_t at, const std::vector<uint8_t>& bytes) {
  SaveState& sv = world.save;
  sv.failure.clear();
  if (at < 0 || at + int64_t(bytes.size()) > MAXSAVEFILEBYTES) return savefailed("no such place in the save file");
  SavePlace place = saveplace();
  std::string target, why;
  if (!followlinks(place.file, target, why)) return savefailed(why);
  std::string folder = folderof(target);
  if (!plat::makefolders(folder)) return savefailed("cannot make the folder " + folder + ": " + errortext(errno));

  int lockfd = -1;
  struct stat st;
  bool locked = false, created = false;
  if (!lockcurrent(target, lockfd, st, locked, created, why)) return savefailed(why);
  // From here the lock is held: the file as it is now, the slot put in.
  SaveFileCache& c = sv.cache;
  std::vector<uint8_t> contents;
  bool good = true;
  if (sameascache(c, target, st)) {
    contents = std::move(c.bytes);
  } else if (st.st_size > 0) {
    good = readwhole(lockfd, st, target, contents, why);
  } else if (!place.seed.empty()) {
    // The first save here starts from the slots of the read-only file.
    struct stat seedst;
    int seedfd = openregular(place.seed, seedst);
    if (seedfd >= 0) {
      good = readwhole(seedfd, seedst, place.seed, contents, why);
      ::close(seedfd);
    }
  }
  closesavefile();
  auto fail = [&](const std::string& reason) {
    // A file made for this save, still empty, goes again.
    if (created && ::fstat(lockfd, &st) == 0 && st.st_size == 0) ::unlink(target.c_str());
    ::close(lockfd);
    return savefailed(reason);
  };
  if (!good) return fail(why);
  if (!putsavebytes(contents, at, bytes)) return fail("no such place in the save file");

  // Under the lock only this program writes the fixed temporary name, so a
  // file of that name was left by a save that was killed.
  std::string temp = target + ".tmp";
  if (locked) ::unlink(temp.c_str());
  int fd = writenewfile(folder, temp, !locked, st.st_mode & 07777, contents, target, why);
  if (fd < 0) return fail(why);
  if (sv.beforereplace) sv.beforereplace(temp);
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    ::close(fd);
    return fail("cannot replace " + target + ": " + errortext(err));
  }
  // The rename itself is made lasting by syncing the folder.
  int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd >= 0) {
    ::fsync(dirfd);
    ::close(dirfd);
  }
  struct stat now;
  if (::fstat(fd, &now) == 0) {
    c.path = target;
    c.fd = fd;
    c.dev = now.st_dev;
    c.ino = now.st_ino;
    c.size = now.st_size;
    c.mtimens = nanoseconds(now.st_mtim);
    c.ctimens = nanoseconds(now.st_ctim);
    c.bytes = std::move(contents);
  } else {
    ::close(fd);
  }
  ::close(lockfd);
  // In a browser the save lasts only once its storage has been written.
  if (!plat::syncstorage()) return savefailed("the browser's storage did not keep " + target);
  return true;
}
