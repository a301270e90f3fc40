// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "UIFixture.h"

#include <sys/stat.h>

#include "Compositor.h"
#include "PNGFile.h"
#include "UIScreen.h"

// Sets up an instrument that tests can draw and touch. The images are filled with one flat colour
// each, so a pixel of the frame can tell which image drew it. Instrument puts the view in a window
// and sends it touches; frame() draws, composes the window and returns a Screen to read pixels
// from.
void writeFlatPNG(const std::string& path, int width, int height, Rgb colour, uint8_t alpha) {
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = colour.r, rgba[i + 1] = colour.g, rgba[i + 2] = colour.b, rgba[i + 3] = alpha;
  }
  std::string reason;
  writePNG(path, rgba.data(), width, height, reason);
}

void writeFixtureArt(const std::string& dir, const std::string& skip) {
  const std::string app = dir + "/Zindle.app";
  mkdir(app.c_str(), 0755);
  struct Art {
    const char* name;
    int width, height;
    Rgb colour;
  };
  const Art art[] = {
      {"ZindleGrid.png", 320, 480, kGridColour},
      {"Title.png", 64, 32, kTitleColour},
      {"scope.png", 2, 2, kDotColour},
      {"EnglishSettings.png", 320, 480, kEnglishColour},
      {"AlienSettings.png", 320, 480, kAlienColour},
      {"slider.png", 32, 32, kThumbColour},
  };
  for (const Art& a : art) {
    std::string path = app + "/" + a.name;
    // Deleted, not just left unwritten, so that an image from an earlier call is gone too.
    if (skip == a.name) {
      std::remove(path.c_str());
      continue;
    }
    writeFlatPNG(path, a.width, a.height, a.colour);
  }
}

Rgb Screen::at(int x, int y) const {
  // Rows are 320 pixels of 4 bytes, so (10, 2) starts at byte 2600. The caller keeps x and y in
  // range.
  const uint8_t* p = &rgba[(size_t(y) * 320 + size_t(x)) * 4];
  return Rgb{p[0], p[1], p[2]};
}

Instrument::Instrument() {
  window = std::make_shared<UIWindow>();
  auto v = std::make_shared<EAGLView>();
  NSCoder coder{UIScreen::mainScreen()->bounds()};
  // On failure view stays empty, so a caller must test it before frame(), which uses it unchecked.
  if (!v->initWithCoder(&coder)) return;
  view = v;
  window->addSubview(view);
  window->makeKeyAndVisible();
}

Instrument::~Instrument() {
  if (view) view->stopAnimation();
}

void Instrument::down(float x, float y) { window->sendTouch(1, UITouchPhase::Began, CGPoint{x, y}); }
void Instrument::move(float x, float y) { window->sendTouch(1, UITouchPhase::Moved, CGPoint{x, y}); }
void Instrument::up(float x, float y) { window->sendTouch(1, UITouchPhase::Ended, CGPoint{x, y}); }

Screen Instrument::frame() {
  // Drawn first, so that the composed window holds this frame.
  view->drawView();
  return Screen{composeWindow(*window)};
}
