// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Views: a small view tree standing in for the phone's view system.
//
// Implements: frame, bounds and centre (placement by centre keeps the size);
// subviews kept in order, each holding a counted reference; addSubview and
// removeFromSuperview; hidden and userInteractionEnabled; hit testing that
// skips hidden views and views that take no touches; the responder chain
// (a touch phase or key press a view does not handle goes to its
// superview); layout on
// demand (setNeedsLayout / layoutIfNeeded / layoutSubviews); a backing layer
// of a class the view chooses (layerClass).
// Leaves out: transforms, bounds origins other than 0, clipping, animation,
// gesture recognisers, view controllers.
#pragma once

#include <memory>
#include <vector>

#include "Geometry.h"
#include "UIPress.h"

class UIView;
class UIEvent;
class UITouch;
class NSSet;

// A view's backing layer. The plain layer holds no pixels; CAEAGLLayer (EAGL.h)
// holds the presented GL picture.
class CALayer {
 public:
  virtual ~CALayer() = default;

  UIView* delegate() const { return delegate_; }
  CGRect bounds() const;  // the owning view's bounds
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }

 private:
  friend class UIView;
  UIView* delegate_ = nullptr;
  bool opaque_ = false;
};

// What the main interface file gives a view when it decodes it: its frame.
struct NSCoder {
  CGRect frame;
};

class UIView : public std::enable_shared_from_this<UIView> {
 public:
  UIView() = default;
  UIView(const UIView&) = delete;
  UIView& operator=(const UIView&) = delete;
  virtual ~UIView();

  // Two-step construction as on the phone: make the object, then initialise
  // it; false means the object is unusable and the caller drops it.
  bool initWithFrame(CGRect frame);
  bool initWithCoder(const NSCoder* coder);

  // The layer class this view is backed by; the layer is made on first use.
  using LayerFactory = std::unique_ptr<CALayer> (*)();
  virtual LayerFactory layerClass() const;
  CALayer* layer();
  const CALayer* layerIfMade() const { return layer_.get(); }

  CGRect frame() const { return frame_; }
  void setFrame(CGRect frame);
  CGRect bounds() const { return CGRect{{0, 0}, frame_.size}; }
  CGPoint center() const;
  void setCenter(CGPoint center);

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }

  UIView* superview() const { return superview_; }
  const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
  // Adds above the existing subviews (moving it here if it has another superview).
  void addSubview(std::shared_ptr<UIView> view);
  void removeFromSuperview();
  bool isDescendantOfView(const UIView* view) const;

  // `point` in this view's coordinates; returns the deepest view that takes
  // touches there, or nullptr.
  virtual UIView* hitTest(CGPoint point, UIEvent* event);
  virtual bool pointInside(CGPoint point, UIEvent* event) const;
  // From another view's coordinates of the same tree (nullptr: the root of
  // the tree) into this view's.
  CGPoint convertPointFromView(CGPoint point, const UIView* view) const;

  // The responder chain. The defaults pass the phase to the superview.
  UIView* nextResponder() const { return superview_; }
  virtual void touchesBegan(const NSSet& touches, UIEvent* event);
  virtual void touchesMoved(const NSSet& touches, UIEvent* event);
  virtual void touchesEnded(const NSSet& touches, UIEvent* event);
  virtual void touchesCancelled(const NSSet& touches, UIEvent* event);
  virtual void pressesBegan(const UIPress& press);

  // Layout: a change of size, or a subview added or removed, asks for it;
  // layoutIfNeeded runs layoutSubviews on every view that asked, top down.
  void setNeedsLayout() { needsLayout_ = true; }
  bool needsLayout() const { return needsLayout_; }
  void layoutIfNeeded();
  virtual void layoutSubviews() {}

 private:
  CGRect frame_{};
  bool hidden_ = false;
  bool userInteractionEnabled_ = true;
  bool needsLayout_ = true;
  UIView* superview_ = nullptr;
  std::vector<std::shared_ptr<UIView>> subviews_;
  std::unique_ptr<CALayer> layer_;
};
