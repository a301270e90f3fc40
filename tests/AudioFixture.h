// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Shared by the audio tests: the engine started over a chosen device with the
// shipped waves, a held note, and the offline rendering to compare with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "RhythmEngine.h"
#include "EngineReset.h"

// Back to process-start state (an engine already started is stopped first),
// then AudioInit over `device` (none: nullptr), with the interruption
// listener registered as the app does at launch.
void startEngine(AudioDevice* device);

// What a touch does: one increment for all four voices, and all four triggered.
void holdNote(float increment);

// The pitch of a held note: each shipped loop holds 33 cycles in 32768 values.
double expectedPitch(float increment);

// The offline device's first `frames` frames, with the note held from frame
// `noteAt` on (frames played before the wavPlay).
std::vector<int16_t> renderOffline(size_t noteAt, float increment, size_t frames);
