// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "AudioSilent.h"

#include <cstdio>

namespace {

// Whole frames every 10 ms at the device's rate: 441.
constexpr int64_t kFramesPer10Ms = int64_t(kAudioDeviceSampleRate) / 100;
static_assert(kFramesPer10Ms * 100 == int64_t(kAudioDeviceSampleRate));
constexpr int64_t kNsPer10Ms = 10000000;

std::chrono::nanoseconds timeOf(uint64_t frames) {
  return std::chrono::nanoseconds(int64_t(frames) * kNsPer10Ms / kFramesPer10Ms);
}

}  // namespace

SilentAudioDevice::SilentAudioDevice(int blockFrames)
    : blockFrames_(blockFrames), block_(size_t(blockFrames) * 2), thread_([this] { run(); }) {}

SilentAudioDevice::~SilentAudioDevice() {
  quit_.store(true);
  starts_.fetch_add(1);
  starts_.notify_all();
  thread_.join();
}

void SilentAudioDevice::start(AudioQueueRef queue) {
  if (running_.load() && queue_.load() == queue) return;  // already playing: the clock goes on
  // The new start is counted before running_ is set, so the thread never
  // plays a block on the clock of the start before.
  queue_.store(queue);
  starts_.fetch_add(1);
  running_.store(true);
  starts_.notify_all();
}

void SilentAudioDevice::pause(AudioQueueRef) {
  running_.store(false);
  waitOutOfQueue();
}

bool SilentAudioDevice::standIn(AudioQueueRef queue, bool opened, bool reported, const std::string& reason) {
  if (opened) {
    pause(queue);  // an output again: the queue goes on where the silent device left it
    return false;
  }
  if (!reported) std::fprintf(stderr, "zindle: no sound output: %s\n", reason.c_str());
  start(queue);
  return true;
}

void SilentAudioDevice::takeOver(AudioQueueRef queue, bool playing, const std::string& reason) {
  std::fprintf(stderr, "zindle: no sound output: %s; playing on silently\n", reason.c_str());
  if (playing) start(queue);
}

bool SilentAudioDevice::isRunning() const { return running_.load(); }

void SilentAudioDevice::setTap(AudioTap tap, void* user) {
  // The thread reads the tap before its user: a new user is in place before
  // its tap, and a tap taken away leaves its user for a block still running.
  if (tap) {
    tapUser_.store(user);
    tap_.store(tap);
  } else {
    tap_.store(nullptr);
    waitOutOfQueue();
    tapUser_.store(nullptr);
  }
}

// The main thread's only wait: a block takes microseconds to render.
void SilentAudioDevice::waitOutOfQueue() const {
  while (inQueue_.load()) std::this_thread::yield();
}

// A block is taken when the clock has passed its end, as a device's buffer
// falls due; one that falls behind (the thread was not scheduled) catches up
// at once, so that the time played stays the time run. Each start begins the
// clock again.
void SilentAudioDevice::run() {
  uint32_t seen = starts_.load();
  Clock::time_point startedAt = Clock::now();
  uint64_t framesSinceStart = 0;
  while (!quit_.load()) {
    if (!running_.load()) {
      starts_.wait(seen);
      continue;
    }
    if (const uint32_t now = starts_.load(); now != seen) {
      seen = now;
      startedAt = Clock::now();
      framesSinceStart = 0;
    }
    const Clock::time_point due = startedAt + timeOf(framesSinceStart + uint64_t(blockFrames_));
    if (Clock::now() < due) {
      std::this_thread::sleep_until(due);
      continue;
    }
    playBlock();
    framesSinceStart += uint64_t(blockFrames_);
  }
}

// Marked in the queue before running_ is looked at, so that a pause (which
// clears running_ and then waits for the mark to go) never returns while a
// block it should have stopped is still being played.
void SilentAudioDevice::playBlock() {
  inQueue_.store(true);
  AudioQueueRef queue = queue_.load();
  if (running_.load() && queue) {
    AudioQueuePull(queue, block_.data(), block_.size() * sizeof(int16_t));
    if (AudioTap tap = tap_.load()) tap(tapUser_.load(), block_.data(), size_t(blockFrames_));
  }
  inQueue_.store(false);
}
