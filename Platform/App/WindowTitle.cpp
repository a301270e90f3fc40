// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "WindowTitle.h"

std::string windowTitle(const WindowTitleParts& parts) {
  std::string title = "Zindle";
  for (const std::string* part : {&parts.voice, &parts.scale})
    if (!part->empty()) title += " \u2014 " + *part;
  if (parts.silent) title += " (no sound output)";
  return title;
}
