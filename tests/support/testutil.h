// Helpers shared by the tests: scratch folders, files, running the built
// programs, and a fresh engine state for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A scratch folder removed when the object goes away; path() ends in "/".
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + name; }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  void write(const std::string& name, const std::string& text) const;
  std::vector<uint8_t> read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

std::vector<uint8_t> bytesof(const std::string& s);
// One raw lump-archive entry: name, a 0 byte, the four size bytes of size
// (high half first, each half little-endian) and data. size may differ from
// data.size(), to build damaged archives.
std::vector<uint8_t> lumpentry(const std::string& name, uint32_t size, const std::vector<uint8_t>& data);
std::vector<uint8_t> lumpentry(const std::string& name, const std::string& data);
// Concatenates byte strings.
std::vector<uint8_t> joinbytes(const std::vector<std::vector<uint8_t>>& parts);
std::string readtext(const std::string& path);

// Runs a built program (build/NAME) with arguments; returns its exit code
// and fills output with what it printed to standard output and error.
int runbuilt(const std::string& name, const std::vector<std::string>& args, std::string* output = nullptr,
             const std::vector<std::string>& env = {});
std::string builtpath(const std::string& name);
// Starts a built program without waiting: in folder cwd (when not empty),
// with the extra environment entries, its output going to outputfile (or
// nowhere). Returns the process id, or -1.
int spawnbuilt(const std::string& name, const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::string& cwd, const std::string& outputfile = "");
// Waits for a process started by spawnbuilt; returns its exit code (128 +
// signal when it was killed).
int waitbuilt(int pid);
// Sends sig to a process started by spawnbuilt and waits for it (ten seconds
// of real time at most): its exit code, or -1 when it did not end (it is
// killed then).
int stopbuilt(int pid, int sig);
// The working folders (veltamor-*) that runs of the program made in the
// folder tmp (ending in "/"), as paths.
std::vector<std::string> runfolders(const std::string& tmp);
std::string sourcepath(const std::string& relative);
// Compares a picture file's bytes with the golden file at the source path
// `relative`: VELTAMOR_UPDATE_GOLDEN=1 writes it instead. On a difference
// the new picture is kept beside the test as <name>-actual.bmp.
void expectgolden(const std::vector<uint8_t>& actual, const std::string& relative);

// Base fixture: a fresh headless platform and engine state, the debug log
// redirected into a scratch folder.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string logtext() const;  // what was logged during the test
  std::vector<std::string> loglines() const;  // the same, one entry a line
  ScratchDir dir;
};
