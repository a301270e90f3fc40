// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The note guides' layout and snapping on the pitch line, for the sliders'
// extremes and the default: every line on the screen at its note's exact
// height, none too close to the one above, no two names overlapping, the
// root's octaves kept; and a touch pulled to the nearest note of the scale.
#include <gtest/gtest.h>

#include <cmath>

#include "EngineReset.h"
#include "NoteGuides.h"
#include "NoteLetters.h"
#include "PitchLine.h"
#include "RhythmEngine.h"

namespace {

// Equal temperament, worked out here: note 69 is 440 Hz; an increment of 1
// sounds 44100 x 33 / 32768 Hz.
double incrementOfNote(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0) * 32768.0 / (44100.0 * 33.0); }
double cents(double a, double b) { return 1200.0 * std::log2(a / b); }

struct PitchLineCase {
  float base, range;
};
const PitchLineCase kLines[] = {{0, 0.5f}, {0, 0}, {0, 1}, {1, 0}, {1, 1}, {0.37f, 0.21f}};

class NoteGuidesTest : public ::testing::Test {
 protected:
  void SetUp() override { resetEngine(); }
  void TearDown() override { resetEngine(); }
};

TEST_F(NoteGuidesTest, LinesLieAtTheirNotesOnTheScreenAndNamesNeverOverlap) {
  for (const PitchLineCase& c : kLines) {
    for (const char* text : {"chromatic", "major:D", "blues:Bb"}) {
      SCOPED_TRACE(testing::Message() << "base " << c.base << " range " << c.range << " " << text);
      base = c.base;
      range = c.range;
      MusicalScale scale;
      ASSERT_TRUE(parseMusicalScale(text, scale));
      PlayingAids aids;
      aids.scale = scale;
      const Guides g = guidesFor(PitchAxis({}), aids);
      ASSERT_GT(g.count, 0);
      double lastLine = -1e9, lastNameBottom = -1e9;
      for (int k = 0; k < g.count; ++k) {
        const GuideLine& line = g.lines[size_t(k)];
        EXPECT_TRUE(scale.contains(line.note));
        EXPECT_GE(line.y, 0);
        EXPECT_LT(line.y, 480);
        EXPECT_LT(std::fabs(cents(pitchIncrementAt(line.y), incrementOfNote(line.note))), 0.01) << int(line.note);
        EXPECT_GE(line.y - lastLine, Guides::kLineGap) << int(line.note);
        const double lineAbove = lastLine;
        lastLine = line.y;
        if (!line.named) continue;
        const double top = line.y - Guides::kLabelGap - kLetterHeight;
        EXPECT_GE(top, 0);
        EXPECT_GT(top, lastNameBottom) << "the name of " << int(line.note) << " overlaps the one above";
        if (line.note % 12 != scale.root) {
          EXPECT_GE(top, lineAbove + 1) << "a line crosses " << int(line.note);
        }
        lastNameBottom = line.y - Guides::kLabelGap;
      }
      // Every root on the screen has its line.
      for (int note = scale.root; note < 128; note += 12) {
        const double y = 480 - (incrementOfNote(note) - c.base) / (c.range + 0.1) * 20;
        if (y < 0.5 || y > 479.5) continue;
        bool drawn = false;
        for (int k = 0; k < g.count; ++k) drawn = drawn || g.lines[size_t(k)].note == note;
        EXPECT_TRUE(drawn) << "root " << note << " at " << y;
      }
    }
  }
}

TEST_F(NoteGuidesTest, ASnappedTouchSoundsTheNearestNoteOfTheScaleOnTheScreen) {
  MusicalScale cMajor{ScaleKind::Major, 0};
  struct Case {
    float y;
    int note;  // expected, by hand for base 0 and range 0.5 (0.03 of increment a point)
  };
  const Case cases[] = {
      {240, 64},     // 319.8 Hz: E4 (329.6) is nearer than D4 (293.7)
      {0.1f, 74},    // near the top, 639 Hz: D5 (587), since E5 (659) lies above the top edge
      {479.99f, 0},  // all but silent: the lowest note on the screen, C-1
      {200, 67},     // 373.1 Hz: G4 (392.0) nearer than F4 (349.2)
  };
  PlayingAids aids;
  aids.scale = cMajor;
  const PitchAxis linear({});
  for (const Case& c : cases) {
    const std::optional<int> note = snappedNote(c.y, linear, aids);
    ASSERT_TRUE(note) << c.y;
    EXPECT_EQ(*note, c.note) << c.y;
  }
  // Chromatic: a touch already on a note stays on it.
  const CGFloat onA4 = heightOfNote(69, linear, Tuning{});
  EXPECT_EQ(snappedNote(onA4, linear, PlayingAids{}), 69);
}

}  // namespace
