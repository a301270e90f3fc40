// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "MusicalScale.h"

#include <array>

namespace {

// Tells which notes belong to a scale, and turns scales, pitch axes and note numbers into words,
// the first two also back from them. One table gives each scale kind its name and a 12-bit mask;
// membership, parsing and wording all read it, so they cannot disagree. The parsers build their
// result aside and assign it on success, leaving the caller's value untouched when they refuse.
constexpr int kSemitones = 12;

struct ScaleForm {
  ScaleKind kind;
  const char* name;
  uint16_t steps;  // bit k: k semitones above the root is in the scale
};

// Blues, for one: 1 + 8 + 32 + 64 + 128 + 1024 = 0x4e9. Steps must stay below 16 to fit.
constexpr uint16_t bits(std::initializer_list<int> steps) {
  uint16_t out = 0;
  for (int s : steps) out = uint16_t(out | (1u << s));
  return out;
}

constexpr ScaleForm kScales[] = {
    {ScaleKind::Chromatic, "chromatic", 0xfff},
    {ScaleKind::Major, "major", bits({0, 2, 4, 5, 7, 9, 11})},
    {ScaleKind::Minor, "minor", bits({0, 2, 3, 5, 7, 8, 10})},
    {ScaleKind::Pentatonic, "pentatonic", bits({0, 2, 4, 7, 9})},
    {ScaleKind::Blues, "blues", bits({0, 3, 5, 6, 7, 10})},
};

const ScaleForm& formOf(ScaleKind kind) {
  for (const ScaleForm& f : kScales)
    if (f.kind == kind) return f;
  // A kind without a row falls back to the first one, so chromatic has to stay at the top.
  return kScales[0];
}

// The spelling a lead sheet most often uses for each pitch class.
constexpr std::array<const char*, kSemitones> kAsciiNames = {"C",  "C#", "D",  "Eb", "E",  "F",
                                                             "F#", "G",  "Ab", "A",  "Bb", "B"};
constexpr std::array<const char*, kSemitones> kNames = {"C",  "C♯", "D",  "E♭", "E",  "F",
                                                        "F♯", "G",  "A♭", "A",  "B♭", "B"};

// C D E F G A B as pitch classes.
constexpr std::array<int, 7> kLetterClasses = {9, 11, 0, 2, 4, 5, 7};  // from A

bool parseRoot(std::string_view text, uint8_t& root) {
  if (text.empty() || text[0] < 'A' || text[0] > 'G') return false;
  int pitch = kLetterClasses[size_t(text[0] - 'A')];
  std::string_view sign = text.substr(1);
  // The sharp and flat signs take several bytes in UTF-8, so the whole remainder is compared, not
  // one character.
  if (sign == "#" || sign == "♯") {
    ++pitch;
  } else if (sign == "b" || sign == "♭") {
    --pitch;
  } else if (!sign.empty()) {
    return false;
  }
  // Wraps both ways: Cb is 0 - 1 + 12 = 11 (B), and B# is 12 + 12 = 24, which gives 0 (C).
  root = uint8_t((pitch + kSemitones) % kSemitones);
  return true;
}

}  // namespace

bool MusicalScale::contains(int note) const {
  // % keeps the sign of its left side, hence the second round: note 0 with root 2 gives -2, then
  // 10.
  const int step = ((note - root) % kSemitones + kSemitones) % kSemitones;
  return (formOf(kind).steps >> step) & 1;
}

bool parseMusicalScale(std::string_view text, MusicalScale& scale) {
  const size_t colon = text.find(':');
  const std::string_view name = text.substr(0, colon);
  MusicalScale out;
  // "major" alone keeps root C, but "major:" is refused, as parseRoot takes no empty text.
  if (colon != std::string_view::npos && !parseRoot(text.substr(colon + 1), out.root)) return false;
  for (const ScaleForm& f : kScales) {
    if (name == f.name) {
      out.kind = f.kind;
      scale = out;
      return true;
    }
  }
  return false;
}

std::string scaleWords(const MusicalScale& scale) {
  std::string words = formOf(scale.kind).name;
  // The root is left out only for chromatic on C; major on C gives "major:C".
  if (scale.kind != ScaleKind::Chromatic || scale.root != 0) words += std::string(":") + kAsciiNames[scale.root];
  return words;
}

std::string scaleTitle(const MusicalScale& scale) {
  if (scale.kind == ScaleKind::Chromatic) return formOf(scale.kind).name;
  return std::string(kNames[scale.root]) + " " + formOf(scale.kind).name;
}

bool parsePitchAxis(std::string_view text, PitchAxisChoice& axis) {
  if (text == "linear") {
    axis = PitchAxisChoice{};
    return true;
  }
  constexpr std::string_view kEven = "even";
  // substr stops at the end of the text, so one shorter than "even" just compares unequal.
  if (text.substr(0, kEven.size()) != kEven) return false;
  std::string_view rest = text.substr(kEven.size());
  PitchAxisChoice out{true, PitchAxisChoice::kDefaultOctaves};
  if (!rest.empty()) {
    // One digit, or 10.
    const bool one = rest.size() == 2 && rest[1] >= '1' && rest[1] <= '9';
    // "even:0" and "even:11" match neither form and are refused.
    const bool ten = rest == ":10";
    if (rest[0] != ':' || !(one || ten)) return false;
    out.octaves = ten ? PitchAxisChoice::kMostOctaves : rest[1] - '0';
  }
  axis = out;
  return true;
}

std::string pitchAxisWords(const PitchAxisChoice& axis) {
  return axis.even ? "even:" + std::to_string(axis.octaves) : "linear";
}

std::string noteName(int note) {
  // 61 / 12 - 1 = 4 and 61 % 12 = 1 make C♯4. The note must not be negative, or the remainder
  // would index outside the names.
  const int octave = note / kSemitones - 1;  // note 0 lies in octave -1
  return kNames[size_t(note % kSemitones)] + std::to_string(octave);
}
