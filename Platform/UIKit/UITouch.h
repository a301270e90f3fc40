// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Touches and touch events, as the window hands them to views.
//
// Implements: a touch with its phase, its location (locationInView), its
// window and the view it began in (which it keeps for its whole life); sets
// of touches with anyObject; the event's set of all its touches.
// Leaves out: tap counts, timestamps, force, gesture recognisers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Geometry.h"

class UIView;
class UIWindow;

enum class UITouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class UITouch {
 public:
  UITouchPhase phase() const { return phase_; }
  // The view the touch began in (nullptr if it began where no view takes touches).
  UIView* view() const { return view_; }
  UIWindow* window() const { return window_; }
  // In `view`'s coordinates; nullptr gives window coordinates.
  CGPoint locationInView(const UIView* view) const;

 private:
  friend class UIWindow;
  intptr_t id_ = 0;
  UITouchPhase phase_ = UITouchPhase::Began;
  UIView* view_ = nullptr;
  UIWindow* window_ = nullptr;
  CGPoint location_{};  // window points
};

// An unordered set of touches as handlers receive it. anyObject gives the
// touch that went down first, so that a run is repeatable.
class NSSet {
 public:
  NSSet() = default;
  explicit NSSet(std::vector<UITouch*> touches) : touches_(std::move(touches)) {}

  UITouch* anyObject() const { return touches_.empty() ? nullptr : touches_.front(); }
  size_t count() const { return touches_.size(); }
  auto begin() const { return touches_.begin(); }
  auto end() const { return touches_.end(); }

 private:
  std::vector<UITouch*> touches_;
};

class UIEvent {
 public:
  // Every touch of the event: all fingers down, whatever their phase.
  const NSSet& allTouches() const { return allTouches_; }

 private:
  friend class UIWindow;
  NSSet allTouches_;
};
