#include "SDLInput.h"

#include <SDL.h>

#include "Display.h"
#include "UIWindow.h"

// The mouse is one more finger, with an id no touch screen hands out.
constexpr intptr_t kMouseFinger = -1;

static bool sendMouse(UIWindow& window, UITouchPhase phase, int x, int y, int scale) {
  const CGFloat s = CGFloat(scale > 0 ? scale : 1);
  window.sendTouch(kMouseFinger, phase, CGPoint{CGFloat(x) / s, CGFloat(y) / s});
  return true;
}

// Finger positions come normalised to the window, 0 to 1 across.
static bool sendFinger(UIWindow& window, UITouchPhase phase, const SDL_TouchFingerEvent& f) {
  const CGSize size = window.bounds().size;
  window.sendTouch(intptr_t(f.fingerId), phase, CGPoint{f.x * size.width, f.y * size.height});
  return true;
}

bool handleInputEvent(const SDL_Event& event, UIWindow& window) {
  return handleInputEvent(event, window, displayScale());
}

bool handleInputEvent(const SDL_Event& event, UIWindow& window, int scale) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID) return true;  // already taken as a finger
      if (event.button.button != SDL_BUTTON_LEFT) return false;
      return sendMouse(window, event.type == SDL_MOUSEBUTTONDOWN ? UITouchPhase::Began : UITouchPhase::Ended,
                       event.button.x, event.button.y, scale);
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) return true;
      if (!(event.motion.state & SDL_BUTTON_LMASK)) return false;
      return sendMouse(window, UITouchPhase::Moved, event.motion.x, event.motion.y, scale);
    case SDL_FINGERDOWN: return sendFinger(window, UITouchPhase::Began, event.tfinger);
    case SDL_FINGERMOTION: return sendFinger(window, UITouchPhase::Moved, event.tfinger);
    case SDL_FINGERUP: return sendFinger(window, UITouchPhase::Ended, event.tfinger);
    default: return false;
  }
}
