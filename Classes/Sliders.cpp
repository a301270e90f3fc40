// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "Sliders.h"

#include "ExactMath.h"
#include "RhythmEngine.h"

// The rows of the sliders, in three groups 32 points apart.
const std::array<SliderInfo, kSliders> kSliderInfo = {{
    {Slider::quiet, "quiet", 56},
    {Slider::gender, "gender", 88},
    {Slider::weight, "weight", 120},
    {Slider::age, "age", 152},
    {Slider::stable, "stable", 184},
    {Slider::broken, "broken", 216},
    {Slider::whisper, "whisper", 280},
    {Slider::speed, "speed", 312},
    {Slider::sing, "sing", 344},
    {Slider::planet, "planet", 408},
    {Slider::surface, "surface", 440},
}};

namespace {

constexpr double kTrackStart = kTrackLeft, kTrackLength = kTrackRight - kTrackLeft;

// Where on the track a thumb lies for `fraction` of its length, in double.
float trackX(double fraction) { return float(kTrackStart + kTrackLength * fraction); }

// Thumb positions are worked in double and rounded once.
double wide(const Shared<float>& v) { return double(float(v)); }
double wide(const Shared<int32_t>& v) { return double(int32_t(v)); }

}  // namespace

// The clamped x becomes a fraction e from 0 to 1, so x 160 gives (160 - 60) / 200 = 0.5, and each
// case scales e into its parameter's own range. sliderThumbX undoes these formulas, so the two
// switches have to change together.
void moveSlider(Slider slider, CGFloat x) {
  if (x > kTrackRight) x = kTrackRight;
  if (x < kTrackLeft) x = kTrackLeft;
  const float e = float((double(x) - kTrackStart) / kTrackLength);
  switch (slider) {
    // The offset keeps the volume above zero at the left end: it runs from 0.1 to 1.1, and the
    // default 0.6 belongs to x 160, mid-track.
    case Slider::quiet: masterVolume = float(double(e) + 0.1); break;
    case Slider::gender:
      // base keeps e unscaled for sliderThumbX to read back, while the saw fades in as the sine
      // fades out: e 0.25 gives them volumes 0.25 and 0.75, and the sine a resonance of 0.375.
      base = e;
      sampleVolume[2] = 1.0f - e;
      sampleVolume[0] = e;
      sampleResonance[2] = float(0.5 + double(e) * -0.5);
      break;
    case Slider::weight: sampleVolume[1] = e; break;
    case Slider::age: sampleVolume[3] = e * 0.5f; break;
    case Slider::stable: range = e; break;
    case Slider::broken:
      // Only the saw and the sine are clipped by this slider.
      sampleDistortion[0] = truncSat((1.0 - double(e)) * 65536.0);
      sampleDistortion[2] = truncSat((1.0 - double(e)) * 65536.0);
      break;
    case Slider::whisper:
      for (int v = 0; v < kVoices; ++v) sampleAttack[v] = float(1.1 - double(e));
      break;
    case Slider::speed:
      for (int v = 0; v < kVoices; ++v) sampleDecay[v] = e * 0.125f;
      break;
    case Slider::sing:
      for (int v = 0; v < kVoices; ++v) sampleRelease[v] = float(double(e) + 0.01);
      break;
    case Slider::planet:
      delayRate = truncSat(e * float(kMaxDelayRate));
      placeEchoWriteIndex();
      break;
    case Slider::surface: delayFeedback = e / 1.5f; break;
  }
}

// The result is not held to the track: a stored value outside the slider's span puts the thumb
// beyond an end, as masterVolume 0 gives 60 + 200 * -0.1 = 40.
CGFloat sliderThumbX(Slider slider) {
  switch (slider) {
    case Slider::quiet: return trackX(wide(masterVolume) - 0.1);
    case Slider::gender: return trackX(wide(base));
    case Slider::weight: return trackX(wide(sampleVolume[1]));
    case Slider::age: return trackX(wide(sampleVolume[3]) * 2.0);
    case Slider::stable: return trackX(wide(range));
    case Slider::broken:
      return float(kTrackStart + (kTrackLength + (wide(sampleDistortion[0]) * (-1.0 / 65536.0)) * kTrackLength));
    // Voice 0 stands for all the voices in this case and the next two, because moveSlider gives
    // them one value; where loaded values differ, the thumb shows only voice 0's.
    case Slider::whisper: return trackX(1.1 - wide(sampleAttack[0]));
    case Slider::speed: return trackX(wide(sampleDecay[0]) * 8.0);
    case Slider::sing: return trackX(wide(sampleRelease[0]) - 0.01);
    case Slider::planet: return trackX(wide(delayRate) / double(kMaxDelayRate));
    case Slider::surface: return trackX(1.5 * wide(delayFeedback));
  }
  // Reached only by a value that is none of the enumerators, since each case returns.
  return kTrackLeft;
}
