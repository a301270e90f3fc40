// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The engine that renders in the page's sound worklet (sound-worklet.js),
// a module of its own with no GL, no files and no run loop. The page's copy
// of the engine sends it the waves and every word its main thread writes;
// each batch of words goes in between two render callbacks, and the render
// is pulled from the queue 128 frames (one Web Audio quantum) at a time.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "EngineMirror.h"
#include "RhythmEngine.h"

namespace {

// The interpolation reads one value past a loop's end: zeros, as after a loaded file.
constexpr int kZeroedTailValues = 4;
constexpr int kQuantumFrames = 128;

std::vector<uint32_t> words;
int16_t quantum[2 * kQuantumFrames];
uint64_t quantumFrame = 0;  // where the quantum pulled last begins, as nextRenderFrame counts

}  // namespace

// The engine's defaults, with the page's latency; the waves come next.
extern "C" EMSCRIPTEN_KEEPALIVE void zindleWorkletBegin(bool low) {
  AudioSetLatency(low ? AudioLatency::Low : AudioLatency::Normal);
  engineDefaults();
}

// Room for voice's wave of `frames` values, which the caller fills.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* zindleWorkletWave(int voice, int frames) {
  if (voice < 0 || voice >= kVoices || frames <= 0) return nullptr;
  const size_t bytes = sizeof(WavInfo) + sizeof(int16_t) * size_t(frames + kZeroedTailValues);
  void* block = std::calloc(1, bytes);
  if (!block) return nullptr;
  auto* wave = new (block) WavInfo{};
  auto* values = reinterpret_cast<int16_t*>(static_cast<unsigned char*>(block) + sizeof(WavInfo));
  wave->frames = frames;
  wave->samples = values;
  sampleData[voice] = wave;
  return values;
}

// The queue made (see openMirrorQueue) and started.
extern "C" EMSCRIPTEN_KEEPALIVE void zindleWorkletOpen() {
  openMirrorQueue();
  quantumFrame = firstHeardFrame() - kQuantumFrames;
}

// Room for `count` words of writes, which zindleWorkletApply then stores.
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t* zindleWorkletWords(int count) {
  words.assign(size_t(count), 0);
  return words.data();
}

// The frame, counted from the first render, from which what the writes set sounds.
extern "C" EMSCRIPTEN_KEEPALIVE double zindleWorkletApply() {
  applyEngineWrites(words.data(), words.size());
  return double(nextRenderFrame());
}

extern "C" EMSCRIPTEN_KEEPALIVE const int16_t* zindleWorkletPull() {
  AudioQueuePull(aqc.queue, quantum, sizeof quantum);
  quantumFrame += kQuantumFrames;
  return quantum;
}

extern "C" EMSCRIPTEN_KEEPALIVE double zindleWorkletQuantumFrame() { return double(quantumFrame); }

extern "C" EMSCRIPTEN_KEEPALIVE const int32_t* zindleWorkletScope() {
  static_assert(sizeof(Shared<int32_t>) == sizeof(int32_t));
  return reinterpret_cast<const int32_t*>(scope);
}

extern "C" EMSCRIPTEN_KEEPALIVE int zindleWorkletScopeSize() { return kScopeSize; }

extern "C" EMSCRIPTEN_KEEPALIVE double zindleWorkletUnfilled() { return double(AudioQueueUnfilledPulls(aqc.queue)); }
