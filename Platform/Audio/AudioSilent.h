// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A sound device with nothing behind it, for a machine with no sound output:
// it plays the queue in real time (44.1 frames a millisecond of the
// monotonic clock) on a thread of its own and throws the sound away, so that
// everything that follows the sound runs as with a real device: the trace,
// the envelopes and the echo, and a tap (the recorder) sees the performance.
//
// Implements: start and pause (the partly played queue buffer keeps its
// place), a tap, blocks of a chosen size (the device buffer a real one would
// have). Its own thread rather than the main run loop: the render callback
// then runs off the main thread as with every real device, and the pace does
// not depend on how long the run loop sleeps between timers and events.
// Leaves out: drift correction against another clock, capture.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "AudioQueue.h"

// Sees every block of frames handed to the device (interleaved left/right),
// on the audio thread: it must not allocate, lock or do I/O.
using AudioTap = void (*)(void* user, const int16_t* frames, size_t frameCount);

class SilentAudioDevice : public AudioDevice {
 public:
  explicit SilentAudioDevice(int blockFrames = 256);
  SilentAudioDevice(const SilentAudioDevice&) = delete;
  SilentAudioDevice& operator=(const SilentAudioDevice&) = delete;
  ~SilentAudioDevice() override;

  // Main thread. pause returns once the thread is out of the queue.
  void start(AudioQueueRef queue) override;
  void pause(AudioQueueRef queue) override;
  bool isRunning() const;

  // Set on the main thread; takes effect from the next block.
  void setTap(AudioTap tap, void* user);

 private:
  using Clock = std::chrono::steady_clock;
  void run();

  const int blockFrames_;
  std::vector<int16_t> block_;  // one block, made before the thread starts
  mutable std::mutex lock_;     // held by the thread around each block
  std::condition_variable wake_;
  bool running_ = false;
  bool quit_ = false;
  AudioQueueRef queue_ = nullptr;
  AudioTap tap_ = nullptr;
  void* tapUser_ = nullptr;
  Clock::time_point startedAt_;
  uint64_t framesSinceStart_ = 0;
  std::thread thread_;  // last: starts once the rest is made
};
