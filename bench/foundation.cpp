// The foundation's throughput: extracting archives of 20, 50 and 100 MiB
// against a plain copy of the same bytes, and filling and copying pages against memset and
// memcpy of 64000 bytes. The ratios are printed after the runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ratioreporter.h"
#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/video.h"
#include "engine/workfolder.h"
#include "platform/platform.h"

namespace {

constexpr size_t LUMPBYTES = 1 << 20;  // lumps of 1 MiB
// The Arg lists of both file benchmarks must name the same sizes: an archive is built only for
// these, and files.archive[mib] would yield an empty path for another.
constexpr int SIZES[] = {20, 50, 100};  // MiB an archive

// Filled by makefiles before the benchmarks run; main removes the whole tree under root at the
// end.
struct BenchFiles {
  std::string root, copy, dest;
  std::map<int, std::string> archive;  // by MiB
};
BenchFiles files;

void makefiles() {
  // The name comes back without a final slash, so one is added for joining paths, and main cuts it
  // off again for removetree.
  std::string made = plat::makeprivatedir(tempfolder() + "veltamor-bench-");
  if (made.empty()) std::abort();
  files.root = made + "/";
  files.copy = files.root + "copy.bin";
  files.dest = files.root + "out/";
  plat::makedir(files.dest);
  for (int mib : SIZES) {
    std::vector<LumpEntry> entries(static_cast<size_t>(mib));
    for (int i = 0; i < mib; i++) {
      entries[size_t(i)].name = "lump" + std::to_string(i) + ".bin";
      entries[size_t(i)].data.resize(LUMPBYTES);
      // The cast keeps the low byte, so the pattern repeats every 256 bytes and i shifts it from
      // lump to lump: k = 20 gives 260 + i, stored as 4 in lump 0 and 5 in lump 1.
      for (size_t k = 0; k < LUMPBYTES; k++) entries[size_t(i)].data[k] = static_cast<uint8_t>(k * 13 + i);
    }
    files.archive[mib] = files.root + "big" + std::to_string(mib) + ".rpg";
    std::string error;
    if (!packarchive(files.archive[mib], entries, error)) std::abort();
  }
  // Keeps log output of the engine calls being timed off the disk.
  setdebuglogpath("/dev/null");
}

// A plain copy: read and write through a 64 KiB buffer.
void plaincopy(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char> buf(65536);
  ssize_t n;
  // Ends at the end of the file (0), on a read error (-1) or on a short write.
  while ((n = ::read(in, buf.data(), buf.size())) > 0)
    if (::write(out, buf.data(), static_cast<size_t>(n)) != n) break;
  ::close(in);
  ::close(out);
}

// Each run writes new files, as a program start does into its new working
// folder (rewriting the files of the run before costs the file system more).
void removeoutput() {
  // The dest folder itself stays for the next run. On the first run there is nothing to delete,
  // and failed unlinks are ignored.
  for (const plat::DirEntry& e : plat::listdir(files.dest)) ::unlink((files.dest + e.name).c_str());
  ::unlink(files.copy.c_str());
}

void BM_ExtractArchive(benchmark::State& state) {
  const int mib = int(state.range(0));
  for (auto _ : state) {
    // Deleting the last run's files must not count towards the measured time.
    state.PauseTiming();
    removeoutput();
    state.ResumeTiming();
    unpackarchive(files.archive[mib], "", files.dest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * mib * int64_t(LUMPBYTES));
}
// Real time includes waiting for the file system, which processor time would leave out. It also
// adds "/real_time" to the benchmark's name, which main needs to look up the result.
BENCHMARK(BM_ExtractArchive)->Arg(20)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainFileCopy(benchmark::State& state) {
  const int mib = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    removeoutput();
    state.ResumeTiming();
    plaincopy(files.archive[mib], files.copy);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * mib * int64_t(LUMPBYTES));
}
BENCHMARK(BM_PlainFileCopy)->Arg(20)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageFill(benchmark::State& state) {
  int c = 0;
  for (auto _ : state) {
    // The colour changes with each pass: 1, 2, up to 255, then 256 & 255 = 0.
    boxfill(0, 0, PAGEW, PAGEH, ++c & 255, 1);
    benchmark::DoNotOptimize(pagepixels(1)[PAGESIZE - 1]);
  }
}
BENCHMARK(BM_PageFill);

void BM_Memset64000(benchmark::State& state) {
  std::vector<uint8_t> buf(PAGESIZE);
  int c = 0;
  for (auto _ : state) {
    std::memset(buf.data(), ++c & 255, PAGESIZE);
    benchmark::DoNotOptimize(buf.data());
    // Makes the compiler treat the buffer as read here, so that it cannot drop the memset.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memset64000);

void BM_PageCopy(benchmark::State& state) {
  for (auto _ : state) {
    pagecopy(2, 3);
    benchmark::DoNotOptimize(pagepixels(3)[PAGESIZE - 1]);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PageCopy);

void BM_Memcpy64000(benchmark::State& state) {
  std::vector<uint8_t> a(PAGESIZE, 1), b(PAGESIZE);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), PAGESIZE);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy64000);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  makefiles();
  allocpages();
  // Page 2 is the source BM_PageCopy reads; the pages must be allocated first.
  std::memset(pagepixels(2), 5, PAGESIZE);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (int mib : SIZES) {
    // Must match the registered name exactly, as in BM_ExtractArchive/20/real_time.
    const std::string arg = "/" + std::to_string(mib) + "/real_time";
    double ratio = reporter.ratio("BM_ExtractArchive" + arg, "BM_PlainFileCopy" + arg);
    // A ratio of 0 or below is marked MISSED too, so a missing measurement cannot pass for a met
    // goal.
    std::printf("extraction / plain copy of %d MiB: %.2f (goal under 1.25)%s\n", mib, ratio,
                ratio > 0 && ratio < 1.25 ? "" : "  MISSED");
  }
  std::printf("page fill / memset of 64000 bytes: %.2f (no goal)\n", reporter.ratio("BM_PageFill", "BM_Memset64000"));
  std::printf("page copy / memcpy of 64000 bytes: %.2f (no goal)\n", reporter.ratio("BM_PageCopy", "BM_Memcpy64000"));
  freepages();
  removetree(files.root.substr(0, files.root.size() - 1));
  return 0;
}
