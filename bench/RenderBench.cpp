// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Render speed: 512-frame buffers with all four voices playing, the filters
// moving and the echo at its longest. The real-time factor is 11.61 ms of
// sound divided by the time one buffer takes.
#include <benchmark/benchmark.h>

#include <vector>

#include "RhythmEngine.h"
#include "Folders.h"

namespace {

constexpr double kBufferSeconds = kFramesPerBuffer / kAudioDeviceSampleRate;

void prepare(float increment) {
  engineDefaults();
  setHomeDirectory(ZINDLE_BENCH_RESOURCES);
  const char* names[] = {"saw.wav", "square.wav", "sine.wav", "noise.wav"};
  for (int v = 0; v < kVoices; ++v) {
    if (!sampleData[v]) sampleData[v] = wavLoad(names[v]);
    sampleVolume[v] = 0.5f;
    wavout_snd_wavinfo[v].increment = increment;
    wavPlay(v);
  }
  delayRate = kMaxDelayRate;
  delayFeedback = 0.5f;
  aqc.frameCount = kFramesPerBuffer;
}

void renderBuffers(benchmark::State& state, float increment) {
  prepare(increment);
  std::vector<int16_t> storage(2 * kFramesPerBuffer);
  AudioQueueBuffer buffer{uint32_t(storage.size() * 2), storage.data(), 0};
  int n = 0;
  for (auto _ : state) {
    for (int v = 0; v < kVoices; ++v) sampleCutoff[v] = 0.05f + 0.05f * float(n % 16);
    // Keep the voices sounding: a fresh attack before the release could end them.
    if (++n % 64 == 0)
      for (int v = 0; v < kVoices; ++v) wavPlay(v);
    AQBufferCallback(&aqc, nullptr, &buffer);
    benchmark::DoNotOptimize(storage.data());
  }
  state.counters["realtime_x"] =
      benchmark::Counter(kBufferSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Middle of the screen with the default pitch range.
void BM_RenderMidPitch(benchmark::State& state) { renderBuffers(state, 7.2f); }
// Top of the screen with range 1.0: 24 x 1.1 = 26.4 loop values per frame.
void BM_RenderHighPitch(benchmark::State& state) { renderBuffers(state, 26.4f); }

}  // namespace

BENCHMARK(BM_RenderMidPitch);
BENCHMARK(BM_RenderHighPitch);
BENCHMARK_MAIN();
