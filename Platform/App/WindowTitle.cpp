// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "WindowTitle.h"

// Joins the parts in order, skipping empty ones with their dash: {"", "Organ"} gives "Zindle —
// Organ".
std::string windowTitle(const std::vector<std::string>& parts, bool silent) {
  std::string title = "Zindle";
  for (const std::string& part : parts)
    if (!part.empty()) title += " \u2014 " + part;
  return silent ? title + " (no sound output)" : title;
}
