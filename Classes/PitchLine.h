// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The screen's pitch line: the pitch increment a finger at a height asks
// for, with the current `base` and `range`, and the way back from a pitch to
// the height that plays it (for keys that are not on the screen).
#pragma once

#include "Geometry.h"

// base + ((480 - y) / 20) * (range + 0.1), in double, rounded once to float.
float pitchIncrementAt(CGFloat y);

// The increment that sounds a pitch `semitones` above A4 (440 Hz, equal
// temperament), whatever the settings: 60 - 69 gives C4.
double incrementOfSemitones(double semitones);

// The other way: the pitch an increment sounds, as a MIDI note number and
// its fraction (69 is A4); below every pitch (-inf) for none above zero.
double noteOfIncrement(double increment);

// The height whose pitchIncrementAt comes nearest `increment`. Above the top
// edge the line simply extends. A pitch that lies below the bottom edge
// (under `base`, or over it on a line that runs the wrong way) plays at the
// bottom edge, 480.
CGFloat heightOfIncrement(double increment);

// The same on the line extended past the bottom edge too (the even axis
// plays below `base`); NaN plays at the bottom edge.
CGFloat lineHeightOfIncrement(double increment);
