// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "NoteGuides.h"

#include <cmath>
#include <limits>

#include "PitchLine.h"
#include "UIScreen.h"

namespace {

constexpr int kA4 = 69;
constexpr int kSemitones = 12;

bool onScreen(CGFloat y) { return y >= 0 && y < CGFloat(UIScreen::kHeight); }

}  // namespace

CGFloat heightOfNote(int note) { return heightOfIncrement(incrementOfSemitones(double(note - kA4))); }

// Nearest in pitch: the smallest ratio between the two increments, in
// either direction. A touch at no pitch at all (the bottom edge with base 0)
// lies below every note.
CGFloat snappedHeight(CGFloat y, const MusicalScale& scale) {
  const double at = double(pitchIncrementAt(y));
  CGFloat best = y;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (int note = 0; note < kMIDINotes; ++note) {
    if (!scale.contains(note)) continue;
    const CGFloat height = heightOfNote(note);
    if (!onScreen(height)) continue;
    const double distance = at > 0 ? std::fabs(std::log(incrementOfSemitones(double(note - kA4)) / at)) : double(note);
    if (distance <= bestDistance) {  // ascending: a tie goes to the higher note
      best = height;
      bestDistance = distance;
    }
    if (at <= 0) break;  // the lowest on the screen
  }
  return best;
}

// From the top down. The root's octaves come first: another line too close
// to the root line below it gives way, so that the octaves stay marked.
Guides guidesFor(const MusicalScale& scale) {
  std::array<CGFloat, kMIDINotes> heights{};
  for (int note = 0; note < kMIDINotes; ++note) heights[size_t(note)] = heightOfNote(note);
  auto isRoot = [&](int note) { return note % kSemitones == scale.root; };
  auto nextRootBelow = [&](int note) {
    for (int n = note - 1; n >= 0; --n)
      if (isRoot(n) && onScreen(heights[size_t(n)])) return heights[size_t(n)];
    return std::numeric_limits<CGFloat>::infinity();
  };
  Guides g;
  CGFloat lastLine = -Guides::kLineGap, lastLabel = -Guides::kLabelGap;
  bool onlyRoots = false;
  for (int note = kMIDINotes - 1; note >= 0; --note) {
    const CGFloat y = heights[size_t(note)];
    if (!scale.contains(note) || !onScreen(y) || y - lastLine < Guides::kLineGap) continue;
    if (!isRoot(note) && nextRootBelow(note) - y < Guides::kLineGap) continue;
    GuideLine& line = g.lines[size_t(g.count++)];
    line = GuideLine{uint8_t(note), y, false};
    const CGFloat lineAbove = lastLine;
    lastLine = y;
    // The label sits above its line, clear of the label above, and but for
    // a root's, of the line above too.
    const CGFloat top = y - Guides::kLabelGap - Guides::kLabelHeight;
    if (top < 0) continue;  // no room at the top edge
    if (top - lastLabel < Guides::kLabelGap || (!isRoot(note) && top - lineAbove < 1)) {
      onlyRoots = true;
      continue;
    }
    if (onlyRoots && !isRoot(note)) continue;
    line.named = true;
    lastLabel = y - Guides::kLabelGap;
  }
  return g;
}
