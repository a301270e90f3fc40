// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Keeps every frame an SDL device hands over, for comparison after the run.
// The audio thread only copies into storage reserved up front.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "AudioRecorder.h"

class TapBuffer {
 public:
  explicit TapBuffer(size_t capacityFrames) : frames_(2 * capacityFrames) {}

  static void take(void* tap, const int16_t* frames, size_t count) {
    auto* self = static_cast<TapBuffer*>(tap);
    size_t at = self->count_.load(std::memory_order_relaxed);
    size_t n = std::min(count, self->frames_.size() / 2 - at);
    std::memcpy(&self->frames_[2 * at], frames, n * 4);
    self->count_.store(at + n, std::memory_order_release);
    if (self->recorder_) self->recorder_->write(frames, count);
  }

  // Also hands every block on to a recorder (set before the device starts).
  void forwardTo(AudioRecorder* recorder) { recorder_ = recorder; }

  size_t frames() const { return count_.load(std::memory_order_acquire); }

  // Waits up to ten seconds for the device to have handed over `frames` frames.
  bool waitFor(size_t frames) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (this->frames() < frames) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  const int16_t* data() const { return frames_.data(); }

  // The index of the first frame that differs from `expected`, or the length of the shorter.
  size_t firstDifference(const std::vector<int16_t>& expected) const {
    size_t n = std::min(2 * frames(), expected.size());
    for (size_t i = 0; i < n; ++i)
      if (frames_[i] != expected[i]) return i / 2;
    return n / 2;
  }
  bool equals(const std::vector<int16_t>& expected) const {
    return expected.size() == 2 * frames() && firstDifference(expected) == frames();
  }
  bool equalsBytes(const unsigned char* bytes) const { return std::memcmp(bytes, frames_.data(), frames() * 4) == 0; }

 private:
  std::vector<int16_t> frames_;
  std::atomic<size_t> count_{0};
  AudioRecorder* recorder_ = nullptr;
};
