// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Web Audio device: plays the output queue in a web page.
//
// Implements: an AudioContext at 44 100 Hz with a ScriptProcessorNode on the
// page's thread that pulls its block from the queue each time Web Audio asks
// (wasm has no audio worklets without shared memory, which a plain static
// server cannot enable); start and pause as resuming and suspending the
// context, the queue keeping its place. The context is made once the first
// picture is up (making one is slow). Browsers let sound begin only after a
// completed gesture: Module.unlockSound() must be called from one (the page's
// start tap). For the page's tests and figures: Module.soundTap(frames), if
// set, sees every block handed to Web Audio (Int16Array, interleaved), and
// Module.soundLatencies collects, for each touch-down made in silence, the
// milliseconds from the touch event to the first sounding block handed over.
// Leaves out: other rates (a browser that refuses 44 100 Hz gives no sound),
// choosing an output, capture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AudioQueue.h"

class WebAudioDevice : public AudioDevice {
 public:
  // Frames Web Audio asks for at a time: a power of two from 256 to 16384.
  static constexpr int kDefaultBlockFrames = 1024;

  // Has the context made soon (it waits, suspended, for a start after the
  // unlocking). On false, reason() says why and the instrument runs without sound.
  bool open(int blockFrames = kDefaultBlockFrames);
  const std::string& reason() const { return reason_; }

  void start(AudioQueueRef queue) override;
  void pause(AudioQueueRef queue) override;

  // Web Audio's callback: the next `frames` frames, interleaved, from the queue.
  const int16_t* pull(int frames);

 private:
  AudioQueueRef queue_ = nullptr;
  bool running_ = false;
  std::vector<int16_t> block_;
  std::string reason_;
};
