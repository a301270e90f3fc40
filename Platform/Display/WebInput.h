// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Input on a web page: touches and the mouse on the page's canvas #screen
// turned into touches of the window.
//
// Implements: touch events (each finger by its identifier; the window follows
// the first one until it lifts), the left mouse button as one more finger
// (dragging on beyond the canvas keeps playing until the button is let go),
// CSS pixels mapped to points by the canvas's size on the page; the page's
// own scrolling, zooming and the mouse events browsers make up from touches
// are prevented. Each touch is a pass of the run loop, handed to `deliver`
// (which sends it to the window, and may write it down first).
// Also keeps the time of the last touch-down for the sound's latency figures.
// Leaves out: the keyboard, other mouse buttons, the wheel, pens.
#pragma once

#include <cstdint>

#include "Geometry.h"
#include "UITouch.h"

class UIWindow;

using TouchDelivery = void (*)(UIWindow& window, intptr_t id, UITouchPhase phase, CGPoint point);

// From now on the page's canvas plays `window` (nullptr: nothing).
void listenForTouches(UIWindow* window, TouchDelivery deliver);
