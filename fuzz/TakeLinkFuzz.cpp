// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A take link on any text: it either gives a script's text of at most the
// limit, UTF-8 without NUL, or refuses the link with a one-line reason and
// no text at all.
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "TakeLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view link(reinterpret_cast<const char*>(data), size);
  std::string text = "left over", reason;
  if (readTakeLink(link, text, reason)) {
    require(reason.empty(), "a reason for a link taken");
    require(text.size() <= kMaxTakeLinkText, "a take beyond the limit", long(text.size()));
    require(text.find('\0') == std::string::npos, "a NUL in the take");
  } else {
    require(text.empty(), "text left from a refused link", long(text.size()));
    require(!reason.empty() && reason.find('\n') == std::string::npos, "a refusal without its one line");
  }
  return 0;
}
