// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The process's standard error held off while a library is asked something
// it answers with diagnostics of its own written straight to descriptor 2,
// past any handler it offers (libjack's metadata store, opening a client,
// prints its failure to make its database under /dev/shm where the user
// cannot write): the user reads our one line instead.
//
// Implements: descriptor 2 pointed at /dev/null for the object's life and
// then given back as it was; one such section at a time in the process, so
// that two threads never hand each other's copies back. Leaves out: what
// another thread writes to standard error meanwhile, which is lost (only the
// main thread writes there, and the sections run on it).
#pragma once

#include <mutex>

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  std::unique_lock<std::mutex> section_;
  int saved_ = -1;  // descriptor 2 as it was; -1 when it could not be kept (nothing held off)
};
