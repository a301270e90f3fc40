// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Playing with one finger: the corner zones, pitch and cutoff from the touch,
// and the routing of touches while the settings overlay is shown.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "UIFixture.h"

namespace {

class Touch : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    ASSERT_TRUE(instrument.made());
  }
  // The engine's defaults, with a short loop for every voice to play.
  void reset() {
    resetEngine();
    for (int v = 0; v < kVoices; ++v) sampleData[v] = &loop.info;
  }
  void TearDown() override { resetEngine(); }

  // Marks every voice so that a change by the view shows.
  void markVoices() {
    for (int v = 0; v < kVoices; ++v) {
      wavout_snd_wavinfo[v].increment = -1.0f;
      sampleCutoff[v] = -1.0f;
      sampleEnvelope[v] = Decay;
      soundPlaying[v] = 0;
    }
  }
  void expectVoicesUntouched() {
    for (int v = 0; v < kVoices; ++v) {
      EXPECT_EQ(float(wavout_snd_wavinfo[v].increment), -1.0f);
      EXPECT_EQ(float(sampleCutoff[v]), -1.0f);
      EXPECT_EQ(int32_t(soundPlaying[v]), 0);
    }
  }
  void expectReleased() {
    for (int v = 0; v < kVoices; ++v) EXPECT_EQ(EnvelopeStage(sampleEnvelope[v]), Release) << "voice " << v;
  }

  HandSample loop{std::vector<int16_t>(9, 100)};
  Instrument instrument;
};

enum Outcome { Plays, OpensEnglish, OpensAlien, Misses };

struct TouchCase {
  float x, y;
  Outcome outcome;
  float increment;  // base + ((480 - y) / 20) * (range + 0.1), in double, rounded once
  float cutoff;     // x / 400 in float
};

// With base 0.3 and range 0.77 (as floats). The increments were worked out
// apart from the code, with correct rounding; most of them differ in the last
// bit when worked in single precision.
const TouchCase kTouches[] = {
    {300, 31.9f, OpensEnglish, 0, 0},
    {300, 32, Plays, 0x1.3c9ba6p+4f, 0.75f},
    {256, 10, Plays, 0x1.4beb84p+4f, 0x1.47ae14p-1f},
    {256.5f, 10, OpensEnglish, 0, 0},
    {300, 448, Plays, 0x1.b126eap+0f, 0.75f},
    {300, 448.5f, OpensAlien, 0, 0},
    {100, 479.5f, Plays, 0x1.4978d6p-2f, 0.25f},
    {100, 0, Plays, 0x1.52e148p+4f, 0.25f},
    {0, 200, Plays, 0x1.8f5c28p+3f, 0},
    // The far edges lie outside the screen, as on the phone: nothing is hit.
    {100, 480, Misses, 0, 0},
    {320, 200, Misses, 0, 0},
};

TEST_F(Touch, ZonesPitchAndCutoff) {
  for (const TouchCase& c : kTouches) {
    SCOPED_TRACE(testing::Message() << "touch-down at " << c.x << "," << c.y);
    reset();
    base = 0.3f;
    range = 0.77f;
    alien = 7;
    markVoices();
    instrument.down(c.x, c.y);
    EAGLView& view = *instrument.view;
    if (c.outcome == Plays) {
      EXPECT_EQ(view.currentView, 0);
      EXPECT_EQ(int32_t(alien), 7);
      for (int v = 0; v < kVoices; ++v) {
        EXPECT_EQ(float(wavout_snd_wavinfo[v].increment), c.increment);
        EXPECT_EQ(float(sampleCutoff[v]), c.cutoff);
        EXPECT_EQ(EnvelopeStage(sampleEnvelope[v]), Attack);
        EXPECT_EQ(int32_t(soundPlaying[v]), 1);
      }
    } else if (c.outcome == Misses) {
      EXPECT_EQ(view.currentView, 0);
      expectVoicesUntouched();
    } else {
      EXPECT_EQ(view.currentView, 1);
      EXPECT_EQ(int32_t(alien), c.outcome == OpensEnglish ? 0 : 1);
      EXPECT_EQ(view.propertiesView->superview(), &view);
      expectVoicesUntouched();
      expectReleased();
    }
    instrument.up(c.x, c.y);
    if (c.outcome != Misses) expectReleased();
    if (view.currentView) instrument.tap(c.x, c.y);  // close again
    EXPECT_EQ(view.currentView, 0);
  }
}

TEST_F(Touch, MovesBendPitchAndCutoffButNeverTestTheZones) {
  instrument.down(100, 400);
  instrument.move(300, 470);  // into the bottom-right zone
  EXPECT_EQ(instrument.view->currentView, 0);
  for (int v = 0; v < kVoices; ++v) {
    EXPECT_EQ(float(wavout_snd_wavinfo[v].increment), 0x1.333334p-2f);  // (10 / 20) * (0.5 + 0.1), rounded once
    EXPECT_EQ(float(sampleCutoff[v]), 0.75f);
    EXPECT_EQ(EnvelopeStage(sampleEnvelope[v]), Attack);  // still sounding
  }
  instrument.up(300, 470);
  expectReleased();
}

TEST_F(Touch, EscapeClosesTheOverlayAndDoesNothingElse) {
  const UIPress escape{UIKeyboardHIDUsage::KeyboardEscape};
  EAGLView& view = *instrument.view;
  markVoices();
  EXPECT_TRUE(instrument.window->sendPress(escape));  // hidden: nothing at all
  EXPECT_EQ(view.currentView, 0);
  EXPECT_EQ(view.title, 1);
  expectVoicesUntouched();
  for (int v = 0; v < kVoices; ++v) EXPECT_EQ(EnvelopeStage(sampleEnvelope[v]), Decay);

  instrument.tap(300, 460);
  ASSERT_EQ(view.currentView, 1);
  markVoices();
  instrument.window->sendPress(escape);  // reaches the overlay's front thumb first, then passes up
  EXPECT_EQ(view.currentView, 0);
  EXPECT_EQ(view.propertiesView->superview(), nullptr);
  EXPECT_EQ(int32_t(alien), 1);
  expectVoicesUntouched();
  for (int v = 0; v < kVoices; ++v) EXPECT_EQ(EnvelopeStage(sampleEnvelope[v]), Decay);
}

TEST_F(Touch, ADragOntoAndPastTheEdgesFollowsTheArithmetic) {
  base = 0.3f;
  range = 0.77f;
  instrument.down(100, 400);
  instrument.move(320, 480);  // the bottom edge: exactly base; the right edge: 0.8
  for (int v = 0; v < kVoices; ++v) {
    EXPECT_EQ(float(wavout_snd_wavinfo[v].increment), 0.3f);
    EXPECT_EQ(float(sampleCutoff[v]), 0.8f);
  }
  instrument.move(-40, 520);  // off the screen: below base, a negative cutoff
  for (int v = 0; v < kVoices; ++v) {
    EXPECT_EQ(float(wavout_snd_wavinfo[v].increment), float(0.3 + (-40.0 / 20.0) * (double(0.77f) + 0.1)));
    EXPECT_EQ(float(sampleCutoff[v]), -0.1f);
  }
  instrument.up(-40, 520);
  expectReleased();
}

TEST_F(Touch, WhileTheOverlayIsShownOnlyCornersAndLiftsReachTheInstrument) {
  instrument.tap(300, 10);  // opened from the top-right zone
  ASSERT_EQ(instrument.view->currentView, 1);
  markVoices();

  // A touch-down elsewhere plays nothing and its moves change nothing, but
  // lifting the finger still releases the voices.
  instrument.down(100, 200);
  instrument.move(150, 250);
  expectVoicesUntouched();
  for (int v = 0; v < kVoices; ++v) EXPECT_EQ(EnvelopeStage(sampleEnvelope[v]), Decay);
  instrument.up(150, 250);
  expectReleased();

  // The bottom-right zone closes it, whichever zone opened it; closing starts no voice.
  markVoices();
  instrument.down(300, 460);
  EXPECT_EQ(instrument.view->currentView, 0);
  EXPECT_EQ(int32_t(alien), 1);
  EXPECT_EQ(instrument.view->propertiesView->superview(), nullptr);
  expectVoicesUntouched();
  for (int v = 0; v < kVoices; ++v) EXPECT_EQ(EnvelopeStage(sampleEnvelope[v]), Decay);
  // That finger began on the overlay's label, which has left the screen: the
  // rest of its touch reaches no one.
  instrument.move(100, 480);
  instrument.up(100, 480);
  expectVoicesUntouched();
  for (int v = 0; v < kVoices; ++v) EXPECT_EQ(EnvelopeStage(sampleEnvelope[v]), Decay);
}

}  // namespace
