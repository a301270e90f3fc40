// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "QuietStderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

std::mutex sections;

}  // namespace

QuietStderr::QuietStderr() : section_(sections) {
  std::fflush(stderr);  // what we said before goes out first
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  saved_ = fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (saved_ >= 0 && dup2(null, 2) < 0) {
    close(saved_);
    saved_ = -1;
  }
  close(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  std::fflush(stderr);  // what the library left in stdio's buffer goes to /dev/null
  dup2(saved_, 2);
  close(saved_);
}
