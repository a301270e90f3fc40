// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Images: PNG files of the application loaded by name, decoded with libpng.
//
// Implements: imageNamed (from homeDirectory() + "/Zindle.app/", cached by
// name like the phone does; a missing or unreadable file gives nullptr and
// one line on stderr naming it and why, and one that is there but cannot be
// read stays nullptr for the whole run, said once),
// imageWithContentsOfFile, the size in pixels, RGBA8 pixels with straight
// (not premultiplied) alpha, whether the file had an alpha channel.
// Leaves out: scale factors, other file formats, purging the cache.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Geometry.h"

class UIImage {
 public:
  static std::shared_ptr<UIImage> imageNamed(const std::string& name);
  static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);
  // Built from pixels already in memory (tests, generated art).
  static std::shared_ptr<UIImage> imageWithRGBA(int width, int height, std::vector<uint8_t> rgba, bool hasAlpha);

  CGSize size() const { return CGSize{CGFloat(width_), CGFloat(height_)}; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool hasAlpha() const { return hasAlpha_; }
  // Every pixel fully opaque (whether or not the file had an alpha channel).
  bool isOpaque() const { return opaque_; }
  // Rows top to bottom, 4 bytes a pixel, straight alpha.
  const std::vector<uint8_t>& rgba() const { return rgba_; }

 private:
  int width_ = 0;
  int height_ = 0;
  bool hasAlpha_ = false;
  bool opaque_ = true;
  std::vector<uint8_t> rgba_;
};
