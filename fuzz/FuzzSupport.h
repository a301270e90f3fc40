// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// What the fuzz targets share: a scratch folder on a memory disk, the engine
// put back to its state at launch, a render that checks every buffer, and a
// failure that stops the run with its reason (so the fuzzer keeps the input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "RhythmEngine.h"
#include "EngineReset.h"

// A fresh folder for one fuzz target, under $TMPDIR if set, else on /dev/shm
// where there is one; it goes at exit.
std::string scratchFolder(const char* name);
void writeWhole(const std::string& path, const uint8_t* data, size_t size);

[[noreturn]] void fuzzFail(const char* what, long a = 0, long b = 0);
inline void require(bool ok, const char* what, long a = 0, long b = 0) {
  if (!ok) fuzzFail(what, a, b);
}

// Renders `frames` frames through the render callback in buffers of at most
// 512, and after each buffer checks what must always hold: the output alike
// on both channels, the scope's odd entries untouched, the echo indices
// inside the ring, and every playing voice inside its loop.
void renderAndCheck(uint64_t frames);
