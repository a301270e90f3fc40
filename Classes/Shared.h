// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// One word shared between the main thread and the audio thread.
//
// Every access is a single whole-word load or store with relaxed order: plain
// moves on x86, and no data race as far as the language (and ThreadSanitizer)
// is concerned. The one ordering the engine needs is spelled out where it is
// needed: publish() is a release store and acquire() an acquire load.
#pragma once

#include <atomic>

template <typename T>
struct Shared {
  static_assert(std::atomic<T>::is_always_lock_free);

  std::atomic<T> word{};

  constexpr Shared() = default;
  constexpr Shared(T v) : word(v) {}
  Shared(const Shared&) = delete;

  operator T() const { return word.load(std::memory_order_relaxed); }
  Shared& operator=(T v) {
    word.store(v, std::memory_order_relaxed);
    return *this;
  }
  void publish(T v) { word.store(v, std::memory_order_release); }
  T acquire() const { return word.load(std::memory_order_acquire); }
};
