// Lump archives and file utilities.
#include "engine/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

#include "engine/debuglog.h"
#include "platform/platform.h"

namespace {

// Extraction copies in blocks of this size: large enough for few calls, small
// enough to stay in the processor's cache between the read and the write.
constexpr size_t COPYBUFFER = size_t(1) << 16;
constexpr int MAXNAME = 50;           // longer lump names end the extraction
constexpr int NAMESCAN = 64;          // bytes taken at most while reading a name

std::string lowercase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A name that would leave the destination folder or name the folder itself.
bool unsafename(const std::string& name) {
  return name.find('\\') != std::string::npos || name.find('/') != std::string::npos || name == "." ||
         name == "..";
}

// Opens dest for writing, never through a link: a symbolic link, a second
// hard link or a special file of that name is replaced by a new plain file,
// so that a planted link cannot make the extraction write outside the
// destination folder. -1 when dest cannot be written (or is a folder).
int createlumpfile(const std::string& dest) {
  struct stat st;
  if (::lstat(dest.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_nlink > 1)) {
    if (S_ISDIR(st.st_mode)) return -1;
    ::unlink(dest.c_str());
  }
  int fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  // Something planted between the check and the open is refused, not used;
  // the file is emptied only once it is known to be ours alone. A new file
  // is not truncated: on ext4 a truncation marks the file to be written out
  // at its close, which makes both the extraction and the removal of the
  // working folder many times slower.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1 || (st.st_size > 0 && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool writeall(int fd, const uint8_t* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Copies length bytes of the archive from offset into fd (a truncated
// archive gives what it has) in blocks of the buffer's size; the archive's
// file position is left alone.
bool copylump(int in, uint64_t offset, uint64_t length, int fd, std::vector<uint8_t>& buffer) {
  off_t from = static_cast<off_t>(offset);
  uint64_t left = length;
  while (left > 0) {
    ssize_t got = ::pread(in, buffer.data(), static_cast<size_t>(std::min<uint64_t>(left, buffer.size())), from);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return true;
    if (!writeall(fd, buffer.data(), static_cast<size_t>(got))) return false;
    from += got;
    left -= static_cast<uint64_t>(got);
  }
  return true;
}

}  // namespace

void encodelumpsize(uint32_t size, uint8_t out[4]) {
  out[0] = static_cast<uint8_t>(size >> 16);
  out[1] = static_cast<uint8_t>(size >> 24);
  out[2] = static_cast<uint8_t>(size);
  out[3] = static_cast<uint8_t>(size >> 8);
}

uint32_t decodelumpsize(const uint8_t in[4]) {
  return uint32_t(in[0]) * 65536u + uint32_t(in[1]) * 16777216u + uint32_t(in[2]) + uint32_t(in[3]) * 256u;
}

// Walks the archive as extraction does. For each entry calls onentry(name,
// size, offset, available); a false return ends the walk. Returns false with
// the log message on a fault.
template <typename F>
static bool walkarchive(std::FILE* f, uint64_t length, F onentry, std::string& error) {
  uint64_t pos = 0;
  auto readbyte = [&](int& b) {
    if (pos >= length) {
      b = 0;
      return;
    }
    b = std::fgetc(f);
    if (b == EOF) b = 0;
    pos++;
  };
  int b;
  uint64_t entries = 0;
  readbyte(b);
  while (pos < length) {
    std::string name;
    int taken = 0;
    while (pos < length && b != 0 && taken < NAMESCAN) {
      name += static_cast<char>(b);
      taken++;
      readbyte(b);
    }
    if (taken > MAXNAME) {
      error = "corrupt lump file: lump name too long";
      return false;
    }
    name = lowercase(name);
    if (unsafename(name)) {
      error = "unsafe lump name " + name;
      return false;
    }
    if (pos >= length) break;
    // Every lump has a name: an empty one (a run of zero bytes) is not an
    // entry, and nothing after it is.
    if (taken == 0) {
      error = "corrupt lump file: lump without a name";
      return false;
    }
    if (++entries > MAXLUMPS) {
      error = "corrupt lump file: more than " + std::to_string(MAXLUMPS) + " lumps";
      return false;
    }
    uint8_t sz[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; i++) {
      int v;
      readbyte(v);
      sz[i] = static_cast<uint8_t>(v);
    }
    uint32_t size = decodelumpsize(sz);
    if (size > length) {
      error = "corrupt lump size" + std::to_string(size) + " exceeds source size" + std::to_string(length);
      return false;
    }
    uint64_t available = std::min<uint64_t>(size, length - std::min(pos, length));
    if (!onentry(name, size, pos, available)) return true;
    pos += size;
    if (std::fseek(f, static_cast<long>(std::min(pos, length)), SEEK_SET) != 0) break;
    if (pos < length) readbyte(b);
  }
  return true;
}

static uint64_t openlength(std::FILE* f) {
  std::fseek(f, 0, SEEK_END);
  long l = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  return l < 0 ? 0 : static_cast<uint64_t>(l);
}

void unpackarchive(const std::string& archive, const std::string& mask, const std::string& destfolder) {
  if (!canread(archive)) return;
  std::FILE* f = std::fopen(archive.c_str(), "rb");
  if (!f) return;
  uint64_t length = openlength(f);
  std::vector<uint8_t> buffer(COPYBUFFER);
  std::string lmask = lowercase(mask);
  bool single = !mask.empty() && mask.find('*') == std::string::npos && mask.find('?') == std::string::npos;
  std::string error;
  bool ok = walkarchive(
      f, length,
      [&](const std::string& name, uint32_t size, uint64_t offset, uint64_t available) {
        if (!wildcardmatch(name, lmask)) return true;
        std::string dest = destfolder + name;
        int fd = createlumpfile(dest);
        if (fd < 0) {
          logdebug(dest + " unreadable (ignored)");
          return false;
        }
        bool good = copylump(::fileno(f), offset, available, fd, buffer);
        ::close(fd);
        (void)size;
        return good && !single;
      },
      error);
  if (!ok) logdebug(error);
  std::fclose(f);
}

bool walklumps(const std::string& archive, const std::function<bool(const LumpInfo&)>& visit, std::string& error) {
  error.clear();
  std::FILE* f = std::fopen(archive.c_str(), "rb");
  if (!f) {
    error = archive + " unreadable (ignored)";
    return false;
  }
  uint64_t length = openlength(f);
  bool ok = walkarchive(
      f, length,
      [&](const std::string& name, uint32_t size, uint64_t offset, uint64_t) { return visit({name, size, offset}); },
      error);
  std::fclose(f);
  return ok;
}

bool listarchive(const std::string& archive, std::vector<LumpInfo>& out, std::string& error) {
  out.clear();
  return walklumps(
      archive,
      [&](const LumpInfo& l) {
        out.push_back(l);
        return true;
      },
      error);
}

bool packarchive(const std::string& archive, const std::vector<LumpEntry>& entries, std::string& error) {
  for (const LumpEntry& e : entries) {
    if (e.name.empty() || e.name.size() > MAXNAME) {
      error = "lump name \"" + e.name + "\" must be 1 to 50 bytes long";
      return false;
    }
    if (e.name.find('\0') != std::string::npos || unsafename(e.name)) {
      error = "lump name \"" + e.name + "\" must not hold a path separator or a 0 byte";
      return false;
    }
    if (e.data.size() > 0xFFFFFFFFu) {
      error = "lump \"" + e.name + "\" is larger than 4 GiB";
      return false;
    }
  }
  std::string tmp = archive + ".part";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    error = "cannot write " + tmp;
    return false;
  }
  bool good = true;
  for (const LumpEntry& e : entries) {
    uint8_t sz[4];
    encodelumpsize(static_cast<uint32_t>(e.data.size()), sz);
    good = good && std::fwrite(e.name.data(), 1, e.name.size(), f) == e.name.size();
    good = good && std::fputc(0, f) != EOF;
    good = good && std::fwrite(sz, 1, 4, f) == 4;
    if (!e.data.empty()) good = good && std::fwrite(e.data.data(), 1, e.data.size(), f) == e.data.size();
  }
  good = (std::fclose(f) == 0) && good;
  if (!good || std::rename(tmp.c_str(), archive.c_str()) != 0) {
    std::remove(tmp.c_str());
    error = "cannot write " + archive;
    return false;
  }
  return true;
}

void unpacklump(const std::string& source, const std::string& name, const std::string& destfolder) {
  if (direxists(source)) {
    std::string folder = source;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::string dest = destfolder;
    if (!dest.empty() && dest.back() != '/') dest += '/';
    filecopy(folder + name, dest + name);
  } else {
    unpackarchive(source, name, destfolder);
  }
}

bool wildcardmatch(const std::string& name, const std::string& mask) {
  if (mask.empty()) return true;
  // Iterative glob with backtracking to the last "*".
  size_t n = 0, m = 0, star = std::string::npos, mark = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
      n++;
      m++;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      mark = n;
    } else if (star != std::string::npos) {
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') m++;
  return m == mask.size();
}

bool fileexists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return plat::isfile(path);
}

bool canread(const std::string& path) {
  if (fileexists(path)) return true;
  logdebug(path + " unreadable (ignored)");
  return false;
}

bool canwrite(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  logdebug(path + " unreadable (ignored)");
  return false;
}

bool direxists(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return !p.empty() && plat::isdir(p);
}

void filecopy(const std::string& source, const std::string& dest) {
  std::FILE* in = std::fopen(source.c_str(), "rb");
  if (!in) return;
  std::FILE* out = std::fopen(dest.c_str(), "wb");
  if (!out) {
    std::fclose(in);
    return;
  }
  std::vector<char> buf(16000);
  size_t got;
  while ((got = std::fread(buf.data(), 1, buf.size(), in)) > 0) std::fwrite(buf.data(), 1, got, out);
  std::fclose(in);
  std::fclose(out);
}

void listfiles(const std::string& mask, int kind, const std::string& listfile) {
  auto slash = mask.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : mask.substr(0, slash + 1);
  std::string pattern = slash == std::string::npos ? mask : mask.substr(slash + 1);
  // "*.*" stands for every name, with or without a dot.
  if (pattern == "*.*") pattern = "*";
  std::FILE* out = std::fopen(listfile.c_str(), "wb");
  if (!out) return;
  for (const plat::DirEntry& e : plat::listdir(folder.empty() ? "." : folder)) {
    if (e.name.find('\n') != std::string::npos || e.name.find('\r') != std::string::npos) continue;
    // Directory masks match regardless of case, as the game's own files
    // ("*.rpg" finds "QUEST.RPG") were named on a system that ignores it.
    if (!wildcardmatch(lowercase(e.name), lowercase(pattern))) continue;
    if ((kind == 16) != e.isdir) continue;
    std::fputs(e.name.c_str(), out);
    std::fputs("\r\n", out);
  }
  std::fclose(out);
}

std::string tempfolder() {
  for (const char* var : {"TMPDIR", "TEMP", "TMP"}) {
    std::string v = plat::getenv(var);
    if (!v.empty() && direxists(v)) {
      if (v.back() != '/') v += '/';
      return v;
    }
  }
  if (direxists("/tmp")) return "/tmp/";
  return plat::programfolder();
}

void safedelete(const std::string& path) {
  if (fileexists(path)) plat::removefile(path);
}

namespace {

// Opens path for reading when it is a regular file, without blocking on a
// FIFO; -1 (errno set) otherwise, with its size in size.
int openregular(const std::string& path, uint64_t& size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  return fd;
}

// Reads from fd until its end or until limit bytes are in out; true unless
// a read failed. sizehint (the file's size) is read in place; a file that
// grew goes on in steps.
bool readupto(int fd, uint64_t limit, uint64_t sizehint, std::vector<uint8_t>& out) {
  out.assign(static_cast<size_t>(std::min(limit, sizehint)), 0);
  size_t have = 0;
  while (true) {
    if (have == out.size()) {
      if (have >= limit) break;
      out.resize(static_cast<size_t>(std::min<uint64_t>(limit, uint64_t(have) + std::max<size_t>(have, 1 << 16))));
    }
    ssize_t got = ::read(fd, out.data() + have, out.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    have += static_cast<size_t>(got);
  }
  out.resize(have);
  return true;
}

// Closes fd after a read and gives ok; a failed read leaves out empty and
// errno as the failure set it.
bool endread(int fd, bool ok, std::vector<uint8_t>& out) {
  int err = errno;
  ::close(fd);
  if (!ok) {
    out.clear();
    errno = err;
  }
  return ok;
}

}  // namespace

bool readwholefile(const std::string& path, std::vector<uint8_t>& out, uint64_t maxbytes) {
  out.clear();
  uint64_t size = 0;
  int fd = openregular(path, size);
  if (fd < 0) return false;
  if (size > maxbytes) {
    ::close(fd);
    errno = EFBIG;
    return false;
  }
  // One byte more than allowed tells a file that grew past the bound.
  bool ok = readupto(fd, maxbytes + 1, size, out);
  if (ok && out.size() > maxbytes) {
    ok = false;
    errno = EFBIG;
  }
  return endread(fd, ok, out);
}

bool readfilestart(const std::string& path, uint64_t maxbytes, std::vector<uint8_t>& out) {
  out.clear();
  uint64_t size = 0;
  int fd = openregular(path, size);
  if (fd < 0) return false;
  bool ok = readupto(fd, maxbytes, size, out);
  return endread(fd, ok, out);
}

bool readfilerange(const std::string& path, uint64_t offset, uint64_t maxbytes, std::vector<uint8_t>& out) {
  out.clear();
  uint64_t size = 0;
  int fd = openregular(path, size);
  if (fd < 0) return false;
  bool ok = true;
  if (offset < size) {
    ok = ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0 && readupto(fd, maxbytes, size - offset, out);
  }
  return endread(fd, ok, out);
}

std::string readfailure(const std::string& path, uint64_t maxbytes) {
  int err = errno;
  if (err == EFBIG) {
    struct stat st;
    std::string size = ::stat(path.c_str(), &st) == 0 ? std::to_string(st.st_size) + " bytes, " : "";
    return path + " is too large (" + size + "at most " + std::to_string(maxbytes) + ")";
  }
  if (err == EINVAL) return path + " is not a regular file";
  return path + " unreadable (" + std::strerror(err) + ")";
}

bool writewholefile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  if (!data.empty()) out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}
