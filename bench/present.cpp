// Handing a finished page to the display at zoom 2: 8-bit output (palette
// indices) against 32-bit output (each pixel through the colour table), on
// the headless backend. The 32-bit picture is four times the bytes, so it is
// also set against the floor of filling that many bytes with memset.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "ratioreporter.h"
#include "engine/display.h"
#include "engine/engine.h"
#include "engine/video.h"
#include "platform/platform.h"

namespace {

void presentat(benchmark::State& state, int depth) {
  closedisplay();
  setdisplayoption("zoom", 2);
  setdisplayoption("depth", depth);
  opendisplay();
  int frame = 0;
  for (auto _ : state) {
    pagepixels(0)[frame++ % PAGESIZE]++;
    presentpage(0);
    benchmark::ClobberMemory();
  }
}

void BM_Present8(benchmark::State& state) { presentat(state, 8); }
BENCHMARK(BM_Present8);
void BM_Present32(benchmark::State& state) { presentat(state, 32); }
BENCHMARK(BM_Present32);

void BM_Fill32(benchmark::State& state) {
  std::vector<uint8_t> out(size_t(640) * 400 * 4);
  int frame = 0;
  for (auto _ : state) {
    std::memset(out.data(), frame++, out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Fill32);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!plat::init(plat::BACKEND_HEADLESS)) return 1;
  allocpages();
  uint8_t* p = pagepixels(0);
  for (int i = 0; i < PAGESIZE; i++) p[i] = uint8_t(i * 7 + i / PAGEW);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n32-bit / 8-bit output of a page: %.2f (goal under 1.5)\n",
              reporter.ratio("BM_Present32", "BM_Present8"));
  std::printf("32-bit output / memset of its 1024000 bytes: %.2f\n", reporter.ratio("BM_Present32", "BM_Fill32"));
  closedisplay();
  freepages();
  return 0;
}
