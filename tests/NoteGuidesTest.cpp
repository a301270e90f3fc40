// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The note guides' layout and snapping on the pitch line, for the sliders'
// extremes and the default: every line on the screen at its note's exact
// height, none too close to the one above, no two names overlapping, the
// root's octaves kept; and a touch pulled to the nearest note of the scale.
// The even axis: equal cents a point, the guides evenly spaced; a tuning's
// guides and snapped touches on its own ratios, on both axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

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

namespace {

Tuning fixtureTuning(const std::string& scl, const std::string& kbm = "") {
  auto read = [](const std::string& name) {
    std::ifstream in(std::string(ZINDLE_SOURCE_DIR) + "/tests/tunings/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  Tuning t;
  std::string error;
  EXPECT_TRUE(Tuning::parse(read(scl), kbm.empty() ? "" : read(kbm), t, error)) << error;
  return t;
}

// The top edge's increment, worked out here: base + 24 x (range + 0.1).
double topIncrement(const PitchLineCase& c) { return double(c.base) + 24 * (double(c.range) + 0.1); }

TEST_F(NoteGuidesTest, TheEvenAxisLowersThePitchByEqualCentsEveryPoint) {
  for (const PitchLineCase& c : kLines) {
    for (int octaves : {1, 4, 10}) {
      SCOPED_TRACE(testing::Message() << "base " << c.base << " range " << c.range << " octaves " << octaves);
      base = c.base;
      range = c.range;
      const PitchAxis axis({true, octaves});
      for (float y = 0; y <= 480; y += 7.5f) {
        // 1200 x octaves cents over 480 points, down from the linear axis's
        // top; ten octaves down the float height plays to a few hundredths.
        const double wanted = -1200.0 * octaves * y / 480;
        EXPECT_LT(std::fabs(cents(pitchIncrementAt(axis.lineHeight(y)), topIncrement(c)) - wanted), 0.1) << y;
      }
    }
  }
}

// Four octaves of twelve: a line every 10 points, one named C each 120.
TEST_F(NoteGuidesTest, OnTheEvenAxisTheGuidesLieEvenly) {
  for (const PitchLineCase& c : kLines) {
    SCOPED_TRACE(testing::Message() << "base " << c.base << " range " << c.range);
    base = c.base;
    range = c.range;
    const Guides g = guidesFor(PitchAxis({true, 4}), PlayingAids{});
    ASSERT_GE(g.count, 40);  // with base and range 0, four octaves down go below MIDI note 0
    for (int k = 1; k < g.count; ++k) {
      EXPECT_NEAR(g.lines[size_t(k)].y - g.lines[size_t(k - 1)].y, 10, 1e-3) << k;
      EXPECT_EQ(g.lines[size_t(k)].note + 1, g.lines[size_t(k - 1)].note);
      EXPECT_TRUE(g.lines[size_t(k)].named) << "room for every name";
    }
  }
}

// Each fixture's lines and snapped touches sound the fixture's own pitches.
TEST_F(NoteGuidesTest, ATuningsGuidesAndSnappedTouchesLieOnItsRatios) {
  constexpr double kC4 = 261.6255653005986 * 32768.0 / (44100.0 * 33.0);  // increment
  struct Case {
    const char* scl;
    const char* kbm;
    std::vector<double> ratios;  // degree 0 up to the period, from C4 (from A4 = 440 Hz with the mapping)
    int keysAPeriod;             // keys from one degree 0 to the next
    double degree0;              // degree 0's increment at key 60
  };
  const std::vector<double> just = {1, 9.0 / 8, 5.0 / 4, 4.0 / 3, 3.0 / 2, 5.0 / 3, 15.0 / 8};
  std::vector<double> nineteen, bp;
  for (int k = 0; k < 19; ++k) nineteen.push_back(std::exp2(k / 19.0));
  for (int k = 0; k < 13; ++k) bp.push_back(std::pow(3.0, k / 13.0));
  const Case cases[] = {
      {"just-major.scl", "", just, 7, kC4},
      {"equal-19.scl", "", nineteen, 19, kC4},
      {"bohlen-pierce.scl", "", bp, 13, kC4},
      {"just-major.scl", "white-keys.kbm", just, 12, kC4 * 264 / 261.6255653005986},
  };
  for (bool even : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.scl << " " << c.kbm << (even ? " even" : " linear"));
      PlayingAids aids;
      aids.tuning = fixtureTuning(c.scl, c.kbm);
      const PitchAxis axis({even, 4});
      const double period = c.keysAPeriod == 13 ? 3 : 2;
      // The fixture's pitch of every key, by its ratios alone.
      constexpr int kWhiteKeys[] = {0, 2, 4, 5, 7, 9, 11};  // what white-keys.kbm maps degrees 0-6 to
      auto wanted = [&](int key) {
        for (int k = -128; k < 256; ++k) {
          const int cycle = int(std::floor(double(k) / double(c.ratios.size())));
          const int at = k - cycle * int(c.ratios.size());
          const int keyOf = c.kbm[0] ? 60 + cycle * 12 + kWhiteKeys[at] : 60 + k;
          if (keyOf == key) return c.degree0 * std::pow(period, cycle) * c.ratios[size_t(at)];
        }
        return 0.0;
      };
      const Guides g = guidesFor(axis, aids);
      ASSERT_GT(g.count, 10);
      for (int k = 0; k < g.count; ++k) {
        const GuideLine& line = g.lines[size_t(k)];
        EXPECT_LT(std::fabs(cents(axis.incrementAt(line.y), wanted(line.note))), 0.1) << int(line.note);
        EXPECT_EQ(line.root, aids.tuning.degree(line.note) == 0);
      }
      for (float y = 1; y < 480; y += 13) {
        std::optional<int> note = snappedNote(y, axis, aids);
        ASSERT_TRUE(note);
        const double played = pitchIncrementAt(axis.lineHeightOf(incrementOfNote(aids.tuning, *note)));
        EXPECT_LT(std::fabs(cents(played, wanted(*note))), 0.1) << y << " to " << *note;
        // Above the lowest line, a note near the touch (below it, the lowest).
        if (y < g.lines[size_t(g.count - 1)].y) {
          EXPECT_LT(std::fabs(cents(played, axis.incrementAt(y))), 1200.0 * std::log2(period) / 5) << y;
        }
      }
    }
  }
}

}  // namespace
