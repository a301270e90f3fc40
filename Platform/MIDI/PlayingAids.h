// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The playing aids a player may turn on: note guides on the screen, touches
// pulled to the notes of a scale, the pitch axis and the tuning.
#pragma once

#include "MusicalScale.h"
#include "Tuning.h"

// What the player has turned on. The scale is the one last chosen: the guides
// show it, and snapping uses it while on. The tuning sets the notes the
// guides, snapping and the keys use; of the scale, only a tuning of twelve
// degrees keeps anything.
struct PlayingAids {
  bool guides = false;
  bool snap = false;
  MusicalScale scale;
  PitchAxisChoice axis;
  Tuning tuning;

  bool operator==(const PlayingAids&) const = default;
};
