// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The display backend for runs that show nothing and take no screenshot.
#pragma once

#include <memory>

#include "Display.h"

std::unique_ptr<DisplayBackend> makePicturelessDisplay();
