// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "QuotedWord.h"

#include <cstdio>

// Escapes byte by byte, so one multi-byte character becomes several escapes; the cut counts bytes
// before escaping, so 41 bytes show 40 and the dots.
std::string quotedWord(std::string_view word) {
  constexpr size_t kShown = 40;
  std::string out = "'";
  for (unsigned char c : word.substr(0, kShown)) {
    if (c >= 0x20 && c < 0x7f) {
      out += char(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out + (word.size() > kShown ? "'..." : "'");
}
