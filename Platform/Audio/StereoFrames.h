// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Interleaved stereo frames split into a host's two channel buffers, as
// JACK and the plugin hosts take them.
#pragma once

#include <algorithm>
#include <cstdint>

// `got` frames of `from` (left, right, left, ...) into `left` and `right`,
// then silence up to `frames` (where a converter gave fewer than asked).
inline void splitStereo(const float* from, uint32_t got, uint32_t frames, float* left, float* right) {
  for (uint32_t k = 0; k < got; ++k) {
    left[k] = from[2 * k];
    right[k] = from[2 * k + 1];
  }
  std::fill(left + got, left + frames, 0.0f);
  std::fill(right + got, right + frames, 0.0f);
}
