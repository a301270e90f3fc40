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
// have), standing in for a real device that has no output at its start or
// loses it while it plays. Its own thread rather than the main run loop: the
// render callback then runs off the main thread as with every real device,
// and the pace does not depend on how long the run loop sleeps between
// timers and events. The thread and the main thread share atomics only: the
// thread takes no lock (it sleeps to each block's time, and waits on an
// atomic while paused).
// Leaves out: drift correction against another clock, capture.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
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

  // A real device's start: when its output `opened`, this one steps aside;
  // else it plays the queue in its place, said in one line unless `reported`.
  // True when it took the queue.
  bool standIn(AudioQueueRef queue, bool opened, bool reported, const std::string& reason);
  // A real device's output lost while the queue was `playing` on it: says so
  // in one line and plays the queue on in its place, on its own clock (what
  // is left of the lost output's is no clock), until a start finds an output.
  void takeOver(AudioQueueRef queue, bool playing, const std::string& reason);

  // Set on the main thread; takes effect from the next block. A tap taken
  // away is never called again once this returns.
  void setTap(AudioTap tap, void* user);

 private:
  using Clock = std::chrono::steady_clock;
  void run();
  void playBlock();
  void waitOutOfQueue() const;

  const int blockFrames_;
  std::vector<int16_t> block_;  // one block, made before the thread starts
  // Bumped by every start and by the end: what the paused thread waits on,
  // and how it knows that its clock starts again.
  std::atomic<uint32_t> starts_{0};
  std::atomic<bool> running_{false};
  std::atomic<bool> quit_{false};
  std::atomic<bool> inQueue_{false};  // the thread is between its look at running_ and the tap's return
  std::atomic<AudioQueueRef> queue_{nullptr};
  std::atomic<AudioTap> tap_{nullptr};
  std::atomic<void*> tapUser_{nullptr};
  std::thread thread_;  // last: starts once the rest is made
};
