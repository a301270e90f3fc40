// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The screen: one portrait screen of 320 x 480 points.
//
// Implements: mainScreen and its bounds.
// Leaves out: scale factors, other screens, the application frame.
#pragma once

#include "Geometry.h"

class UIScreen {
 public:
  // The phone's screen, which every picture and touch here is laid out for.
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 480;
  static constexpr CGPoint kCentre = {kWidth / 2, kHeight / 2};

  static UIScreen* mainScreen();
  CGRect bounds() const { return CGRectMake(0, 0, kWidth, kHeight); }
};
