// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "WebInput.h"

#include <emscripten.h>

#include "BrowserRunLoop.h"
#include "UIScreen.h"
#include "UIWindow.h"

namespace {

UIWindow* target = nullptr;
TouchDelivery delivery = nullptr;

constexpr intptr_t kMouseFinger = -1;  // no touch identifier is negative

constexpr UITouchPhase kPhases[] = {UITouchPhase::Began, UITouchPhase::Moved, UITouchPhase::Ended,
                                    UITouchPhase::Cancelled};

// The JavaScript below is not C++ to lay out.
// clang-format off
// Phases 0 to 3 as in kPhases; x and y in points of the window, which the
// canvas shows whole, `width` x `height` points.
EM_JS(void, listenOnScreen, (int width, int height), {
  var screen = document.getElementById('screen');
  var send = function(id, phase, clientX, clientY) {
    var box = screen.getBoundingClientRect();
    var x = (clientX - box.left) * width / box.width;
    var y = (clientY - box.top) * height / box.height;
    _zindleTouch(id, phase, x, y);
  };
  var touches = function(phase) {
    return function(event) {
      event.preventDefault();
      if (phase == 0) Module.lastTouchDownAt = event.timeStamp;
      for (var i = 0; i < event.changedTouches.length; ++i) {
        var t = event.changedTouches[i];
        send(t.identifier & 0x7fffffff, phase, t.clientX, t.clientY);  // some are beyond 2^31
      }
    };
  };
  var options = {passive: false};
  screen.addEventListener('touchstart', touches(0), options);
  screen.addEventListener('touchmove', touches(1), options);
  screen.addEventListener('touchend', touches(2), options);
  screen.addEventListener('touchcancel', touches(3), options);
  var mouseDown = false;
  screen.addEventListener('mousedown', function(event) {
    if (event.button != 0) return;
    event.preventDefault();
    mouseDown = true;
    Module.lastTouchDownAt = event.timeStamp;
    send(-1, 0, event.clientX, event.clientY);
  });
  window.addEventListener('mousemove', function(event) {
    if (mouseDown) send(-1, 1, event.clientX, event.clientY);
  });
  window.addEventListener('mouseup', function(event) {
    if (event.button != 0 || !mouseDown) return;
    mouseDown = false;
    send(-1, 2, event.clientX, event.clientY);
  });
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void zindleTouch(int id, int phase, float x, float y) {
  if (!target || phase < 0 || phase > 3) return;
  delivery(*target, id < 0 ? kMouseFinger : intptr_t(id), kPhases[phase], CGPoint{x, y});
  finishRunLoopPass();
}

void listenForTouches(UIWindow* window, TouchDelivery deliver) {
  static bool listening = false;
  target = window;
  delivery = deliver;
  if (!listening) listenOnScreen(UIScreen::kWidth, UIScreen::kHeight);
  listening = true;
}
