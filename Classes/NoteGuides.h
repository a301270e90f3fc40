// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The notes of a scale, in a tuning, on the screen's pitch axis, with the
// current `base` and `range`: where each one lies, which of them the note
// guides draw and name, and the note a touch is pulled to while snapping is
// on.
//
// The notes are the MIDI keys the tuning maps: of a twelve-tone tuning
// (equal temperament unless a tuning is given) those of the scale, named as
// notes ("C4") with the scale's root as the root; of any other, all of them,
// named by degree ("0.4", "1", "2") with degree 0 as the root. A note lies
// at the height that sounds the pitch a MIDI key of that note plays; it is
// on the screen when that height is, from the top edge down to just above
// the bottom edge. On the linear axis low notes crowd together near the
// bottom: going down from the top, a line closer than kLineGap points to
// the last one drawn is left out (and one that close above a line of the
// root, which is kept), and so is a label that would overlap the last one
// drawn (or, but for a root's, the line above it); from the first label left
// out that way down, only the roots are named.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "Geometry.h"
#include "PlayingAids.h"
#include "PitchAxis.h"
#include "NoteLetters.h"

constexpr int kMIDINotes = 128;

// The increment MIDI key `note` plays in `tuning`; NaN for an unmapped key.
double incrementOfNote(const Tuning& tuning, int note);

// Whether the guides draw `note` and snapping may pull to it.
bool isGuideNote(const PlayingAids& aids, int note);
bool isRootNote(const PlayingAids& aids, int note);
// The name the guides give it.
std::string guideLabel(const PlayingAids& aids, int note);

// The screen height of MIDI note `note` on `axis`.
CGFloat heightOfNote(int note, const PitchAxis& axis, const Tuning& tuning);

// The note a touch at screen height `y` is pulled to: the nearest in pitch
// among the guide notes on the screen (below the lowest, the lowest; a tie
// goes up); none when none is on the screen.
std::optional<int> snappedNote(CGFloat y, const PitchAxis& axis, const PlayingAids& aids);

struct GuideLine {
  uint8_t note = 0;
  CGFloat y = 0;  // the note's screen height, in points from the top
  bool root = false;
  bool named = false;
};

struct Guides {
  static constexpr CGFloat kLineGap = 3;                  // points: closer lines are left out
  static constexpr CGFloat kLabelHeight = kLetterHeight;  // points: a letter's pixel is a point
  static constexpr CGFloat kLabelGap = 2;  // points between a label and the line below it (and the next label)

  std::array<GuideLine, kMIDINotes> lines{};  // from the top down
  int count = 0;
};

Guides guidesFor(const PitchAxis& axis, const PlayingAids& aids);
