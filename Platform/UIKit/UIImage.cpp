// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "UIImage.h"

#include <unistd.h>

#include <map>

#include "Folders.h"
#include "NSLog.h"
#include "PNGFile.h"

static std::map<std::string, std::shared_ptr<UIImage>>& cache() {
  static std::map<std::string, std::shared_ptr<UIImage>> images;
  return images;
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
  std::string path = homeDirectory() + "/Zindle.app/" + name;
  auto found = cache().find(path);
  if (found != cache().end()) return found->second;
  PNGPixels pixels;
  std::string reason;
  std::shared_ptr<UIImage> image;
  if (readPNG(path, pixels, reason)) {
    image = imageWithRGBA(pixels.width, pixels.height, std::move(pixels.rgba), pixels.hasAlpha);
  } else {
    // The application runs on without it.
    say("cannot load the image " + reason);  // the reason names the file
  }
  // A missing file is not remembered: it may turn up later. A file that is
  // there but fails is, so that it is neither decoded nor reported again at
  // every use.
  if (image || access(path.c_str(), F_OK) == 0) cache()[path] = image;
  return image;
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
  PNGPixels pixels;
  std::string reason;
  if (!readPNG(path, pixels, reason)) return nullptr;
  return imageWithRGBA(pixels.width, pixels.height, std::move(pixels.rgba), pixels.hasAlpha);
}

std::shared_ptr<UIImage> UIImage::imageWithRGBA(int width, int height, std::vector<uint8_t> rgba, bool hasAlpha) {
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return nullptr;
  auto image = std::make_shared<UIImage>();
  image->width_ = width;
  image->height_ = height;
  image->hasAlpha_ = hasAlpha;
  image->rgba_ = std::move(rgba);
  if (hasAlpha)
    for (size_t i = 3; i < image->rgba_.size() && image->opaque_; i += 4) image->opaque_ = image->rgba_[i] == 255;
  return image;
}
