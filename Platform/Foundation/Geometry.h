// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Geometry: points, sizes and rectangles in points (32-bit floats), origin at
// the top left, x to the right and y downwards. A rectangle holds the points
// from its origin up to, but not on, its far edges (origin + size).
#pragma once

using CGFloat = float;

struct CGPoint {
  CGFloat x = 0;
  CGFloat y = 0;
};

struct CGSize {
  CGFloat width = 0;
  CGFloat height = 0;
};

struct CGRect {
  CGPoint origin;
  CGSize size;
};

inline CGPoint CGPointMake(CGFloat x, CGFloat y) { return CGPoint{x, y}; }
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return CGRect{{x, y}, {w, h}}; }

inline bool operator==(CGPoint a, CGPoint b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(CGSize a, CGSize b) { return a.width == b.width && a.height == b.height; }
inline bool operator==(const CGRect& a, const CGRect& b) { return a.origin == b.origin && a.size == b.size; }
