// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Timers on the main run loop's virtual clock, and the redraw timer's rules.
#include <gtest/gtest.h>

#include <vector>

#include "NSTimer.h"
#include "UIFixture.h"

namespace {

// Runs timers on the main run loop with the clock set by hand: each test starts at 100.0 and calls
// fireTimersDueBy, which steps through the due dates in order and leaves the time to be checked
// exactly. The loop is shared by the whole process, so SetUp records how many timers it already
// holds and tests compare against that baseline; TearDown puts the real clock back. The last test
// drives a view's redraw timer the same way and counts presented frames.
class Timers : public ::testing::Test {
 protected:
  void SetUp() override {
    loop->useVirtualClock(100.0);
    baseline = loop->timerCount();
  }
  void TearDown() override { loop->useRealClock(); }
  NSRunLoop* loop = NSRunLoop::mainRunLoop();
  size_t baseline = 0;
};

TEST_F(Timers, FireInTimeOrderEachAtItsOwnTime) {
  std::vector<std::pair<char, double>> fired;
  auto a = NSTimer::scheduledTimerWithTimeInterval(
      0.25,
      [&] {
        fired.push_back({'a', loop->now()});
      },
      nullptr, true);
  auto b = NSTimer::scheduledTimerWithTimeInterval(
      0.4,
      [&] {
        fired.push_back({'b', loop->now()});
      },
      nullptr, false);
  EXPECT_EQ(loop->nextFireDate(), 100.25);
  EXPECT_EQ(loop->nextFireDate(a.get()), 100.4) << "the next date but one timer's";
  // The limit is inclusive: a fires four times, the last at exactly 101.0, and b once, which makes
  // 5.
  EXPECT_EQ(loop->fireTimersDueBy(101.0), 5);
  const std::vector<std::pair<char, double>> expected{
      {'a', 100.25}, {'b', 100.4}, {'a', 100.5}, {'a', 100.75}, {'a', 101.0}};
  EXPECT_EQ(fired, expected);
  EXPECT_EQ(loop->now(), 101.0);
  EXPECT_FALSE(b->isValid());  // a one-shot timer is done after it fires
  EXPECT_EQ(loop->nextFireDate(), 101.25);
  EXPECT_EQ(loop->nextFireDate(a.get()), std::nullopt) << "no other timer";
  a->invalidate();
  EXPECT_EQ(loop->fireTimersDueBy(110.0), 0);
  EXPECT_EQ(loop->timerCount(), baseline);
}

TEST_F(Timers, ASkippedFiringKeepsTheDatesButNotTheAction) {
  std::vector<double> ran, asked;
  auto a = NSTimer::scheduledTimerWithTimeInterval(
      0.25, [&] { ran.push_back(loop->now()); }, nullptr, true);
  // The size is taken after the push, so the 1st and 3rd firings are skipped and those at 100.5
  // and 101.0 run. Skipped firings still count in the 4 returned below.
  loop->setSkipAction([&](const NSTimer& t) {
    asked.push_back(loop->now());
    return &t == a.get() && asked.size() % 2 == 1;  // every other one
  });
  EXPECT_EQ(loop->fireTimersDueBy(101.0), 4);
  // The skip function refers to this test's locals, so it must leave the shared loop before they
  // go.
  loop->setSkipAction(nullptr);
  EXPECT_EQ(asked, (std::vector<double>{100.25, 100.5, 100.75, 101.0}));
  EXPECT_EQ(ran, (std::vector<double>{100.5, 101.0}));
  EXPECT_EQ(loop->nextFireDate(), 101.25);
  EXPECT_EQ(loop->nextFireDate(a.get()), std::nullopt) << "no other timer";
  a->invalidate();
}

TEST_F(Timers, ATimerMayInvalidateItselfOrScheduleAnother) {
  int firstCount = 0, secondCount = 0;
  std::shared_ptr<NSTimer> first, second;
  first = NSTimer::scheduledTimerWithTimeInterval(
      1.0,
      [&] {
        // The lambda captures first by reference because the timer is assigned only after the
        // lambda has been made.
        ++firstCount;
        first->invalidate();
        second = NSTimer::scheduledTimerWithTimeInterval(
            0.5, [&] { ++secondCount; }, nullptr, true);
      },
      nullptr, true);
  loop->fireTimersDueBy(102.0);  // first at 101, then the second at 101.5 and 102
  EXPECT_EQ(firstCount, 1);
  EXPECT_EQ(secondCount, 2);
  second->invalidate();
}

// The view keeps at most one redraw timer, and a new period takes effect at once.
TEST_F(Timers, TheRedrawTimerIsOneAtMostAndRestartsOnANewPeriod) {
  Instrument instrument;
  ASSERT_TRUE(instrument.made());
  EAGLView& view = *instrument.view;
  auto* layer = static_cast<const CAEAGLLayer*>(view.layerIfMade());

  view.setAnimationInterval(0.5);  // no timer yet: none is started
  EXPECT_EQ(loop->timerCount(), baseline);
  view.stopAnimation();  // nothing to stop
  EXPECT_EQ(view.animationTimer, nullptr);

  view.startAnimation();
  view.startAnimation();
  EXPECT_EQ(loop->timerCount(), baseline + 1);
  // Holding the old timer here lets its validity be checked after the view has replaced it.
  std::shared_ptr<NSTimer> first = view.animationTimer;
  EXPECT_EQ(first->timeInterval(), 0.5);

  uint64_t frames = layer->presentCount();
  loop->fireTimersDueBy(101.0);  // 100.5 and 101
  EXPECT_EQ(layer->presentCount(), frames + 2);

  view.setAnimationInterval(1.0 / 600.0);
  EXPECT_EQ(loop->timerCount(), baseline + 1);
  EXPECT_FALSE(first->isValid());
  EXPECT_EQ(view.animationTimer->timeInterval(), 1.0 / 600.0);
  // The new period counts from the current time, 101.0, not from the old timer's next date, 101.5.
  EXPECT_EQ(loop->nextFireDate(), 101.0 + 1.0 / 600.0);
  frames = layer->presentCount();
  // Six periods end at 101.01 and the seventh at about 101.0117; a limit between them keeps
  // rounding from changing the count.
  loop->fireTimersDueBy(101.0105);
  EXPECT_EQ(layer->presentCount(), frames + 6);

  view.stopAnimation();
  EXPECT_EQ(loop->timerCount(), baseline);
  EXPECT_EQ(view.animationTimer, nullptr);
}

}  // namespace
