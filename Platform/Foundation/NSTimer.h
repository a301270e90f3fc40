// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Timers and the main run loop's clock.
//
// Implements: repeating and one-shot timers on the main run loop, which keeps
// each scheduled timer alive until it is invalidated; invalidate; a clock that
// is real (monotonic seconds since start-up) or virtual (set and advanced by
// the caller, for runs that must repeat exactly); firing every timer due by a
// time, earliest first, each at its own fire date; the next fire date.
// A repeating timer is due at its start plus whole periods; on the real clock
// periods missed while the loop was busy are skipped (it fires once), on the
// virtual clock each one fires, with the clock standing at its time.
// Leaves out: run-loop modes, tolerance, other threads' run loops, sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class NSTimer {
 public:
  // Scheduled on the main run loop, first due `seconds` from now.
  static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double seconds, std::function<void()> action,
                                                                 void* userInfo, bool repeats);
  template <class T>
  static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double seconds, T* target, void (T::*selector)(),
                                                                 void* userInfo, bool repeats) {
    return scheduledTimerWithTimeInterval(
        seconds, [target, selector] { (target->*selector)(); }, userInfo, repeats);
  }

  void invalidate();  // takes it off the run loop; it never fires again
  bool isValid() const { return valid_; }
  double timeInterval() const { return interval_; }
  double fireDate() const { return fireDate_; }

 private:
  friend class NSRunLoop;
  std::function<void()> action_;
  double interval_ = 0;
  double start_ = 0;
  double fireDate_ = 0;
  uint64_t periods_ = 0;  // firings so far of a repeating timer
  uint64_t order_ = 0;    // scheduling order, for timers due at the same time
  bool repeats_ = false;
  bool valid_ = true;
};

class NSRunLoop {
 public:
  static NSRunLoop* mainRunLoop();

  double now() const;
  void useRealClock();
  void useVirtualClock(double start);
  // Virtual clock only; the clock never runs backwards. Fires nothing.
  void setVirtualTime(double t);

  // Fires every timer due by `t`, earliest first (equal dates in the order
  // they were scheduled), including ones that firing schedules. On the virtual
  // clock the clock stands at each fire date while its timer runs, and at `t`
  // afterwards. Returns how many times timers fired.
  int fireTimersDueBy(double t);
  int fireDueTimers() { return fireTimersDueBy(now()); }
  // The earliest fire date, leaving out `except` if given.
  std::optional<double> nextFireDate(const NSTimer* except = nullptr) const;
  // Asked at each firing, with the clock at its fire date: true re-arms the
  // timer as usual but leaves its action out (an offline run skips drawing
  // frames that nothing will see). None: every action runs.
  void setSkipAction(std::function<bool(const NSTimer&)> skip) { skip_ = std::move(skip); }
  size_t timerCount() const { return timers_.size(); }

  void addTimer(std::shared_ptr<NSTimer> timer);
  void removeTimer(NSTimer* timer);

 private:
  NSRunLoop();
  bool virtual_ = false;
  double virtualNow_ = 0;
  double realStart_ = 0;
  uint64_t nextOrder_ = 0;
  std::vector<std::shared_ptr<NSTimer>> timers_;
  std::function<bool(const NSTimer&)> skip_;
};
