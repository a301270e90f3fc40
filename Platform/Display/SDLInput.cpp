// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "SDLInput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "UIWindow.h"

// The mouse is one more finger, with an id no touch screen hands out.
constexpr intptr_t kMouseFinger = -1;

static InputTouch mouse(UITouchPhase phase, int x, int y, const PictureFit& fit) {
  return InputTouch{kMouseFinger, phase, fit.pointAt(CGFloat(x), CGFloat(y))};
}

// Finger positions come normalised to the window, 0 to 1 across; a finger on
// the screen's very edge comes as 1, which is kept just inside the window.
static CGFloat acrossWindow(float at, CGFloat extent) {
  return std::min(at * extent, std::nextafter(extent, CGFloat(0)));
}

static InputTouch finger(UITouchPhase phase, const SDL_TouchFingerEvent& f, const PictureFit& fit) {
  return InputTouch{
      intptr_t(f.fingerId), phase,
      fit.pointAt(acrossWindow(f.x, CGFloat(fit.windowWidth)), acrossWindow(f.y, CGFloat(fit.windowHeight)))};
}

std::optional<InputTouch> touchOf(const SDL_Event& event, const PictureFit& fit) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID) return std::nullopt;  // already taken as a finger
      if (event.button.button != SDL_BUTTON_LEFT) break;
      return mouse(event.type == SDL_MOUSEBUTTONDOWN ? UITouchPhase::Began : UITouchPhase::Ended, event.button.x,
                   event.button.y, fit);
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) return std::nullopt;
      if (!(event.motion.state & SDL_BUTTON_LMASK)) break;
      return mouse(UITouchPhase::Moved, event.motion.x, event.motion.y, fit);
    case SDL_FINGERDOWN: return finger(UITouchPhase::Began, event.tfinger, fit);
    case SDL_FINGERMOTION: return finger(UITouchPhase::Moved, event.tfinger, fit);
    case SDL_FINGERUP: return finger(UITouchPhase::Ended, event.tfinger, fit);
    default: break;
  }
  return std::nullopt;
}

void LostRelease::watchIfHeld(const UIWindow& window) {
  if (!window.isFollowing(kMouseFinger)) return;
  watching_ = true;
  realDown_ = true;
}

std::optional<InputTouch> LostRelease::droppedPress(const PictureFit& fit) {
  if (!watching_) return std::nullopt;
  int x = 0, y = 0;
  // SDL saw a release: its record is right again.
  if (!(SDL_GetMouseState(&x, &y) & SDL_BUTTON_LMASK)) {
    watching_ = false;
    return std::nullopt;
  }
  const bool down = (SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
  const bool pressed = down && !realDown_;
  realDown_ = down;
  // A press outside the window is none of ours.
  if (!pressed || !SDL_GetMouseFocus()) return std::nullopt;
  return mouse(UITouchPhase::Began, x, y, fit);
}
