// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Measures the character of a held note: its spectral centroid and the level
// of its first harmonics, from one Hann-windowed stretch of a recording.
//
// The stretch is 8192 frames (186 ms at 44 100 Hz: a bin is 5.4 Hz wide,
// fine enough to tell harmonics of a 300 Hz note apart). A harmonic's level
// is the largest bin within two bins of its frequency, in dB below a full
// scale sine; the centroid is the magnitude-weighted mean frequency above
// 20 Hz (the offset and the slowest wobble of the echo do not count).
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

struct VoiceReading {
  double centroidHz = 0;
  std::vector<double> harmonicsDb;  // harmonic 1 (the fundamental) first
};

constexpr size_t kVoiceMeterFrames = 8192;

// In place, radix 2; `x.size()` a power of two.
inline void fourier(std::vector<std::complex<double>>& x) {
  const size_t n = x.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < len / 2; ++k, w *= step) {
        const std::complex<double> a = x[i + k], b = x[i + k + len / 2] * w;
        x[i + k] = a + b;
        x[i + k + len / 2] = a - b;
      }
    }
  }
}

// The stretch of interleaved stereo `stereo` from frame `from` (the left
// channel), a note whose fundamental is `fundamentalHz`.
inline VoiceReading measureVoice(const std::vector<int16_t>& stereo, size_t from, double fundamentalHz,
                                 int harmonics = 5, double rate = 44100.0) {
  const size_t n = kVoiceMeterFrames;
  std::vector<std::complex<double>> x(n);
  for (size_t i = 0; i < n; ++i) {
    const size_t at = (from + i) * 2;
    const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n));
    x[i] = at < stereo.size() ? hann * double(stereo[at]) / 32768.0 : 0.0;
  }
  fourier(x);
  VoiceReading reading;
  const double binHz = rate / double(n);
  double weighted = 0, total = 0;
  for (size_t k = size_t(20.0 / binHz) + 1; k < n / 2; ++k) {
    weighted += double(k) * binHz * std::abs(x[k]);
    total += std::abs(x[k]);
  }
  reading.centroidHz = total > 0 ? weighted / total : 0;
  // A full scale sine through the Hann window peaks at n / 4.
  for (int h = 1; h <= harmonics; ++h) {
    const long centre = std::lround(double(h) * fundamentalHz / binHz);
    double peak = 0;
    for (long k = centre - 2; k <= centre + 2; ++k)
      if (k > 0 && size_t(k) < n / 2) peak = std::max(peak, std::abs(x[size_t(k)]));
    reading.harmonicsDb.push_back(peak > 0 ? 20.0 * std::log10(peak / (double(n) / 4.0)) : -200.0);
  }
  return reading;
}
