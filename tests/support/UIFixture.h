// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The instrument under test: fixture art in a temporary resources folder and
// a window holding a real EAGLView, on whatever display is open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EAGLView.h"
#include "PropertiesView.h"
#include "UIWindow.h"

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Each piece of fixture art has its own flat colour, so one pixel tells what
// lies on top there.
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGridColour{0, 0, 96};      // ZindleGrid.png, 320 x 480
constexpr Rgb kTitleColour{200, 0, 0};    // Title.png, 64 x 32
constexpr Rgb kDotColour{255, 255, 255};  // scope.png, 2 x 2
constexpr Rgb kEnglishColour{0, 160, 0};  // EnglishSettings.png, 320 x 480
constexpr Rgb kAlienColour{160, 0, 160};  // AlienSettings.png, 320 x 480
constexpr Rgb kThumbColour{255, 220, 0};  // slider.png, 32 x 32

// Writes the six images into <dir>/Zindle.app/. `skip` names one to leave out.
void writeFixtureArt(const std::string& dir, const std::string& skip = "");
void writeFlatPNG(const std::string& path, int width, int height, Rgb colour, uint8_t alpha = 255);

struct Screen {
  std::vector<uint8_t> rgba;
  Rgb at(int x, int y) const;
};

class Instrument {
 public:
  Instrument();  // window + view, made key and laid out (one frame drawn)
  ~Instrument();
  bool made() const { return view != nullptr; }

  void down(float x, float y);
  void move(float x, float y);
  void up(float x, float y);
  void tap(float x, float y) {
    down(x, y);
    up(x, y);
  }
  // Draws a frame and composes the window.
  Screen frame();

  std::shared_ptr<UIWindow> window;
  std::shared_ptr<EAGLView> view;
};
