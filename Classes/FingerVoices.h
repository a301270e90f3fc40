// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// What a finger on the playing area does to the four voices, without the
// view: its height sets the pitch and its width the filter's cutoff, going
// down starts the voices there (lifting releases them: stopSequencer). The view plays
// through these, and so does anything that plays the voices as a finger
// would (a plugin's notes).
#pragma once

#include "Geometry.h"

void setPitchAndCutoff(CGPoint location);
void startVoices(CGPoint location);
