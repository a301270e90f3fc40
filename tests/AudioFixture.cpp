// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "AudioFixture.h"

#include <cstdlib>

#include "EngineFixture.h"
#include "AudioOffline.h"
#include "AudioSession.h"

void startEngine(AudioDevice* device) {
  stopEngine();
  resetEngine();
  AudioSetDevice(device);
  AudioInit();
  AudioSessionInitialize(nullptr, nullptr, interruptionListenerCallback, nullptr);
}

void holdNote(float increment) {
  // Every increment is set before the first trigger, so no voice starts at an old pitch.
  for (int v = 0; v < kVoices; ++v) wavout_snd_wavinfo[v].increment = increment;
  for (int v = 0; v < kVoices; ++v) wavPlay(v);
}

double expectedPitch(float increment) { return 44100.0 * increment * 33.0 / 32768.0; }

std::vector<int16_t> renderOffline(size_t noteAt, float increment, size_t frames) {
  OfflineAudioDevice offline;
  std::vector<int16_t> played;
  offline.setSink([&](const int16_t* f, size_t n) { played.insert(played.end(), f, f + 2 * n); });
  startEngine(&offline);
  offline.advance(noteAt);
  holdNote(increment);
  // Unsigned subtraction: noteAt must not exceed frames, or the count wraps to a huge one.
  offline.advance(frames - noteAt);
  // The engine was handed a pointer to the local device, so it stops before that is destroyed.
  stopEngine();
  return played;
}
