// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Row spans: a region grows a row's span to hold each rectangle, clipped to
// the picture; its exact rectangles are the region; its cover holds every
// pixel of it in few rectangles that never overlap, joining rows only while
// that wastes less than a rectangle costs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "RowSpans.h"

namespace {

std::vector<char> pixelsOf(const std::vector<PixelRect>& rects, int width, int height, bool& overlap) {
  std::vector<char> in(size_t(width) * size_t(height), 0);
  overlap = false;
  for (const PixelRect& r : rects)
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) {
        char& p = in[size_t(y) * size_t(width) + size_t(x)];
        overlap = overlap || p;
        p = 1;
      }
  return in;
}

TEST(RowSpans, GrowsEachRowsSpanClippedToThePicture) {
  RowSpans region;
  region.reset(10, 4);
  region.add(2, 1, 4, 3);
  region.add(7, 2, 20, 9);    // row 2 now spans 2 to 10; row 3 from 7
  region.add(-5, -5, 0, 10);  // nothing: no column
  EXPECT_EQ(region.area(), 2 + 8 + 3);
  EXPECT_EQ(region.exactRects(), (std::vector<PixelRect>{{2, 1, 2, 1}, {2, 2, 8, 1}, {7, 3, 3, 1}}));
  EXPECT_TRUE(region.meets(4, 2, 5, 3));  // inside the grown span of row 2
  EXPECT_FALSE(region.meets(4, 1, 6, 2));
  EXPECT_FALSE(region.meets(0, 0, 10, 1));
}

TEST(RowSpans, ACoverHoldsTheRegionInRectanglesThatNeverOverlap) {
  std::mt19937 random(3);
  for (long cost : {0L, 16L, 512L, 1L << 30}) {
    RowSpans region;
    region.reset(64, 96);
    for (int k = 0; k < 40; ++k) {
      const int x = int(random() % 64), y = int(random() % 96);
      region.add(x, y, x + 7, y + 5);
    }
    bool overlap = false;
    const std::vector<char> exact = pixelsOf(region.exactRects(), 64, 96, overlap);
    EXPECT_FALSE(overlap);
    long inRegion = 0;
    for (char p : exact) inRegion += p;
    EXPECT_EQ(inRegion, region.area());
    const std::vector<PixelRect> cover = region.cover(cost);
    const std::vector<char> covered = pixelsOf(cover, 64, 96, overlap);
    EXPECT_FALSE(overlap) << cost;
    for (size_t i = 0; i < exact.size(); ++i) ASSERT_TRUE(!exact[i] || covered[i]) << cost;
    if (cost == 0) {
      EXPECT_EQ(cover.size(), region.exactRects().size());  // joins only rows that fit exactly
    }
    if (cost == 1L << 30) {
      EXPECT_EQ(cover.size(), 1u);
    }
  }
}

}  // namespace
