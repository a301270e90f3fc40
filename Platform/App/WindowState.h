// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// What the window run keeps from one start to the next: the window's size,
// one line "WIDTH HEIGHT" in the file "window" of the state directory.
#pragma once

// false when there is none (or it does not hold a size, or is no regular
// file: a FIFO there never blocks the start).
bool readWindowSize(int& width, int& height);
// Written beside the file and renamed over it; a failure is skipped quietly
// (the next start then takes the default size).
void writeWindowSize(int width, int height);
