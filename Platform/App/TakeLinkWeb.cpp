// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// On a page the browser opens a take link (web/share.js) and hands the
// runner the script itself.
#include "TakeLink.h"

bool readTakeLink(std::string_view, std::string& text, std::string& reason) {
  text.clear();
  reason = "a page opens a take link in the browser: open the link there";
  return false;
}
