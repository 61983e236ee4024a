// One frame of the walking game's drawing: three 16x10-tile map layers and
// the overhead pass, 20 walkabout sprites and two lines of outlined text,
// against the floor of writing the same 64000-byte page four times with
// memcpy. The ratio is printed after the runs (the goal is under 10).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ratioreporter.h"
#include "engine/engine.h"
#include "engine/sprites.h"
#include "engine/text.h"
#include "engine/tilemap.h"
#include "engine/video.h"

namespace {

constexpr int MAPW = 16, MAPH = 10, LAYERS = 3, SPRITES = 20;

struct FrameFixture {
  IntArray map = IntArray(2 + MAPW * MAPH * LAYERS / 2, 0);
  IntArray pass = IntArray(2 + MAPW * MAPH / 2, 0);
  IntArray sprites = IntArray(2 + 100, 0);
  IntArray palettes = IntArray(16, 0);
};
FrameFixture fx;

void setupframe() {
  allocpages();
  // A tileset of varied tiles, with holes of colour 0 in every fourth row.
  uint8_t* p3 = pagepixels(TILESETPAGE);
  for (int i = 0; i < PAGESIZE; i++) p3[i] = uint8_t((i / PAGEW) % 4 == 0 ? 0 : 1 + (i * 7 + i / PAGEW) % 250);
  fx.map[0] = MAPW;
  fx.map[1] = MAPH;
  fx.pass[0] = MAPW;
  fx.pass[1] = MAPH;
  mapsetup(fx.map, fx.pass, 0, 0);
  for (int y = 0; y < MAPH; y++)
    for (int x = 0; x < MAPW; x++) {
      writemaptile(x, y, 0, (x * 3 + y * 5) % 160);
      writemaptile(x, y, 1, (x + y) % 3 == 0 ? 1 + (x * y) % 150 : 0);  // a third of layer 1 is empty
      writemaptile(x, y, 2, (x + 2 * y) % 5 == 0 ? 160 + (x % 48) : 0);  // some animated tiles on top
      if ((x * 7 + y) % 6 == 0) {
        const int i = x + y * MAPW;
        fx.pass[size_t(2 + i / 2)] |= OVERHEADBIT << (8 * (i % 2));
      }
    }
  setmapedge(MAPEDGEWRAP);
  settileanimation(3, 7);
  fx.sprites[0] = 20;
  fx.sprites[1] = 20;
  for (size_t i = 2; i < fx.sprites.size(); i++) fx.sprites[i] = int32_t((i * 0x1357) & 0xFFFF);
  for (int v = 0; v < 16; v++) fx.palettes[size_t(v / 2)] |= (32 + v) << (8 * (v % 2));
}

void drawframe(int frame) {
  const int page = frame & 1;
  const int sx = 7 + frame % 13, sy = 3 + frame % 11;  // never on tile boundaries: 17 x 11 tiles a layer
  drawmaplayer(sx, sy, 0, 1, page, false);
  drawmaplayer(sx, sy, 1, 0, page, true);
  drawmaplayer(sx, sy, 2, 0, page, true);
  for (int s = 0; s < SPRITES; s++) {
    const int x = (s * 53 + frame) % 300, y = (s * 31) % 180;
    if (s % 2)
      spritedrawflipped(fx.sprites, 0, fx.palettes, 0, x, y, page, true);
    else
      spritedraw(fx.sprites, 0, fx.palettes, 0, x, y, page, true);
  }
  drawmaplayer(sx, sy, 0, 2, page, true);
  drawtextedged("The Veltamor frame benchmark", 8, 170, 15, page);
  drawtextedged("HP 120/120   MP 33/40", 8, 182, 15, page);
}

void BM_Frame(benchmark::State& state) {
  int frame = 0;
  for (auto _ : state) {
    drawframe(frame++);
    benchmark::DoNotOptimize(pagepixels(frame & 1)[PAGESIZE - 1]);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Frame);

void BM_Memcpy64000x4(benchmark::State& state) {
  std::vector<uint8_t> a(PAGESIZE, 1), b(PAGESIZE);
  for (auto _ : state) {
    for (int k = 0; k < 4; k++) {
      a[size_t(k)]++;
      std::memcpy(b.data(), a.data(), PAGESIZE);
      benchmark::DoNotOptimize(b.data());
      benchmark::ClobberMemory();
    }
  }
}
BENCHMARK(BM_Memcpy64000x4);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  setupframe();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double ratio = reporter.ratio("BM_Frame", "BM_Memcpy64000x4");
  std::printf("\nframe / four memcpy of 64000 bytes: %.2f (goal under 10)%s\n", ratio,
              ratio > 0 && ratio < 10 ? "" : "  MISSED");
  freetilecache();
  freepages();
  return 0;
}
