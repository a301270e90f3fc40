// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Offline audio device: plays the queue only when told to, with no thread and
// no clock of its own, so that the same inputs give the same sound every run.
//
// Implements: start/pause, advance by N frames (played into a sink, each
// finished buffer refilled through the queue's callback right then).
// Leaves out: any notion of real time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "AudioQueue.h"

class OfflineAudioDevice : public AudioDevice {
 public:
  // Receives every played frame, interleaved left/right.
  using Sink = std::function<void(const int16_t* frames, size_t frameCount)>;

  void start(AudioQueueRef queue) override;
  void pause(AudioQueueRef queue) override;

  // Plays `frames` frames if the queue runs; nothing while it is paused.
  void advance(size_t frames);
  // Plays `frames` frames even while paused: what a real device had taken
  // from the queue ahead of a pause, for a recording that must hold them.
  void playOut(size_t frames);

  void setSink(Sink sink) { sink_ = std::move(sink); }
  bool running() const { return running_; }
  AudioQueueRef queue() const { return queue_; }
  uint64_t framesPlayed() const { return framesPlayed_; }

 private:
  AudioQueueRef queue_ = nullptr;
  bool running_ = false;
  uint64_t framesPlayed_ = 0;
  Sink sink_;
  std::vector<int16_t> scratch_;
};
