// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Xlib is SDL's: it loads the library itself, so it is found by name among
// the loaded ones, not linked.
#include "XErrorTrap.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
using GetErrorText = int (*)(Display*, int, char*, int);
using Sync = int (*)(Display*, Bool);

struct Xlib {
  SetErrorHandler setErrorHandler = nullptr;
  GetErrorText getErrorText = nullptr;
  Sync sync = nullptr;
};

Xlib loadedXlib() {
  Xlib x;
  void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!library) return x;
  x.setErrorHandler = reinterpret_cast<SetErrorHandler>(dlsym(library, "XSetErrorHandler"));
  x.getErrorText = reinterpret_cast<GetErrorText>(dlsym(library, "XGetErrorText"));
  x.sync = reinterpret_cast<Sync>(dlsym(library, "XSync"));
  dlclose(library);  // it stays loaded: SDL holds it
  if (!x.setErrorHandler || !x.getErrorText || !x.sync) return Xlib{};
  return x;
}

// The first error caught (the rest follow from it), for the trap alive.
Xlib xlib;
XErrorHandler before = nullptr;
bool seen = false;
std::string seenText;

int onError(Display* display, XErrorEvent* error) {
  if (seen) return 0;
  seen = true;
  char text[128] = "";
  xlib.getErrorText(display, error->error_code, text, sizeof text);
  seenText = std::string("the X server refused a request of the window's: ") + text + " (request " +
             std::to_string(error->request_code) + "." + std::to_string(error->minor_code) + ")";
  return 0;
}

}  // namespace

XErrorTrap::XErrorTrap() {
  xlib = loadedXlib();
  seen = false;
  seenText.clear();
  if (xlib.setErrorHandler) before = xlib.setErrorHandler(onError);
}

XErrorTrap::~XErrorTrap() {
  if (xlib.setErrorHandler) xlib.setErrorHandler(before);
}

bool XErrorTrap::caught(SDL_Window* window, std::string& reason) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && xlib.sync && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    xlib.sync(info.info.x11.display, False);
  if (seen) reason = seenText;
  return seen;
}
