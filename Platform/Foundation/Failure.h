// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Failure: how every Foundation call that can fail says why. The call
// returns false (or -1, or nullptr, where it hands back a descriptor or a
// stream) and fills a Failure: the errno for a caller that tells the
// system's errors apart (EEXIST, ENOSPC), the words for a caller that prints.
#pragma once

#include <cstring>
#include <string>
#include <utility>

// Why a call failed: the system's errno value (0 when the refusal is the
// call's own, which no errno names: a FIFO where a file should be, a file
// over its limit), and the words a message gives for it.
struct Failure {
  int error = 0;
  std::string reason;
};

// The system refused with `error`: its words are the C library's.
inline Failure systemFailure(int error) { return {error, std::strerror(error)}; }

// The call refused on grounds of its own, given in words.
inline Failure refusal(std::string reason) { return {0, std::move(reason)}; }

// `failure` set to the system's `error`; false, for the failing call to return.
inline bool failWith(int error, Failure& failure) {
  failure = systemFailure(error);
  return false;
}
