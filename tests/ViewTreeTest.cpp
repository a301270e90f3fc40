// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The view tree and touch delivery: hit testing, the view a touch keeps, the
// responder chain, placement by centre, layout requests.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "SDLInput.h"
#include "UIImageView.h"
#include "UIWindow.h"

namespace {

// Writes "<name> began" etc. for the phases it handles; passes the rest on.
struct Recorder : UIImageView {
  Recorder(std::vector<std::string>& log, std::string name, bool handles)
      : log(log), name(std::move(name)), handles(handles) {}
  void record(const char* phase, const NSSet& touches, UIEvent* event) {
    CGPoint p = event->allTouches().anyObject()->locationInView(this);
    log.push_back(name + " " + phase + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    EXPECT_EQ(touches.count(), 1u);
  }
  void touchesBegan(const NSSet& t, UIEvent* e) override {
    handles ? record("began", t, e) : UIView::touchesBegan(t, e);
  }
  void touchesMoved(const NSSet& t, UIEvent* e) override {
    handles ? record("moved", t, e) : UIView::touchesMoved(t, e);
  }
  void touchesEnded(const NSSet& t, UIEvent* e) override {
    handles ? record("ended", t, e) : UIView::touchesEnded(t, e);
  }
  void touchesCancelled(const NSSet& t, UIEvent* e) override {
    handles ? record("cancelled", t, e) : UIView::touchesCancelled(t, e);
  }
  std::vector<std::string>& log;
  std::string name;
  bool handles;
};

struct Tree {
  std::vector<std::string> log;
  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>();
  std::shared_ptr<Recorder> root = std::make_shared<Recorder>(log, "root", true);
  std::shared_ptr<Recorder> passive = std::make_shared<Recorder>(log, "passive", true);  // takes no touches
  std::shared_ptr<Recorder> leaf = std::make_shared<Recorder>(log, "leaf", false);       // passes every phase up
  Tree() {
    root->initWithFrame(CGRectMake(0, 0, 320, 480));
    root->setUserInteractionEnabled(true);
    passive->initWithFrame(CGRectMake(0, 0, 100, 100));
    leaf->initWithFrame(CGRectMake(100, 100, 50, 50));
    leaf->setUserInteractionEnabled(true);
    window->addSubview(root);
    root->addSubview(passive);
    root->addSubview(leaf);
    window->makeKeyAndVisible();
  }
};

TEST(ViewTree, HitTestingSkipsViewsThatTakeNoTouchesAndHiddenOnes) {
  Tree t;
  EXPECT_EQ(t.window->hitTest(CGPointMake(50, 50), nullptr), t.root.get());  // passive lies there
  EXPECT_EQ(t.window->hitTest(CGPointMake(120, 120), nullptr), t.leaf.get());
  EXPECT_EQ(t.window->hitTest(CGPointMake(149.9f, 149.9f), nullptr), t.leaf.get());
  // Half-open: the far edges belong to what lies beyond them.
  EXPECT_EQ(t.window->hitTest(CGPointMake(150, 120), nullptr), t.root.get());
  EXPECT_EQ(t.window->hitTest(CGPointMake(120, 150), nullptr), t.root.get());
  EXPECT_EQ(t.window->hitTest(CGPointMake(320, 10), nullptr), nullptr);
  EXPECT_EQ(t.window->hitTest(CGPointMake(10, 480), nullptr), nullptr);
  t.leaf->setHidden(true);
  EXPECT_EQ(t.window->hitTest(CGPointMake(120, 120), nullptr), t.root.get());
  t.root->setUserInteractionEnabled(false);
  EXPECT_EQ(t.window->hitTest(CGPointMake(120, 120), nullptr), t.window.get());
}

TEST(ViewTree, UnhandledPhasesGoUpTheChainAndTheTouchKeepsItsView) {
  Tree t;
  // Begins on the leaf, wanders over the passive view, ends off both.
  t.window->sendTouch(7, UITouchPhase::Began, CGPointMake(110, 120));
  t.window->sendTouch(7, UITouchPhase::Moved, CGPointMake(20, 30));
  t.window->sendTouch(7, UITouchPhase::Ended, CGPointMake(300, 400));
  // The root handles what the leaf passes up, and reads the location in its own space.
  const std::vector<std::string> expected{"root began 110,120", "root moved 20,30", "root ended 300,400"};
  EXPECT_EQ(t.log, expected);
  EXPECT_FALSE(t.window->hasActiveTouch());
}

TEST(ViewTree, OneFingerAtATime) {
  Tree t;
  EXPECT_TRUE(t.window->sendTouch(1, UITouchPhase::Began, CGPointMake(10, 10)));
  EXPECT_FALSE(t.window->sendTouch(2, UITouchPhase::Began, CGPointMake(20, 20)));
  EXPECT_FALSE(t.window->sendTouch(2, UITouchPhase::Ended, CGPointMake(20, 20)));
  EXPECT_TRUE(t.window->sendTouch(1, UITouchPhase::Ended, CGPointMake(10, 10)));
  EXPECT_TRUE(t.window->sendTouch(2, UITouchPhase::Began, CGPointMake(20, 20)));
  EXPECT_EQ(t.log.size(), 3u);
}

// A press off the screen holds the one finger and reaches no view; a
// cancelled touch tells its view where it last was, and its later phases
// reach no one, while the next press is a new touch.
TEST(ViewTree, AnOffScreenPressHoldsTheFingerAndACancelledTouchIsGone) {
  Tree t;
  EXPECT_FALSE(t.window->cancelTouch()) << "nothing to cancel";
  EXPECT_TRUE(t.window->sendTouch(1, UITouchPhase::Began, CGPointMake(-100, 240)));
  EXPECT_FALSE(t.window->sendTouch(2, UITouchPhase::Began, CGPointMake(20, 20))) << "the finger is held";
  EXPECT_TRUE(t.window->sendTouch(1, UITouchPhase::Ended, CGPointMake(20, 20)));
  EXPECT_TRUE(t.log.empty()) << "a touch that went down off the screen reaches no view";

  EXPECT_TRUE(t.window->sendTouch(1, UITouchPhase::Began, CGPointMake(10, 10)));
  EXPECT_TRUE(t.window->sendTouch(1, UITouchPhase::Moved, CGPointMake(12, 14)));
  EXPECT_TRUE(t.window->isFollowing(1));
  EXPECT_TRUE(t.window->cancelTouch());
  EXPECT_FALSE(t.window->isFollowing(1));
  EXPECT_FALSE(t.window->sendTouch(1, UITouchPhase::Moved, CGPointMake(30, 30)));
  EXPECT_FALSE(t.window->sendTouch(1, UITouchPhase::Ended, CGPointMake(30, 30)));
  EXPECT_TRUE(t.window->sendTouch(1, UITouchPhase::Began, CGPointMake(40, 40)));
  const std::vector<std::string> expected{"root began 10,10", "root moved 12,14", "root cancelled 12,14",
                                          "root began 40,40"};
  EXPECT_EQ(t.log, expected);
}

TEST(ViewTree, LocationIsInTheAskingViewsCoordinates) {
  Tree t;
  std::vector<CGPoint> seen;
  struct Probe : UIImageView {
    std::vector<CGPoint>* seen;
    void touchesBegan(const NSSet& touches, UIEvent*) override {
      seen->push_back(touches.anyObject()->locationInView(this));
      seen->push_back(touches.anyObject()->locationInView(nullptr));
    }
  };
  auto probe = std::make_shared<Probe>();
  probe->seen = &seen;
  probe->initWithFrame(CGRectMake(20, 30, 10, 10));
  probe->setUserInteractionEnabled(true);
  t.leaf->addSubview(probe);  // at 120, 130 in the window
  t.window->sendTouch(1, UITouchPhase::Began, CGPointMake(125.5f, 132));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], CGPointMake(5.5f, 2));
  EXPECT_EQ(seen[1], CGPointMake(125.5f, 132));
}

TEST(ViewTree, CentreMovesTheFrameAndKeepsItsSize) {
  UIView v;
  v.initWithFrame(CGRectMake(160, 32, 32, 32));
  v.setCenter(CGPointMake(60.5f, 56));
  EXPECT_EQ(v.frame(), CGRectMake(44.5f, 40, 32, 32));
  EXPECT_EQ(v.center(), CGPointMake(60.5f, 56));
}

TEST(ViewTree, SubviewsKeepTheirOrderAndLayoutIsAskedForOnChange) {
  auto parent = std::make_shared<UIView>();
  auto a = std::make_shared<UIView>(), b = std::make_shared<UIView>();
  parent->addSubview(a);
  parent->addSubview(b);
  parent->addSubview(a);  // again: moves to the top
  ASSERT_EQ(parent->subviews().size(), 2u);
  EXPECT_EQ(parent->subviews()[0], b);
  EXPECT_EQ(parent->subviews()[1], a);

  parent->layoutIfNeeded();
  EXPECT_FALSE(parent->needsLayout() || a->needsLayout() || b->needsLayout());
  a->removeFromSuperview();
  EXPECT_EQ(a->superview(), nullptr);
  EXPECT_TRUE(parent->needsLayout());
  parent->layoutIfNeeded();
  b->setFrame(CGRectMake(5, 5, 10, 10));
  EXPECT_TRUE(b->needsLayout());
  b->layoutIfNeeded();
  b->setFrame(CGRectMake(50, 50, 10, 10));  // moved, same size
  EXPECT_FALSE(b->needsLayout());
}

// SDL's events become touches of the window: the mouse as one finger, mapped
// back through where the picture lies, touch screens through finger events,
// each finger once.
TEST(Input, MouseAndFingersBecomeTouches) {
  Tree t;
  auto mouse = [](Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x, e.motion.y = y, e.motion.which = which, e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.button.x = x, e.button.y = y, e.button.which = which, e.button.button = SDL_BUTTON_LEFT;
    }
    return e;
  };
  // As the window run hands them on.
  auto send = [&](const SDL_Event& e, const PictureFit& fit) {
    std::optional<InputTouch> touch = touchOf(e, fit);
    if (touch) t.window->sendTouch(touch->id, touch->phase, touch->point);
    return touch.has_value();
  };
  const PictureFit x3 = fitPicture(960, 1440);
  EXPECT_TRUE(send(mouse(SDL_MOUSEBUTTONDOWN, 241, 99), x3));
  EXPECT_FALSE(send(mouse(SDL_MOUSEMOTION, 30, 60, SDL_TOUCH_MOUSEID), x3));  // made up from a touch
  EXPECT_TRUE(send(mouse(SDL_MOUSEMOTION, 30, 60), x3));
  SDL_Event hover = mouse(SDL_MOUSEMOTION, 90, 90);
  hover.motion.state = 0;
  EXPECT_FALSE(send(hover, x3));
  EXPECT_TRUE(send(mouse(SDL_MOUSEBUTTONUP, 960, 1440), x3));

  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 5;
  finger.tfinger.x = 0.5f, finger.tfinger.y = 1.0f;
  EXPECT_TRUE(send(finger, x3));
  finger.type = SDL_FINGERUP;
  EXPECT_TRUE(send(finger, x3));

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  EXPECT_FALSE(send(key, x3));

  // Letterboxed at 2x in 700 x 1000: a press in a bar reaches no view, nor
  // does anything that finger does after; one in the picture lands.
  const PictureFit bars = fitPicture(700, 1000);
  EXPECT_TRUE(send(mouse(SDL_MOUSEBUTTONDOWN, 20, 500), bars));
  EXPECT_TRUE(send(mouse(SDL_MOUSEMOTION, 300, 500), bars));
  EXPECT_TRUE(send(mouse(SDL_MOUSEBUTTONUP, 300, 500), bars));
  EXPECT_TRUE(send(mouse(SDL_MOUSEBUTTONDOWN, 270, 280), bars));
  EXPECT_TRUE(send(mouse(SDL_MOUSEBUTTONUP, 690, 990), bars));

  // The finger on the bottom edge lands just inside the window (logged truncated).
  const std::vector<std::string> expected{"root began 80,33",   "root moved 10,20",   "root ended 320,480",
                                          "root began 160,479", "root ended 160,479", "root began 120,130",
                                          "root ended 330,485"};
  EXPECT_EQ(t.log, expected);
}

}  // namespace
