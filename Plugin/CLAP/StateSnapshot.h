// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The plugin's state as the audio thread last left it, for the host's main
// thread to save while the audio thread plays on: a sequence lock over
// atomic words, so the writer never waits and a reader copies again when a
// write overtook it. Every word is an atomic, written with release and read
// with acquire, which orders each against the sequence with no fence
// (ThreadSanitizer follows none).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "PluginCore.h"

class StateSnapshot {
 public:
  static constexpr size_t kBytes = kEngineVoiceBytes + kOverlayBytes;

  // The audio thread's: allocates nothing, takes no lock, never waits.
  void publish(const VoiceState& voice, const OverlayState& overlay) {
    unsigned char bytes[kWords * 4] = {};
    std::memcpy(bytes, voice.data(), voice.size());
    std::memcpy(bytes + voice.size(), overlay.data(), overlay.size());
    const uint32_t sequence = sequence_.load(std::memory_order_relaxed);
    sequence_.store(sequence + 1, std::memory_order_relaxed);  // odd: a write under way
    for (size_t i = 0; i < kWords; ++i) words_[i].store(wordAt(bytes, i), std::memory_order_release);
    sequence_.store(sequence + 2, std::memory_order_release);
  }

  // The main thread's: a whole state, never half of two.
  void read(VoiceState& voice, OverlayState& overlay) const {
    unsigned char bytes[kWords * 4];
    for (;;) {
      const uint32_t before = sequence_.load(std::memory_order_acquire);
      if (before % 2 != 0) continue;
      for (size_t i = 0; i < kWords; ++i) putWord(bytes, i, words_[i].load(std::memory_order_acquire));
      if (sequence_.load(std::memory_order_relaxed) == before) break;
    }
    std::memcpy(voice.data(), bytes, voice.size());
    std::memcpy(overlay.data(), bytes + voice.size(), overlay.size());
  }

 private:
  static constexpr size_t kWords = (kBytes + 3) / 4;
  static uint32_t wordAt(const unsigned char* bytes, size_t i) {
    uint32_t word;
    std::memcpy(&word, bytes + 4 * i, 4);
    return word;
  }
  static void putWord(unsigned char* bytes, size_t i, uint32_t word) { std::memcpy(bytes + 4 * i, &word, 4); }

  std::atomic<uint32_t> sequence_{0};
  std::array<std::atomic<uint32_t>, kWords> words_{};
};
