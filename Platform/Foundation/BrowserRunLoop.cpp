// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "BrowserRunLoop.h"

#include <emscripten/eventloop.h>

#include <algorithm>
#include <optional>

#include "NSTimer.h"

namespace {

std::function<void(bool)> endOfPass;
std::function<const NSTimer*()> sleeping;
long pendingTimeout = 0;  // 0: none set
double pendingDate = 0;   // run-loop seconds it was set for

void setTimeoutForNextTimer();

void wake(void*) {
  pendingTimeout = 0;
  NSRunLoop::mainRunLoop()->fireDueTimers();
  if (endOfPass) endOfPass(false);
  setTimeoutForNextTimer();
}

// For the earliest timer not sleeping; one already set for an earlier date
// asks again when it comes.
void setTimeoutForNextTimer() {
  NSRunLoop& loop = *NSRunLoop::mainRunLoop();
  std::optional<double> next = loop.nextFireDate(sleeping ? sleeping() : nullptr);
  if (!next || (pendingTimeout && pendingDate <= *next)) return;
  if (pendingTimeout) emscripten_clear_timeout(pendingTimeout);
  const double ms = std::max(0.0, (*next - loop.now()) * 1000.0);
  pendingTimeout = emscripten_set_timeout(wake, ms, nullptr);
  pendingDate = *next;
}

}  // namespace

void setRunLoopPassEnd(std::function<void(bool)> passEnd) { endOfPass = std::move(passEnd); }

void setRunLoopSleeper(std::function<const NSTimer*()> sleeper) { sleeping = std::move(sleeper); }

void finishRunLoopPass() {
  if (endOfPass) endOfPass(true);
  setTimeoutForNextTimer();
}

void rearmRunLoopTimeout() { setTimeoutForNextTimer(); }
