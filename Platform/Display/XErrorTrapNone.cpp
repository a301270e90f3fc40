// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A build without the X headers: nothing to trap, the window system's
// library reports its errors itself.
#include "XErrorTrap.h"

XErrorTrap::XErrorTrap() = default;

XErrorTrap::~XErrorTrap() = default;

bool XErrorTrap::caught(SDL_Window*, std::string&) { return false; }
