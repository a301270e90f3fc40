// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "NoteGuides.h"

#include <cmath>
#include <limits>

#include "PitchLine.h"
#include "UIScreen.h"

namespace {

constexpr int kSemitones = 12;
// Points a label may fall short of its room by: the heights come out of
// float arithmetic, and the even axis's four octaves give each line exactly
// a label's room (10 points), give or take a rounding.
constexpr CGFloat kSlack = 1e-3f;

bool onScreen(CGFloat y) { return y >= 0 && y < CGFloat(UIScreen::kHeight); }

bool twelveTone(const Tuning& tuning) { return tuning.degrees() == kSemitones; }

}  // namespace

double incrementOfNote(const Tuning& tuning, int note) { return incrementOfSemitones(tuning.semitones(note)); }

bool isGuideNote(const PlayingAids& aids, int note) {
  if (std::isnan(aids.tuning.semitones(note))) return false;
  return !twelveTone(aids.tuning) || aids.scale.contains(note);
}

bool isRootNote(const PlayingAids& aids, int note) {
  if (twelveTone(aids.tuning)) return note % kSemitones == aids.scale.root;
  return aids.tuning.degree(note) == 0;
}

std::string guideLabel(const PlayingAids& aids, int note) {
  return twelveTone(aids.tuning) ? noteName(note) : degreeLabel(aids.tuning, note);
}

CGFloat heightOfNote(int note, const PitchAxis& axis, const Tuning& tuning) {
  return axis.screenHeight(incrementOfNote(tuning, note));
}

// Nearest in pitch: the smallest ratio between the two increments, in
// either direction. A touch at no pitch at all (the bottom edge with base 0)
// lies below every note.
std::optional<int> snappedNote(CGFloat y, const PitchAxis& axis, const PlayingAids& aids) {
  const double at = axis.incrementAt(y);
  std::optional<int> best;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (int note = 0; note < kMIDINotes; ++note) {
    if (!isGuideNote(aids, note) || !onScreen(heightOfNote(note, axis, aids.tuning))) continue;
    const double distance = at > 0 ? std::fabs(std::log(incrementOfNote(aids.tuning, note) / at)) : double(note);
    if (distance <= bestDistance) {  // ascending: a tie goes to the higher note
      best = note;
      bestDistance = distance;
    }
    if (at <= 0) break;  // the lowest on the screen
  }
  return best;
}

// From the top down. The roots come first: another line too close to the
// root line below it gives way, so that the octaves (or periods) stay marked.
Guides guidesFor(const PitchAxis& axis, const PlayingAids& aids) {
  std::array<CGFloat, kMIDINotes> heights{};
  for (int note = 0; note < kMIDINotes; ++note) heights[size_t(note)] = heightOfNote(note, axis, aids.tuning);
  auto isRoot = [&](int note) { return isGuideNote(aids, note) && isRootNote(aids, note); };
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
    if (!isGuideNote(aids, note) || !onScreen(y) || y - lastLine < Guides::kLineGap) continue;
    const bool root = isRoot(note);
    if (!root && nextRootBelow(note) - y < Guides::kLineGap) continue;
    GuideLine& line = g.lines[size_t(g.count++)];
    line = GuideLine{uint8_t(note), y, root, false};
    const CGFloat lineAbove = lastLine;
    lastLine = y;
    // The label sits above its line, clear of the label above, and but for
    // a root's, of the line above too.
    const CGFloat top = y - Guides::kLabelGap - Guides::kLabelHeight;
    if (top < 0) continue;  // no room at the top edge
    if (top - lastLabel < Guides::kLabelGap - kSlack || (!root && top - lineAbove < 1 - kSlack)) {
      onlyRoots = true;
      continue;
    }
    if (onlyRoots && !root) continue;
    line.named = true;
    lastLabel = y - Guides::kLabelGap;
  }
  return g;
}
