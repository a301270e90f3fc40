// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "EAGLView.h"

#include <cmath>

#include "NSLog.h"
#include "UIImage.h"
#include "UIScreen.h"
#include "UITouch.h"
#include "ExactMath.h"
#include "FingerVoices.h"
#include "FrameDraws.h"
#include "NoteGuides.h"
#include "NoteLetters.h"
#include "PropertiesView.h"
#include "RhythmEngine.h"

bool EAGLView::initWithCoder(const NSCoder* coder) {
  if (!UIView::initWithCoder(coder)) return false;

  auto overlay = std::make_shared<PropertiesView>();
  if (overlay->initWithFrame(UIScreen::mainScreen()->bounds())) propertiesView = overlay;
  currentView = 0;

  auto* eaglLayer = static_cast<CAEAGLLayer*>(layer());
  eaglLayer->setOpaque(true);
  // Not retained: nothing may rely on what a presented frame leaves behind.
  eaglLayer->setDrawableProperties(
      {{kEAGLDrawablePropertyRetainedBacking, false}, {kEAGLDrawablePropertyColorFormat, kEAGLColorFormatRGBA8}});

  context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
  if (!context || !EAGLContext::setCurrentContext(context.get())) return false;

  glEnable(GL_TEXTURE_2D);
  glShadeModel(GL_FLAT);

  // The grid and the title are drawn at their own size on whole pixels: no
  // filtering, so they stay sharp. A texture that failed to load leaves its
  // filters on GL's default texture.
  background = ImageTexture::initWithImage(UIImage::imageNamed("ZindleGrid.png").get());
  glBindTexture(GL_TEXTURE_2D, background ? background->name() : 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  titleScreen = ImageTexture::initWithImage(UIImage::imageNamed("Title.png").get());
  glBindTexture(GL_TEXTURE_2D, titleScreen ? titleScreen->name() : 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  scopeTexture = ImageTexture::initWithImage(UIImage::imageNamed("scope.png").get());

  animationInterval = kRedrawInterval;
  title = 1;
  return true;
}

EAGLView::~EAGLView() {
  stopAnimation();
  if (context && EAGLContext::currentContext() == context.get()) EAGLContext::setCurrentContext(nullptr);
  context.reset();
  propertiesView.reset();
  scopeTexture.reset();
  background.reset();
  titleScreen.reset();
}

void EAGLView::layoutSubviews() {
  EAGLContext::setCurrentContext(context.get());
  destroyFramebuffer();
  createFramebuffer();
  drawView();
}

bool EAGLView::createFramebuffer() {
  glGenFramebuffersOES(1, &viewFramebuffer);
  glGenRenderbuffersOES(1, &viewRenderbuffer);
  glBindFramebufferOES(GL_FRAMEBUFFER_OES, viewFramebuffer);
  glBindRenderbufferOES(GL_RENDERBUFFER_OES, viewRenderbuffer);
  context->renderbufferStorage(GL_RENDERBUFFER_OES, static_cast<CAEAGLLayer*>(layer()));
  glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, viewRenderbuffer);
  glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &backingWidth);
  glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &backingHeight);
  if (glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES) {
    NSLog("failed to make complete framebuffer object %x", glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES));
    return false;
  }
  return true;
}

void EAGLView::destroyFramebuffer() {
  glDeleteFramebuffersOES(1, &viewFramebuffer);
  viewFramebuffer = 0;
  glDeleteRenderbuffersOES(1, &viewRenderbuffer);
  viewRenderbuffer = 0;
}

void EAGLView::startAnimation() {
  setAnimationTimer(
      NSTimer::scheduledTimerWithTimeInterval(animationInterval, this, &EAGLView::drawView, nullptr, true));
}

void EAGLView::stopAnimation() { setAnimationTimer(nullptr); }

void EAGLView::setAnimationTimer(std::shared_ptr<NSTimer> timer) {
  if (animationTimer) animationTimer->invalidate();
  animationTimer = std::move(timer);
}

void EAGLView::setAnimationInterval(double interval) {
  animationInterval = interval;
  if (animationTimer) {
    stopAnimation();
    startAnimation();
  }
}

void EAGLView::drawView() {
  EAGLContext::setCurrentContext(context.get());
  glBindFramebufferOES(GL_FRAMEBUFFER_OES, viewFramebuffer);
  glViewport(0, 0, backingWidth, backingHeight);

  // One unit a pixel, y up from the bottom row.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrthof(0, GLfloat(backingWidth), 0, GLfloat(backingHeight), -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the textures hold premultiplied alpha
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnable(GL_BLEND);

  // Nothing clears the framebuffer: the grid covers it.
  if (background) background->drawAtPoint(UIScreen::kCentre);
  drawnFrame.guides = playingAids.guides;
  drawnFrame.scale = playingAids.scale;
  drawnFrame.base = base;
  drawnFrame.range = range;
  if (playingAids.guides) drawGuides();

  // One dot a non-zero row, offset from the centre line by the value. The
  // first 22 and last 20 rows stay clear; a surface taller than the capture
  // simply shows no trace above it.
  constexpr int32_t kCentreX = UIScreen::kWidth / 2;
  drawnFrame.drawn = true;
  drawnFrame.title = title;
  drawnFrame.width = backingWidth;
  drawnFrame.height = backingHeight;
  if (scopeTexture) {
    for (int32_t i = kFirstTraceRow; i < traceRowEnd(); ++i) {
      int32_t value = scope[i];
      drawnFrame.rows[size_t(i)] = value;
      if (value == 0) continue;
      scopeTexture->drawAtPoint(CGPointMake(GLfloat(wrapAdd(value, kCentreX)), GLfloat(i)));
    }
  }

  if (title && titleScreen) titleScreen->drawAtPoint(UIScreen::kCentre);

  glBindRenderbufferOES(GL_RENDERBUFFER_OES, viewRenderbuffer);
  context->presentRenderbuffer(GL_RENDERBUFFER_OES);
}

bool EAGLView::guidesAsDrawn() const {
  const DrawnFrame& last = drawnFrame;
  if (last.guides != playingAids.guides) return false;
  return !last.guides || (last.scale == playingAids.scale && last.base == float(base) && last.range == float(range));
}

namespace {

// Premultiplied, over the dark grid: a warm amber apart from the trace's
// green, faint for the lines and the root's (the C's, in a scale on C) a
// little brighter, so that the octaves read at a glance.
constexpr GLColour kLineColour = {0.30f, 0.22f, 0.10f, 0.30f};
constexpr GLColour kRootLineColour = {0.50f, 0.37f, 0.17f, 0.50f};
constexpr GLColour kLabelColour = {0.85f, 0.64f, 0.30f, 0.85f};
constexpr int kLabelLeft = 2;  // points from the left edge
constexpr int kSemitones = 12;

}  // namespace

// Each guide is one row of pixels, the one its height falls in, across the
// screen; its name stands just above it at the left edge, a filled pixel a
// letter's pixel. Drawn among the frame's images, over the grid: the plain
// lines, then the root's, then the names, a colour each.
void EAGLView::drawGuides() {
  const Guides guides = guidesFor(playingAids.scale);
  const GLfloat top = GLfloat(backingHeight), width = GLfloat(backingWidth);
  FrameDraws& draws = context->frameDraws();
  const GLColour* colours[3] = {&kLineColour, &kRootLineColour, &kLabelColour};
  for (int pass = 0; pass < 3; ++pass) {
    const GLColour& colour = *colours[pass];
    for (int k = 0; k < guides.count; ++k) {
      const GuideLine& line = guides.lines[size_t(k)];
      const GLfloat row = top - 1 - std::floor(GLfloat(line.y));  // GL's row of the pixel the height falls in
      const bool isRoot = line.note % kSemitones == playingAids.scale.root;
      if (pass < 2 && isRoot == (pass == 1)) draws.add(QuadDraw::filled(0, row, width, row + 1, colour));
      if (pass == 2 && line.named) {
        const GLfloat baseline = row + 1 + GLfloat(Guides::kLabelGap);  // GL's y of the letters' bottom
        forEachLetterPixel(noteName(line.note), [&](int column, int r) {
          const GLfloat x = GLfloat(kLabelLeft + column), y = baseline + GLfloat(kLetterHeight - 1 - r);
          draws.add(QuadDraw::filled(x, y, x + 1, y + 1, colour));
        });
      }
    }
  }
}

CGPoint EAGLView::snapped(CGPoint location) const {
  if (playingAids.snap) location.y = snappedHeight(location.y, playingAids.scale);
  return location;
}

// Like a message to no object on the phone, an event without touches reads (0, 0).
static CGPoint touchLocation(UIEvent* event, const UIView* view) {
  UITouch* touch = event ? event->allTouches().anyObject() : nullptr;
  return touch ? touch->locationInView(view) : CGPoint{};
}

// The corners that open the settings: the right-hand 64 points of the top
// and the bottom 32-point strips.
constexpr CGFloat kCornerLeft = UIScreen::kWidth - 64;
constexpr CGFloat kCornerHeight = 32;

void EAGLView::touchesBegan(const NSSet&, UIEvent* event) {
  const CGPoint location = touchLocation(event, this);
  title = 0;
  // The two right-hand corner zones, strict on both sides.
  if (location.y < kCornerHeight && location.x > kCornerLeft) {
    alien = 0;
    changeSettings();
    return;
  }
  if (location.y > UIScreen::kHeight - kCornerHeight && location.x > kCornerLeft) {
    alien = 1;
    changeSettings();
    return;
  }
  fingerDown(snapped(location));
}

void EAGLView::touchesMoved(const NSSet&, UIEvent* event) { fingerMoved(snapped(touchLocation(event, this))); }

void EAGLView::touchesEnded(const NSSet&, UIEvent*) { fingerUp(); }

void EAGLView::fingerDown(CGPoint location) {
  title = 0;
  if (currentView != 0) return;
  startVoices(location);
}

void EAGLView::fingerMoved(CGPoint location) {
  if (currentView != 0) return;
  setPitchAndCutoff(location);
}

void EAGLView::fingerUp() { releaseVoices(); }

// A keyboard's Escape closes the settings overlay as a second corner tap
// would, and does nothing while it is hidden.
void EAGLView::pressesBegan(const UIPress& press) {
  if (press.key == UIKeyboardHIDUsage::KeyboardEscape) {
    if (currentView != 0) changeSettings();
    return;
  }
  UIView::pressesBegan(press);
}

void EAGLView::voiceLoaded() {
  if (currentView != 0 && propertiesView) propertiesView->updateScreen();
}

void EAGLView::changeSettings() {
  if (currentView == 0) {
    if (propertiesView) propertiesView->updateScreen();
    addSubview(propertiesView);
    currentView = 1;
    releaseVoices();
  } else {
    if (propertiesView) propertiesView->removeFromSuperview();
    currentView = 0;
  }
}
