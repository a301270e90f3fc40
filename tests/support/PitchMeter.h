// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Measures the loudness and the fundamental of a recorded held note.
//
// The note is the part of the recording louder than a quarter of its peak,
// with a tenth cut off at each end (attack and release). Its fundamental is
// counted from rising zero crossings with hysteresis, so small ripples near
// zero do not count, each crossing placed by linear interpolation.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

struct PitchReading {
  double seconds = 0;  // length of the measured part
  double rms = 0;      // of the measured part, about its mean
  int peak = 0;        // of the whole recording
  double hz = 0;       // 0 when fewer than three cycles were found
};

// `frames` frames of `channels` interleaved values; the first channel is measured.
inline PitchReading measurePitch(const int16_t* samples, size_t frames, int channels, double rate) {
  PitchReading reading;
  auto at = [&](size_t i) { return double(samples[i * size_t(channels)]); };
  for (size_t i = 0; i < frames; ++i) reading.peak = std::max(reading.peak, std::abs(int(at(i))));
  if (reading.peak == 0) return reading;

  size_t first = frames, last = 0;
  for (size_t i = 0; i < frames; ++i) {
    if (std::fabs(at(i)) > reading.peak / 4.0) {
      if (first == frames) first = i;
      last = i;
    }
  }
  size_t trim = (last - first) / 10;
  first += trim;
  last -= trim;
  if (last <= first + 2) return reading;
  reading.seconds = double(last - first) / rate;

  double mean = 0;
  for (size_t i = first; i < last; ++i) mean += at(i);
  mean /= double(last - first);
  double power = 0;
  for (size_t i = first; i < last; ++i) power += (at(i) - mean) * (at(i) - mean);
  reading.rms = std::sqrt(power / double(last - first));

  double hysteresis = reading.rms / 4;
  bool low = false;
  size_t lastAtOrBelowZero = first;
  std::vector<double> crossings;
  for (size_t i = first; i < last; ++i) {
    double v = at(i) - mean;
    if (v <= 0) lastAtOrBelowZero = i;
    if (v < -hysteresis) low = true;
    if (low && v > hysteresis) {
      low = false;
      size_t j = lastAtOrBelowZero;
      double a = at(j) - mean, b = at(j + 1) - mean;
      crossings.push_back(double(j) + (-a) / (b - a));
    }
  }
  if (crossings.size() >= 3) reading.hz = double(crossings.size() - 1) / (crossings.back() - crossings.front()) * rate;
  return reading;
}
