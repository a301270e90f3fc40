// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The on-screen display backend: one SDL2 window with OpenGL ES 1.1 contexts
// (DisplayWindow.cpp), or on a web page the page's canvas (DisplayWeb.cpp).
#pragma once

#include <memory>
#include <string>

#include "Display.h"

std::unique_ptr<DisplayBackend> makeWindowDisplay(const WindowRequest& request, std::string& reason);

// Hands the X connection's loss to the action set with setDisplayLostAction
// (DisplayLost.cpp); nothing where the build has no X headers.
void watchDisplayConnection();
