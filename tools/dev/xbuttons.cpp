// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// xbuttons: prints every press and release of a pointer button as the X
// server stamps it (XInput 2 raw events on the root window, which every
// client may watch beside the window that takes them), one line each, as
// they come:
//
//   zindle_xbuttons       prints "press MS" and "release MS", MS the server's
//                         time in milliseconds; "ready" once it is watching
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "zindle_xbuttons: cannot open the X display\n");
    return 1;
  }
  int opcode = 0, event = 0, error = 0;
  int major = 2, minor = 2;  // 2.1 on: raw events reach the root during a grab too
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
      XIQueryVersion(display, &major, &minor) != Success) {
    std::fprintf(stderr, "zindle_xbuttons: the X server has no XInput 2\n");
    return 1;
  }
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawButtonPress);
  XISetMask(bits, XI_RawButtonRelease);
  XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
  XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(display, &e);
    if (e.xcookie.type != GenericEvent || e.xcookie.extension != opcode || !XGetEventData(display, &e.xcookie))
      continue;
    const auto* raw = static_cast<const XIRawEvent*>(e.xcookie.data);
    std::printf("%s %lu\n", raw->evtype == XI_RawButtonPress ? "press" : "release", raw->time);
    std::fflush(stdout);
    XFreeEventData(display, &e.xcookie);
  }
}
