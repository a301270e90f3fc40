// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Browser display: implements both display backends for a web page. OpenGL ES
// 1.1 comes from emscripten's fixed-function emulation over one WebGL 2
// context (WebGL 1 has no 8-bit RGBA renderbuffers), made by emscripten's SDL
// 1.2 with SDL_SetVideoMode(SDL_OPENGL) on Module.canvas, a canvas the page
// never shows: only a context made that way sets the emulation up. The views
// draw into their own framebuffers there, as elsewhere. The window display
// shows the composed window on the page's canvas #screen (320 x 480 pixels,
// which the page's style scales to fill the viewport at 2 : 3); the headless
// one shows nothing, and so does the pictureless one, which is the same.
// Every context handed out is that one WebGL context, so GL state is shared:
// the instrument, with its one GL view, never tells.
// Leaves out: GL views with states of their own, other picture sizes.
#include <EGL/egl.h>
#include <SDL/SDL.h>
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "Compositor.h"
#include "DisplayHeadless.h"
#include "DisplayPictureless.h"
#include "DisplayWindow.h"
#include "UIScreen.h"
#include "UIWindow.h"

namespace {

constexpr int kPointsWide = UIScreen::kWidth;
constexpr int kPointsHigh = UIScreen::kHeight;

// The JavaScript below is not C++ to lay out.
// clang-format off
// The picture goes onto the page's canvas as it is: one pixel a point.
EM_JS(void, putPicture, (const uint8_t* rgba, int width, int height), {
  var screen = Module.zindleScreen;
  if (!screen) {
    var canvas = document.getElementById('screen');
    if (!canvas) return;
    canvas.width = width;
    canvas.height = height;
    screen = Module.zindleScreen = canvas.getContext('2d', {alpha: false});
  }
  var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  screen.putImageData(new ImageData(pixels, width, height), 0, 0);
  if (Module.onPicture) Module.onPicture();
});
// clang-format on

class WebDisplay : public DisplayBackend {
 public:
  explicit WebDisplay(bool onPage) : onPage_(onPage) {
    if (!onPage_) return;
    frame_.resize(size_t(kPointsWide) * kPointsHigh * 4);
    shown_.resize(frame_.size());
  }

  // A new handle each time, all of them the one WebGL context.
  void* createContext() override { return reinterpret_cast<void*>(++contexts_); }
  void destroyContext(void*) override {}
  bool makeCurrent(void*) override { return true; }
  void* procAddress(const char* name) override { return reinterpret_cast<void*>(eglGetProcAddress(name)); }
  // The page's style scales the canvas: input arrives in screen points.
  PictureFit fit() const override { return fitPicture(UIScreen::kWidth, UIScreen::kHeight); }

  // The whole picture, when it differs from the one the canvas shows.
  void show(const UIWindow& window, bool) override {
    if (!onPage_) return;
    composeWindow(window, frame_.data(), kPointsWide, kPointsHigh);
    if (showing_ && frame_ == shown_) return;
    putPicture(frame_.data(), kPointsWide, kPointsHigh);
    showing_ = true;
    frame_.swap(shown_);  // composing writes every pixel, so the old one may be written over
  }

 private:
  bool onPage_;
  intptr_t contexts_ = 0;
  std::vector<uint8_t> frame_;
  std::vector<uint8_t> shown_;  // what the canvas shows, once showing_
  bool showing_ = false;
};

std::unique_ptr<DisplayBackend> makeWebDisplay(bool onPage, std::string& reason) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    reason = std::string("no video: ") + SDL_GetError();
    return nullptr;
  }
  // The size of the canvas nobody sees; the views' framebuffers have their own
  // and no depth buffer. (The page's loader may have made this context already.)
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  if (!SDL_SetVideoMode(kPointsWide, kPointsHigh, 32, SDL_OPENGL)) {
    reason = "this browser gives the page no WebGL 2";
    return nullptr;
  }
  return std::make_unique<WebDisplay>(onPage);
}

}  // namespace

std::unique_ptr<DisplayBackend> makeWindowDisplay(const WindowRequest&, std::string& reason) {
  return makeWebDisplay(true, reason);
}

std::unique_ptr<DisplayBackend> makeHeadlessDisplay(std::string& reason) { return makeWebDisplay(false, reason); }

// In the browser every GL call goes to WebGL, with or without a context made
// current (no dispatch library drops them), so a run that shows nothing draws
// off the page all the same; the headless runner leaves out its unseen frames.
std::unique_ptr<DisplayBackend> makePicturelessDisplay() {
  std::string reason;
  return makeWebDisplay(false, reason);
}
