// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A MIDI keyboard as one more finger: where a note lies on the pitch line
// (and past its ends), legato between held keys in the order they went down,
// the bend wheel and the brightness controller, the one-finger rule with the
// window's touches, and the overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "MIDIPlayer.h"
#include "ViewFinger.h"
#include "EngineFixture.h"
#include "UIFixture.h"

namespace {

// The increment a note asks for, worked out here on its own: A4 = 440 Hz,
// equal temperament, 33 cycles in each loop of 32768 values at 44 100 Hz.
double incrementOf(double semitonesFromA4) {
  return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0) * 32768.0 / (44100.0 * 33.0);
}
double cents(double got, double wanted) { return 1200.0 * std::log2(got / wanted); }
// A float height and a float increment: near the bottom edge a low note's
// increment moves in steps of about 0.005 cent.
constexpr double kCentTolerance = 0.01;

class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    resetEngine();
    for (int v = 0; v < kVoices; ++v) sampleData[v] = &loop.info;
    ASSERT_TRUE(instrument.made());
  }
  void TearDown() override { resetEngine(); }

  float increment() const { return wavout_snd_wavinfo[0].increment; }
  float cutoff() const { return sampleCutoff[0]; }
  EnvelopeStage stage() const { return EnvelopeStage(int32_t(sampleEnvelope[0])); }
  // Marks the voices, so that a new attack or release shows.
  void markStage() {
    for (int v = 0; v < kVoices; ++v) sampleEnvelope[v] = Decay;
  }
  void expectAllVoices(float wantedIncrement, float wantedCutoff) {
    for (int v = 0; v < kVoices; ++v) {
      EXPECT_EQ(float(wavout_snd_wavinfo[v].increment), wantedIncrement) << "voice " << v;
      EXPECT_EQ(float(sampleCutoff[v]), wantedCutoff) << "voice " << v;
    }
  }

  HandSample loop{std::vector<int16_t>(9, 100)};
  Instrument instrument;
  ViewFinger finger{*instrument.view, instrument.window.get()};
  MIDIPlayer keys{finger};
};

struct HeightCase {
  float base, range;
  uint8_t note;
  double y;  // worked out apart from the code: 480 - (increment - base) / (range + 0.1) x 20
};

// Heights from 473.9 near the bottom edge to 8934 points above the top one.
// At 480 the note lies below the bottom edge's pitch and plays exactly base.
const HeightCase kHeights[] = {
    {0, 0.5f, 69, 149.7606450},      // A4 in the middle
    {0, 0.5f, 60, 283.6385047},      // C4
    {0, 0.5f, 75, 12.9710253},       // just below the top edge
    {0, 0.5f, 76, -14.7999627},      // just above it: the line extends
    {0, 0.5f, 0, 473.8637033},       // the lowest note, near the bottom edge
    {0, 0.5f, 127, -8934.714178},    // the highest, far above the screen
    {0.3f, 0.77f, 0, 480},           // below the bottom edge's pitch
    {0.3f, 0.77f, 45, 429.9587311},  // A2
    {0.3f, 0.77f, 127, -6006.009920},
    {4.9535904f, 1, 57, 480},  // base a hair above A3's increment
    {4.9535904f, 1, 69, 389.9347226},
    {1, 0, 69, -1301.436130},      // the steepest line the overlay sets
    {10, -0.5f, 69, 475.3590325},  // a stored range that turns the line upside down
    {10, -0.5f, 81, 480},          // above base there: unreachable, the bottom edge
};

TEST_F(Keys, ANoteLiesWhereThePitchLineGivesItsPitch) {
  for (const HeightCase& c : kHeights) {
    SCOPED_TRACE(testing::Message() << "note " << int(c.note) << ", base " << c.base << ", range " << c.range);
    base = c.base;
    range = c.range;
    const CGPoint at = keys.locationOf(c.note);
    EXPECT_EQ(at.x, 160.0f);  // the centre until CC 74 moves
    keys.noteOn(c.note);
    EXPECT_EQ(stage(), Attack);
    EXPECT_EQ(int32_t(instrument.view->currentView), 0);  // never the corner zones
    if (c.y == 480) {
      EXPECT_EQ(at.y, 480.0f);
      expectAllVoices(c.base, 0.4f);
    } else {
      EXPECT_NEAR(at.y, c.y, 2e-3);
      expectAllVoices(increment(), 0.4f);
      EXPECT_LT(std::fabs(cents(increment(), incrementOf(c.note - 69))), kCentTolerance);
    }
    keys.noteOff(c.note);
    EXPECT_EQ(stage(), Release);
  }
}

TEST_F(Keys, HeldKeysGlideToTheNewestAndBackToTheNewestStillHeld) {
  // What each note plays on its own.
  std::map<int, float> alone;
  for (int note : {60, 64, 67, 72}) {
    keys.noteOn(uint8_t(note));
    alone[note] = increment();
    keys.noteOff(uint8_t(note));
  }
  struct Step {
    bool on;
    uint8_t note;
    int sounding;         // the note heard afterwards; 0: released
    EnvelopeStage stage;  // Decay: the voices went on (no new attack)
  };
  const Step steps[] = {
      {true, 60, 60, Attack}, {true, 64, 64, Decay},   {true, 67, 67, Decay},
      {false, 67, 64, Decay},                          // back to the newest still held, not the oldest
      {true, 72, 72, Decay},  {false, 64, 72, Decay},  // not the sounding key: nothing moves
      {false, 72, 60, Decay}, {true, 64, 64, Decay},   {true, 60, 60, Decay},  // pressed again: it is the newest
      {false, 60, 64, Decay}, {false, 64, 0, Release},                         // the last key lifts the finger
      {false, 64, 0, Decay},                                                   // a second note-off: nothing
      {true, 67, 67, Attack},                                                  // a fresh touch-down
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << (s.on ? "on " : "off ") << int(s.note));
    markStage();
    s.on ? keys.noteOn(s.note) : keys.noteOff(s.note);
    EXPECT_EQ(stage(), s.stage);
    EXPECT_EQ(keys.isDown(), s.sounding != 0);
    if (s.sounding) {
      EXPECT_EQ(increment(), alone[s.sounding]);
    }
  }
}

TEST_F(Keys, TheWheelBendsTwoSemitonesAndCC74OpensTheFilter) {
  struct Bend {
    uint16_t value;
    double semitones;
  };
  const Bend bends[] = {{0, -2}, {4096, -1}, {8192, 0}, {12288, 1}, {16383, 2.0 * 8191 / 8192}};
  keys.noteOn(69);
  for (const Bend& b : bends) {
    SCOPED_TRACE(testing::Message() << "bend " << b.value);
    markStage();
    keys.pitchBend(b.value);
    EXPECT_EQ(stage(), Decay);  // a move, not a new attack
    EXPECT_LT(std::fabs(cents(increment(), incrementOf(b.semitones))), kCentTolerance);
  }
  struct Brightness {
    uint8_t value;
    float cutoff;  // value x 320 / 127 points, / 400
  };
  const Brightness brightness[] = {{0, 0}, {64, float(64 * 320 / 127.0) / 400}, {127, 0.8f}};
  for (const Brightness& b : brightness) {
    SCOPED_TRACE(testing::Message() << "CC 74 = " << int(b.value));
    keys.controlChange(kMIDIBrightness, b.value);
    EXPECT_NEAR(cutoff(), b.cutoff, 1e-7);
  }
  EXPECT_EQ(cutoff(), 0.8f);
  keys.controlChange(7, 0);  // a controller the instrument has no use for
  EXPECT_EQ(cutoff(), 0.8f);
  keys.noteOff(69);

  // With no key down both are kept for the next one.
  keys.pitchBend(12288);
  keys.controlChange(kMIDIBrightness, 0);
  EXPECT_EQ(stage(), Release);
  keys.noteOn(57);
  EXPECT_LT(std::fabs(cents(increment(), incrementOf(-11))), kCentTolerance);
  EXPECT_EQ(cutoff(), 0.0f);
}

TEST_F(Keys, AllNotesOffAndAllSoundOffLiftTheFinger) {
  for (uint8_t controller : {kMIDIAllNotesOff, kMIDIAllSoundOff}) {
    keys.noteOn(60);
    keys.noteOn(64);
    markStage();
    keys.controlChange(controller, 0);
    EXPECT_EQ(stage(), Release);
    EXPECT_FALSE(keys.isDown());
    EXPECT_FALSE(instrument.window->hasActiveTouch());
    markStage();
    keys.noteOff(64);  // the keys are up as far as the instrument knows
    EXPECT_EQ(stage(), Decay);
  }
}

TEST_F(Keys, WhicheverFingerWentDownFirstPlaysUntilItLifts) {
  // A touch first: the keys are ignored, even after the touch lifts.
  instrument.down(100, 240);
  const float touched = increment();
  keys.noteOn(69);
  EXPECT_EQ(increment(), touched);
  EXPECT_FALSE(keys.isDown());
  instrument.up(100, 240);
  markStage();
  keys.noteOff(69);
  EXPECT_EQ(stage(), Decay);

  // A key first: the touch is ignored, its lift too.
  keys.noteOn(69);
  const float played = increment();
  instrument.down(100, 400);
  EXPECT_EQ(increment(), played);
  markStage();
  instrument.up(100, 400);
  EXPECT_EQ(stage(), Decay);
  keys.noteOff(69);
  EXPECT_EQ(stage(), Release);
  instrument.down(100, 240);
  EXPECT_EQ(increment(), touched);
  instrument.up(100, 240);
}

TEST_F(Keys, WithTheOverlayShownKeysDoWhatATouchOnTheViewWould) {
  instrument.tap(300, 10);  // opens it
  ASSERT_EQ(instrument.view->currentView, 1);
  for (int v = 0; v < kVoices; ++v) wavout_snd_wavinfo[v].increment = -1.0f;
  markStage();
  keys.noteOn(127);  // far above the top edge: still not a corner tap
  keys.pitchBend(0);
  keys.controlChange(kMIDIBrightness, 127);
  EXPECT_EQ(instrument.view->currentView, 1);
  EXPECT_EQ(increment(), -1.0f);
  EXPECT_EQ(stage(), Decay);
  EXPECT_EQ(int32_t(soundPlaying[0]), 0);
  keys.noteOff(127);  // a touch-up on the view: the voices are released
  EXPECT_EQ(stage(), Release);
}

TEST_F(Keys, TheFirstNoteClearsTheTitle) {
  ASSERT_NE(instrument.view->title, 0);
  keys.noteOn(60);
  EXPECT_EQ(instrument.view->title, 0);
}

// The computer's note keys come here as MIDI notes too: what a key plays
// is the tuning's pitch, the same on both axes (the axis is the screen's,
// never the keys').
TEST_F(Keys, AKeyPlaysItsNoteInTheTuningOnEitherAxis) {
  auto read = [](const std::string& name) {
    std::ifstream in(std::string(ZINDLE_SOURCE_DIR) + "/tests/tunings/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  Tuning whiteKeys;
  std::string error;
  ASSERT_TRUE(Tuning::parse(read("just-major.scl"), read("white-keys.kbm"), whiteKeys, error)) << error;
  struct Case {
    bool tuned;
    uint8_t note;
    double hz;  // 0: the key plays nothing
  };
  const Case cases[] = {
      {false, 69, 440},          {false, 48, 130.8127827}, {false, 61, 277.1826310},
      {true, 69, 440},                                                     // the mapping's reference
      {true, 64, 264 * 5.0 / 4}, {true, 48, 132},          {true, 61, 0},  // a black key the mapping leaves out
  };
  for (bool even : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (even ? "even" : "linear") << (c.tuned ? " tuned" : "") << " note "
                                      << int(c.note));
      PlayingAids aids;
      aids.axis = {even, 4};
      if (c.tuned) aids.tuning = whiteKeys;
      instrument.view->setPlayingAids(aids);
      markStage();
      wavout_snd_wavinfo[0].increment = 0;
      keys.noteOn(c.note);
      if (c.hz == 0) {
        EXPECT_EQ(stage(), Decay) << "no voice started";
        EXPECT_FALSE(keys.isDown());
        continue;
      }
      EXPECT_EQ(stage(), Attack);
      EXPECT_LT(std::fabs(cents(increment(), incrementOf(12 * std::log2(c.hz / 440)))), 0.1);
      keys.noteOff(c.note);
    }
  }
}

}  // namespace
