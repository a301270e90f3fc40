// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "AudioSilent.h"

#include <cstring>

#include "NSLog.h"

namespace {

// Whole frames every 10 ms at the device's rate: 441.
constexpr int64_t kFramesPer10Ms = int64_t(kAudioDeviceSampleRate) / 100;
static_assert(kFramesPer10Ms * 100 == int64_t(kAudioDeviceSampleRate));
constexpr int64_t kNsPer10Ms = 10000000;

std::chrono::nanoseconds timeOf(uint64_t frames) {
  return std::chrono::nanoseconds(int64_t(frames) * kNsPer10Ms / kFramesPer10Ms);
}

uint64_t framesIn(std::chrono::nanoseconds time) { return uint64_t(time.count() * kFramesPer10Ms / kNsPer10Ms); }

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
  bridging_.store(false);
  waitOutOfQueue();
}

void SilentAudioDevice::bridge(AudioQueueRef queue) {
  pause(queue);  // a bridge, or a stand-in, before this start ends here
  bridgedSince_.store(Clock::now().time_since_epoch().count());
  bridgedFrames_.store(0);
  devicePulled_.store(0);
  bridging_.store(true);
  start(queue);
}

// The frames the clock has played since the bridge began.
uint64_t SilentAudioDevice::framesDue() const {
  const auto since = Clock::time_point(Clock::duration(bridgedSince_.load()));
  return framesIn(Clock::now() - since);
}

// Ends the bridge in the pull that finds the device woken: it has pulled
// kInTimeFrames and holds the queue ahead of the clock, as a device does
// that keeps its own buffer filled.
bool SilentAudioDevice::pullForDevice(AudioQueueRef queue, int16_t* out, size_t frames) {
  if (inQueue_.exchange(true)) {
    std::memset(out, 0, frames * 2 * sizeof(int16_t));
    return false;
  }
  pull(queue, out, frames);
  const uint64_t pulled = bridgedFrames_.fetch_add(frames) + frames;
  const uint64_t byDevice = devicePulled_.fetch_add(frames) + frames;
  if (byDevice >= kInTimeFrames && pulled >= framesDue()) {
    running_.store(false);  // first, so that isSilent never sees a bridge that has ended as a stand-in
    bridging_.store(false);
  }
  inQueue_.store(false);
  return true;
}

void SilentAudioDevice::pull(AudioQueueRef queue, int16_t* out, size_t frames) {
  AudioQueuePull(queue, out, frames * 2 * sizeof(int16_t));
  if (AudioTap tap = tap_.load()) tap(tapUser_.load(), out, frames);
}

bool SilentAudioDevice::standIn(AudioQueueRef queue, bool opened, bool reported, const std::string& reason) {
  if (opened) {
    pause(queue);  // an output again: the queue goes on where the silent device left it
    return false;
  }
  if (!reported) say("no sound output: " + reason);
  start(queue);
  return true;
}

void SilentAudioDevice::takeOver(AudioQueueRef queue, bool playing, const std::string& reason) {
  say("no sound output: " + reason + "; playing on silently");
  bridging_.store(false);  // from now on its clock alone plays the queue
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
    framesSinceStart += uint64_t(blockFrames_);
    playBlock(framesSinceStart);
  }
}

// Marked in the queue before running_ is looked at, so that a pause (which
// clears running_ and then waits for the mark to go) never returns while a
// block it should have stopped is still being played. While bridging, a
// block is played only where the queue has fallen behind `dueFrames`, the
// clock's frames since the start, and not while the real device has the queue.
void SilentAudioDevice::playBlock(uint64_t dueFrames) {
  if (inQueue_.exchange(true)) return;
  AudioQueueRef queue = queue_.load();
  if (running_.load() && queue) {
    if (!bridging_.load()) {
      pull(queue, block_.data(), size_t(blockFrames_));
    } else if (bridgedFrames_.load() < dueFrames) {
      pull(queue, block_.data(), size_t(blockFrames_));
      bridgedFrames_.fetch_add(uint64_t(blockFrames_));
    }
  }
  inQueue_.store(false);
}
