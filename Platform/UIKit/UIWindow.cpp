// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "UIWindow.h"

#include "UIScreen.h"

static UIWindow* theKeyWindow = nullptr;

UIWindow::UIWindow() { initWithFrame(UIScreen::mainScreen()->bounds()); }

UIWindow::~UIWindow() {
  if (theKeyWindow == this) theKeyWindow = nullptr;
}

void UIWindow::makeKeyAndVisible() {
  theKeyWindow = this;
  setHidden(false);
  layoutIfNeeded();
}

UIWindow* UIWindow::keyWindow() { return theKeyWindow; }

bool UIWindow::holdOffscreenFinger() {
  if (hasActiveTouch()) return false;
  offscreenHeld_ = true;
  return true;
}

bool UIWindow::sendTouch(intptr_t id, UITouchPhase phase, CGPoint point, bool layOut) {
  // A finger that did not move has nothing to tell a view.
  if (phase == UITouchPhase::Stationary) return false;
  if (phase == UITouchPhase::Began) {
    if (hasActiveTouch()) return false;
    active_ = std::make_unique<UITouch>();
    active_->id_ = id;
    active_->window_ = this;
    active_->location_ = point;
    // The window's own frame is its coordinate space (it lies at the origin).
    UIView* hit = hitTest(point, &event_);
    active_->view_ = hit == this ? nullptr : hit;
  } else {
    if (!active_ || active_->id_ != id) return false;
    active_->location_ = point;
  }
  active_->phase_ = phase;
  event_.allTouches_ = NSSet({active_.get()});
  NSSet touches({active_.get()});

  // A view may go away while it handles the touch (an overlay closing, say);
  // the touch keeps pointing at it only while it is still in this window.
  UIView* view = active_->view_;
  if (view && !view->isDescendantOfView(this)) view = nullptr;
  if (view) {
    switch (phase) {
      case UITouchPhase::Began: view->touchesBegan(touches, &event_); break;
      case UITouchPhase::Moved: view->touchesMoved(touches, &event_); break;
      case UITouchPhase::Stationary: break;
      case UITouchPhase::Ended: view->touchesEnded(touches, &event_); break;
      case UITouchPhase::Cancelled: view->touchesCancelled(touches, &event_); break;
    }
  }
  if (phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled) {
    event_.allTouches_ = NSSet();
    active_.reset();
  }
  if (layOut) layoutIfNeeded();
  return true;
}

bool UIWindow::cancelTouch(bool layOut) {
  if (!active_) return false;
  return sendTouch(active_->id_, UITouchPhase::Cancelled, active_->location_, layOut);
}

bool UIWindow::sendPress(const UIPress& press) {
  UIView* front = nullptr;
  for (UIView* v = this; v;) {
    UIView* next = nullptr;
    for (auto it = v->subviews().rbegin(); it != v->subviews().rend() && !next; ++it)
      if (!(*it)->isHidden() && (*it)->isUserInteractionEnabled()) next = it->get();
    if (next) front = next;
    v = next;
  }
  if (!front) return false;
  front->pressesBegan(press);
  layoutIfNeeded();
  return true;
}
