// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "AudioOffline.h"

void OfflineAudioDevice::start(AudioQueueRef queue) {
  queue_ = queue;
  running_ = true;
}

void OfflineAudioDevice::pause(AudioQueueRef queue) {
  // Kept rather than cleared, so that playOut can still pull from a paused queue.
  queue_ = queue;
  running_ = false;
}

void OfflineAudioDevice::advance(size_t frames) {
  if (running_) playOut(frames);
}

void OfflineAudioDevice::playOut(size_t frames) {
  if (!queue_ || frames == 0) return;
  constexpr size_t kBytesPerFrame = 4;
  scratch_.resize(frames * 2);
  // When the queue runs dry the rest is silence, which still counts as played and reaches the
  // sink.
  AudioQueuePull(queue_, scratch_.data(), frames * kBytesPerFrame);
  framesPlayed_ += frames;
  if (sink_) sink_(scratch_.data(), frames);
}
