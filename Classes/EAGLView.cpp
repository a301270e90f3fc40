// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "EAGLView.h"

#include <cmath>
#include <vector>

#include "NSLog.h"
#include "UIImage.h"
#include "UIScreen.h"
#include "UITouch.h"
#include "ExactMath.h"
#include "FingerVoices.h"
#include "FrameDraws.h"
#include "MIDISender.h"
#include "NoteGuides.h"
#include "NoteLetters.h"
#include "PitchAxis.h"
#include "PitchLine.h"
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
  drawnFrame.axis = playingAids.axis;
  drawnFrame.tuning = playingAids.tuning;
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
  drawWords();

  glBindRenderbufferOES(GL_RENDERBUFFER_OES, viewRenderbuffer);
  context->presentRenderbuffer(GL_RENDERBUFFER_OES);
}

void EAGLView::setPlayingAids(const PlayingAids& aids) {
  playingAids = aids;
  if (drawnFrame.drawn && !guidesAsDrawn()) drawView();
}

bool EAGLView::guidesAsDrawn() const {
  const DrawnFrame& last = drawnFrame;
  if (last.guides != playingAids.guides) return false;
  return !last.guides || (last.scale == playingAids.scale && last.axis == playingAids.axis &&
                          last.tuning == playingAids.tuning && last.base == float(base) && last.range == float(range));
}

namespace {

// Premultiplied, over the dark grid: a warm amber apart from the trace's
// green, faint for the lines and the root's (the C's, in a scale on C) a
// little brighter, so that the octaves (or a tuning's periods) read at a glance.
constexpr GLColour kLineColour = {0.30f, 0.22f, 0.10f, 0.30f};
constexpr GLColour kRootLineColour = {0.50f, 0.37f, 0.17f, 0.50f};
constexpr GLColour kLabelColour = {0.85f, 0.64f, 0.30f, 0.85f};
constexpr int kLabelLeft = 2;  // points from the left edge

}  // namespace

// Each guide is one row of pixels, the one its height falls in, across the
// screen; its name stands just above it at the left edge, a filled pixel a
// letter's pixel. Drawn among the frame's images, over the grid: the plain
// lines, then the root's, then the names, a colour each.
void EAGLView::drawGuides() {
  const Guides guides = guidesFor(PitchAxis(playingAids.axis), playingAids);
  const GLfloat top = GLfloat(backingHeight), width = GLfloat(backingWidth);
  FrameDraws& draws = context->frameDraws();
  const GLColour* colours[3] = {&kLineColour, &kRootLineColour, &kLabelColour};
  for (int pass = 0; pass < 3; ++pass) {
    const GLColour& colour = *colours[pass];
    for (int k = 0; k < guides.count; ++k) {
      const GuideLine& line = guides.lines[size_t(k)];
      const GLfloat row = top - 1 - std::floor(GLfloat(line.y));  // GL's row of the pixel the height falls in
      if (pass < 2 && line.root == (pass == 1)) draws.add(QuadDraw::filled(0, row, width, row + 1, colour));
      if (pass == 2 && line.named) {
        const GLfloat baseline = row + 1 + GLfloat(Guides::kLabelGap);  // GL's y of the letters' bottom
        forEachLetterPixel(guideLabel(playingAids, line.note), [&](int column, int r) {
          const GLfloat x = GLfloat(kLabelLeft + column), y = baseline + GLfloat(kLetterHeight - 1 - r);
          draws.add(QuadDraw::filled(x, y, x + 1, y + 1, colour));
        });
      }
    }
  }
}

namespace {

// Premultiplied: light amber letters on a dark veil that keeps them legible
// over the title and the trace.
constexpr GLColour kWordsColour = {0.95f, 0.82f, 0.52f, 1.0f};
constexpr GLColour kVeilColour = {0.0f, 0.0f, 0.0f, 0.72f};
constexpr int kLineHeight = kLetterHeight + 4;  // points from one line of words to the next
constexpr int kVeilMargin = 3;                  // points of veil around the words

// The first run's hint: the corners that open the settings (each word
// beside its corner), and the keys, below the title.
constexpr const char* kCornerWord = "SETTINGS >";
constexpr int kTopCornerLine = 10;  // points from the top
constexpr int kBottomCornerLine = UIScreen::kHeight - 10 - kLetterHeight;
constexpr const char* kHintLines[] = {"TAP A RIGHT-HAND CORNER: SETTINGS", "] AND [ STEP THROUGH THE VOICES",
                                      "CTRL+S KEEPS A VOICE", "KEYS A TO K PLAY THE NOTES"};
constexpr int kHintTop = 330;    // points from the top: under the title's words
constexpr int kMessageTop = 60;  // points from the top: over the title

}  // namespace

// Drawn at once, so that the first picture a window shows holds it.
void EAGLView::showHint() {
  if (!showsMessages) return;
  hint = true;
  if (drawnFrame.drawn) drawView();
}

void EAGLView::showMessage(const std::string& text) {
  if (!showsMessages) return;
  message = text;
  ++messageSerial;
  messageUntil = NSRunLoop::mainRunLoop()->now() + kMessageSeconds;
}

std::string EAGLView::messageShown() const {
  return showsMessages && NSRunLoop::mainRunLoop()->now() < messageUntil ? message : "";
}

// Lines of words over a veil, each a filled pixel a letter's pixel, a line
// at `left` (or centred when `left` is negative) and `top` points from the
// top of the screen.
struct WordLine {
  std::string_view text;
  int left, top;
};

static void drawWordLines(FrameDraws& draws, GLint height, const std::vector<WordLine>& lines) {
  auto flipped = [&](int top) { return GLfloat(height - top); };  // GL's y of a row's top edge
  for (int pass = 0; pass < 2; ++pass) {
    for (const WordLine& line : lines) {
      const int width = letteringWidth(line.text);
      const int left = line.left >= 0 ? line.left : (UIScreen::kWidth - width) / 2;
      if (pass == 0) {
        draws.add(QuadDraw::filled(GLfloat(left - kVeilMargin), flipped(line.top + kLetterHeight + kVeilMargin),
                                   GLfloat(left + width + kVeilMargin), flipped(line.top - kVeilMargin), kVeilColour));
        continue;
      }
      forEachLetterPixel(line.text, [&](int column, int row) {
        const GLfloat x = GLfloat(left + column), y = flipped(line.top + row + 1);
        draws.add(QuadDraw::filled(x, y, x + 1, y + 1, kWordsColour));
      });
    }
  }
}

void EAGLView::drawWords() {
  drawnFrame.hint = hint;
  drawnFrame.message = messageShown();
  if (!drawsWords) return;
  std::vector<WordLine> lines;
  if (hint) {
    const int cornerLeft = UIScreen::kWidth - 4 - letteringWidth(kCornerWord);
    lines.push_back({kCornerWord, cornerLeft, kTopCornerLine});
    lines.push_back({kCornerWord, cornerLeft, kBottomCornerLine});
    int top = kHintTop;
    for (const char* text : kHintLines) {
      lines.push_back({text, -1, top});
      top += kLineHeight;
    }
  }
  if (!drawnFrame.message.empty()) lines.push_back({drawnFrame.message, -1, kMessageTop});
  if (!lines.empty()) drawWordLines(context->frameDraws(), backingHeight, lines);
}

// The touch's screen height, pulled to a note while snapping, as the height
// of the pitch line that sounds it.
CGPoint EAGLView::played(CGPoint location) const {
  const PitchAxis axis(playingAids.axis);
  const std::optional<int> note = playingAids.snap ? snappedNote(location.y, axis, playingAids) : std::nullopt;
  location.y = note ? axis.lineHeightOf(incrementOfNote(playingAids.tuning, *note)) : axis.lineHeight(location.y);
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
  hint = false;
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
  setKeyNote(-1);
  fingerDown(played(location));
}

void EAGLView::touchesMoved(const NSSet&, UIEvent* event) { fingerMoved(played(touchLocation(event, this))); }

void EAGLView::touchesEnded(const NSSet&, UIEvent*) { fingerUp(); }

void EAGLView::fingerDown(CGPoint location) {
  title = 0;
  hint = false;
  if (currentView != 0) return;
  startVoices(location);
  startNote();
}

void EAGLView::fingerMoved(CGPoint location) {
  if (currentView != 0) return;
  setPitchAndCutoff(location);
  if (keyNote != noteKey) startNote();
}

void EAGLView::startNote() {
  noteKey = keyNote;
  startPlayedNote(noteKey);
}

void EAGLView::fingerUp() { stopSequencer(); }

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
    stopSequencer();
  } else {
    if (propertiesView) propertiesView->removeFromSuperview();
    currentView = 0;
  }
}
