// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The headless display backend: EGL on Mesa's surfaceless platform
// (DisplayHeadless.cpp), or on a web page WebGL with nothing shown (DisplayWeb.cpp).
#pragma once

#include <memory>
#include <string>

#include "Display.h"

std::unique_ptr<DisplayBackend> makeHeadlessDisplay(std::string& reason);
