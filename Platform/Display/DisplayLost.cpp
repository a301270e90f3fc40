// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The window's X connection breaking (the server crashed, the session
// ended): Xlib calls its I/O error handler, which must not return (Xlib
// would exit at once), so the run's own ending is called from there.
// Our headers first: Xlib's macros (None, Status, Bool) would clash with them.
#include "DisplayWindow.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace {

constexpr int kExitLost = 1;
void (*lostAction)() = nullptr;

int onConnectionLost(::Display*) {
  // The action's own steps touch no X; should one fail there all the same,
  // the second call ends the process without looping.
  static bool ending = false;
  if (lostAction && !ending) {
    ending = true;
    lostAction();
  }
  _exit(kExitLost);
}

}  // namespace

void setDisplayLostAction(void (*action)()) { lostAction = action; }

void watchDisplayConnection() { XSetIOErrorHandler(onConnectionLost); }
