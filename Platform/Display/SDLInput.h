// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Input: SDL mouse and finger events turned into touches of the window.
//
// Implements: the left mouse button as one finger (down, drag, up), SDL's
// finger events for real touch screens, each finger taken once (the mouse
// events SDL makes up from touches are ignored), window pixels mapped back
// to points through where the picture lies in the window (PictureFit): a
// press in the bars around it lands outside the screen, and so on no view.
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

// The touch an event makes, if it makes one; `taken` tells an event the
// input layer takes without a touch (the mouse events SDL makes up from a
// finger) from one it leaves alone.
std::optional<InputTouch> touchOf(const SDL_Event& event, const PictureFit& fit, bool& taken);

// Hands one event to the window; true when it was a touch the input layer
// took (whether or not a view used it).
bool handleInputEvent(const SDL_Event& event, UIWindow& window);
// The same with the picture where `fit` puts it.
bool handleInputEvent(const SDL_Event& event, UIWindow& window, const PictureFit& fit);
