// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The instrument view's surface and frame: construction, the framebuffer on
// every layout, the trace of `scope`, the title, missing images, no display.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "EngineFixture.h"
#include "Display.h"
#include "Folders.h"
#include "GLES.h"
#include "NSTimer.h"
#include "ScratchFolder.h"
#include "UIImage.h"
#include "UIFixture.h"

namespace {

class ViewDraw : public ::testing::Test {
 protected:
  void SetUp() override { resetEngine(); }
  void TearDown() override { resetEngine(); }
};

// The GL picture alone, one pixel a point, rows from the top.
Rgb picture(const EAGLView& view, int x, int y) {
  auto* layer = static_cast<const CAEAGLLayer*>(view.layerIfMade());
  const uint8_t* p = &layer->picture()[(size_t(y) * size_t(layer->pictureWidth()) + size_t(x)) * 4];
  return Rgb{p[0], p[1], p[2]};
}

// What the frame must look like: the grid, and a 2 x 2 dot centred on
// (value + 160, i) in GL's bottom-up rows for every drawn entry; that is
// screen columns x - 1 and x, rows 479 - i and 480 - i.
std::vector<Rgb> expectedTrace(const std::vector<std::pair<int, int>>& dots) {
  std::vector<Rgb> screen(320 * 480, kGridColour);
  for (auto [i, value] : dots) {
    int x = value + 160;
    for (int cx = x - 1; cx <= x; ++cx)
      for (int row = 479 - i; row <= 480 - i; ++row)
        if (cx >= 0 && cx < 320 && row >= 0 && row < 480) screen[size_t(row) * 320 + size_t(cx)] = kDotColour;
  }
  return screen;
}

void expectPicture(const EAGLView& view, const std::vector<Rgb>& expected) {
  int wrong = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 320; ++x)
      if (!(picture(view, x, y) == expected[size_t(y) * 320 + size_t(x)]) && ++wrong <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y;
  EXPECT_EQ(wrong, 0);
}

// A new view shows the title at the screen's centre, at its own size over
// the grid, and no overlay; the first touch takes the title away.
TEST_F(ViewDraw, ANewViewShowsTheTitleUntilTheFirstTouch) {
  Instrument instrument;
  ASSERT_TRUE(instrument.made());
  const Screen first = instrument.frame();
  // Title.png is 64 x 32: columns 128 to 191, rows 224 to 255.
  for (auto [x, y] : {std::pair{128, 224}, {191, 255}, {160, 240}})
    EXPECT_EQ(first.at(x, y), kTitleColour) << x << "," << y;
  for (auto [x, y] : {std::pair{127, 224}, {192, 255}, {128, 223}, {191, 256}, {0, 0}, {319, 479}})
    EXPECT_EQ(first.at(x, y), kGridColour) << x << "," << y;
  EXPECT_EQ(instrument.view->propertiesView->superview(), nullptr) << "the overlay waits for a corner tap";

  instrument.tap(100, 300);
  const Screen after = instrument.frame();
  EXPECT_EQ(after.at(160, 240), kGridColour);
  EXPECT_EQ(after.at(128, 224), kGridColour);
}

// Rows 22 to 459 of a 480-pixel surface, non-zero entries only, centred on
// value + 160; nothing outside those rows, whatever the entries hold.
TEST_F(ViewDraw, TraceDotsLandOnTheirRowsOffsetByTheValue) {
  Instrument instrument;
  ASSERT_TRUE(instrument.made());
  instrument.view->title = 0;
  const std::vector<std::pair<int, int>> entries{
      {0, 40},   {21, 50},  // below the first row
      {22, 50},  {100, -160}, {140, 100}, {200, -1}, {250, 0},
      {301, 33}, {459, 7},    {460, 9},   {500, 11}, {1023, 12},  // above the last row
  };
  std::vector<std::pair<int, int>> drawn;
  for (auto [i, value] : entries) {
    scope[i] = value;
    if (i >= 22 && i <= 459 && value != 0) drawn.push_back({i, value});
  }
  instrument.view->drawView();
  expectPicture(*instrument.view, expectedTrace(drawn));
}

// A buffer rendered by the engine captures even entries only, so the trace is
// made of even rows.
TEST_F(ViewDraw, ARenderedBufferDrawsDotsInEvenRowsOnly) {
  Instrument instrument;
  ASSERT_TRUE(instrument.made());
  instrument.view->title = 0;
  std::vector<int16_t> loop(65);
  for (size_t k = 0; k < loop.size(); ++k) loop[k] = int16_t(k % 16 < 8 ? 30000 : -30000);
  HandSample square(loop);
  std::vector<int16_t> storage(2 * kFramesPerBuffer);
  AudioQueueBuffer buffer{uint32_t(storage.size() * 2), storage.data(), 0};
  aqc.frameCount = kFramesPerBuffer;
  sampleData[2] = &square.info;
  wavout_snd_wavinfo[2].increment = 1.0f;
  wavPlay(2);
  for (int k = 0; k < 4; ++k) AQBufferCallback(&aqc, nullptr, &buffer);

  std::vector<std::pair<int, int>> drawn;
  for (int i = 22; i <= 459; ++i) {
    if (scope[i] == 0) continue;
    EXPECT_EQ(i % 2, 0) << "entry " << i;
    drawn.push_back({i, scope[i]});
  }
  EXPECT_GT(drawn.size(), 100u);
  instrument.view->drawView();
  expectPicture(*instrument.view, expectedTrace(drawn));
}

TEST_F(ViewDraw, TitleIsDrawnOverTheTraceUntilTheFirstTouchOfAnyKind) {
  for (CGPoint touch : {CGPointMake(100, 200), CGPointMake(300, 10), CGPointMake(300, 470)}) {
    SCOPED_TRACE(testing::Message() << "touch at " << touch.x << "," << touch.y);
    Instrument instrument;
    ASSERT_TRUE(instrument.made());
    scope[240] = 1;  // a dot under the middle of the title
    instrument.view->drawView();
    // The 64 x 32 title covers x 128..191, rows 224..255.
    EXPECT_EQ(picture(*instrument.view, 160, 240), kTitleColour);
    EXPECT_EQ(picture(*instrument.view, 128, 224), kTitleColour);
    EXPECT_EQ(picture(*instrument.view, 191, 255), kTitleColour);
    EXPECT_EQ(picture(*instrument.view, 127, 224), kGridColour);
    EXPECT_EQ(picture(*instrument.view, 128, 256), kGridColour);

    instrument.tap(touch.x, touch.y);
    instrument.view->drawView();
    EXPECT_EQ(instrument.view->title, 0);
    EXPECT_EQ(picture(*instrument.view, 161, 240), kDotColour);
    EXPECT_EQ(picture(*instrument.view, 140, 230), kGridColour);
    resetEngine();
  }
}

// Every layout deletes the framebuffer and makes one sized to the layer again.
TEST_F(ViewDraw, EveryLayoutRebuildsTheFramebuffer) {
  Instrument instrument;
  ASSERT_TRUE(instrument.made());
  EAGLView& view = *instrument.view;
  auto* layer = static_cast<const CAEAGLLayer*>(view.layerIfMade());
  EXPECT_EQ(view.backingWidth, 320);
  EXPECT_EQ(view.backingHeight, 480);
  EXPECT_NE(view.viewFramebuffer, 0u);
  EXPECT_NE(view.viewRenderbuffer, 0u);
  EXPECT_EQ(layer->pictureWidth(), 320);

  view.setFrame(CGRectMake(0, 0, 160, 240));
  uint64_t frames = layer->presentCount();
  instrument.window->layoutIfNeeded();
  EXPECT_EQ(view.backingWidth, 160);
  EXPECT_EQ(view.backingHeight, 240);
  EXPECT_EQ(layer->pictureHeight(), 240);
  EXPECT_EQ(layer->presentCount(), frames + 1);  // and a frame is shown at once
  EXPECT_TRUE(glIsFramebufferOES(view.viewFramebuffer));

  // Opening the overlay lays the view out as well.
  GLuint oldRenderbuffer = view.viewRenderbuffer;
  view.setFrame(CGRectMake(0, 0, 320, 480));
  instrument.tap(300, 10);
  EXPECT_EQ(view.backingHeight, 480);
  EXPECT_EQ(layer->pictureHeight(), 480);
  // The old renderbuffer's storage is gone even if GL gave its name out again.
  if (view.viewRenderbuffer != oldRenderbuffer) {
    EXPECT_FALSE(glIsRenderbufferOES(oldRenderbuffer));
  }

  view.destroyFramebuffer();
  EXPECT_EQ(view.viewFramebuffer, 0u);
  EXPECT_EQ(view.viewRenderbuffer, 0u);
}

TEST_F(ViewDraw, AnIncompleteFramebufferIsLoggedAndDrawingGoesOn) {
  Instrument instrument;
  ASSERT_TRUE(instrument.made());
  instrument.view->setFrame(CGRectMake(0, 0, 0, 0));
  const std::string log = stderrOf([&] { instrument.window->layoutIfNeeded(); });
  char expected[80];
  std::snprintf(expected, sizeof expected, "failed to make complete framebuffer object %x\n",
                unsigned(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_OES));
  EXPECT_EQ(log, expected);
  instrument.view->setFrame(CGRectMake(0, 0, 320, 480));
  instrument.window->layoutIfNeeded();
  EXPECT_EQ(picture(*instrument.view, 10, 10), kGridColour);
}

// A GL error is one of the program's own lines, said once for each place.
TEST_F(ViewDraw, AGLErrorIsSaidOnceAPlaceWithThePrefix) {
  Instrument instrument;
  ASSERT_TRUE(instrument.made());
  auto badCall = [](int line) {
    glEnable(0xffff);  // no capability: GL_INVALID_ENUM, 0x500
    glesCheck("here.cpp", line);
  };
  EXPECT_EQ(stderrOf([&] { badCall(7); }), "zindle: GL error 0x500 at here.cpp:7\n");
  EXPECT_EQ(stderrOf([&] { badCall(7); }), "");
  EXPECT_EQ(stderrOf([&] { badCall(8); }), "zindle: GL error 0x500 at here.cpp:8\n");
}

TEST_F(ViewDraw, AMissingImageSkipsOnlyItsOwnDrawing) {
  const std::string saved = homeDirectory();
  const std::string dir = makeScratchFolder("ui-missing");
  writeFixtureArt(dir, "scope.png");
  setHomeDirectory(dir);
  {
    Instrument instrument;
    ASSERT_TRUE(instrument.made());
    EXPECT_EQ(instrument.view->scopeTexture, nullptr);
    for (int i = 22; i < 460; i += 2) scope[i] = 5;
    instrument.view->drawView();
    EXPECT_EQ(picture(*instrument.view, 165, 479 - 100), kGridColour);
    EXPECT_EQ(picture(*instrument.view, 160, 240), kTitleColour);
  }
  setHomeDirectory(saved);
  std::filesystem::remove_all(dir);
}

// An environment variable put back as it was when the scope ends, however
// the scope is left: a failed assertion must not leave the next test
// without its display.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) value_ = value;
  }
  ~SavedVariable() {
    if (value_)
      setenv(name_, value_->c_str(), 1);
    else
      unsetenv(name_);
  }
  SavedVariable(const SavedVariable&) = delete;
  SavedVariable& operator=(const SavedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> value_;
};

// With no display there is no GL context, so there is no view; a window
// cannot open without a display either, and says why.
TEST_F(ViewDraw, NoDisplayNoView) {
  closeDisplay();
  Instrument instrument;
  EXPECT_FALSE(instrument.made());

  std::string reason;
  {
    const SavedVariable display("DISPLAY"), driver("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    EXPECT_FALSE(openWindowDisplay(WindowRequest{1, 0, 0}, reason));
    EXPECT_NE(reason.find("no display to open a window on"), std::string::npos) << reason;
  }

  ASSERT_TRUE(openHeadlessDisplay(reason)) << reason;
  EXPECT_FALSE(openHeadlessDisplay(reason));
  EXPECT_EQ(reason, "a display is already open");
}

}  // namespace
