// Benchmarks of the sound effects: what start-up spends synthesizing and loading all
// thirteen, and what a frame full of shots costs (placing and starting voices, then the
// mixer's work for one 512-frame device block with many voices sounding).
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/audio.h"

namespace {

void BM_SynthesizeAll(benchmark::State& state) {
  for (auto _ : state) {
    size_t samples = 0;
    for (int id = 0; id < kSfxCount; ++id) samples += SfxSynth(static_cast<SfxId>(id)).size();
    benchmark::DoNotOptimize(samples);
  }
}
BENCHMARK(BM_SynthesizeAll)->Unit(benchmark::kMillisecond);

// Synthesis, 16-bit conversion and loading into the mixer: the start-up step.
void BM_LoadAll(benchmark::State& state) {
  SetTraceLogLevel(LOG_WARNING);
  for (auto _ : state) {
    SfxInitNoDevice();
    state.PauseTiming();
    SfxShutdown();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadAll)->Unit(benchmark::kMillisecond);

// 32 shots placed around the listener in one frame.
void BM_Play3D(benchmark::State& state) {
  SetTraceLogLevel(LOG_WARNING);
  SfxInitNoDevice();
  int i = 0;
  for (auto _ : state) {
    for (int k = 0; k < 32; ++k, ++i) {
      const Vec3 at{static_cast<float>(i % 40 - 20), 1.6f, static_cast<float>(i % 30 - 15)};
      SfxPlay3D(static_cast<SfxId>(i % 3), at, {0, 1.6f, 0}, 0.3f, 1);
    }
  }
  SfxShutdown();
}
BENCHMARK(BM_Play3D);

// One device block with every voice of the three shots sounding (18 voices).
void BM_MixBusyBlock(benchmark::State& state) {
  SetTraceLogLevel(LOG_WARNING);
  SfxInitNoDevice();
  std::vector<int16_t> out(2 * 512);
  for (auto _ : state) {
    state.PauseTiming();
    for (int k = 0; k < 3 * kSfxVoices; ++k) {
      SfxPlay3D(static_cast<SfxId>(k % 3), {static_cast<float>(k), 1.6f, -5}, {0, 1.6f, 0}, 0, 1);
    }
    state.ResumeTiming();
    MixAudioFrames(out.data(), 512);
    benchmark::DoNotOptimize(out.data());
  }
  SfxShutdown();
}
BENCHMARK(BM_MixBusyBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
