// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Where the screen's picture lies in a window of any size: the largest 2 : 3
// rectangle that fits, centred, with dark bars around it. A whole-number
// scale keeps the pixel art sharp, so it is taken whenever it reaches three
// quarters of the largest fit; below that the picture is smoothed to fit.
// A maximised or fullscreen window is filled instead: the picture as large
// as the screen allows, taken sharp to the largest whole scale below that
// and smoothed only in one last step, as pixel art is scaled up. Touches
// come back through the same rectangle.
#pragma once

#include <string>

#include "Geometry.h"
#include "UIScreen.h"

struct PictureFit {
  int windowWidth = 0;  // window pixels
  int windowHeight = 0;
  int x = 0;  // the picture's rectangle in the window, top-left origin
  int y = 0;
  int width = 0;
  int height = 0;
  bool whole = false;  // width and height are a whole multiple of the screen's
  int sharpScale = 1;  // not whole: the whole scale the picture is taken to before it is smoothed

  // The point under a window position (pixels, top-left origin; a pixel is
  // its top-left corner). Outside the screen's bounds in the bars.
  CGPoint pointAt(CGFloat px, CGFloat py) const;
};

// The picture in a window of `width` x `height` pixels.
PictureFit fitPicture(int width, int height);
// The picture filling a maximised or fullscreen window of that size.
PictureFit fillPicture(int width, int height);

// The smallest a window may be made: half the screen's size.
constexpr int kMinimumWindowWidth = UIScreen::kWidth / 2;
constexpr int kMinimumWindowHeight = UIScreen::kHeight / 2;

// How big the window is asked to be.
struct WindowRequest {
  int scale = 0;  // pixels a point (--scale); 0: not asked
  int width = 0;  // a size kept from the last run; 0: none
  int height = 0;
};

struct WindowChoice {
  int width = 0;
  int height = 0;
  std::string note;  // one line when the scale asked for had to be cut down
};

// The window's size in a free area of the desktop of `areaWidth` x
// `areaHeight` pixels: the scale asked for, cut down to the largest whole
// scale that fits (or, when not even one fits, to the largest fit); else the
// size kept, cut down to the area; else, with no bars, the picture as
// fitPicture would show it filling the area.
WindowChoice chooseWindowSize(const WindowRequest& request, int areaWidth, int areaHeight);
