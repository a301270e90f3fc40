// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The main run loop on a web page: the browser's own event loop runs it.
//
// Implements: passes of the run loop between the browser's events. A browser
// timeout comes at the next fire date of the loop's timers and fires every
// timer due. Each pass, whether it fired timers or handled an event the
// browser delivered (an input, a lifecycle change), ends the same way: the
// end-of-pass action runs (the display shows what may have changed), and the
// timeout is set for the timers as they now stand. A timer the run names as
// sleeping (its tick would change nothing now) sets no timeout: the page
// sleeps until another timer or an event, and whatever may wake that timer
// (the trace the sound worklet sends back changes what a frame shows) sets
// the timeout afresh.
// Leaves out: waking for anything but timers (the browser delivers events).
#pragma once

#include <functional>

class NSTimer;

// What each pass ends with, told whether an event ran in it (else only
// timers fired); none at first.
void setRunLoopPassEnd(std::function<void(bool eventRan)> passEnd);
// The timer that need not wake the page now, if any; none at first.
void setRunLoopSleeper(std::function<const NSTimer*()> sleeper);
// Ends a pass in which an event ran on the page.
void finishRunLoopPass();
// Sets the timeout afresh after something that may have woken a sleeping timer.
void rearmRunLoopTimeout();
