// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// What the window asks of the instrument's frames before drawing one: a frame
// that would show just what the last one showed is not drawn.
#include <functional>

#include "AppFixture.h"
#include "EAGLView.h"
#include "UIApplication.h"
#include "UIWindow.h"

namespace {

class FrameChangeTest : public AppTest {
 protected:
  const UIFrameSource& frames() const { return *app.frames(); }
  void touch(UITouchPhase phase, float x, float y) { window().sendTouch(1, phase, CGPoint{x, y}); }
};

TEST_F(FrameChangeTest, AFrameChangesWithTheTraceRowsItDrawsAndTheTitle) {
  ASSERT_TRUE(frames().framesAreWhole());
  EXPECT_FALSE(frames().frameWouldChange()) << "the layout drew one frame";

  // Rows the frame does not draw: the first 22 and the last 20 of the surface.
  for (int row : {0, 21, view().backingHeight - 20, kScopeSize - 1}) {
    scope[row] = 7;
    EXPECT_FALSE(frames().frameWouldChange()) << "row " << row;
    scope[row] = 0;
  }
  for (int row : {22, 300, view().backingHeight - 21}) {
    scope[row] = -3;
    EXPECT_TRUE(frames().frameWouldChange()) << "row " << row;
    view().drawView();
    EXPECT_FALSE(frames().frameWouldChange()) << "drawn at row " << row;
    scope[row] = 0;
    EXPECT_TRUE(frames().frameWouldChange()) << "the dot of row " << row << " went";
    view().drawView();
  }

  // The first touch clears the title; lifting the finger changes nothing drawn.
  touch(UITouchPhase::Began, 160, 240);
  EXPECT_TRUE(frames().frameWouldChange());
  view().drawView();
  touch(UITouchPhase::Ended, 160, 240);
  EXPECT_FALSE(frames().frameWouldChange());
}

// With the guides on, a frame follows the base and range that place the
// lines; a change of the guides themselves (the toggle, the scale) is drawn
// at once. With them off, none of these changes anything drawn.
TEST_F(FrameChangeTest, AFrameChangesWithTheGuidesAndWhatPlacesThem) {
  PlayingAids aids;
  aids.guides = true;
  auto changes = [&](const char* what, const std::function<void()>& change) {
    change();
    EXPECT_TRUE(frames().frameWouldChange()) << what;
    view().drawView();
    EXPECT_FALSE(frames().frameWouldChange()) << what << ", drawn";
  };
  auto drawnAtOnce = [&](const char* what) {
    const uint64_t presented = EAGLContext::presentCount();
    view().setPlayingAids(aids);
    EXPECT_EQ(EAGLContext::presentCount(), presented + 1) << what;
    EXPECT_FALSE(frames().frameWouldChange()) << what;
  };
  drawnAtOnce("guides on");
  aids.scale = MusicalScale{ScaleKind::Major, 2};
  drawnAtOnce("another scale");
  changes("the base", [] { base = 0.25f; });
  changes("the range", [] { range = 1; });
  aids.snap = true;
  const uint64_t presented = EAGLContext::presentCount();
  view().setPlayingAids(aids);
  EXPECT_EQ(EAGLContext::presentCount(), presented) << "snapping draws nothing";
  aids.guides = false;
  drawnAtOnce("guides off");
  base = 0.5f;
  aids.scale = MusicalScale{};
  view().setPlayingAids(aids);
  EXPECT_FALSE(frames().frameWouldChange()) << "no guides drawn: neither the base nor the scale shows";
}

}  // namespace
