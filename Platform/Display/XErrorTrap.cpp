// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The Xlib linked here is the one SDL loads (one library of that name in a
// process), so the handler set here is the one SDL's calls reach.
// Our headers first: Xlib's macros (None, Status, Bool) would clash with them.
#include "XErrorTrap.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// The first error caught (the rest follow from it), for the trap alive.
XErrorHandler before = nullptr;
bool seen = false;
std::string seenText;

int onError(Display* display, XErrorEvent* error) {
  if (seen) return 0;
  seen = true;
  char text[128] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  seenText = std::string("the X server refused a request of the window's: ") + text + " (request " +
             std::to_string(error->request_code) + "." + std::to_string(error->minor_code) + ")";
  return 0;
}

}  // namespace

XErrorTrap::XErrorTrap() {
  seen = false;
  seenText.clear();
  before = XSetErrorHandler(onError);
}

XErrorTrap::~XErrorTrap() { XSetErrorHandler(before); }

bool XErrorTrap::caught(SDL_Window* window, std::string& reason) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    XSync(info.info.x11.display, False);
  if (seen) reason = seenText;
  return seen;
}
