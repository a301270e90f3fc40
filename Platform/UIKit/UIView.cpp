// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "UIView.h"

#include <algorithm>

CGRect CALayer::bounds() const { return delegate_ ? delegate_->bounds() : CGRect{}; }

UIView::~UIView() {
  for (auto& v : subviews_) v->superview_ = nullptr;
}

bool UIView::initWithFrame(CGRect frame) {
  setFrame(frame);
  return true;
}

bool UIView::initWithCoder(const NSCoder* coder) {
  if (!coder) return false;
  return initWithFrame(coder->frame);
}

UIView::LayerFactory UIView::layerClass() const {
  return [] { return std::make_unique<CALayer>(); };
}

CALayer* UIView::layer() {
  if (!layer_) {
    layer_ = layerClass()();
    layer_->delegate_ = this;
  }
  return layer_.get();
}

void UIView::setFrame(CGRect frame) {
  if (!(frame.size == frame_.size)) setNeedsLayout();
  frame_ = frame;
}

CGPoint UIView::center() const {
  return CGPoint{frame_.origin.x + frame_.size.width / 2, frame_.origin.y + frame_.size.height / 2};
}

void UIView::setCenter(CGPoint center) {
  frame_.origin = CGPoint{center.x - frame_.size.width / 2, center.y - frame_.size.height / 2};
}

void UIView::addSubview(std::shared_ptr<UIView> view) {
  if (!view || view.get() == this) return;
  if (view->superview_) view->removeFromSuperview();
  view->superview_ = this;
  view->setNeedsLayout();
  subviews_.push_back(std::move(view));
  setNeedsLayout();
}

void UIView::removeFromSuperview() {
  UIView* parent = superview_;
  if (!parent) return;
  // The parent's list may hold the last reference to this view.
  std::shared_ptr<UIView> keep = weak_from_this().lock();
  auto& list = parent->subviews_;
  list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& v) { return v.get() == this; }), list.end());
  superview_ = nullptr;
  parent->setNeedsLayout();
}

bool UIView::isDescendantOfView(const UIView* view) const {
  for (const UIView* v = this; v; v = v->superview_)
    if (v == view) return true;
  return false;
}

// Half-open, as the phone's view kit does it: the near edges are inside and
// the far ones belong to whatever lies beyond, so that side-by-side views
// never both claim a point. (The input layer keeps a touch screen's far edge
// inside the window.)
bool UIView::pointInside(CGPoint point, UIEvent*) const {
  const CGSize size = frame_.size;
  return point.x >= 0 && point.y >= 0 && point.x < size.width && point.y < size.height;
}

UIView* UIView::hitTest(CGPoint point, UIEvent* event) {
  if (hidden_ || !userInteractionEnabled_ || !pointInside(point, event)) return nullptr;
  // Topmost first: the last subview lies above the others.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    UIView* child = it->get();
    CGPoint inChild{point.x - child->frame_.origin.x, point.y - child->frame_.origin.y};
    if (UIView* hit = child->hitTest(inChild, event)) return hit;
  }
  return this;
}

// This view's origin in the coordinates of the root of its tree.
static CGPoint originInRoot(const UIView* view) {
  CGPoint p{};
  for (const UIView* v = view; v; v = v->superview()) {
    p.x += v->frame().origin.x;
    p.y += v->frame().origin.y;
  }
  return p;
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const {
  CGPoint from = view ? originInRoot(view) : CGPoint{};
  CGPoint to = originInRoot(this);
  return CGPoint{point.x + from.x - to.x, point.y + from.y - to.y};
}

void UIView::touchesBegan(const NSSet& touches, UIEvent* event) {
  if (UIView* next = nextResponder()) next->touchesBegan(touches, event);
}

void UIView::touchesMoved(const NSSet& touches, UIEvent* event) {
  if (UIView* next = nextResponder()) next->touchesMoved(touches, event);
}

void UIView::touchesEnded(const NSSet& touches, UIEvent* event) {
  if (UIView* next = nextResponder()) next->touchesEnded(touches, event);
}

void UIView::touchesCancelled(const NSSet& touches, UIEvent* event) {
  if (UIView* next = nextResponder()) next->touchesCancelled(touches, event);
}

void UIView::pressesBegan(const UIPress& press) {
  if (UIView* next = nextResponder()) next->pressesBegan(press);
}

void UIView::layoutIfNeeded() {
  if (needsLayout_) {
    needsLayout_ = false;
    layoutSubviews();
  }
  // A copy: layout may add or remove subviews.
  std::vector<std::shared_ptr<UIView>> children = subviews_;
  for (auto& child : children)
    if (child->superview_ == this) child->layoutIfNeeded();
}
