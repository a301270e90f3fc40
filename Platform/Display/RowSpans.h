// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Row spans: a region of a picture kept as one span of columns a row, and
// the rectangles that cover it.
//
// Implements: adding rectangles (clipped to the picture; a row's span grows
// to hold each one, so the region may only grow beyond what was added),
// whether a rectangle meets the region, its area, its exact rectangles (rows
// with the same span joined) and a cover by few rectangles, where joining
// the next row to a rectangle is worth it while the pixels that adds beyond
// the region cost no more than one more rectangle would.
// Leaves out: several spans a row, other shapes.
#pragma once

#include <vector>

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

class RowSpans {
 public:
  // An empty region of a width x height picture.
  void reset(int width, int height);
  void add(int x0, int y0, int x1, int y1);  // the rectangle [x0, x1) x [y0, y1)
  void addAll() { add(0, 0, width_, height_); }
  bool meets(int x0, int y0, int x1, int y1) const;
  bool empty() const { return area_ == 0; }
  long area() const { return area_; }
  int width() const { return width_; }
  int height() const { return height_; }

  std::vector<PixelRect> exactRects() const;
  // `rectCost`: what one more rectangle costs, in pixels.
  std::vector<PixelRect> cover(long rectCost) const;

 private:
  struct Span {
    int from = 0, to = 0;  // columns [from, to); empty when equal
  };
  int width_ = 0, height_ = 0;
  long area_ = 0;
  std::vector<Span> rows_;
};
