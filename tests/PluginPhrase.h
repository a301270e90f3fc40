// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// What the plugin formats' tests share: a MIDI phrase on the engine's
// 128-frame buffers, the same phrase and a slider's drag as the headless
// run's script, the headless render they are compared with, and the
// comparison.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "RhythmEngine.h"

constexpr double kRate = 44100;
constexpr uint32_t kBuffer = 128;  // the low-latency queue's buffer, the plugin's own
constexpr size_t kSliders = 11;

// The headless run's low-latency queue holds two buffers; an event applied
// as the buffer playing ends is first heard after the one still queued.
constexpr uint64_t kHeadlessDelay = (kLowLatencyBuffers - 1) * kBuffer;

// A MIDI message at a frame of the host's whole run.
struct HostMIDI {
  uint64_t frame;
  std::array<uint8_t, 3> bytes;
};
// A slider written at a frame of the run (at the start of the block that holds it).
struct TimedSlider {
  uint64_t frame;
  size_t slider;
  float x;
};

// An event at the start of buffer `k`, and a frame's time in the script.
inline uint64_t frameOf(uint64_t k) { return k * kBuffer; }
std::string millisecondsAt(uint64_t frame);

struct PhraseEvent {
  uint64_t buffer;
  std::array<uint8_t, 3> bytes;
  const char* line;  // the same event as the script writes it
};
extern const PhraseEvent kPhrase[6];
constexpr uint64_t kPhraseBuffers = 460;
std::vector<HostMIDI> phraseMIDI();
std::string phraseScript();
// The phrase `shift` frames later.
std::vector<HostMIDI> shifted(std::vector<HostMIDI> midi, uint64_t shift);

// Sliders moved, among them gender, whose filter damping the voice's bytes
// leave out, and planet, which places the echo.
extern const TimedSlider kMoves[4];

// Renders a script headless with the low-latency queue from the factory
// voice `default`; the left channel.
std::vector<int16_t> headless(const std::string& lines, uint64_t frames);

// The first frame from which `got`, shifted by `gotDelay`, differs from
// `want` shifted by `wantDelay`; `frames` where none does.
uint64_t firstDifference(const std::vector<int16_t>& got, uint64_t gotDelay, const std::vector<int16_t>& want,
                         uint64_t wantDelay, uint64_t frames);

// The float output as the 16-bit values a recording writes.
int16_t toSample(float value);

// A factory voice's file, in `resources`/Zindle.app/voices.
std::vector<unsigned char> voiceFile(const std::string& resources, const std::string& name);

// The overlay as the headless run drags it: opened and closed by a tap in
// the top-right corner, a thumb pressed where it stands and moved, one
// move a buffer; the same moves as the slider's values written at those buffers.
struct Drag {
  std::string script;
  std::vector<TimedSlider> sliders;
  void at(uint64_t buffer, const std::string& line);
  void toggleOverlay(uint64_t buffer);
  // Slider `slider` (row `row`) from `from` through `xs`, one buffer each
  // from `buffer` on; the buffer after the overlay is closed again.
  uint64_t drag(uint64_t buffer, size_t slider, int row, int from, const std::vector<int>& xs);
};

// The note that rings while the quiet slider is dragged up and past the
// track's end, as the script plays it (`drag`) and as MIDI (`midi`).
struct QuietRamp {
  Drag drag;
  std::vector<HostMIDI> midi;
  uint64_t rampBuffer;  // where the ramp's moves begin
  uint64_t end;         // buffers in all
};
QuietRamp quietRamp();
