// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The engine's entry table: all that a plugin instance sees of its own copy
// of the engine. The engine keeps its state in globals, so each instance
// loads the engine's shared object afresh (EngineModule.h) and reaches it
// through this table alone; the object exports nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

// A voice as the settings file holds it, little-endian.
constexpr size_t kEngineVoiceBytes = 116;
// The engine's own buffers, in frames at its own rate: one envelope step.
constexpr uint32_t kEngineFrames = 128;
constexpr double kEngineRate = 44100.0;

struct EngineEntry {
  // Loads the four waves from `resources`/Zindle.app and the factory voice
  // `default`: false when one of them did not load (the engine's own line
  // says which wave).
  bool (*start)(const char* resources);
  // Gives back the waves, before the object is unloaded.
  void (*stop)();
  // One MIDI message, played as the instrument's MIDI input plays it.
  void (*midi)(const uint8_t* bytes, uint32_t size);
  // The overlay's slider `index` (in its order, top to bottom) with its thumb at `x`.
  void (*moveSlider)(uint32_t index, float x);
  // Where the current voice places that slider's thumb.
  float (*thumb)(uint32_t index);
  // The voice's bytes, and the one value a slider sets that they leave out:
  // the sine's filter damping, which the gender slider moves.
  void (*voice)(unsigned char (*bytes)[kEngineVoiceBytes], float* sineResonance);
  // A voice loaded as a voice file is, the sine's damping then set.
  void (*loadVoice)(const unsigned char (*bytes)[kEngineVoiceBytes], float sineResonance);
  // Renders the next kEngineFrames stereo frames, interleaved. The audio
  // thread's call: allocates nothing, takes no lock.
  void (*render)(int16_t* frames);
};

// The engine object's one exported symbol.
extern "C" __attribute__((visibility("default"))) const EngineEntry* zindle_engine_entry();
