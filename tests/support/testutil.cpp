/*
 * Gives the tests their surroundings: scratch folders, byte and text helpers, child processes, a
 * reset engine and golden picture checks. runbuilt starts a program, collects its output and waits
 * in one call, while spawnbuilt hands back a process id that waitbuilt or stopbuilt must reap
 * later. EngineTest points the debug log into its own scratch folder, from which logtext and
 * loglines read it. expectgolden either rewrites the stored picture or compares against it, as an
 * environment variable decides.
 */
#include "testutil.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/video.h"
#include "engine/workfolder.h"
#include "session/gamestate.h"
#include "platform/platform.h"

ScratchDir::ScratchDir() {
  std::string base = tempfolder() + "veltamor-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer ending in a 0 byte.
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back(0);
  if (!::mkdtemp(buf.data())) std::abort();
  path_ = std::string(buf.data()) + "/";
}

ScratchDir::~ScratchDir() { removetree(path_.substr(0, path_.size() - 1)); }

void ScratchDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  writewholefile(path_ + name, bytes);
}
void ScratchDir::write(const std::string& name, const std::string& text) const { write(name, bytesof(text)); }
std::vector<uint8_t> ScratchDir::read(const std::string& name) const {
  std::vector<uint8_t> out;
  readwholefile(path_ + name, out);
  return out;
}
bool ScratchDir::exists(const std::string& name) const { return plat::isfile(path_ + name) || plat::isdir(path_ + name); }

std::vector<uint8_t> bytesof(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> lumpentry(const std::string& name, uint32_t size, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out(name.begin(), name.end());
  out.push_back(0);
  uint8_t sz[4];
  encodelumpsize(size, sz);
  out.insert(out.end(), sz, sz + 4);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<uint8_t> lumpentry(const std::string& name, const std::string& data) {
  return lumpentry(name, static_cast<uint32_t>(data.size()), bytesof(data));
}

std::vector<uint8_t> joinbytes(const std::vector<std::vector<uint8_t>>& parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::string readtext(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string builtpath(const std::string& name) { return std::string(VELTAMOR_BUILD_DIR) + "/" + name; }
std::string sourcepath(const std::string& relative) { return std::string(VELTAMOR_SOURCE_DIR) + "/" + relative; }

int runbuilt(const std::string& name, const std::vector<std::string>& args, std::string* output,
             const std::vector<std::string>& env) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipefd[1], 1);
    ::dup2(pipefd[1], 2);
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    // putenv keeps the pointer instead of copying; the strings live long enough because execv
    // replaces the process.
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::string path = builtpath(name);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    // Reached only when execv fails. _Exit ends the forked copy without running the test runner's
    // exit handlers.
    std::_Exit(127);
  }
  ::close(pipefd[1]);
  // The pipe is drained before waitpid: a child that prints more than the pipe holds would block
  // in write and never exit. read reports the end only once the write ends are all closed, so the
  // parent gives up its own first.
  std::string text;
  std::array<char, 4096> buf;
  ssize_t n;
  while ((n = ::read(pipefd[0], buf.data(), buf.size())) > 0) text.append(buf.data(), static_cast<size_t>(n));
  ::close(pipefd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (output) *output = text;
  // A child killed by signal 9 gives 128 + 9 = 137, as in a shell.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int spawnbuilt(const std::string& name, const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::string& cwd, const std::string& outputfile) {
  std::string path = builtpath(name);
  std::vector<std::string> envcopy = env;
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Opened before chdir, so a relative outputfile is taken from the caller's folder and not from
    // cwd.
    int fd = ::open(outputfile.empty() ? "/dev/null" : outputfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::close(fd);
    }
    // 126 tells a folder that could not be entered from 127, a program that could not be started.
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) std::_Exit(126);
    // The program starts with the stop signals at their defaults, whatever
    // the test runner ignores (nohup, a background job).
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) ::signal(sig, SIG_DFL);
    for (std::string& e : envcopy) ::putenv(e.data());
    std::vector<char*> argv;
    argv.push_back(path.data());
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    std::_Exit(127);
  }
  return pid;
}

int waitbuilt(int pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int stopbuilt(int pid, int sig) {
  ::kill(pid, sig);
  // 1000 polls 10 ms apart make the ten seconds. WNOHANG returns 0 while the child still runs, and
  // the poll that gets the pid has also reaped it.
  for (int i = 0; i < 1000; i++) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  waitbuilt(pid);
  return -1;
}

// Tests only how the name starts, so a ScratchDir lying in tmp is listed too, its name beginning
// with veltamor-test-.
std::vector<std::string> runfolders(const std::string& tmp) {
  std::vector<std::string> out;
  for (const plat::DirEntry& e : plat::listdir(tmp))
    if (e.name.rfind("veltamor-", 0) == 0) out.push_back(tmp + e.name);
  return out;
}

// Fixtures built on this one call it first, then reset or allocate their own state. dir exists by
// then, as members are constructed before SetUp runs.
void EngineTest::SetUp() {
  plat::init(plat::BACKEND_HEADLESS);
  resetprogram();
  setdebuglogpath(dir.file("g_debug.txt"));
  // A screen that waits for a key with no input would wait for ever; ten
  // virtual minutes end it with plat::RunEnded instead, failing the test.
  plat::setrunlimit(600000);
}

void EngineTest::TearDown() {
  freepages();
  plat::shutdown();
}

std::string EngineTest::logtext() const { return readtext(dir.file("g_debug.txt")); }

// Splits at CR LF. A final line end adds no empty entry, text after the last one still counts as a
// line, and an empty log gives an empty list.
std::vector<std::string> EngineTest::loglines() const {
  std::vector<std::string> out;
  std::string text = logtext();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

void expectgolden(const std::vector<uint8_t>& actual, const std::string& relative) {
  const std::string golden = sourcepath(relative);
  const char* update = std::getenv("VELTAMOR_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(writewholefile(golden, actual));
    return;
  }
  std::vector<uint8_t> expected;
  ASSERT_TRUE(readwholefile(golden, expected)) << golden << " is missing: run with VELTAMOR_UPDATE_GOLDEN=1";
  if (expected == actual) return;
  size_t differing = 0;
  // Covers the common length only; a file that is merely longer shows as 0 bytes differing with
  // unequal sizes.
  for (size_t i = 0; i < std::min(expected.size(), actual.size()); i++) differing += expected[i] != actual[i];
  std::string name = relative.substr(relative.find_last_of('/') + 1);
  std::string kept = plat::currentfolder() + name.substr(0, name.find_last_of('.')) + "-actual.bmp";
  writewholefile(kept, actual);
  // A shot of the page: where the pictures part (its rows stand bottom up
  // after the header and the palette).
  std::string where;
  // The pixels fill the end of the file. On a 320 x 200 page, a first difference 325 bytes into
  // them is x 5, y 200 - 1 - 1 = 198; first in file order means the lowest differing row.
  constexpr size_t PIXELS = BMPSIZE - PAGESIZE;
  if (expected.size() == BMPSIZE && actual.size() == BMPSIZE) {
    size_t i = PIXELS;
    while (i < BMPSIZE && expected[i] == actual[i]) i++;
    where = i == BMPSIZE ? "; the header or palette differs"
                         : "; the first pixel at x " + std::to_string((i - PIXELS) % PAGEW) + ", y " +
                               std::to_string(PAGEH - 1 - (i - PIXELS) / PAGEW);
  }
  ADD_FAILURE() << relative << ": " << differing << " bytes differ (sizes " << expected.size() << " and "
                << actual.size() << ")" << where << "; the new picture is " << kept;
}
