// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The note guides' layout and snapping on the pitch line, for the sliders'
// extremes and the default: every line on the screen at its note's exact
// height, none too close to the one above, no two names overlapping, the
// root's octaves kept; and a touch pulled to the nearest note of the scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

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
      const Guides g = guidesFor(scale);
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

// A character's pixels as rows of '#' and '.', one cell of the face.
std::string glyph(std::string_view character) {
  std::string cells(size_t(kLetterWidth * kLetterHeight), '.');
  forEachLetterPixel(character, [&](int column, int row) {
    ASSERT_TRUE(column >= 0 && column < kLetterWidth && row >= 0 && row < kLetterHeight) << character;
    cells[size_t(row * kLetterWidth + column)] = '#';
  });
  return cells;
}

int differingPixels(const std::string& a, const std::string& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// Every name a guide may carry, and a scale degree, is inked whole, at least
// seven points tall; the sharp and the flat read as no letter, not even the
// H that a sharp squeezed into a narrow cell turns into.
TEST_F(NoteGuidesTest, NamesAreSevenPointsTallAndTheSignsReadAsNoLetter) {
  EXPECT_GE(Guides::kLabelHeight, 7);
  for (const char* c :
       {"A", "B", "C", "D", "E", "F", "G", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-", "♯", "♭"})
    EXPECT_NE(glyph(c), std::string(size_t(kLetterWidth * kLetterHeight), '.')) << c << " has no pixels";
  for (int note = 0; note < 128; ++note) {
    int top = kLetterHeight, bottom = -1;
    forEachLetterPixel(noteName(note), [&](int, int row) {
      top = std::min(top, row);
      bottom = std::max(bottom, row);
    });
    EXPECT_EQ(bottom - top + 1, 7) << noteName(note);
  }
  const std::string h = "#...##...##...#######...##...##...#";
  for (const char* sign : {"♯", "♭"}) {
    EXPECT_GE(differingPixels(glyph(sign), h), 8) << sign << " against H";
    for (const char* letter : {"A", "B", "C", "D", "E", "F", "G"})
      EXPECT_GE(differingPixels(glyph(sign), glyph(letter)), 8) << sign << " against " << letter;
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
  for (const Case& c : cases) {
    const CGFloat y = snappedHeight(c.y, cMajor);
    EXPECT_LT(std::fabs(cents(pitchIncrementAt(y), incrementOfNote(c.note))), 0.01) << c.y;
  }
  // Chromatic: a touch already on a note stays on it.
  const CGFloat onA4 = heightOfNote(69);
  EXPECT_EQ(snappedHeight(onA4, MusicalScale{}), onA4);
}

}  // namespace
