// The screen: one portrait screen of 320 x 480 points.
//
// Implements: mainScreen and its bounds.
// Leaves out: scale factors, other screens, the application frame.
#pragma once

#include "Geometry.h"

class UIScreen {
 public:
  static UIScreen* mainScreen();
  CGRect bounds() const { return CGRectMake(0, 0, 320, 480); }
};
