// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "EngineReset.h"

#include <cstdlib>

#include "RhythmEngine.h"
#include "AudioSession.h"

void resetEngine() {
  if (sharedWordWatch) sharedWordWatch = nullptr;  // the render may run again (a store only when set: no race with one)
  for (int v = 0; v < kVoices; ++v) {
    soundPlaying[v] = 0;
    sampleEnvelope[v] = Off;
    sampleAmp[v] = sampleFilterLow[v] = sampleFilterMid[v] = 0.0f;
    WavInfo& slot = wavout_snd_wavinfo[v];
    slot.frames = slot.position = 0;
    slot.phase = 0.0f;
    slot.increment = 0.0f;
    slot.loopLength = 0;
    slot.voice = 0;
    slot.samples = nullptr;
    sampleData[v] = nullptr;
  }
  for (auto& s : scope) s = 0;
  for (auto& d : delayBuffer) d = 0;
  alien = 0;
  engineDefaults();
}

void stopEngine() {
  // The queue goes first, and at once (true), before the samples it plays are freed.
  if (aqc.queue) AudioQueueDispose(aqc.queue, true);
  aqc = {};
  AudioSetDevice(nullptr);
  AudioSessionInitialize(nullptr, nullptr, nullptr, nullptr);
  for (int v = 0; v < kVoices; ++v) {
    std::free(sampleData[v]);
    sampleData[v] = nullptr;
  }
}
