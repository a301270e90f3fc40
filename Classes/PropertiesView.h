// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The settings overlay: two pictures of labels (English and alien) and eleven
// thumbs dragged sideways along their rows, each writing its engine
// parameters as it moves. It keeps no copy of them: it reads the engine when
// it opens and writes the engine on every move.
#pragma once

#include <memory>

#include "UIImageView.h"
#include "UIView.h"

class PropertiesView : public UIView {
 public:
  // false: no base view; nothing was made.
  bool initWithFrame(CGRect frame);
  ~PropertiesView() override;

  void updateScreen();
  void touchesMoved(const NSSet& touches, UIEvent* event) override;

  void setBackgroundImageView(std::shared_ptr<UIImageView> view) { backgroundImageView = std::move(view); }
  void setAlienBackgroundImageView(std::shared_ptr<UIImageView> view) { alienBackgroundImageView = std::move(view); }
  void setQuietImageView(std::shared_ptr<UIImageView> view) { quietImageView = std::move(view); }
  void setGenderImageView(std::shared_ptr<UIImageView> view) { genderImageView = std::move(view); }
  void setWeightImageView(std::shared_ptr<UIImageView> view) { weightImageView = std::move(view); }
  void setAgeImageView(std::shared_ptr<UIImageView> view) { ageImageView = std::move(view); }
  void setStableImageView(std::shared_ptr<UIImageView> view) { stableImageView = std::move(view); }
  void setBrokenImageView(std::shared_ptr<UIImageView> view) { brokenImageView = std::move(view); }
  void setWhisperImageView(std::shared_ptr<UIImageView> view) { whisperImageView = std::move(view); }
  void setSpeedImageView(std::shared_ptr<UIImageView> view) { speedImageView = std::move(view); }
  void setSingImageView(std::shared_ptr<UIImageView> view) { singImageView = std::move(view); }
  void setPlanetImageView(std::shared_ptr<UIImageView> view) { planetImageView = std::move(view); }
  void setSurfaceImageView(std::shared_ptr<UIImageView> view) { surfaceImageView = std::move(view); }

  std::shared_ptr<UIImageView> backgroundImageView;
  std::shared_ptr<UIImageView> alienBackgroundImageView;
  std::shared_ptr<UIImageView> quietImageView;
  std::shared_ptr<UIImageView> genderImageView;
  std::shared_ptr<UIImageView> weightImageView;
  std::shared_ptr<UIImageView> ageImageView;
  std::shared_ptr<UIImageView> stableImageView;
  std::shared_ptr<UIImageView> brokenImageView;
  std::shared_ptr<UIImageView> whisperImageView;
  std::shared_ptr<UIImageView> speedImageView;
  std::shared_ptr<UIImageView> singImageView;
  std::shared_ptr<UIImageView> planetImageView;
  std::shared_ptr<UIImageView> surfaceImageView;
};
