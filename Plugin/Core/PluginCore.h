// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The instrument as a plugin, whatever the format: one instance is one
// engine of its own (EngineModule.h), played by MIDI messages at frames of
// the host's blocks, its voice set by the overlay's sliders, kept and
// restored as bytes, and rendered at the host's rate in any block size.
//
// Implements: the engine's 128-frame buffers pulled in the host's blocks
// (as the JACK device pulls them), resampled from 44 100 Hz with
// libsamplerate at any other rate; each event applied before the buffer
// that holds its frame, so the sound comes one buffer late (latency());
// sliders that act only when their value changes; the voice's state.
// Leaves out: any editor, the scope, the player's settings file and voices
// folder (a guest never touches them), more than one MIDI channel's worth
// of playing (every channel plays the one voice).
//
// Threads: render, midi and setSlider are the audio thread's (they allocate
// nothing and take no lock); the rest run on the host's main thread, never
// while render runs, as the plugin formats promise.
#pragma once

#include <samplerate.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "EngineEntry.h"
#include "EngineModule.h"

constexpr size_t kPluginSliders = 11;
// What a voice's bytes leave out, little-endian floats: the sine's filter
// damping, then where each slider's thumb stands.
constexpr size_t kOverlayBytes = 4 * (1 + kPluginSliders);
using VoiceState = std::array<unsigned char, kEngineVoiceBytes>;
using OverlayState = std::array<unsigned char, kOverlayBytes>;

class PluginCore {
 public:
  // The engine found in `bundle` (its object zindle_engine.so and its
  // Zindle.app), started at the factory voice `default`; null with
  // `reason` when it cannot be.
  static std::unique_ptr<PluginCore> make(const std::string& bundle, std::string& reason);
  ~PluginCore();

  // Before the first render and after each deactivate, for a host at
  // `rate` frames a second: starts the host's frames from 0 with nothing
  // queued; may allocate. false when the converter cannot be made.
  bool activate(double rate);
  void deactivate();
  // Frames of the host's rate between an event and its sound.
  uint32_t latency() const { return latency_; }

  // A MIDI message at `frame` of the block the next render renders.
  void midi(uint32_t frame, const uint8_t* bytes, uint32_t size);
  // The slider `index` (the overlay's order) with its thumb at `x`, at
  // `frame` of the next block. A value it already stands at, or the one the
  // host wrote last (a port left as it was), does nothing.
  void setSlider(size_t index, float x, uint32_t frame);
  // The same at once, between renders or before activate (which drops
  // whatever is still queued): the host's main thread.
  void setSliderNow(size_t index, float x);
  // Where the slider's thumb stands: the last value applied.
  float slider(size_t index) const { return applied_[index]; }
  void render(float* left, float* right, uint32_t frames);

  VoiceState voice() const;
  OverlayState overlay() const;
  // A voice, and, when given, what its bytes leave out; without it (a
  // factory voice) the sine's damping stays and the thumbs go where the
  // voice places them.
  void restore(const VoiceState& voice, const OverlayState* overlay);

 private:
  explicit PluginCore(std::unique_ptr<EngineModule> module);

  struct Event {
    uint64_t at;       // the engine's frame
    int32_t slider;    // the slider's index, or one of these:
    float x;           // the slider's thumb
    uint8_t bytes[3];  // the message
    uint8_t size;
  };
  static constexpr int32_t kMIDIEvent = -1, kDroppedEvent = -2;
  static constexpr size_t kMaxEvents = 1024;  // a block's worth, far beyond what a host sends

  bool acceptSlider(size_t index, float x);
  void push(uint32_t frame, const Event& event);
  void applyEventsBefore(uint64_t engineFrame);
  void nextStreamBuffer();
  void pullStream(float* frames, uint32_t count);
  static long feed(void* core, float** data);
  void thumbsFromVoice();
  void readVoice(VoiceState& bytes, float& sineResonance) const;
  uint32_t converterDelay() const;

  std::unique_ptr<EngineModule> module_;
  const EngineEntry& engine_;
  double rate_ = kEngineRate;
  uint32_t latency_ = kEngineFrames;
  SRC_STATE* converter_ = nullptr;

  std::array<float, kPluginSliders> applied_{};  // where each thumb stands
  std::array<float, kPluginSliders> written_{};  // what the host last wrote

  std::array<Event, kMaxEvents> events_{};
  size_t eventHead_ = 0, eventCount_ = 0;
  uint64_t hostFrames_ = 0;  // rendered since activate

  // The engine's sound as the host hears it: one buffer of silence, then
  // the engine's buffers in order, each rendered as it is reached.
  uint64_t streamBuffers_ = 0;
  uint32_t streamAt_ = kEngineFrames;  // frames of streamFloats_ already taken
  int16_t rendered_[2 * kEngineFrames] = {};
  float streamFloats_[2 * kEngineFrames] = {};
  float converted_[2 * kEngineFrames] = {};
};
