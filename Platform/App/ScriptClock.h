// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The headless script's clock: virtual nanoseconds, during which a running
// device plays 44.1 frames a millisecond. 441 frames per 10^7 nanoseconds:
// in these units every moment of the clock and every buffer boundary
// compares exactly.
#pragma once

#include <cstdint>

#include "AudioQueue.h"

constexpr int64_t kNsPerSecond = 1000000000;
constexpr int64_t kNsPerUnit = 10000000;
constexpr int64_t kFramesPerUnit = int64_t(kAudioDeviceSampleRate) * kNsPerUnit / kNsPerSecond;
static_assert(double(kFramesPerUnit) * kNsPerSecond == kAudioDeviceSampleRate * kNsPerUnit,
              "a whole number of frames per clock unit");

// The first nanosecond of running time at which more than `frames` frames
// have played: an event then comes after the completion at `frames`.
constexpr int64_t runNsJustAfter(uint64_t frames) {
  return int64_t(__int128(frames) * kNsPerUnit / kFramesPerUnit) + 1;
}
