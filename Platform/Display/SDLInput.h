// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Input: SDL mouse and finger events turned into touches of the window.
//
// Implements: the left mouse button as one finger (down, drag, up), SDL's
// finger events for real touch screens, each finger taken once (the mouse
// events SDL makes up from touches are ignored), window pixels mapped back
// to points through where the picture lies in the window (PictureFit): a
// press in the bars around it lands outside the screen, and so on no view;
// a press SDL drops after a release it never saw, recovered (LostRelease).
// Leaves out: the keyboard, other mouse buttons, the wheel, pens.
#pragma once

#include <cstdint>
#include <optional>

#include "PictureFit.h"
#include "UITouch.h"

union SDL_Event;
class UIWindow;

// One phase of one finger, in window points.
struct InputTouch {
  intptr_t id = 0;
  UITouchPhase phase = UITouchPhase::Began;
  CGPoint point;
};

// The touch an event makes, if it makes one: none for the mouse events SDL
// makes up from a finger, which comes through its own events.
std::optional<InputTouch> touchOf(const SDL_Event& event, const PictureFit& fit);

// SDL keeps its own record of the mouse buttons and drops the press of a
// button it believes is down. A release it never saw (the window went out of
// sight while the button was held) leaves it believing so until its next
// release, and the press that starts a new touch would be lost. While that
// lasts, the button's real state (the display server's) is watched, and its
// press becomes the touch-down SDL does not send.
class LostRelease {
 public:
  // The window goes out of sight: watch if the mouse's touch is down in it.
  void watchIfHeld(const UIWindow& window);
  // Each pass of the event loop, after the events: the press SDL dropped.
  std::optional<InputTouch> droppedPress(const PictureFit& fit);

 private:
  bool watching_ = false;
  bool realDown_ = false;
};
