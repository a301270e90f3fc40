// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Messages handed from one thread to another: one writer, one reader, fixed
// room, no locks and no allocation (either side may be a JACK process thread
// or the audio thread).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

#include "MIDIMessage.h"

template <class Message, size_t Room>
class LockFreeQueue {
 public:
  // Writer only. false, and the message is lost, when the reader is that far behind.
  bool push(const Message& message) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == kRoom) return false;
    slots_[tail % kRoom] = message;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Reader only: the oldest message, if any.
  std::optional<Message> pop() {
    const size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
    Message message = slots_[head % kRoom];
    head_.store(head + 1, std::memory_order_release);
    return message;
  }

  static constexpr size_t kRoom = Room;

 private:
  std::array<Message, kRoom> slots_{};
  std::atomic<size_t> head_{0};  // counts every message ever read
  std::atomic<size_t> tail_{0};  // and written; both only grow
};

// A MIDI cable at full speed carries about 1000 messages a second; the main
// thread takes them at least every frame.
using MIDIQueue = LockFreeQueue<MIDIMessage, 1024>;
