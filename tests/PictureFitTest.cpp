// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Where the screen's picture lies in a window of any size, how touches come
// back through it, and how big a new window is made.
#include <gtest/gtest.h>

#include "PictureFit.h"

namespace {

struct FitCase {
  int windowWidth, windowHeight;
  int x, y, width, height;
  bool whole;
};

const FitCase kFits[] = {
    {320, 480, 0, 0, 320, 480, true},
    {960, 1440, 0, 0, 960, 1440, true},
    {700, 1000, 30, 20, 640, 960, true},    // 2x reaches 0.96 of the largest fit (2.08x)
    {1000, 1000, 180, 20, 640, 960, true},  // bars at the sides and a thin one above and below
    {400, 480, 40, 0, 320, 480, true},
    {1366, 768, 427, 0, 512, 768, false},  // 1x is only 0.63 of 1.6x: smoothed
    {500, 700, 17, 0, 466, 700, false},    // 1x is 0.69 of 1.46x
    {479, 720, 0, 1, 479, 718, false},     // the width limits it: 479 x 718.5, cut to whole pixels
    {200, 300, 0, 0, 200, 300, false},     // smaller than the screen
    {639, 959, 0, 0, 639, 958, false},     // just short of 2x, and 1x is only half of it
    {0, 0, 0, 0, 0, 0, false},
};

TEST(PictureFit, TheLargestTwoByThreeCentredWholeWhenItIsNearlyAsLarge) {
  for (const FitCase& c : kFits) {
    SCOPED_TRACE(testing::Message() << c.windowWidth << " x " << c.windowHeight);
    const PictureFit fit = fitPicture(c.windowWidth, c.windowHeight);
    EXPECT_EQ(fit.x, c.x);
    EXPECT_EQ(fit.y, c.y);
    EXPECT_EQ(fit.width, c.width);
    EXPECT_EQ(fit.height, c.height);
    EXPECT_EQ(fit.whole, c.whole);
  }
}

// Maximised or fullscreen, the picture fills the limiting side, taken sharp
// to the whole scale below before its one smooth step.
TEST(PictureFit, AFilledWindowTakesTheWholeHeightSharpToTheWholeScaleBelow) {
  struct Case {
    int windowWidth, windowHeight;
    int x, y, width, height;
    bool whole;
    int sharpScale;
  };
  const Case cases[] = {
      {1600, 1200, 400, 0, 800, 1200, false, 2},  // 2.5x: 640 x 960 sharp, then smoothed
      {1920, 1080, 600, 0, 720, 1080, false, 2},  // 2.25x
      {1366, 768, 427, 0, 512, 768, false, 1},    // 1.6x: no whole step but 1x
      {1000, 1000, 167, 0, 666, 1000, false, 2},  // where the window fits whole at 2x, it still fills
      {960, 1440, 0, 0, 960, 1440, true, 1},      // exactly 3x: whole, nothing smoothed
      {1280, 1440, 160, 0, 960, 1440, true, 1},  {479, 720, 0, 1, 479, 718, false, 1},  // the width limits it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.windowWidth << " x " << c.windowHeight);
    const PictureFit fit = fillPicture(c.windowWidth, c.windowHeight);
    EXPECT_EQ(fit.x, c.x);
    EXPECT_EQ(fit.y, c.y);
    EXPECT_EQ(fit.width, c.width);
    EXPECT_EQ(fit.height, c.height);
    EXPECT_EQ(fit.whole, c.whole);
    EXPECT_EQ(fit.sharpScale, c.sharpScale);
  }
  // Touches come back through the filled rectangle: its corners are the screen's.
  const PictureFit fit = fillPicture(1600, 1200);
  EXPECT_EQ(fit.pointAt(400, 0), (CGPoint{0, 0}));
  EXPECT_EQ(fit.pointAt(1200, 1200), (CGPoint{320, 480}));
  EXPECT_LT(fit.pointAt(399, 600).x, 0) << "the left bar";
}

struct PointCase {
  int windowWidth, windowHeight;
  float px, py;  // a window position
  float x, y;    // the point under it
  bool onScreen;
};

const PointCase kPoints[] = {
    {320, 480, 0, 0, 0, 0, true},
    {320, 480, 319, 479, 319, 479, true},
    {700, 1000, 30, 20, 0, 0, true},              // the picture's top-left pixel
    {700, 1000, 669, 979, 319.5f, 479.5f, true},  // its bottom-right one
    {700, 1000, 29, 500, -0.5f, 240, false},      // the left bar
    {700, 1000, 670, 500, 320, 240, false},       // the right bar begins at the far edge
    {700, 1000, 350, 19, 160, -0.5f, false},      // the bar above
    {700, 1000, 350, 980, 160, 480, false},       // the bar below
    {1366, 768, 427, 0, 0, 0, true},
    {1366, 768, 938, 767, 319.375f, 479.375f, true},
    {1366, 768, 939, 384, 320, 240, false},
    {1366, 768, 100, 384, -204.375f, 240, false},
};

TEST(PictureFit, WindowPositionsMapToPointsThroughTheSameRectangle) {
  for (const PointCase& c : kPoints) {
    SCOPED_TRACE(testing::Message() << c.windowWidth << " x " << c.windowHeight << " at " << c.px << "," << c.py);
    const CGPoint p = fitPicture(c.windowWidth, c.windowHeight).pointAt(c.px, c.py);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.x >= 0 && p.x < 320 && p.y >= 0 && p.y < 480, c.onScreen);
  }
}

struct SizeCase {
  WindowRequest request;
  int areaWidth, areaHeight;
  int width, height;
  const char* note;  // the start of the note, "" for none
};

const SizeCase kSizes[] = {
    {{0, 0, 0}, 1366, 720, 480, 720, ""},  // a laptop: as large as the area allows, smoothed, no bars
    {{0, 0, 0}, 1920, 1032, 640, 960, ""},
    {{0, 0, 0}, 2560, 1392, 928, 1392, ""},  // 2.9x: 2x would be only 0.69 of it
    {{1, 0, 0}, 1366, 720, 320, 480, ""},
    {{3, 0, 0}, 1920, 1440, 960, 1440, ""},
    {{3, 0, 0},
     1280,
     976,
     640,
     960,
     "--scale 3 does not fit the 1280 x 976 pixels free on the desktop; using --scale 2"},
    {{16, 0, 0}, 1366, 720, 320, 480, "--scale 16 does not fit"},
    {{2, 0, 0},
     800,
     400,
     266,
     400,
     "--scale 2 does not fit the 800 x 400 pixels free on the desktop; showing it at 266 x 400"},
    {{0, 700, 1000}, 1920, 1032, 700, 1000, ""},  // the size kept from the last run
    {{0, 700, 1000}, 1366, 720, 700, 720, ""},    // cut down to a smaller desktop
    {{0, 50, 60}, 1366, 720, 160, 240, ""},       // never below the smallest window
    {{2, 700, 1000}, 1920, 1032, 640, 960, ""},   // --scale wins over the size kept
};

TEST(PictureFit, NewWindowsFitTheDesktopAndScalesThatDoNotAreCutDown) {
  for (const SizeCase& c : kSizes) {
    SCOPED_TRACE(testing::Message() << "scale " << c.request.scale << ", kept " << c.request.width << " x "
                                    << c.request.height << ", area " << c.areaWidth << " x " << c.areaHeight);
    const WindowChoice choice = chooseWindowSize(c.request, c.areaWidth, c.areaHeight);
    EXPECT_EQ(choice.width, c.width);
    EXPECT_EQ(choice.height, c.height);
    EXPECT_EQ(choice.note.rfind(c.note, 0), 0u) << choice.note;
    EXPECT_EQ(choice.note.empty(), *c.note == 0) << choice.note;
  }
}

}  // namespace
