// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The screen's pitch axis as the player chose it, with `base` and `range`
// as they stand when it is made. Linear, the screen is the pitch line
// itself. Even, the top edge keeps the pitch line's top pitch, base + 24 x
// (range + 0.1), and every point down lowers the pitch by the same number
// of cents, `octaves` octaves over the screen's height: so both sliders move
// the top pitch, and the whole axis with it, and the span stays. A touch on
// the even axis is played at the height of the pitch line that sounds its
// pitch (below the bottom edge where it lies under `base`), so the engine
// never knows which axis is shown.
#pragma once

#include "Geometry.h"
#include "MusicalScale.h"

class PitchAxis {
 public:
  explicit PitchAxis(const PitchAxisChoice& choice);

  // The increment a touch at screen height `y` asks for.
  double incrementAt(CGFloat y) const;
  // The pitch line's height that plays what screen height `y` shows.
  CGFloat lineHeight(CGFloat y) const;
  // Where `increment` lies on the screen (outside 0 to 480 when off it;
  // infinite or NaN for a pitch that is on no even axis).
  CGFloat screenHeight(double increment) const;
  // The pitch line's height that plays `increment` for a note of the screen.
  CGFloat lineHeightOf(double increment) const;

 private:
  bool even_;
  double top_ = 0;  // the increment at the top edge
  double octavesPerPoint_ = 0;
};
