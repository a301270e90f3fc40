// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The keys' finger in the instrument: the main view's own finger, held off
// the screen under the window's one-finger rule, so that keys pressed while
// a touch plays are ignored, and a touch that goes down while a key is held is.
#pragma once

#include "EAGLView.h"
#include "MIDIPlayer.h"
#include "UIWindow.h"

class ViewFinger : public KeyFinger {
 public:
  // Without a window the keys play alone.
  ViewFinger(EAGLView& view, UIWindow* window) : view_(view), window_(window) {}

  bool down(CGPoint location) override {
    if (window_ && !window_->holdOffscreenFinger()) return false;
    view_.fingerDown(location);
    return true;
  }
  void moved(CGPoint location) override { view_.fingerMoved(location); }
  void up() override {
    view_.fingerUp();
    if (window_) window_->liftOffscreenFinger();
  }

 private:
  EAGLView& view_;
  UIWindow* window_;
};
