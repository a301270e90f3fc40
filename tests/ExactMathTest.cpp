// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The conversions the sound path relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ExactMath.h"

// Checks conversions to int32_t and wrapping sums at the edges of the range, where a plain C++
// cast or signed sum would be undefined. Tables pair each `truncSat` input with its expected
// result.
TEST(ExactMathTest, TruncationTowardZeroSaturatesAndMapsNaNToZero) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  // Floats just under 2^31 lie 128 apart, so 2147483520 is the largest that fits; just past -2^31
  // the step is 256.
  const std::pair<float, int32_t> floats[] = {{0.0f, 0},
                                              {-0.0f, 0},
                                              {1.9f, 1},
                                              {-1.9f, -1},
                                              {2147483520.0f, 2147483520},
                                              {2147483648.0f, INT32_MAX},
                                              {-2147483648.0f, INT32_MIN},
                                              {-2147483904.0f, INT32_MIN},
                                              {inf, INT32_MAX},
                                              {-inf, INT32_MIN},
                                              {std::nanf(""), 0},
                                              {-std::nanf(""), 0},
                                              {1e30f, INT32_MAX}};
  for (auto [x, expected] : floats) EXPECT_EQ(truncSat(x), expected) << x;
  // Doubles hold fractions at the limits: 2147483647.9 truncates to a value that still fits, while
  // 2147483648.0 must saturate.
  const std::pair<double, int32_t> doubles[] = {
      {2147483647.9, INT32_MAX},  {2147483648.0, INT32_MAX}, {-2147483648.9, INT32_MIN},
      {-2147483649.0, INT32_MIN}, {-99.9999, -99},           {std::nan(""), 0}};
  for (auto [x, expected] : doubles) EXPECT_EQ(truncSat(x), expected) << x;
}

TEST(ExactMathTest, SumsWrapLikeTheHardware) {
  EXPECT_EQ(wrapAdd(INT32_MAX, 1), INT32_MIN);
  EXPECT_EQ(wrapSub(INT32_MIN, 1), INT32_MAX);
  // The true result, 2^31, is one above INT32_MAX and wraps back to INT32_MIN.
  EXPECT_EQ(wrapSub(0, INT32_MIN), INT32_MIN);
  EXPECT_EQ(wrapAdd(-5, 3), -2);
}
