// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "NoteLetters.h"

#include <array>

namespace {

// Seven rows of five columns, top first: '#' inked, '.' blank.
using Picture = std::array<std::string_view, kLetterHeight>;

// One entry of the face; `text` is compared whole with a character's bytes, so a sign of several
// bytes matches only as a unit.
struct Letter {
  std::string_view text;  // one character, in UTF-8
  Picture rows;
};

// Every entry needs all seven rows, each five characters long: the drawing loop indexes them
// without a bounds check.
constexpr Letter kFace[] = {
    {"A", {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {"B", {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {"C", {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {"D", {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {"E", {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {"F", {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {"G", {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
    {"0", {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {"1", {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {"2", {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {"3", {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {"4", {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {"5", {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {"6", {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {"7", {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {"8", {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {"9", {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {"-", {".....", ".....", ".....", ".###.", ".....", ".....", "....."}},
    {"♯", {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."}},
    {"♭", {"#....", "#....", "#....", "###..", "#..#.", "#.#..", "##..."}},
};

// The bytes of the UTF-8 character that starts `text`.
size_t characterLength(std::string_view text) {
  // Unsigned, because where char is signed a byte from 0x80 up would be negative and pass for a
  // single-byte character. `text` must not be empty here, which the caller's loop condition
  // ensures.
  const auto lead = static_cast<unsigned char>(text[0]);
  // The lead byte alone gives the length: the sharp sign starts with 0xe2, so it takes 3 bytes.
  const size_t n = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
  // A character cut short at the end yields the bytes left, so remove_prefix never goes past the
  // end.
  return n < text.size() ? n : text.size();
}

}  // namespace

void forEachLetterPixel(std::string_view text, const std::function<void(int column, int row)>& pixel) {
  // `left` advances per character, not per byte: in "C♯4", five bytes long, the letters start at
  // columns 0, 6 and 12, even if one has no picture.
  for (int left = 0; !text.empty(); left += kLetterAdvance) {
    const size_t length = characterLength(text);
    const std::string_view character = text.substr(0, length);
    text.remove_prefix(length);
    for (const Letter& letter : kFace) {
      if (letter.text != character) continue;
      for (int row = 0; row < kLetterHeight; ++row)
        for (int column = 0; column < kLetterWidth; ++column)
          if (letter.rows[size_t(row)][size_t(column)] == '#') pixel(left + column, row);
    }
  }
}
