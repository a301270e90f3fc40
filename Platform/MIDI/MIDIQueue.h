// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Messages handed from the MIDI thread to the main thread: one writer, one
// reader, fixed room, no locks and no allocation (the writer may be a JACK
// process thread).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

#include "MIDIMessage.h"

class MIDIQueue {
 public:
  // Writer only. false, and the message is lost, when the reader is that far behind.
  bool push(const MIDIMessage& message) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == kRoom) return false;
    slots_[tail % kRoom] = message;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Reader only: the oldest message, if any.
  std::optional<MIDIMessage> pop() {
    const size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
    MIDIMessage message = slots_[head % kRoom];
    head_.store(head + 1, std::memory_order_release);
    return message;
  }

  // A MIDI cable at full speed carries about 1000 messages a second; the main
  // thread takes them at least every frame.
  static constexpr size_t kRoom = 1024;

 private:
  std::array<MIDIMessage, kRoom> slots_{};
  std::atomic<size_t> head_{0};  // counts every message ever read
  std::atomic<size_t> tail_{0};  // and written; both only grow
};
