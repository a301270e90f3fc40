// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The engine's words that the main thread writes, numbered, so that a second
// copy of the engine (the one that renders in a web page's sound worklet)
// takes each write at the render callback where it applies.
//
// A write is a pair of 32-bit words: the word's number, then its bits. A
// wave pointer travels as its voice's number (kNoWave for none), since the
// other copy holds its own waves; the echo's write index travels as a bare
// mark, for the other copy places it from its own read index, as the planet
// slider and a voice's loading do here.
#pragma once

#include <cstdint>
#include <vector>

#include "AudioQueue.h"

// Starts noting the words the main thread writes; the render must not run
// in this copy from now on (it would note its own stores).
void watchEngineWrites();
// Every word this copy holds (the echo's write index left out: it is the
// render's until the planet slider moves), and forgets the noted ones.
std::vector<uint32_t> allEngineWords();
// The words written since the last call, in their numbers' order, each once
// with the value it holds now.
std::vector<uint32_t> takeEngineWrites();
// The other copy: stores the pairs (count words, two a write), as the main
// thread's writes before the next render callback.
void applyEngineWrites(const uint32_t* pairs, size_t count);

// The rendering copy's output queue, once its waves are in: one buffer of
// the chosen latency's length (its render runs in the pull that asks for
// it, so no more need wait queued), and before it, played out unheard, as
// many renders as the instrument primes at its launch, so that each render
// here is numbered, and so sounds, as the instrument's of that number.
void openMirrorQueue();
// The frame, counted from the first render, from which the next render
// plays: what writes applied now sound from.
uint64_t nextRenderFrame();
// The frame, on the same count, that the first pull after the opening plays.
uint64_t firstHeardFrame();

// The queue's mirror for this copy: the words above, the waves, and the
// trace that the other copy renders.
AudioQueueMirror engineMirror();
