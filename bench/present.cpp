// Handing a finished page to the display at zoom 2: 8-bit output (palette
// indices) against 32-bit output (each pixel through the colour table), on
// the headless backend. The 32-bit picture is four times the bytes, so it is
// also set against the floor of filling that many bytes with memset.
// Then the whole present as the player sees it, through the SDL backend on
// SDL's dummy video driver (no X server needed; SDL draws with its software
// renderer; SDL_VIDEODRIVER set beforehand picks another driver): our
// writing into the backend's surface, the backend turning an 8-bit picture
// into colours, the texture upload, the copy into the window and the
// present, at depths 8, 24 and 32.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ratioreporter.h"
#include "engine/display.h"
#include "engine/engine.h"
#include "engine/video.h"
#include "platform/platform.h"

namespace {

// Opens the display at zoom 2 and depth on backend b, with a palette of
// distinct colours.
bool openat(plat::Backend b, int depth) {
  closedisplay();
  if (plat::backend() != b && !plat::init(b)) return false;
  setdisplayoption("zoom", 2);
  setdisplayoption("depth", depth);
  opendisplay();
  Palette p{};
  for (int i = 0; i < 256; i++) p[size_t(i)] = RGB{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)};
  applypalette(p);
  return true;
}

void presentat(benchmark::State& state, plat::Backend b, int depth) {
  if (!openat(b, depth)) {
    state.SkipWithError("SDL cannot start");
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    pagepixels(0)[frame++ % PAGESIZE]++;
    presentpage(0);
    benchmark::ClobberMemory();
  }
}

void BM_Present8(benchmark::State& state) { presentat(state, plat::BACKEND_HEADLESS, 8); }
BENCHMARK(BM_Present8);
void BM_Present32(benchmark::State& state) { presentat(state, plat::BACKEND_HEADLESS, 32); }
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

void BM_SdlPresent8(benchmark::State& state) { presentat(state, plat::BACKEND_SDL, 8); }
BENCHMARK(BM_SdlPresent8);
void BM_SdlPresent24(benchmark::State& state) { presentat(state, plat::BACKEND_SDL, 24); }
BENCHMARK(BM_SdlPresent24);
void BM_SdlPresent32(benchmark::State& state) { presentat(state, plat::BACKEND_SDL, 32); }
BENCHMARK(BM_SdlPresent32);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (!plat::init(plat::BACKEND_HEADLESS)) return 1;
  allocpages();
  uint8_t* p = pagepixels(0);
  for (int i = 0; i < PAGESIZE; i++) p[i] = uint8_t(i * 7 + i / PAGEW);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nOur writing of a page (headless):\n");
  std::printf("  32-bit / 8-bit output of a page: %.2f (no goal)\n", reporter.ratio("BM_Present32", "BM_Present8"));
  std::printf("  32-bit output / memset of its 1024000 bytes: %.2f (no goal)\n",
              reporter.ratio("BM_Present32", "BM_Fill32"));
  std::printf("The whole present through SDL (SDL_VIDEODRIVER=%s), goal under 1.5:\n", std::getenv("SDL_VIDEODRIVER"));
  for (int depth : {24, 32}) {
    double ratio = reporter.ratio("BM_SdlPresent" + std::to_string(depth), "BM_SdlPresent8");
    std::printf("  %d-bit / 8-bit: %.2f%s\n", depth, ratio, ratio > 0 && ratio < 1.5 ? "" : "  MISSED");
  }
  closedisplay();
  plat::shutdown();
  freepages();
  return 0;
}
