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
// are prevented. Each touch is a pass of the run loop.
// Also keeps the time of the last touch-down for the sound's latency figures.
// Leaves out: the keyboard, other mouse buttons, the wheel, pens.
#pragma once

class UIWindow;

// From now on the page's canvas plays `window` (nullptr: nothing).
void listenForTouches(UIWindow* window);
