// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Scales as they are written and the notes they hold, and note names.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "MusicalScale.h"

namespace {

// Each text is read, written out and read again. The written form may differ from the text given,
// since a missing root becomes C and ♯ becomes #, but it must read back as an equal scale.
TEST(MusicalScaleTest, ReadsEveryScaleAndRootAndWritesThemBack) {
  struct Case {
    const char* text;
    ScaleKind kind;
    int root;
    const char* words;
    const char* title;
  };
  // Roots count semitones up from C, 0 to 11, and wrap at the ends: Cb is 11 and B# is 0, so both
  // come back under their plain names.
  const Case cases[] = {
      {"chromatic", ScaleKind::Chromatic, 0, "chromatic", "chromatic"},
      {"major", ScaleKind::Major, 0, "major:C", "C major"},
      {"major:D", ScaleKind::Major, 2, "major:D", "D major"},
      {"minor:F#", ScaleKind::Minor, 6, "minor:F#", "F♯ minor"},
      {"minor:F♯", ScaleKind::Minor, 6, "minor:F#", "F♯ minor"},
      {"blues:Bb", ScaleKind::Blues, 10, "blues:Bb", "B♭ blues"},
      {"pentatonic:E♭", ScaleKind::Pentatonic, 3, "pentatonic:Eb", "E♭ pentatonic"},
      {"major:Cb", ScaleKind::Major, 11, "major:B", "B major"},
      {"major:B#", ScaleKind::Major, 0, "major:C", "C major"},
  };
  for (const Case& c : cases) {
    MusicalScale s;
    ASSERT_TRUE(parseMusicalScale(c.text, s)) << c.text;
    EXPECT_EQ(s.kind, c.kind) << c.text;
    EXPECT_EQ(s.root, c.root) << c.text;
    EXPECT_EQ(scaleWords(s), c.words);
    EXPECT_EQ(scaleTitle(s), c.title);
    MusicalScale again;
    ASSERT_TRUE(parseMusicalScale(scaleWords(s), again));
    EXPECT_EQ(again, s);
  }
  for (const char* bad : {"", "Major", "major:", "major:H", "major:d", "major:D#b", "major:D:E", "dorian", ":D"}) {
    // Starts from a scale that is not the default, so a parser that stores the kind before it
    // rejects the root, as in "major:H", is caught.
    MusicalScale s{ScaleKind::Blues, 5};
    EXPECT_FALSE(parseMusicalScale(bad, s)) << bad;
    EXPECT_EQ(s, (MusicalScale{ScaleKind::Blues, 5})) << "untouched by " << bad;
  }
}

TEST(MusicalScaleTest, AScaleHoldsItsStepsAboveTheRootInEveryOctave) {
  // Steps above the root, written out by hand.
  struct Case {
    const char* text;
    std::vector<int> steps;
  };
  const Case cases[] = {
      {"major:D", {0, 2, 4, 5, 7, 9, 11}},
      {"minor:A", {0, 2, 3, 5, 7, 8, 10}},
      {"pentatonic:G", {0, 2, 4, 7, 9}},
      {"blues:E", {0, 3, 5, 6, 7, 10}},
      {"chromatic", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
  };
  for (const Case& c : cases) {
    MusicalScale s;
    ASSERT_TRUE(parseMusicalScale(c.text, s));
    for (int note = 0; note < 128; ++note) {
      // Adding 120, a multiple of 12, keeps the dividend positive without changing the step. For D
      // major and note 0, 118 % 12 is 10, which is not in the scale; a bare -2 % 12 would stay -2.
      const int step = (note - s.root + 120) % 12;
      const bool in = std::find(c.steps.begin(), c.steps.end(), step) != c.steps.end();
      EXPECT_EQ(s.contains(note), in) << c.text << " note " << note;
    }
  }
}

// The octave number changes at C and is note / 12 - 1: 11 gives -1, 12 gives 0.
TEST(MusicalScaleTest, NamesNotesAsPlayersReadThem) {
  EXPECT_EQ(noteName(60), "C4");
  EXPECT_EQ(noteName(69), "A4");
  EXPECT_EQ(noteName(54), "F♯3");
  EXPECT_EQ(noteName(46), "B♭2");
  EXPECT_EQ(noteName(0), "C-1");
  EXPECT_EQ(noteName(11), "B-1");
  EXPECT_EQ(noteName(12), "C0");
  EXPECT_EQ(noteName(127), "G9");
}

}  // namespace
