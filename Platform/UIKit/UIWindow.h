// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The window: the root of the view tree and the one place touches enter it.
//
// Implements: the key window (makeKeyAndVisible), touch delivery (sendTouch):
// a touch-down is hit-tested and the touch keeps the view it began in for its
// moves and its end, wherever the finger goes; each phase is handed to that
// view's handler, and views pass what they do not handle up the chain. The
// window follows one finger at a time, as a view does on the phone unless it
// asks for several: a second finger is ignored until the first is lifted.
// A finger that is not on the screen (the keys of a MIDI keyboard) counts
// under the same rule, without hit testing: its holder plays it.
// A key press goes to the frontmost view (the last visible subview that takes
// input, all the way down) and up the chain from there, as to the first
// responder on the phone. After each delivery the tree is laid out
// (layoutIfNeeded).
// Leaves out: several windows on screen, multi-touch, rotation, the status bar.
#pragma once

#include <cstdint>
#include <memory>

#include "UITouch.h"
#include "UIView.h"

class UIWindow : public UIView {
 public:
  UIWindow();
  ~UIWindow() override;

  // Becomes the window the display shows; lays the tree out.
  void makeKeyAndVisible();
  static UIWindow* keyWindow();

  // One phase of the finger `id` at `point` (window points). Began starts a
  // touch (ignored while another is down); Moved, Ended and Cancelled of an
  // unknown id are ignored, and so is Stationary. Returns whether the phase
  // was taken. A phase of a touch whose view has left the window reaches no one.
  // The tree is laid out afterwards unless `layOut` is false (the caller
  // then calls layoutIfNeeded itself).
  bool sendTouch(intptr_t id, UITouchPhase phase, CGPoint point, bool layOut = true);
  // A key pressed on a hardware keyboard; false when no view takes input.
  bool sendPress(const UIPress& press);
  // The finger being followed, if any.
  bool hasActiveTouch() const { return active_ != nullptr || offscreenHeld_; }
  // Whether the finger `id` is down and followed.
  bool isFollowing(intptr_t id) const { return active_ && active_->id_ == id; }
  // Cancels the followed touch, where it last was (its release will never
  // come: the window went out of sight, or its pointer pressed anew); false
  // when there is none. Its later phases reach no view. `layOut` as for sendTouch.
  bool cancelTouch(bool layOut = true);

  // The finger that is not on the screen: it goes down only while no finger
  // is (false otherwise), and while it is down no touch goes down.
  bool holdOffscreenFinger();
  void liftOffscreenFinger() { offscreenHeld_ = false; }

 private:
  std::unique_ptr<UITouch> active_;
  bool offscreenHeld_ = false;
  UIEvent event_;
};
