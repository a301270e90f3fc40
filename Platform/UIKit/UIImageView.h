// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Image views: a view that shows one image scaled to its frame.
//
// Implements: initWithFrame, image / setImage, and the phone's default of
// taking no touches until setUserInteractionEnabled(true).
// Leaves out: content modes other than scale-to-fill, animation images,
// highlighted images.
#pragma once

#include <memory>

#include "UIImage.h"
#include "UIView.h"

class UIImageView : public UIView {
 public:
  UIImageView() { setUserInteractionEnabled(false); }

  const std::shared_ptr<UIImage>& image() const { return image_; }
  void setImage(std::shared_ptr<UIImage> image) { image_ = std::move(image); }

 private:
  std::shared_ptr<UIImage> image_;
};
