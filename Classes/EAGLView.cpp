// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "EAGLView.h"

#include "NSLog.h"
#include "UIImage.h"
#include "UIScreen.h"
#include "UITouch.h"
#include "ExactMath.h"
#include "PitchLine.h"
#include "PropertiesView.h"
#include "RhythmEngine.h"
#include "VoiceLibrary.h"

bool EAGLView::initWithCoder(const NSCoder* coder) {
  if (!UIView::initWithCoder(coder)) return false;

  auto overlay = std::make_shared<PropertiesView>();
  if (overlay->initWithFrame(UIScreen::mainScreen()->bounds())) propertiesView = overlay;
  currentView = 0;

  auto* eaglLayer = static_cast<CAEAGLLayer*>(layer());
  eaglLayer->setOpaque(true);
  // Not retained: nothing may rely on what a presented frame leaves behind.
  eaglLayer->setDrawableProperties({{kEAGLDrawablePropertyRetainedBacking, false},
                                    {kEAGLDrawablePropertyColorFormat, kEAGLColorFormatRGBA8}});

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

  animationInterval = 1.0 / 60.0;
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
  if (background) background->drawAtPoint(CGPointMake(160, 240));

  // One dot a non-zero row, offset from the centre line by the value. The
  // first 22 and last 20 rows stay clear; a surface taller than the capture
  // simply shows no trace above it.
  constexpr int32_t kCentreX = 160;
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

  if (title && titleScreen) titleScreen->drawAtPoint(CGPointMake(160, 240));

  glBindRenderbufferOES(GL_RENDERBUFFER_OES, viewRenderbuffer);
  context->presentRenderbuffer(GL_RENDERBUFFER_OES);
}

// Like a message to no object on the phone, an event without touches reads (0, 0).
static CGPoint touchLocation(UIEvent* event, const UIView* view) {
  UITouch* touch = event ? event->allTouches().anyObject() : nullptr;
  return touch ? touch->locationInView(view) : CGPoint{};
}

static void setPitchAndCutoff(CGPoint location) {
  const float increment = pitchIncrementAt(location.y);
  for (int v = 0; v < kVoices; ++v) wavout_snd_wavinfo[v].increment = increment;
  const float cutoff = location.x / 400.0f;
  for (int v = 0; v < kVoices; ++v) sampleCutoff[v] = cutoff;
}

static void releaseVoices() {
  for (int v = 0; v < kVoices; ++v) sampleEnvelope[v] = Release;
}

void EAGLView::touchesBegan(const NSSet&, UIEvent* event) {
  const CGPoint location = touchLocation(event, this);
  title = 0;
  // The two right-hand corner zones, strict on both sides.
  if (location.y < 32 && location.x > 256) {
    alien = 0;
    changeSettings();
    return;
  }
  if (location.y > 448 && location.x > 256) {
    alien = 1;
    changeSettings();
    return;
  }
  fingerDown(location);
}

void EAGLView::touchesMoved(const NSSet&, UIEvent* event) { fingerMoved(touchLocation(event, this)); }

void EAGLView::touchesEnded(const NSSet&, UIEvent*) { fingerUp(); }

void EAGLView::fingerDown(CGPoint location) {
  title = 0;
  if (currentView != 0) return;
  setPitchAndCutoff(location);
  for (int32_t v = 0; v < kVoices; ++v) wavPlay(v);
}

void EAGLView::fingerMoved(CGPoint location) {
  if (currentView != 0) return;
  setPitchAndCutoff(location);
}

void EAGLView::fingerUp() { releaseVoices(); }

// The keyboard's keys, each with what it does: Escape closes the settings
// overlay as a second corner tap would (and does nothing while it is
// hidden); ] and [ (Page Down and Page Up) step through the voices; Ctrl+S
// keeps the voice.
namespace {

enum class KeyAction { CloseSettings, NextVoice, PreviousVoice, KeepVoice };
struct KeyBinding {
  UIKeyboardHIDUsage key;
  bool control;
  KeyAction action;
};
constexpr KeyBinding kKeys[] = {
    {UIKeyboardHIDUsage::KeyboardEscape, false, KeyAction::CloseSettings},
    {UIKeyboardHIDUsage::KeyboardCloseBracket, false, KeyAction::NextVoice},
    {UIKeyboardHIDUsage::KeyboardPageDown, false, KeyAction::NextVoice},
    {UIKeyboardHIDUsage::KeyboardOpenBracket, false, KeyAction::PreviousVoice},
    {UIKeyboardHIDUsage::KeyboardPageUp, false, KeyAction::PreviousVoice},
    {UIKeyboardHIDUsage::KeyboardS, true, KeyAction::KeepVoice},
};

}  // namespace

void EAGLView::pressesBegan(const UIPress& press) {
  for (const KeyBinding& k : kKeys) {
    if (k.key != press.key || k.control != press.control) continue;
    switch (k.action) {
      case KeyAction::CloseSettings:
        if (currentView != 0) changeSettings();
        break;
      case KeyAction::NextVoice:
      case KeyAction::PreviousVoice:
        if (voiceLibrary && voiceLibrary->step(k.action == KeyAction::NextVoice ? 1 : -1)) voiceLoaded();
        break;
      case KeyAction::KeepVoice:
        if (voiceLibrary) voiceLibrary->keepCurrent();
        break;
    }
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
