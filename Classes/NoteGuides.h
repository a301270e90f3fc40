// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The notes of a scale on the screen's pitch line, with the current `base`
// and `range`: where each one lies, which of them the note guides draw and
// name, and the note a touch is pulled to while snapping is on.
//
// A note lies at the height a MIDI key of that note plays (the exact inverse
// of the touch arithmetic); it is on the screen when that height is, from
// the top edge down to just above the bottom edge. The pitch line is linear
// in frequency, so low notes crowd together near the bottom: going down from
// the top, a line closer than kLineGap points to the last one drawn is left
// out (and one that close above a line of the scale's root, which is kept),
// and so is a label that would overlap the last one drawn (or, but for a
// root's, the line above it); from the first label left out that way down,
// only the root's notes are named (the C's, in a scale on C).
#pragma once

#include <array>
#include <cstdint>

#include "Geometry.h"
#include "MusicalScale.h"
#include "NoteLetters.h"

constexpr int kMIDINotes = 128;

// The height that plays MIDI note `note`.
CGFloat heightOfNote(int note);

// A touch at height `y` pulled to the note of `scale` nearest in pitch
// among those on the screen (below the lowest, the lowest; a tie goes up);
// `y` itself when none is on the screen.
CGFloat snappedHeight(CGFloat y, const MusicalScale& scale);

struct GuideLine {
  uint8_t note = 0;
  CGFloat y = 0;  // the note's height, in points from the top
  bool named = false;
};

struct Guides {
  static constexpr CGFloat kLineGap = 3;                  // points: closer lines are left out
  static constexpr CGFloat kLabelHeight = kLetterHeight;  // points: a letter's pixel is a point
  static constexpr CGFloat kLabelGap = 2;  // points between a label and the line below it (and the next label)

  std::array<GuideLine, kMIDINotes> lines{};  // from the top down
  int count = 0;
};

Guides guidesFor(const MusicalScale& scale);
