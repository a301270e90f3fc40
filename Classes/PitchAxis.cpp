// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "PitchAxis.h"

#include <cmath>

#include "PitchLine.h"
#include "UIScreen.h"

// A top pitch at or below zero (base and range both near their bottom) has
// no octaves below it: the axis stays linear then.
PitchAxis::PitchAxis(const PitchAxisChoice& choice)
    : even_(choice.even),
      top_(double(pitchIncrementAt(0))),
      octavesPerPoint_(double(choice.octaves) / double(UIScreen::kHeight)) {
  even_ = even_ && top_ > 0 && std::isfinite(top_);
}

double PitchAxis::incrementAt(CGFloat y) const {
  if (!even_) return double(pitchIncrementAt(y));
  return top_ * std::exp2(-double(y) * octavesPerPoint_);
}

CGFloat PitchAxis::lineHeight(CGFloat y) const { return even_ ? lineHeightOfIncrement(incrementAt(y)) : y; }

CGFloat PitchAxis::screenHeight(double increment) const {
  if (!even_) return heightOfIncrement(increment);
  return CGFloat(std::log2(top_ / increment) / octavesPerPoint_);
}

CGFloat PitchAxis::lineHeightOf(double increment) const {
  return even_ ? lineHeightOfIncrement(increment) : heightOfIncrement(increment);
}
