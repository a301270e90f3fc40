// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The window's title, one format for every part that may show in it:
// "Zindle — VOICE — SCALE (no sound output)", each part only when it applies.
#pragma once

#include <string>
#include <vector>

// `parts` in their order; an empty one is left out. `silent`: the run has no
// sound output.
std::string windowTitle(const std::vector<std::string>& parts, bool silent);
