// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "PictureFit.h"

#include <algorithm>

#include "UIScreen.h"

namespace {

// Works out where the picture lies in a window and how big a window to open. fitPicture and
// fillPicture both start from the window's size, set the picture's width and height, and centre it
// last, since the margins depend on the final size. pointAt undoes that layout for positions
// coming back, and chooseWindowSize uses fitPicture for its default size.
constexpr int kWide = UIScreen::kWidth;
constexpr int kHigh = UIScreen::kHeight;
// A whole scale this close to the largest fit wins over smoothing.
constexpr double kWholeEnough = 0.75;

}  // namespace

CGPoint PictureFit::pointAt(CGFloat px, CGFloat py) const {
  // An empty picture would mean dividing by zero; (-1, -1) lies outside the screen.
  if (width <= 0 || height <= 0) return CGPoint{-1, -1};
  return CGPoint{CGFloat((double(px) - x) * kWide / width), CGFloat((double(py) - y) * kHigh / height)};
}

namespace {

PictureFit inWindow(int width, int height) {
  PictureFit fit;
  fit.windowWidth = std::max(width, 0);
  fit.windowHeight = std::max(height, 0);
  return fit;
}

double largestScale(const PictureFit& fit) {
  return std::min(double(fit.windowWidth) / kWide, double(fit.windowHeight) / kHigh);
}

// The largest 2 : 3 rectangle in the window.
void fillLimit(PictureFit& fit) {
  const int across = fit.windowWidth, down = fit.windowHeight;
  // Cross-multiplied, so the two ratios compare exactly in integers; the divisions below round
  // down, so the picture never exceeds the window.
  if (across * kHigh <= down * kWide) {  // the width is what limits it
    fit.width = across;
    fit.height = across * kHigh / kWide;
  } else {
    fit.height = down;
    fit.width = down * kWide / kHigh;
  }
}

void takeWholeScale(PictureFit& fit, int scale) {
  fit.width = kWide * scale;
  fit.height = kHigh * scale;
  fit.whole = true;
}

PictureFit centred(PictureFit fit) {
  // An odd pixel left over goes to the right or bottom bar: 5 spare gives 2 before and 3 after.
  fit.x = (fit.windowWidth - fit.width) / 2;
  fit.y = (fit.windowHeight - fit.height) / 2;
  return fit;
}

}  // namespace

PictureFit fitPicture(int width, int height) {
  PictureFit fit = inWindow(width, height);
  const double largest = largestScale(fit);
  const int whole = int(largest);
  // A largest fit of 1.3 takes scale 1 (1 >= 0.975), while 1.4 is smoothed (1 < 1.05). From 3 up
  // the whole scale always wins.
  if (whole >= 1 && whole >= kWholeEnough * largest)
    takeWholeScale(fit, whole);
  else
    fillLimit(fit);
  return centred(fit);
}

PictureFit fillPicture(int width, int height) {
  PictureFit fit = inWindow(width, height);
  const int whole = int(largestScale(fit));
  fillLimit(fit);
  // Already an exact multiple, so no smoothing is needed. Otherwise sharpScale stays at least 1,
  // even in a window smaller than the screen.
  if (whole >= 1 && fit.width == kWide * whole && fit.height == kHigh * whole)
    takeWholeScale(fit, whole);
  else
    fit.sharpScale = std::max(whole, 1);
  return centred(fit);
}

WindowChoice chooseWindowSize(const WindowRequest& request, int areaWidth, int areaHeight) {
  // Raised to the minimum so that the clamps below never get a lower bound above their upper one.
  const int across = std::max(areaWidth, kMinimumWindowWidth), down = std::max(areaHeight, kMinimumWindowHeight);
  const PictureFit filling = fitPicture(across, down);
  WindowChoice choice{filling.width, filling.height, ""};
  if (request.scale > 0) {
    const int fits = std::min(across / kWide, down / kHigh);
    if (fits >= request.scale) return WindowChoice{kWide * request.scale, kHigh * request.scale, ""};
    choice.note = "--scale " + std::to_string(request.scale) + " does not fit the " + std::to_string(areaWidth) +
                  " x " + std::to_string(areaHeight) + " pixels free on the desktop; ";
    if (fits >= 1) {
      choice = WindowChoice{kWide * fits, kHigh * fits, choice.note + "using --scale " + std::to_string(fits)};
    } else {
      choice.note += "showing it at " + std::to_string(choice.width) + " x " + std::to_string(choice.height);
    }
  } else if (request.width > 0 && request.height > 0) {
    // Each side is clamped alone, so a kept size may have bars.
    choice.width = std::clamp(request.width, kMinimumWindowWidth, across);
    choice.height = std::clamp(request.height, kMinimumWindowHeight, down);
  }
  return choice;
}
