// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "FingerVoices.h"

#include "PitchLine.h"
#include "RhythmEngine.h"

// Points across for a filter coefficient of 1: wider than the screen, so
// its right edge opens the filter to 0.8 and never to where it is unstable.
constexpr float kCutoffWidth = 400.0f;

void setPitchAndCutoff(CGPoint location) {
  const float increment = pitchIncrementAt(location.y);
  for (int v = 0; v < kVoices; ++v) wavout_snd_wavinfo[v].increment = increment;
  const float cutoff = location.x / kCutoffWidth;
  for (int v = 0; v < kVoices; ++v) sampleCutoff[v] = cutoff;
}

void startVoices(CGPoint location) {
  setPitchAndCutoff(location);
  for (int32_t v = 0; v < kVoices; ++v) wavPlay(v);
}
