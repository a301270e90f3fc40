// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "NoteLetters.h"

#include <array>
#include <cstdint>

namespace {

// Five rows, top first; in each, bit 2 is the left column.
using Picture = std::array<uint8_t, kLetterHeight>;

struct Letter {
  std::string_view text;  // one character, in UTF-8
  Picture rows;
};

constexpr Letter kFace[] = {
    {"A", {0b010, 0b101, 0b111, 0b101, 0b101}}, {"B", {0b110, 0b101, 0b110, 0b101, 0b110}},
    {"C", {0b011, 0b100, 0b100, 0b100, 0b011}}, {"D", {0b110, 0b101, 0b101, 0b101, 0b110}},
    {"E", {0b111, 0b100, 0b110, 0b100, 0b111}}, {"F", {0b111, 0b100, 0b110, 0b100, 0b100}},
    {"G", {0b011, 0b100, 0b101, 0b101, 0b011}}, {"0", {0b111, 0b101, 0b101, 0b101, 0b111}},
    {"1", {0b010, 0b110, 0b010, 0b010, 0b111}}, {"2", {0b110, 0b001, 0b010, 0b100, 0b111}},
    {"3", {0b110, 0b001, 0b010, 0b001, 0b110}}, {"4", {0b101, 0b101, 0b111, 0b001, 0b001}},
    {"5", {0b111, 0b100, 0b110, 0b001, 0b110}}, {"6", {0b011, 0b100, 0b111, 0b101, 0b111}},
    {"7", {0b111, 0b001, 0b010, 0b010, 0b010}}, {"8", {0b111, 0b101, 0b111, 0b101, 0b111}},
    {"9", {0b111, 0b101, 0b111, 0b001, 0b110}}, {"-", {0b000, 0b000, 0b111, 0b000, 0b000}},
    {"♯", {0b101, 0b111, 0b101, 0b111, 0b101}}, {"♭", {0b100, 0b100, 0b110, 0b101, 0b110}},
    {".", {0b000, 0b000, 0b000, 0b000, 0b010}},
};

// The bytes of the UTF-8 character that starts `text`.
size_t characterLength(std::string_view text) {
  const auto lead = uint8_t(text[0]);
  const size_t n = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
  return n < text.size() ? n : text.size();
}

}  // namespace

void forEachLetterPixel(std::string_view text, const std::function<void(int column, int row)>& pixel) {
  for (int left = 0; !text.empty(); left += kLetterAdvance) {
    const size_t length = characterLength(text);
    const std::string_view character = text.substr(0, length);
    text.remove_prefix(length);
    for (const Letter& letter : kFace) {
      if (letter.text != character) continue;
      for (int row = 0; row < kLetterHeight; ++row)
        for (int column = 0; column < kLetterWidth; ++column)
          if ((letter.rows[size_t(row)] >> (kLetterWidth - 1 - column)) & 1) pixel(left + column, row);
    }
  }
}
