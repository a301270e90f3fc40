/*
 * Converts a touch's stored current and previous points into a view's coordinates, returning them
 * unconverted for a null view; set membership compares pointers, not contents.
 */
#include "UITouch.h"

#include <algorithm>

#include "UIView.h"

CGPoint UITouch::locationInView(const UIView* view) const {
  return view ? view->convertPointFromView(location_, nullptr) : location_;
}

CGPoint UITouch::previousLocationInView(const UIView* view) const {
  return view ? view->convertPointFromView(previous_, nullptr) : previous_;
}

bool NSSet::containsObject(const UITouch* t) const {
  return std::find(touches_.begin(), touches_.end(), t) != touches_.end();
}
