// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// One word shared between the main thread and the audio thread.
//
// Every access is a single whole-word load or store with relaxed order: plain
// moves on x86, and no data race as far as the language (and ThreadSanitizer)
// is concerned. The one ordering the engine needs is spelled out where it is
// needed: publish() is a release store and acquire() an acquire load.
//
// Where the render runs in another copy of the engine (a web page's sound
// worklet), every store is also told to sharedWordWatch, if one is set, so
// that the words the main thread wrote can be sent to that copy; the render
// in this process never runs while one is set.
#pragma once

#include <atomic>

inline void (*sharedWordWatch)(const void* word) = nullptr;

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
    if (sharedWordWatch) sharedWordWatch(this);
    return *this;
  }
  void publish(T v) {
    word.store(v, std::memory_order_release);
    if (sharedWordWatch) sharedWordWatch(this);
  }
  T acquire() const { return word.load(std::memory_order_acquire); }
};
