// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "PropertiesView.h"

#include "UIImage.h"
#include "UIScreen.h"
#include "UITouch.h"
#include "ExactMath.h"
#include "RhythmEngine.h"

namespace {

using Member = std::shared_ptr<UIImageView> PropertiesView::*;
using Setter = void (PropertiesView::*)(std::shared_ptr<UIImageView>);

// Pairs a member with its setter, so that one loop in initWithFrame can make both pictures and all
// the thumbs.
struct ImageViewEntry {
  Member member;
  Setter setter;
  const char* image;
  // For a thumb this is only a starting place and size: updateScreen moves its centre to the
  // slider's row constant, which need not match the y given here.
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

// The rows of the sliders, in three groups 32 points apart.
constexpr CGFloat kQuietRow = 56, kGenderRow = 88, kWeightRow = 120, kAgeRow = 152, kStableRow = 184, kBrokenRow = 216;
constexpr CGFloat kWhisperRow = 280, kSpeedRow = 312, kSingRow = 344;
constexpr CGFloat kPlanetRow = 408, kSurfaceRow = 440;

// The track runs from x 60 (value 0) to x 260 (value 1).
constexpr CGFloat kTrackLeft = 60, kTrackRight = 260;
// Start 60 and length 200, as doubles: fraction 0.5 lies at x 160.
constexpr double kTrackStart = kTrackLeft, kTrackLength = kTrackRight - kTrackLeft;

// Where on the track a thumb lies for `fraction` of its length, in double.
float trackX(double fraction) { return float(kTrackStart + kTrackLength * fraction); }

// Thumb positions are worked in double and rounded once.
double wide(const Shared<float>& v) { return double(float(v)); }
double wide(const Shared<int32_t>& v) { return double(int32_t(v)); }

}  // namespace

// Must succeed before updateScreen or touchesMoved runs, as both use the image views without a
// null check. The thumbs do not show the engine's values until updateScreen is called.
bool PropertiesView::initWithFrame(CGRect frame) {
  if (!UIView::initWithFrame(frame)) return false;
  for (const ImageViewEntry& entry : kImageViews) {
    auto view = std::make_shared<UIImageView>();
    view->initWithFrame(entry.frame);
    view->setImage(UIImage::imageNamed(entry.image));
    // Image views take no touches by default, and then no thumb could be told apart.
    view->setUserInteractionEnabled(true);
    (this->*entry.setter)(std::move(view));
    // The move above emptied `view`, so the member that the setter filled is passed instead.
    addSubview(this->*entry.member);
  }
  return true;
}

PropertiesView::~PropertiesView() = default;

// The picture not shown waits wholly beyond the bottom-right corner.
constexpr CGPoint kHiddenCentre = {UIScreen::kWidth + UIScreen::kCentre.x, UIScreen::kHeight + UIScreen::kCentre.y};

// Each thumb's position undoes the formula with which touchesMoved writes its parameter, so the
// two must change together. Where a slider writes several voices or parameters, one of them is
// read back for all. Nothing is clamped here: a value outside the slider's span puts its thumb off
// the track.
void PropertiesView::updateScreen() {
  if (alien == 0) {
    alienBackgroundImageView->setCenter(kHiddenCentre);
    backgroundImageView->setCenter(UIScreen::kCentre);
  } else {
    backgroundImageView->setCenter(kHiddenCentre);
    alienBackgroundImageView->setCenter(UIScreen::kCentre);
  }

  // The default 0.6 gives 0.5 of the track, x 160.
  quietImageView->setCenter(CGPointMake(trackX(wide(masterVolume) - 0.1), kQuietRow));
  genderImageView->setCenter(CGPointMake(trackX(wide(base)), kGenderRow));
  weightImageView->setCenter(CGPointMake(trackX(wide(sampleVolume[1])), kWeightRow));
  ageImageView->setCenter(CGPointMake(trackX(wide(sampleVolume[3]) * 2.0), kAgeRow));
  stableImageView->setCenter(CGPointMake(trackX(wide(range)), kStableRow));
  // The ceiling runs backwards: 65536 lies at x 60, 32768 at x 160 and 0 at x 260.
  brokenImageView->setCenter(CGPointMake(
      float(kTrackStart + (kTrackLength + (wide(sampleDistortion[0]) * (-1.0 / 65536.0)) * kTrackLength)), kBrokenRow));
  whisperImageView->setCenter(CGPointMake(trackX(1.1 - wide(sampleAttack[0])), kWhisperRow));
  speedImageView->setCenter(CGPointMake(trackX(wide(sampleDecay[0]) * 8.0), kSpeedRow));
  singImageView->setCenter(CGPointMake(trackX(wide(sampleRelease[0]) - 0.01), kSingRow));
  // The division is in double; between integers, any rate below the maximum would give 0.
  planetImageView->setCenter(CGPointMake(trackX(wide(delayRate) / double(kMaxDelayRate)), kPlanetRow));
  surfaceImageView->setCenter(CGPointMake(trackX(1.5 * wide(delayFeedback)), kSurfaceRow));
}

// Only the finger's x counts; y stays on the thumb's row. The thumb is chosen by the view the
// touch began in, so a drag keeps its slider even when the finger strays over another row.
void PropertiesView::touchesMoved(const NSSet&, UIEvent* event) {
  UITouch* touch = event ? event->allTouches().anyObject() : nullptr;
  if (!touch) return;
  CGFloat x = touch->locationInView(this).x;
  // Clamped before the division, so `e` stays within 0 to 1 and the formulas below keep their
  // spans: x 110 gives 0.25, x 300 gives 1.
  if (x > kTrackRight) x = kTrackRight;
  if (x < kTrackLeft) x = kTrackLeft;
  const float e = float((double(x) - kTrackStart) / kTrackLength);
  const UIView* began = touch->view();

  if (began == quietImageView.get()) {
    quietImageView->setCenter(CGPointMake(x, kQuietRow));
    masterVolume = float(double(e) + 0.1);
  } else if (began == genderImageView.get()) {
    genderImageView->setCenter(CGPointMake(x, kGenderRow));
    // Raises the pitch at the bottom edge while fading from the sine (voice 2) to the saw (voice
    // 0): at 0.25 the saw has volume 0.25, the sine 0.75 and its resonance value is 0.375.
    base = e;
    sampleVolume[2] = 1.0f - e;
    sampleVolume[0] = e;
    sampleResonance[2] = float(0.5 + double(e) * -0.5);
  } else if (began == weightImageView.get()) {
    weightImageView->setCenter(CGPointMake(x, kWeightRow));
    sampleVolume[1] = e;
  } else if (began == ageImageView.get()) {
    ageImageView->setCenter(CGPointMake(x, kAgeRow));
    sampleVolume[3] = e * 0.5f;
  } else if (began == stableImageView.get()) {
    stableImageView->setCenter(CGPointMake(x, kStableRow));
    // pitchIncrementAt adds 0.1 to this, so even at 0 the pitch still climbs with height.
    range = e;
  } else if (began == brokenImageView.get()) {
    brokenImageView->setCenter(CGPointMake(x, kBrokenRow));
    // Only the saw and the sine are clipped by this slider.
    sampleDistortion[0] = truncSat((1.0 - double(e)) * 65536.0);
    // At 0.75 the ceiling is 16384. renderVoice cuts only values above it, so negative peaks pass
    // unchanged.
    sampleDistortion[2] = truncSat((1.0 - double(e)) * 65536.0);
  }

  if (began == whisperImageView.get()) {
    whisperImageView->setCenter(CGPointMake(x, kWhisperRow));
    // Further right is slower. stepEnvelope adds a tenth of this per step: 1.1 passes full
    // amplitude in 10 steps, about 29 ms, while 0.1 takes about ten times as long.
    for (int v = 0; v < kVoices; ++v) sampleAttack[v] = float(1.1 - double(e));
  } else if (began == speedImageView.get()) {
    speedImageView->setCenter(CGPointMake(x, kSpeedRow));
    // At most 0.125, a fall of 0.0125 per envelope step. At 0 the amplitude does not fall, and the
    // note holds until it is released.
    for (int v = 0; v < kVoices; ++v) sampleDecay[v] = e * 0.125f;
  } else if (began == singImageView.get()) {
    singImageView->setCenter(CGPointMake(x, kSingRow));
    // The 0.01 keeps the release from standing still: at the left end the amplitude still falls by
    // 0.001 a step, about 2.9 seconds from full to silence.
    for (int v = 0; v < kVoices; ++v) sampleRelease[v] = float(double(e) + 0.01);
  }

  if (began == planetImageView.get()) {
    planetImageView->setCenter(CGPointMake(x, kPlanetRow));
    delayRate = truncSat(e * float(kMaxDelayRate));
    // Must follow the new delayRate, which it reads: it sets the write index half the rate ahead
    // of the read index, so rate 1000 with delayOutput 300 gives delayInput 800.
    placeEchoWriteIndex();
  } else if (began == surfaceImageView.get()) {
    surfaceImageView->setCenter(CGPointMake(x, kSurfaceRow));
    // At most two thirds. The callback scales what it writes into the ring by this, so staying
    // below 1 makes repeated echoes die away.
    delayFeedback = e / 1.5f;
  }
}
