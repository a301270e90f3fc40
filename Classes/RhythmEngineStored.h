// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Inside the engine: the parameters that the settings file keeps, which the
// defaults set too, and the little-endian words that files hold (the
// settings' words, a wave's header).
#pragma once

#include <cstdint>

#include "RhythmEngine.h"

// The parameters that the settings file keeps, in the file's order, each
// with its default: its value at launch, and what a stored float that is no
// finite number falls back to. Each is one 32-bit little-endian word.
template <typename Visit>
constexpr void eachStored(Visit&& visit) {
  for (int v = 0; v < kVoices; ++v) visit(sampleVolume[v], v == 2 ? 1.0f : 0.0f);  // only the sine is heard
  for (auto& attack : sampleAttack) visit(attack, 1.1f);
  for (auto& decay : sampleDecay) visit(decay, 0.0f);
  for (auto& sustain : sampleSustain) visit(sustain, 0.0f);
  for (auto& release : sampleRelease) visit(release, 1.01f);
  visit(delayRate, int32_t(0));
  visit(delayFeedback, 0.0f);
  visit(masterVolume, 0.6f);
  visit(base, 0.0f);
  visit(range, 0.5f);
  for (auto& ceiling : sampleDistortion) visit(ceiling, int32_t(65535));
}

// A 32-bit little-endian word of a file.
inline uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
