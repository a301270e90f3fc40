// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// xframes: counts the frames an X11 window shows over a stretch of time, as
// the X server sees them (the Damage extension), for tools/window-cost.sh.
// Drawing that arrives within a millisecond of the last is the same frame:
// one picture may reach the server in several requests.
//
//   zindle_xframes WINDOW-ID SECONDS      prints frames per second
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSameFrame = std::chrono::milliseconds(1);

int usage() {
  std::fprintf(stderr, "usage: zindle_xframes WINDOW-ID SECONDS\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return usage();
  char* end = nullptr;
  unsigned long id = std::strtoul(argv[1], &end, 0);
  if (!end || *end || id == 0) return usage();
  double seconds = std::strtod(argv[2], &end);
  if (!end || *end || !(seconds > 0)) return usage();

  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "zindle_xframes: cannot open the X display\n");
    return 1;
  }
  int eventBase = 0, errorBase = 0;
  if (!XDamageQueryExtension(display, &eventBase, &errorBase)) {
    std::fprintf(stderr, "zindle_xframes: the X server has no Damage extension\n");
    return 1;
  }
  Damage damage = XDamageCreate(display, Window(id), XDamageReportNonEmpty);
  XSync(display, False);

  const auto start = Clock::now();
  const auto stop = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  auto last = start - kSameFrame;
  long frames = 0;
  for (auto now = start; now < stop; now = Clock::now()) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != eventBase + XDamageNotify) continue;
      XDamageSubtract(display, damage, None, None);
      const auto at = Clock::now();
      if (at - last >= kSameFrame) ++frames;
      last = at;
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(stop - now).count();
    poll(&fd, 1, int(left) + 1);
  }
  XDamageDestroy(display, damage);
  XCloseDisplay(display);
  std::printf("%.1f\n", double(frames) / seconds);
  return 0;
}
