// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The instrument: the full-screen GL view that draws the grid, the note
// guides when they are on, the trace of the latest audio buffer and the
// title, plays the voices from the finger (its height read on the pitch axis
// chosen, and pulled to the notes of a scale while snapping is on) and opens and closes the settings overlay from the
// right-hand corners.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "EAGL.h"
#include "GLES.h"
#include "ImageTexture.h"
#include "MusicalScale.h"
#include "PlayingAids.h"
#include "NSTimer.h"
#include "RhythmEngine.h"
#include "UIView.h"

class PropertiesView;

// Points across for a filter coefficient of 1: wider than the screen, so
// its right edge opens the filter to 0.8 and never to where it is unstable.
constexpr float kCutoffWidth = 400.0f;

// What the last frame drawn showed: all a frame depends on besides the
// images, so that a frame that would show the same need not be drawn.
struct DrawnFrame {
  bool drawn = false;
  int32_t title = 0;
  GLint width = 0, height = 0;
  std::array<int32_t, kScopeSize> rows{};  // the trace rows drawn from `scope`
  // The guides, when drawn, lie where the notes fall with this base, range,
  // axis and tuning.
  bool guides = false;
  MusicalScale scale;
  PitchAxisChoice axis;
  Tuning tuning;
  float base = 0, range = 0;
  bool hint = false;
  std::string message;
};

class EAGLView : public UIView {
 public:
  // The rows of `scope` a frame draws: from the 22nd, clear of the last 20
  // rows of the surface, and never past the capture.
  static constexpr int32_t kFirstTraceRow = 22;
  int32_t traceRowEnd() const { return std::min<int32_t>(backingHeight - 20, kScopeSize); }

  LayerFactory layerClass() const override { return &CAEAGLLayer::make; }

  // false: no base view or no current GL context; drop the object.
  bool initWithCoder(const NSCoder* coder);
  ~EAGLView() override;

  void layoutSubviews() override;
  bool createFramebuffer();
  void destroyFramebuffer();

  // Seconds between redraws while the instrument is active: the display's 60 Hz.
  static constexpr double kRedrawInterval = 1.0 / 60.0;

  void startAnimation();
  void stopAnimation();
  void setAnimationInterval(double interval);
  void setAnimationTimer(std::shared_ptr<NSTimer> timer);
  void drawView();

  void touchesBegan(const NSSet& touches, UIEvent* event) override;
  void touchesMoved(const NSSet& touches, UIEvent* event) override;
  void touchesEnded(const NSSet& touches, UIEvent* event) override;
  void pressesBegan(const UIPress& press) override;
  void changeSettings();

  // The playing itself, for a finger that has passed the corner zones and
  // for keys that are not on the screen: down clears the title and starts
  // the voices, a move bends pitch and cutoff, up releases them. Down and
  // move do nothing to the voices while the overlay is shown.
  void fingerDown(CGPoint location);
  void fingerMoved(CGPoint location);
  void fingerUp();
  // What the finger's next down and moves play, for MIDI out: a key's note
  // (a move to another key starts a new note), or -1, a touch's pitch.
  void setKeyNote(int note) { keyNote = note; }

  // Guides that change are drawn at once, so that a run started with them
  // shows them from its first picture; snapping applies from the next touch on.
  void setPlayingAids(const PlayingAids& aids);
  // Whether the guides, if drawn now, would lie where the last frame drew them.
  bool guidesAsDrawn() const;
  // After a voice was loaded: the overlay, while shown, moves its thumbs to
  // the new values at once.
  void voiceLoaded();

  // The words over the picture, in a run a player watches (never in a
  // screenshot of a script): the hint of a first run, from the first picture
  // to the first touch or key, and a line such as the voice's name for
  // kMessageSeconds.
  static constexpr double kMessageSeconds = 2.0;
  void showHint();
  void dismissHint() { hint = false; }
  void showMessage(const std::string& text);
  // The line shown now; empty when none is, or its time is over.
  std::string messageShown() const;

  std::shared_ptr<PropertiesView> propertiesView;
  int32_t currentView = 0;  // 1 while the overlay is shown
  int32_t title = 0;        // the title is drawn while nonzero
  GLint backingWidth = 0;
  GLint backingHeight = 0;
  std::unique_ptr<EAGLContext> context;
  GLuint viewRenderbuffer = 0;
  GLuint viewFramebuffer = 0;
  std::shared_ptr<NSTimer> animationTimer;  // the run loop keeps it alive; we only hold it
  double animationInterval = 0;             // seconds; change it through setAnimationInterval
  std::unique_ptr<ImageTexture> scopeTexture;
  std::unique_ptr<ImageTexture> background;
  std::unique_ptr<ImageTexture> titleScreen;
  DrawnFrame drawnFrame;
  PlayingAids playingAids;
  int keyNote = -1;            // what the finger plays now
  int noteKey = -1;            // what the note last started played
  bool showsMessages = false;  // the hint and the lines are shown at all
  bool drawsWords = false;     // in the picture (else the run shows them)
  bool hint = false;
  std::string message;
  uint64_t messageSerial = 0;  // one more at each line
  double messageUntil = 0;     // on the main run loop's clock, in seconds

 private:
  void startNote();
  void drawGuides();
  void drawWords();
  CGPoint played(CGPoint location) const;
};
