// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Web Audio device: plays the output queue's owner in a web page.
//
// Implements: an AudioContext at 44 100 Hz with an AudioWorklet node
// (sound-worklet.js) in which a second copy of the engine, a module of its
// own (zindle-sound.wasm), renders on the browser's audio thread, so that
// the page's drawing never holds the sound up. This copy never renders: the
// worklet's copy starts from its words and waves (the queue's mirror, see
// AudioQueue.h), every word the page's thread writes goes to it at the end
// of the run loop's pass, and it applies them between two of its render
// callbacks; its trace comes back for the picture. Nothing is shared
// between the two but messages: no SharedArrayBuffer, so the page needs no
// cross-origin isolation and any static server serves it. The latency
// chosen (--latency, the page's ?latency=) sets the length of the worklet's
// buffers as on the desktop. Start and pause resume and suspend the context. The context is
// made once the first picture is up (making one is slow). Browsers let sound
// begin only after a completed gesture: Module.unlockSound() must be called
// from one (the page's start tap).
// For the page's tests and figures: Module.soundTap(frames, at), if set,
// sees every quantum the worklet hands to Web Audio (Int16Array,
// interleaved) and the frame it begins at, counted as the applied frames;
// Module.soundLatencies collects, for each touch-down made in silence, the
// milliseconds from the touch event to the worklet's first sounding
// quantum; Module.sound.applied holds the latest batch of writes and the
// frame of the worklet's render from which it sounds; Module.sound.stats
// the quanta the worklet played and those it could not fill.
// Leaves out: other rates (a browser that refuses 44 100 Hz gives no sound),
// choosing an output, capture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "AudioQueue.h"

class WebAudioDevice : public AudioDevice {
 public:
  // Has the context made soon (it waits, suspended, for a start after the
  // unlocking), its worklet's queue in `latency`'s buffers. On false,
  // reason() says why and the instrument runs without sound.
  bool open(AudioLatency latency);
  const std::string& reason() const { return reason_; }

  void start(AudioQueueRef queue) override;
  void pause(AudioQueueRef queue) override;

  // The worklet's node is made: it gets the engine's words and waves.
  void begin();
  // At the end of each pass: the words written in it go to the worklet, as
  // a batch of their own (even none when `always`). The batch's number, 0
  // when none went.
  uint64_t sendWrites(bool always = false);
  // Batches go to a worklet, which names the frame each sounds from.
  bool namesFrames() const { return begun_; }
  // Called, batch by batch in their order, with the frame the worklet named.
  void onApplied(std::function<void(uint64_t batch, uint64_t frame)> heard) { heard_ = std::move(heard); }
  void applied(uint64_t batch, uint64_t frame);
  // The worklet's trace, `count` words at `words`.
  void showRendered(const int32_t* words, size_t count);

 private:
  AudioQueueRef queue_ = nullptr;
  bool begun_ = false;
  std::string reason_;
  std::function<void(uint64_t batch, uint64_t frame)> heard_;
};
