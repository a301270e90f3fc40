// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "RowSpans.h"

#include <algorithm>

void RowSpans::reset(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  area_ = 0;
  // Assigning, unlike resizing, also empties the rows of a picture whose size stays the same.
  rows_.assign(size_t(height_), Span{});
}

void RowSpans::add(int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, width_);
  // Nothing without columns inside the picture gets further, so a zero-width span can stand for an
  // empty row.
  if (x0 >= x1) return;
  for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y) {
    Span& s = rows_[size_t(y)];
    const int before = s.to - s.from;
    // An empty row takes the span outright: a minimum with its unused `from` of 0 would stretch it
    // to column 0.
    if (before == 0) {
      s = Span{x0, x1};
    } else {
      s.from = std::min(s.from, x0);
      s.to = std::max(s.to, x1);
    }
    // Columns bridged between two spans count too: [2, 5) joined by [8, 10) becomes [2, 10) and
    // adds 8 - 3 = 5.
    area_ += (s.to - s.from) - before;
  }
}

bool RowSpans::meets(int x0, int y0, int x1, int y1) const {
  for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y) {
    const Span& s = rows_[size_t(y)];
    if (s.from < s.to && s.from < x1 && x0 < s.to) return true;
  }
  return false;
}

std::vector<PixelRect> RowSpans::exactRects() const {
  std::vector<PixelRect> rects;
  for (int y = 0; y < height_; ++y) {
    const Span& s = rows_[size_t(y)];
    if (s.from >= s.to) continue;
    if (!rects.empty()) {
      PixelRect& r = rects.back();
      // An empty row in between breaks the first equality, so equal spans on either side of it
      // stay two rectangles.
      if (r.y + r.height == y && r.x == s.from && r.x + r.width == s.to) {
        r.height += 1;
        continue;
      }
    }
    rects.push_back(PixelRect{s.from, y, s.to - s.from, 1});
  }
  return rects;
}

std::vector<PixelRect> RowSpans::cover(long rectCost) const {
  std::vector<PixelRect> rects;
  long held = 0;  // pixels of the region in the last rectangle
  for (int y = 0; y < height_; ++y) {
    const Span& s = rows_[size_t(y)];
    if (s.from >= s.to) continue;
    if (!rects.empty()) {
      PixelRect& r = rects.back();
      const int x0 = std::min(r.x, s.from), x1 = std::max(r.x + r.width, s.to);
      const long joined = long(x1 - x0) * long(y + 1 - r.y);
      // The left side is all the waste of the joined rectangle, earlier joins included. Row [0,
      // 10) followed by [4, 12) gives 24 - 10 - 8 = 6, which joins at a `rectCost` of 6 and not at
      // 5.
      if (joined - held - (s.to - s.from) <= rectCost) {
        r = PixelRect{x0, r.y, x1 - x0, y + 1 - r.y};
        held += s.to - s.from;
        continue;
      }
    }
    rects.push_back(PixelRect{s.from, y, s.to - s.from, 1});
    held = s.to - s.from;
  }
  return rects;
}
