// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The compositor: the GL picture where its view lies, image views over it in
// tree order, scaled nearest-neighbour and blended by alpha, hidden ones left out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "Compositor.h"
#include "EngineFixture.h"
#include "PNGFile.h"
#include "ScratchFolder.h"
#include "UIImageView.h"
#include "UIWindow.h"
#include "UIFixture.h"

namespace {

TEST(Compositor, ImageViewsAreScaledAndBlendedInTreeOrder) {
  UIWindow window;
  auto holder = std::make_shared<UIView>();
  holder->initWithFrame(CGRectMake(10, 20, 100, 100));
  window.addSubview(holder);
  // 2 x 1: opaque red, then white at alpha 51 (a fifth), shown at 4 x 2.
  auto two = std::make_shared<UIImageView>();
  two->initWithFrame(CGRectMake(5, 5, 4, 2));
  two->setImage(UIImage::imageWithRGBA(2, 1, {255, 0, 0, 255, 255, 255, 255, 51}, true));
  auto hidden = std::make_shared<UIImageView>();
  hidden->initWithFrame(CGRectMake(0, 0, 50, 50));
  hidden->setImage(UIImage::imageWithRGBA(1, 1, {0, 255, 0, 255}, false));
  hidden->setHidden(true);
  holder->addSubview(two);
  holder->addSubview(hidden);

  std::vector<uint8_t> rgba = composeWindow(window);
  Screen screen{rgba};
  // At 15, 25 in the window: two columns of red, two of a fifth of white over black.
  for (int y : {25, 26}) {
    EXPECT_EQ(screen.at(15, y), (Rgb{255, 0, 0}));
    EXPECT_EQ(screen.at(16, y), (Rgb{255, 0, 0}));
    EXPECT_EQ(screen.at(17, y), (Rgb{51, 51, 51}));
    EXPECT_EQ(screen.at(18, y), (Rgb{51, 51, 51}));
  }
  EXPECT_EQ(screen.at(14, 25), kBlack);
  EXPECT_EQ(screen.at(19, 25), kBlack);
  EXPECT_EQ(screen.at(15, 27), kBlack);
  EXPECT_EQ(screen.at(12, 22), kBlack);  // where the hidden view lies
  EXPECT_EQ(rgba[3], 255);               // the window is opaque
}

// Frames made from damaged settings: a NaN or infinite frame (and what lies
// in it) is drawn nowhere, a huge finite one lies off the screen; none of
// them may overflow on the way to pixels (the clang sanitizer stage checks
// the conversions) or disturb what else is drawn.
TEST(Compositor, NonFiniteAndHugeFramesAreDrawnNowhere) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const CGRect damaged[] = {CGRectMake(nan, 40, 32, 32),   CGRectMake(inf, 40, 32, 32),
                            CGRectMake(-inf, 40, 32, 32),  CGRectMake(10, nan, 32, 32),
                            CGRectMake(1e30f, 40, 32, 32), CGRectMake(-1e30f, 40, 32, 32),
                            CGRectMake(10, 40, inf, 32),   CGRectMake(10, 40, 1e30f, nan),
                            CGRectMake(10, 40, 1e30f, 32), CGRectMake(2147483520.0f, 40, 32, 32)};
  UIWindow plain;
  auto under = std::make_shared<UIImageView>();
  under->initWithFrame(CGRectMake(0, 0, 320, 480));
  under->setImage(UIImage::imageWithRGBA(1, 1, {0, 0, 96, 255}, false));
  plain.addSubview(under);
  const std::vector<uint8_t> expected = composeWindow(plain);
  for (const CGRect& frame : damaged) {
    SCOPED_TRACE(std::to_string(frame.origin.x) + ", " + std::to_string(frame.origin.y) + ", " +
                 std::to_string(frame.size.width));
    UIWindow window;
    window.addSubview(under);
    auto thumb = std::make_shared<UIImageView>();
    thumb->initWithFrame(frame);
    thumb->setImage(UIImage::imageWithRGBA(1, 1, {255, 220, 0, 255}, false));
    auto inside = std::make_shared<UIImageView>();
    inside->initWithFrame(CGRectMake(0, 0, 8, 8));
    inside->setImage(UIImage::imageWithRGBA(1, 1, {255, 255, 255, 255}, false));
    thumb->addSubview(inside);
    window.addSubview(thumb);
    std::vector<uint8_t> rgba = composeWindow(window);
    if (std::isfinite(frame.size.width) && frame.size.width > 1e29f && std::isfinite(frame.size.height)) {
      EXPECT_EQ((Screen{rgba}.at(100, 50)), (Rgb{255, 220, 0})) << "a huge frame covers the row it lies on";
      continue;
    }
    EXPECT_EQ(rgba, expected) << "drawn nowhere";
  }
}

// Composing again into the buffer composed before: only where the GL picture
// changed, or all of it when the views changed, and every pixel as composing
// the window whole gives it.
TEST(Compositor, ComposingChangesGivesTheWholeWindowsPixels) {
  Instrument instrument;
  ASSERT_TRUE(instrument.made());
  instrument.view->title = 0;
  std::vector<uint8_t> rgba(size_t(320) * 480 * 4, 0x55);
  Composition last;
  RowSpans changed;
  auto expectWhole = [&](const char* what) {
    composeChanges(*instrument.window, rgba.data(), 320, 480, last, changed);
    EXPECT_EQ(rgba, composeWindow(*instrument.window)) << what;
  };
  instrument.view->drawView();
  expectWhole("first");
  EXPECT_EQ(changed.area(), 320L * 480) << "nothing was known of the buffer";
  for (int i = 100; i < 140; ++i) scope[i] = i - 120;
  instrument.view->drawView();
  expectWhole("a trace drawn");
  EXPECT_GT(changed.area(), 0);
  EXPECT_LT(changed.area(), 320L * 480 / 4) << "only around the trace";
  for (int i = 100; i < 140; ++i) scope[i] = 120 - i;
  instrument.view->drawView();
  expectWhole("the trace moved");
  expectWhole("nothing new");
  EXPECT_TRUE(changed.empty());
  auto over = std::make_shared<UIImageView>();
  over->initWithFrame(CGRectMake(40, 60, 20, 10));
  over->setImage(UIImage::imageWithRGBA(1, 1, {255, 0, 0, 128}, true));
  instrument.window->addSubview(over);
  expectWhole("a view added");
  over->setHidden(true);
  expectWhole("a view hidden");
  for (int i = 100; i < 140; ++i) scope[i] = 0;
}

TEST(Compositor, ScreenshotHasTheWindowsPixels) {
  Instrument instrument;
  ASSERT_TRUE(instrument.made());
  instrument.view->drawView();
  const std::string dir = makeScratchFolder("shot");
  std::string reason;
  ASSERT_TRUE(writeScreenshot(*instrument.window, dir, "shot.png", reason)) << reason;
  PNGPixels png;
  ASSERT_TRUE(readPNG(dir + "/shot.png", png, reason)) << reason;
  EXPECT_EQ(png.width, 320);
  EXPECT_EQ(png.height, 480);
  EXPECT_EQ(png.rgba, composeWindow(*instrument.window));
  EXPECT_EQ((Screen{png.rgba}.at(160, 240)), kTitleColour);
  EXPECT_FALSE(writeScreenshot(*instrument.window, dir, "no/such/folder/shot.png", reason));
  EXPECT_NE(reason, "");
  std::filesystem::remove_all(dir);
}

// A shared script names its screenshots; they replace only regular files
// beneath the shots folder, and never follow a link or wait on a FIFO.
TEST(Compositor, AScreenshotReplacesOnlyARegularFileBeneathItsFolder) {
  Instrument instrument;
  ASSERT_TRUE(instrument.made());
  instrument.view->drawView();
  TempDir scratch;
  const std::string& dir = scratch.path;
  std::filesystem::create_directory(dir + "/in");
  std::ofstream(dir + "/victim.txt") << "keep me";
  std::ofstream(dir + "/in/old.png") << "an older shot, longer than nothing";
  std::filesystem::create_symlink(dir + "/victim.txt", dir + "/in/link.png");
  std::filesystem::create_directory_symlink(dir, dir + "/in/up");
  ASSERT_EQ(mkfifo((dir + "/in/fifo.png").c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* reason;  // empty: written
  };
  const Case cases[] = {
      {"old.png", ""},
      {"new.png", ""},
      {"link.png", "link.png: it is a symbolic link, not a regular file"},
      {"up/victim.png", "up/victim.png: a folder on its way is a link or a file"},
      {"../victim.png", "../victim.png: it leads out of"},
      {"fifo.png", "fifo.png: it is a FIFO, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    const bool written = writeScreenshot(*instrument.window, dir + "/in", c.name, reason);
    EXPECT_EQ(written, *c.reason == 0) << reason;
    EXPECT_EQ(reason.substr(0, std::strlen(c.reason)), c.reason);
  }
  PNGPixels png;
  std::string reason;
  EXPECT_TRUE(readPNG(dir + "/in/old.png", png, reason)) << "replaced whole: " << reason;
  EXPECT_EQ(readFile(dir + "/victim.txt"), std::vector<unsigned char>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/in/link.png"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/victim.png"));
}

}  // namespace
