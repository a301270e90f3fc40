// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The main run loop on a web page: the browser's own event loop runs it.
//
// Implements: passes of the run loop between the browser's events. A browser
// timeout comes at the next fire date of the loop's timers and fires every
// timer due. Each pass, whether it fired timers or handled an event the
// browser delivered (an input, a lifecycle change), ends the same way: the
// end-of-pass action runs (the display shows what was presented), and the
// timeout is set for the timers as they now stand.
// Leaves out: waking for anything but timers (the browser delivers events).
#pragma once

#include <functional>

// What each pass ends with; none at first.
void setRunLoopPassEnd(std::function<void()> passEnd);
// Ends a pass in which anything but the timeout ran on the page.
void finishRunLoopPass();
