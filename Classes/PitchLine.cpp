// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "PitchLine.h"

#include <cmath>
#include <limits>

#include "UIScreen.h"
#include "RhythmEngine.h"

namespace {

constexpr double kBottom = UIScreen::kHeight;  // the bottom edge plays exactly `base`
constexpr double kStepHeight = 20;             // every 20 points up add range + 0.1
constexpr double kRangeOffset = 0.1;
constexpr int kNeighbours = 2;  // heights tried on each side of the worked-out one
constexpr double kA4Hz = 440;
constexpr double kA4Note = 69;  // its MIDI note number
// Every shipped loop holds 33 cycles in 32768 values, played at 44 100
// frames a second: an increment of 1 sounds 44100 x 33 / 32768 Hz.
constexpr double kLoopValues = 32768;
constexpr double kLoopCycles = 33;
constexpr double kFramesPerSecond = kAudioDeviceSampleRate;

}  // namespace

// Double precision throughout, one rounding to float at the end: the bottom
// edge gives exactly `base`.
float pitchIncrementAt(CGFloat y) {
  return float(double(float(base)) + ((kBottom - double(y)) / kStepHeight) * (double(float(range)) + kRangeOffset));
}

double incrementOfSemitones(double semitones) {
  const double hz = kA4Hz * std::exp2(semitones / 12.0);
  return hz * kLoopValues / (kFramesPerSecond * kLoopCycles);
}

double noteOfIncrement(double increment) {
  if (!(increment > 0)) return -HUGE_VAL;
  return kA4Note + 12.0 * std::log2(increment / incrementOfSemitones(0));
}

namespace {

double lineY(double increment) {
  const double step = double(float(range)) + kRangeOffset;
  return kBottom - (increment - double(float(base))) / step * kStepHeight;
}

// The forward arithmetic rounds twice (the height to float, the increment
// to float): a neighbouring height of `y`'s, up to `highest`, may land nearer.
CGFloat nearestHeight(double y, double increment, CGFloat highest) {
  const CGFloat lowest = std::numeric_limits<CGFloat>::lowest();
  const CGFloat start = y > double(lowest) ? (y < double(highest) ? CGFloat(y) : highest) : lowest;
  auto error = [increment](CGFloat at) { return std::fabs(double(pitchIncrementAt(at)) - increment); };
  CGFloat best = start, up = start, down = start;
  double bestError = error(start);
  for (int i = 0; i < kNeighbours; ++i) {
    up = std::nextafter(up, highest);
    down = std::nextafter(down, lowest);
    for (CGFloat candidate : {up, down}) {
      if (double e = error(candidate); e < bestError) {
        best = candidate;
        bestError = e;
      }
    }
  }
  return best;
}

}  // namespace

CGFloat heightOfIncrement(double increment) {
  const double y = lineY(increment);
  if (!(y < kBottom)) return CGFloat(kBottom);  // also NaN, and a line that climbs the wrong way
  return nearestHeight(y, increment, CGFloat(kBottom));
}

CGFloat lineHeightOfIncrement(double increment) {
  const double y = lineY(increment);
  if (std::isnan(y)) return CGFloat(kBottom);
  return nearestHeight(y, increment, std::numeric_limits<CGFloat>::max());
}
