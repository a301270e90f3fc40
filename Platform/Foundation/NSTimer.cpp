// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "NSTimer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

// Keeps scheduled timers in one list and runs their actions when the caller asks for a pass.
// Scheduling stamps a timer's start and first fire date from the loop's clock; a pass then
// repeatedly picks the earliest date not after the given time, re-arms or invalidates that timer,
// and runs its action. Choose the clock before scheduling, because switching it does not convert
// dates already stamped.
static double monotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double seconds, std::function<void()> action,
                                                                 void* /*userInfo*/, bool repeats) {
  auto timer = std::make_shared<NSTimer>();
  // A period of zero or less would fire forever within one pass; the phone
  // takes a tenth of a millisecond instead.
  timer->interval_ = seconds > 0.0001 ? seconds : 0.0001;
  timer->action_ = std::move(action);
  timer->repeats_ = repeats;
  NSRunLoop::mainRunLoop()->addTimer(timer);
  return timer;
}

void NSTimer::invalidate() {
  if (!valid_) return;
  valid_ = false;
  // The list may hold the last reference, so nothing here may touch this object after the call.
  NSRunLoop::mainRunLoop()->removeTimer(this);
}

NSRunLoop::NSRunLoop() : realStart_(monotonicSeconds()) {}

NSRunLoop* NSRunLoop::mainRunLoop() {
  static NSRunLoop loop;
  return &loop;
}

double NSRunLoop::now() const { return virtual_ ? virtualNow_ : monotonicSeconds() - realStart_; }

void NSRunLoop::useRealClock() { virtual_ = false; }

void NSRunLoop::useVirtualClock(double start) {
  virtual_ = true;
  virtualNow_ = start;
}

void NSRunLoop::setVirtualTime(double t) {
  if (virtual_ && t > virtualNow_) virtualNow_ = t;
}

void NSRunLoop::addTimer(std::shared_ptr<NSTimer> timer) {
  if (!timer || !timer->valid_) return;
  timer->start_ = now();
  timer->periods_ = 0;
  timer->fireDate_ = timer->start_ + timer->interval_;
  timer->order_ = nextOrder_++;
  timers_.push_back(std::move(timer));
}

void NSRunLoop::removeTimer(NSTimer* timer) {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [timer](const auto& t) { return t.get() == timer; }),
                timers_.end());
}

std::optional<double> NSRunLoop::nextFireDate(const NSTimer* except) const {
  std::optional<double> next;
  for (const auto& t : timers_)
    if (t.get() != except && (!next || t->fireDate_ < *next)) next = t->fireDate_;
  return next;
}

int NSRunLoop::fireTimersDueBy(double t) {
  int fired = 0;
  for (;;) {
    // The list is scanned afresh for each firing, since an action may add or remove timers; this
    // shared copy keeps the timer alive once invalidate takes it off the list.
    std::shared_ptr<NSTimer> due;
    for (const auto& timer : timers_) {
      if (timer->fireDate_ > t) continue;
      if (!due || timer->fireDate_ < due->fireDate_ ||
          (timer->fireDate_ == due->fireDate_ && timer->order_ < due->order_))
        due = timer;
    }
    if (!due) break;
    if (virtual_) setVirtualTime(due->fireDate_);
    if (due->repeats_) {
      // Whole periods from the start, so that the dates do not drift.
      due->periods_ += 1;
      if (!virtual_) {
        // With start 0 and interval 1, a first firing at 3.5 gives behind = 3, so the next date is
        // 4 and dates 2 and 3 are dropped.
        uint64_t behind = uint64_t(std::floor((now() - due->start_) / due->interval_));
        due->periods_ = std::max(due->periods_, behind);
      }
      due->fireDate_ = due->start_ + double(due->periods_ + 1) * due->interval_;
    } else {
      due->invalidate();
    }
    // The timer is re-armed first: its action may invalidate or replace it.
    if (!skip_ || !skip_(*due)) due->action_();
    // A timer whose action was skipped counts as fired too.
    ++fired;
  }
  if (virtual_) setVirtualTime(t);
  return fired;
}
