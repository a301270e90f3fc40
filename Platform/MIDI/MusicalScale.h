// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Scales and note names on MIDI note numbers (60 is C4, 69 is A4), and the
// screen's pitch axis.
//
// Implements: five scales on any root (chromatic, major, natural minor,
// major pentatonic, blues), written "major:D", "minor:F#", "blues:Bb" (the
// root C to B with # or the sharp sign, b or the flat sign; C when left out);
// note names as a player reads them ("C4", "F♯3", "B♭2", "C-1"), black keys
// spelt the way they are most often written; the pitch axis, linear or even
// ("even:4"). Microtones come from a Tuning (Tuning.h).
// Leaves out: modes, spelling a note by its key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class ScaleKind : uint8_t { Chromatic, Major, Minor, Pentatonic, Blues };

struct MusicalScale {
  ScaleKind kind = ScaleKind::Chromatic;
  uint8_t root = 0;  // pitch class, 0 (C) to 11 (B)

  bool contains(int note) const;
  bool operator==(const MusicalScale&) const = default;
};

// The screen's pitch axis: linear in frequency, or even, the same height
// for every octave, spanning `octaves` octaves below the linear axis's top
// pitch.
struct PitchAxisChoice {
  static constexpr int kDefaultOctaves = 4;
  static constexpr int kMostOctaves = 10;
  bool even = false;
  int octaves = kDefaultOctaves;  // with `even`

  bool operator==(const PitchAxisChoice&) const = default;
};

// "major:D" and the like; false for anything else.
bool parseMusicalScale(std::string_view text, MusicalScale& scale);
// The words that parse back to `scale` ("chromatic", "major:D", "minor:F#").
std::string scaleWords(const MusicalScale& scale);
// As a title names it: "chromatic", "D major", "F♯ minor".
std::string scaleTitle(const MusicalScale& scale);
// What a refused scale is told, after its own words.
constexpr const char* kScaleForms =
    "chromatic, major, minor, pentatonic or blues, with an optional root after a colon (major:D, minor:F#)";

// "linear", "even" (kDefaultOctaves) or "even:N", N from 1 to kMostOctaves;
// false for anything else.
bool parsePitchAxis(std::string_view text, PitchAxisChoice& axis);
// The words that parse back to `axis` ("linear", "even:4").
std::string pitchAxisWords(const PitchAxisChoice& axis);
constexpr const char* kPitchAxisForms = "linear, even or even:OCTAVES (1 to 10 octaves; even alone: 4)";

// "C4", "F♯3", "B♭2"; note 0 is "C-1". UTF-8.
std::string noteName(int note);
