// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// XErrorTrap: the X errors of the calls made while it lives, caught.
//
// Implements: Xlib's error handler replaced for a while (while SDL makes the
// window and its GL context), so that an error there (a GL driver that is
// missing or refuses the context: BadValue on X_GLXCreateContext) becomes
// a reason to give, where Xlib's own handler would print it and exit.
// Leaves out: errors of other displays than X11 (where SDL uses no Xlib, the
// trap does nothing); the I/O error of a lost connection (DisplayLost.cpp).
#pragma once

#include <string>

struct SDL_Window;

class XErrorTrap {
 public:
  XErrorTrap();
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Whether an error came, once every request made for `window` so far has
  // had its answer (nullptr: what has come so far). Its text in `reason`.
  bool caught(SDL_Window* window, std::string& reason);
};
