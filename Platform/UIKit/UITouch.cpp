// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "UITouch.h"

#include <algorithm>

#include "UIView.h"

CGPoint UITouch::locationInView(const UIView* view) const {
  return view ? view->convertPointFromView(location_, nullptr) : location_;
}

bool NSSet::containsObject(const UITouch* t) const {
  return std::find(touches_.begin(), touches_.end(), t) != touches_.end();
}
