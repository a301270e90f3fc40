// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "PropertiesView.h"

#include "UIImage.h"
#include "UIScreen.h"
#include "UITouch.h"
#include "RhythmEngine.h"
#include "Sliders.h"

namespace {

using Member = std::shared_ptr<UIImageView> PropertiesView::*;
using Setter = void (PropertiesView::*)(std::shared_ptr<UIImageView>);

// One row of the build table. setter and member must name the same view, since initWithFrame
// stores the new view through the one and reads it back through the other to add it as a subview.
struct ImageViewEntry {
  Member member;
  Setter setter;
  const char* image;
  // Gives a thumb its size, but its place only until updateScreen moves its centre: {160, 32} with
  // size {32, 32} starts centred on (176, 48).
  CGRect frame;
};

// In order of creation, which is also the order of stacking: both label
// pictures lie beneath every thumb.
const ImageViewEntry kImageViews[] = {
    {&PropertiesView::backgroundImageView,
     &PropertiesView::setBackgroundImageView,
     "EnglishSettings.png",
     {{0, 0}, {UIScreen::kWidth, UIScreen::kHeight}}},
    {&PropertiesView::alienBackgroundImageView,
     &PropertiesView::setAlienBackgroundImageView,
     "AlienSettings.png",
     {{0, 0}, {UIScreen::kWidth, UIScreen::kHeight}}},
    {&PropertiesView::quietImageView, &PropertiesView::setQuietImageView, "slider.png", {{160, 32}, {32, 32}}},
    {&PropertiesView::genderImageView, &PropertiesView::setGenderImageView, "slider.png", {{160, 96}, {32, 32}}},
    {&PropertiesView::weightImageView, &PropertiesView::setWeightImageView, "slider.png", {{160, 128}, {32, 32}}},
    {&PropertiesView::ageImageView, &PropertiesView::setAgeImageView, "slider.png", {{160, 170}, {32, 32}}},
    {&PropertiesView::stableImageView, &PropertiesView::setStableImageView, "slider.png", {{160, 132}, {32, 32}}},
    {&PropertiesView::brokenImageView, &PropertiesView::setBrokenImageView, "slider.png", {{160, 360}, {32, 32}}},
    {&PropertiesView::whisperImageView, &PropertiesView::setWhisperImageView, "slider.png", {{160, 246}, {32, 32}}},
    {&PropertiesView::speedImageView, &PropertiesView::setSpeedImageView, "slider.png", {{160, 284}, {32, 32}}},
    {&PropertiesView::singImageView, &PropertiesView::setSingImageView, "slider.png", {{160, 322}, {32, 32}}},
    {&PropertiesView::planetImageView, &PropertiesView::setPlanetImageView, "slider.png", {{160, 436}, {32, 32}}},
    {&PropertiesView::surfaceImageView, &PropertiesView::setSurfaceImageView, "slider.png", {{160, 474}, {32, 32}}},
};

// Each thumb and the slider it moves, in the overlay's order.
const Member kThumbs[kSliders] = {
    &PropertiesView::quietImageView,   &PropertiesView::genderImageView,  &PropertiesView::weightImageView,
    &PropertiesView::ageImageView,     &PropertiesView::stableImageView,  &PropertiesView::brokenImageView,
    &PropertiesView::whisperImageView, &PropertiesView::speedImageView,   &PropertiesView::singImageView,
    &PropertiesView::planetImageView,  &PropertiesView::surfaceImageView,
};

}  // namespace

// Must have returned true before updateScreen or touchesMoved runs: both use the image views
// without a null check, and these stay null when the base view fails.
bool PropertiesView::initWithFrame(CGRect frame) {
  if (!UIView::initWithFrame(frame)) return false;
  for (const ImageViewEntry& entry : kImageViews) {
    auto view = std::make_shared<UIImageView>();
    view->initWithFrame(entry.frame);
    view->setImage(UIImage::imageNamed(entry.image));
    // Image views take no touches by default, and then no thumb could be told apart.
    view->setUserInteractionEnabled(true);
    (this->*entry.setter)(std::move(view));
    // Read back from the member, because the local pointer was emptied when it was moved into the
    // setter.
    addSubview(this->*entry.member);
  }
  return true;
}

PropertiesView::~PropertiesView() = default;

// The picture not shown waits wholly beyond the bottom-right corner.
constexpr CGPoint kHiddenCentre = {UIScreen::kWidth + UIScreen::kCentre.x, UIScreen::kHeight + UIScreen::kCentre.y};

// Brings the overlay in line with the engine's present values. Nothing here watches the engine, so
// a value changed elsewhere shows only after another call.
void PropertiesView::updateScreen() {
  // Any value but 0 selects the alien picture, so an odd number from a settings file still shows
  // exactly one of the two.
  if (alien == 0) {
    alienBackgroundImageView->setCenter(kHiddenCentre);
    backgroundImageView->setCenter(UIScreen::kCentre);
  } else {
    backgroundImageView->setCenter(kHiddenCentre);
    alienBackgroundImageView->setCenter(UIScreen::kCentre);
  }

  // The index i alone pairs a thumb with its slider: kThumbs and kSliderInfo must keep the same
  // order, or a thumb would show and change another slider's parameter.
  for (size_t i = 0; i < kSliders; ++i) {
    const SliderInfo& info = kSliderInfo[i];
    (this->*kThumbs[i])->setCenter(CGPointMake(sliderThumbX(info.slider), info.row));
  }
}

// Takes one touch from the whole event and ignores the set passed in, so with several fingers down
// a call moves at most one thumb.
void PropertiesView::touchesMoved(const NSSet&, UIEvent* event) {
  UITouch* touch = event ? event->allTouches().anyObject() : nullptr;
  if (!touch) return;
  CGFloat x = touch->locationInView(this).x;
  // A finger may run past either end of the track; the thumb stops there, and moveSlider gets the
  // same limited x.
  if (x > kTrackRight) x = kTrackRight;
  if (x < kTrackLeft) x = kTrackLeft;
  // The view where the touch began, not the one now under the finger, so a drag keeps its thumb
  // while it strays over other rows. A touch that began on a label picture matches no thumb and
  // changes nothing.
  const UIView* began = touch->view();
  for (size_t i = 0; i < kSliders; ++i) {
    if (began != (this->*kThumbs[i]).get()) continue;
    const SliderInfo& info = kSliderInfo[i];
    (this->*kThumbs[i])->setCenter(CGPointMake(x, info.row));
    moveSlider(info.slider, x);
    return;
  }
}
