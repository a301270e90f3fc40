// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The instrument on a real window, for trying the screen by hand and for the
// window check in CI: no sound, a made-up trace while a finger is down.
//
//   zindle_uidemo [--scale N] [--shots DIR]
//
// With --shots, each time a file DIR/request appears the demo removes it and
// writes the composed window to DIR/shot-K.png (K = 1, 2, ...), so a script
// can hold it beside a grab of the real screen.
#include <SDL.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "EAGLView.h"
#include "RhythmEngine.h"
#include "Compositor.h"
#include "Display.h"
#include "NSTimer.h"
#include "SDLInput.h"
#include "UIScreen.h"
#include "UIWindow.h"

static bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

int main(int argc, char** argv) {
  int scale = 0;
  std::string shots;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) {
      scale = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--shots") && i + 1 < argc) {
      shots = argv[++i];
    } else {
      std::fprintf(stderr, "usage: zindle_uidemo [--scale N] [--shots DIR]\n");
      return 2;
    }
  }
  std::string reason;
  if (!openWindowDisplay(WindowRequest{scale, 0, 0}, reason)) {
    std::fprintf(stderr, "zindle_uidemo: %s\n", reason.c_str());
    return 1;
  }
  engineDefaults();
  auto window = std::make_shared<UIWindow>();
  auto view = std::make_shared<EAGLView>();
  NSCoder coder{UIScreen::mainScreen()->bounds()};
  if (!view->initWithCoder(&coder)) {
    std::fprintf(stderr, "zindle_uidemo: no OpenGL ES 1.1 context for the view\n");
    return 1;
  }
  window->addSubview(view);
  window->makeKeyAndVisible();
  view->startAnimation();

  NSRunLoop* loop = NSRunLoop::mainRunLoop();
  int shot = 0;
  uint64_t shown = 0;
  for (bool quit = false; !quit;) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT)
        quit = true;
      else if (std::optional<InputTouch> t = touchOf(e, displayFit()))
        window->sendTouch(t->id, t->phase, t->point);
      else if (e.type == SDL_WINDOWEVENT)
        presentWindow(*window, true);
    }
    // A wave that drifts, in the even entries as the engine writes them.
    const double t = loop->now();
    for (int i = 0; i < kScopeSize; ++i)
      scope[i] = i % 2 == 0 && window->hasActiveTouch() ? int32_t(80 * std::sin(i * 0.05 + t * 5)) : 0;
    loop->fireDueTimers();
    window->layoutIfNeeded();
    if (!shots.empty() && exists(shots + "/request")) {
      std::remove((shots + "/request").c_str());
      view->drawView();
      const std::string name = "shot-" + std::to_string(++shot) + ".png";
      if (!writeScreenshot(*window, shots, name, reason)) std::fprintf(stderr, "zindle_uidemo: %s\n", reason.c_str());
    }
    // As the application's run loop does: the window shown once a pass, when
    // anything in it was presented.
    if (EAGLContext::presentCount() != shown) {
      shown = EAGLContext::presentCount();
      presentWindow(*window);
    }
    auto next = loop->nextFireDate();
    double wait = next ? *next - loop->now() : 0.01;
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(std::min(wait, 0.01)));
  }
  view->stopAnimation();
  return 0;
}
