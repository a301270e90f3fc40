// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// What the window run keeps from one start to the next: the window's size,
// one line "WIDTH HEIGHT" in the file "window" of the state directory, and
// the playing aids, three lines "guides on|off", "snap on|off" and "scale
// SCALE" in the file "playing" beside it, and "axis even:N" for an even
// axis. State, not the voice: the settings file does not hold them, and a
// headless run never reads them. A tuning is not kept: its files are the
// player's, given again with --tuning.
#pragma once

#include "PlayingAids.h"

// false when there is none (or it does not hold a size, or is no regular
// file: a FIFO there never blocks the start).
bool readWindowSize(int& width, int& height);
// Written beside the file and renamed over it; a failure is skipped quietly
// (the next start then takes the default size).
void writeWindowSize(int width, int height);

// The aids as the last window had them; none kept (or a damaged file): all off.
PlayingAids readPlayingAids();
// Kept the same way as the size.
void writePlayingAids(const PlayingAids& aids);
