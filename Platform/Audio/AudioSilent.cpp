// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "AudioSilent.h"

namespace {

// 44.1 frames a millisecond: 441 frames every 10 ms.
constexpr int64_t kFramesPer10Ms = 441;
constexpr int64_t kNsPer10Ms = 10000000;

std::chrono::nanoseconds timeOf(uint64_t frames) {
  return std::chrono::nanoseconds(int64_t(frames) * kNsPer10Ms / kFramesPer10Ms);
}

}  // namespace

SilentAudioDevice::SilentAudioDevice(int blockFrames)
    : blockFrames_(blockFrames), block_(size_t(blockFrames) * 2), thread_([this] { run(); }) {}

SilentAudioDevice::~SilentAudioDevice() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SilentAudioDevice::start(AudioQueueRef queue) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (running_ && queue_ == queue) return;  // already playing: the clock goes on
    queue_ = queue;
    running_ = true;
    startedAt_ = Clock::now();
    framesSinceStart_ = 0;
  }
  wake_.notify_all();
}

void SilentAudioDevice::pause(AudioQueueRef) {
  std::lock_guard<std::mutex> hold(lock_);
  running_ = false;
}

bool SilentAudioDevice::isRunning() const {
  std::lock_guard<std::mutex> hold(lock_);
  return running_;
}

void SilentAudioDevice::setTap(AudioTap tap, void* user) {
  std::lock_guard<std::mutex> hold(lock_);
  tap_ = tap;
  tapUser_ = user;
}

// A block is taken when the clock has passed its end, as a device's buffer
// falls due; one that falls behind (the thread was not scheduled) catches up
// at once, so that the time played stays the time run.
void SilentAudioDevice::run() {
  std::unique_lock<std::mutex> hold(lock_);
  while (!quit_) {
    if (!running_ || !queue_) {
      wake_.wait(hold);
      continue;
    }
    const Clock::time_point due = startedAt_ + timeOf(framesSinceStart_ + uint64_t(blockFrames_));
    if (Clock::now() < due) {
      wake_.wait_until(hold, due);
      continue;
    }
    AudioQueuePull(queue_, block_.data(), block_.size() * sizeof(int16_t));
    if (tap_) tap_(tapUser_, block_.data(), size_t(blockFrames_));
    framesSinceStart_ += uint64_t(blockFrames_);
  }
}
