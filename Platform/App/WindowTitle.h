// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The window's title, one format for every part that may show in it:
// "Zindle — VOICE — SCALE (no sound output)", each part only when it applies.
#pragma once

#include <string>

struct WindowTitleParts {
  std::string voice;    // the voice's name; empty: none named
  std::string scale;    // the scale touches snap to; empty: no snapping
  bool silent = false;  // no sound output
};

std::string windowTitle(const WindowTitleParts& parts);
