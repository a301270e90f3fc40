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
// loses it while it plays, and bridging a real device's wake: from its start
// until it pulls in time (a sound server may take a second to ask for its
// first sound), the queue is pulled on this clock wherever the device falls
// behind it, so that touches made meanwhile keep their times in the sound
// played and recorded, though the first of it is never heard. Its own thread
// rather than the main run loop: the render callback then runs off the main
// thread as with every real device, and the pace does not depend on how long
// the run loop sleeps between timers and events. The thread and the main
// thread share atomics only: the thread takes no lock (it sleeps to each
// block's time, and waits on an atomic while paused). The queue is pulled by
// one thread at a time: a thread takes it with an atomic flag, and one that
// finds it taken does without the block (while bridging, the real device
// plays that block silent).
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

  // A real device's start, the device paused: from now the queue is pulled on
  // this clock wherever the device's pulls (pullForDevice) fall behind it,
  // until the device has pulled kInTimeFrames and is ahead of the clock.
  void bridge(AudioQueueRef queue);
  bool isBridging() const { return bridging_.load(); }
  // The real device's thread, for each block it needs while bridging: the
  // queue's next `frames` frames into `out` and to the tap. False when this
  // device had the queue just then: `out` is silence, the tap sees nothing.
  bool pullForDevice(AudioQueueRef queue, int16_t* out, size_t frames);
  // Sound a device pulls in time once it has woken: 100 ms at 44 100 Hz.
  static constexpr uint64_t kInTimeFrames = 4410;

  // Set on the main thread; takes effect from the next block. A tap taken
  // away is never called again once this returns.
  void setTap(AudioTap tap, void* user);

 private:
  using Clock = std::chrono::steady_clock;
  void run();
  void playBlock(uint64_t dueFrames);
  void pull(AudioQueueRef queue, int16_t* out, size_t frames);
  uint64_t framesDue() const;
  void waitOutOfQueue() const;

  const int blockFrames_;
  std::vector<int16_t> block_;  // one block, made before the thread starts
  // Bumped by every start and by the end: what the paused thread waits on,
  // and how it knows that its clock starts again.
  std::atomic<uint32_t> starts_{0};
  std::atomic<bool> running_{false};
  std::atomic<bool> quit_{false};
  std::atomic<bool> inQueue_{false};  // a thread has the queue: from its look at running_ to the tap's return
  std::atomic<bool> bridging_{false};
  std::atomic<int64_t> bridgedSince_{0};    // the bridge's start on Clock, in ns
  std::atomic<uint64_t> bridgedFrames_{0};  // pulled by either thread since then
  std::atomic<uint64_t> devicePulled_{0};   // by the real device since then
  std::atomic<AudioQueueRef> queue_{nullptr};
  std::atomic<AudioTap> tap_{nullptr};
  std::atomic<void*> tapUser_{nullptr};
  std::thread thread_;  // last: starts once the rest is made
};
