// Throughput of the ZUV converter and the MIDI parser on a 1 MB song, and the
// sequencer thread's CPU share while a dense song plays (goal: under 1% of
// one core, the synthesizer excluded: the output here is the null device).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "audio/midiseq.h"
#include "audio/music.h"
#include "audio/zuv.h"
#include "platform/midiout.h"
#include "platform/platform.h"
#include "platform/soundlib.h"

namespace {

// A ZUV song of about size bytes: notes on eight channels with short waits,
// instrument changes, and a few labels with small repeats.
std::vector<uint8_t> makezuv(size_t size) {
  std::vector<uint8_t> z = {'C', 'B', 'M', 'F', 0x50};
  unsigned seed = 1;
  while (z.size() < size - 32) {
    seed = seed * 1103515245 + 12345;
    int ch = (seed >> 16) & 7;
    if ((seed >> 8) % 64 == 0) {
      z.push_back(static_cast<uint8_t>(0x30 | ch));
      z.insert(z.end(), fmtable1[(seed >> 20) & 127], fmtable1[(seed >> 20) & 127] + FMDEFBYTES);
    }
    z.push_back(static_cast<uint8_t>(0x10 | ch));
    z.push_back(static_cast<uint8_t>(40 + ((seed >> 12) % 40)));
    z.push_back(static_cast<uint8_t>(0x80 + ((seed >> 4) & 3)));
    z.push_back(static_cast<uint8_t>(0x20 | ch));
  }
  z.push_back(0x00);
  return z;
}

void BM_ZuvConvert(benchmark::State& state) {
  std::vector<uint8_t> in = makezuv(1 << 20), out;
  for (auto _ : state) {
    zuvconvert(in.data(), in.size(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_ZuvConvert)->Unit(benchmark::kMillisecond);

void BM_MidiParse(benchmark::State& state) {
  std::vector<uint8_t> zuv = makezuv(1 << 19), midi;
  zuvconvert(zuv.data(), zuv.size(), midi);  // about 1 MB of MIDI
  for (auto _ : state) {
    MidiSong song;
    parsemididata(midi.data(), midi.size(), song);
    benchmark::DoNotOptimize(song.events.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * midi.size()));
  state.counters["midi_bytes"] = static_cast<double>(midi.size());
}
BENCHMARK(BM_MidiParse)->Unit(benchmark::kMillisecond);

// The sequencer on a real thread (the SDL backend's tasks are threads; the
// headless ones run inside sleep) playing a dense song for a wall-clock
// second: CPU time of the sequencer's passes over the time that passed.
std::atomic<int64_t> seqcpu{0};
void timedpass() {
  timespec a, b;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
  sequencerpass();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
  seqcpu += (b.tv_sec - a.tv_sec) * 1000000000LL + (b.tv_nsec - a.tv_nsec);
}

double sequencershare = -1;  // of one core, from BM_SequencerCpuShare

void BM_SequencerCpuShare(benchmark::State& state) {
  // About 290 notes a second (and as many note-offs) over 16 channels.
  std::vector<uint8_t> zuv = {'C', 'B', 'M', 'F', 0x50};
  for (int i = 0; i < 20000; i++) {
    zuv.push_back(static_cast<uint8_t>(0x10 | (i & 15)));
    zuv.push_back(static_cast<uint8_t>(30 + i % 60));
    zuv.push_back(static_cast<uint8_t>(0x20 | ((i + 8) & 15)));
    if (i % 16 == 15) zuv.push_back(0x80);  // 4 ticks (55 ms at 73 a second) per 16 notes
  }
  std::vector<uint8_t> midi;
  zuvconvert(zuv.data(), zuv.size(), midi);
  MidiSong song;
  parsemididata(midi.data(), midi.size(), song);
  preparesong(song);
  // Real time: the SDL backend on SDL's windowless video driver.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (!plat::init(plat::BACKEND_SDL)) {
    state.SkipWithError("SDL cannot start");
    return;
  }
  std::string note;
  plat::midiopen("", "", false, plat::AUDIORATE, "", note);
  double share = 0;
  for (auto _ : state) {
    audio.seq.song = song;
    seqcpu = 0;
    startsequencer();
    plat::stoptask(audio.seq.task);  // run the passes on a thread of our own
    audio.seq.task = 0;
    std::atomic<bool> stop{false};
    auto begin = std::chrono::steady_clock::now();
    std::thread t([&] {
      while (!stop) {
        timedpass();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stop = true;
    t.join();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    stopsequencer();
    share = static_cast<double>(seqcpu) / 1e9 / wall;
  }
  plat::midiclose();
  plat::shutdown();
  sequencershare = share;
  state.counters["cpu_share_percent"] = share * 100;
  state.counters["messages"] = static_cast<double>(plat::midisentcount());
}
BENCHMARK(BM_SequencerCpuShare)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nZUV conversion and MIDI parsing: throughput only (no goal)\n");
  if (sequencershare < 0)
    std::printf("sequencer thread: not measured (SDL cannot start)  MISSED\n");
  else
    std::printf("sequencer thread: %.2f%% of one core (goal under 1%%)%s\n", sequencershare * 100,
                sequencershare < 0.01 ? "" : "  MISSED");
  return 0;
}
