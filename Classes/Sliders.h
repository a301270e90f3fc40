// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The overlay's eleven sliders without the overlay: where each one's row
// lies, its stem (which is also its English label), the engine parameters its thumb
// writes at an x, and where the current parameters place that thumb. The
// overlay moves its thumbs through these, and so does anything else that
// sets the voice as a slider would (a plugin's control ports).
#pragma once

#include <array>
#include <cstddef>

#include "Geometry.h"

enum class Slider { quiet, gender, weight, age, stable, broken, whisper, speed, sing, planet, surface };
constexpr size_t kSliders = 11;

struct SliderInfo {
  Slider slider;
  const char* stem;  // the thumb's member is <stem>ImageView; the English label art writes it too
  CGFloat row;       // the y of the thumb's centre
};
// In the overlay's order, top to bottom.
extern const std::array<SliderInfo, kSliders> kSliderInfo;

// The track runs from x 60 (value 0) to x 260 (value 1).
constexpr CGFloat kTrackLeft = 60, kTrackRight = 260;

// Writes the slider's parameters for a thumb at `x` (held to the track).
void moveSlider(Slider slider, CGFloat x);
// The x at which the current parameters place the slider's thumb.
CGFloat sliderThumbX(Slider slider);
