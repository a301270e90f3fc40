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

  // The note is marked before the voices move, so that what is sent of the
  // render that plays it names the key.
  bool down(CGPoint location, uint8_t note) override {
    if (window_ && !window_->holdOffscreenFinger()) return false;
    view_.setKeyNote(note);
    view_.fingerDown(location);
    return true;
  }
  void moved(CGPoint location, uint8_t note) override {
    view_.setKeyNote(note);
    view_.fingerMoved(location);
  }
  void up() override {
    view_.fingerUp();
    if (window_) window_->liftOffscreenFinger();
  }
  double semitonesOf(uint8_t note) const override { return view_.playingAids.tuning.semitones(note); }

 private:
  EAGLView& view_;
  UIWindow* window_;
};
