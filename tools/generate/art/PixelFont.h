// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The instrument's own bitmap lettering: a proportional lowercase face with an
// x-height of 5 pixels (ascenders to 7, descenders 2 below the baseline) for
// the slider names, and a 5 x 7 capital face for headings and the title.
// Each glyph is drawn in '#' on a grid of rows; rows 0..6 stand on the
// baseline, rows 7 and 8 hold descenders.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "Canvas.h"

namespace art {

struct Glyph {
  int width = 0;                  // columns used; the advance is width + 1
  std::array<uint8_t, 9> rows{};  // bit c set: column c is inked (c = 0 is leftmost)

  bool ink(int col, int row) const { return (rows[row] >> col) & 1; }
};

// Builds a glyph from up to nine strings of '#' and '.', one per row.
inline Glyph glyphFrom(std::initializer_list<std::string_view> picture) {
  Glyph g;
  int row = 0;
  for (std::string_view line : picture) {
    g.width = std::max<int>(g.width, static_cast<int>(line.size()));
    for (size_t c = 0; c < line.size(); ++c)
      if (line[c] == '#') g.rows[row] |= static_cast<uint8_t>(1u << c);
    ++row;
  }
  return g;
}

// Lowercase rows start at the ascender line; x-height letters leave rows 0-1 empty.
inline const Glyph& lowercase(char c) {
  static const std::array<Glyph, 26> face = {
      glyphFrom({"....", "....", ".##.", "...#", ".###", "#..#", ".###"}),                  // a
      glyphFrom({"#...", "#...", "###.", "#..#", "#..#", "#..#", "###."}),                  // b
      glyphFrom({"....", "....", ".###", "#...", "#...", "#...", ".###"}),                  // c
      glyphFrom({"...#", "...#", ".###", "#..#", "#..#", "#..#", ".###"}),                  // d
      glyphFrom({"....", "....", ".##.", "#..#", "####", "#...", ".###"}),                  // e
      glyphFrom({".##", "#..", "###", "#..", "#..", "#..", "#.."}),                         // f
      glyphFrom({"....", "....", ".###", "#..#", "#..#", "#..#", ".###", "...#", "###."}),  // g
      glyphFrom({"#...", "#...", "###.", "#..#", "#..#", "#..#", "#..#"}),                  // h
      glyphFrom({"#", ".", "#", "#", "#", "#", "#"}),                                       // i
      glyphFrom({"..#", "...", "..#", "..#", "..#", "..#", "..#", "..#", "##."}),           // j
      glyphFrom({"#...", "#...", "#..#", "#.#.", "##..", "#.#.", "#..#"}),                  // k
      glyphFrom({"#.", "#.", "#.", "#.", "#.", "#.", ".#"}),                                // l
      glyphFrom({".....", ".....", "####.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"}),           // m
      glyphFrom({"....", "....", "###.", "#..#", "#..#", "#..#", "#..#"}),                  // n
      glyphFrom({"....", "....", ".##.", "#..#", "#..#", "#..#", ".##."}),                  // o
      glyphFrom({"....", "....", "###.", "#..#", "#..#", "#..#", "###.", "#...", "#..."}),  // p
      glyphFrom({"....", "....", ".###", "#..#", "#..#", "#..#", ".###", "...#", "...#"}),  // q
      glyphFrom({"...", "...", "#.#", "##.", "#..", "#..", "#.."}),                         // r
      glyphFrom({"....", "....", ".###", "#...", ".##.", "...#", "###."}),                  // s
      glyphFrom({".#.", ".#.", "###", ".#.", ".#.", ".#.", "..#"}),                         // t
      glyphFrom({"....", "....", "#..#", "#..#", "#..#", "#..#", ".###"}),                  // u
      glyphFrom({".....", ".....", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}),           // v
      glyphFrom({".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}),           // w
      glyphFrom({".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}),           // x
      glyphFrom({"....", "....", "#..#", "#..#", "#..#", "#..#", ".###", "...#", "###."}),  // y
      glyphFrom({"....", "....", "####", "..#.", ".#..", "#...", "####"}),                  // z
  };
  return face[c - 'a'];
}

inline const Glyph& capital(char c) {
  static const std::array<Glyph, 26> face = {
      glyphFrom({".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}),  // A
      glyphFrom({"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}),  // B
      glyphFrom({".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}),  // C
      glyphFrom({"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}),  // D
      glyphFrom({"#####", "#....", "#....", "####.", "#....", "#....", "#####"}),  // E
      glyphFrom({"#####", "#....", "#....", "####.", "#....", "#....", "#...."}),  // F
      glyphFrom({".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}),  // G
      glyphFrom({"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}),  // H
      glyphFrom({"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}),                // I
      glyphFrom({"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}),  // J
      glyphFrom({"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}),  // K
      glyphFrom({"#....", "#....", "#....", "#....", "#....", "#....", "#####"}),  // L
      glyphFrom({"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}),  // M
      glyphFrom({"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}),  // N
      glyphFrom({".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}),  // O
      glyphFrom({"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}),  // P
      glyphFrom({".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}),  // Q
      glyphFrom({"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}),  // R
      glyphFrom({".####", "#....", "#....", ".###.", "....#", "....#", "####."}),  // S
      glyphFrom({"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}),  // T
      glyphFrom({"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}),  // U
      glyphFrom({"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}),  // V
      glyphFrom({"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}),  // W
      glyphFrom({"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}),  // X
      glyphFrom({"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}),  // Y
      glyphFrom({"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}),  // Z
  };
  return face[c - 'A'];
}

// The capitals made bold the pixel-font way: every stroke doubled one column
// to the right, so diagonals and stems are two glyph pixels thick.
inline const Glyph& boldCapital(char c) {
  static const std::array<Glyph, 26> face = [] {
    std::array<Glyph, 26> f{};
    for (int k = 0; k < 26; ++k) {
      const Glyph& g = capital(static_cast<char>('A' + k));
      f[k].width = g.width + 1;
      for (int row = 0; row < 9; ++row) f[k].rows[row] = static_cast<uint8_t>(g.rows[row] | (g.rows[row] << 1));
    }
    return f;
  }();
  return face[c - 'A'];
}

// The Latin faces: capitals for 'A'..'Z', lowercase for 'a'..'z'; anything
// else (a space) is an empty glyph three columns wide.
inline const Glyph& latin(char c) {
  static const Glyph space = [] {
    Glyph g;
    g.width = 3;
    return g;
  }();
  if (c >= 'a' && c <= 'z') return lowercase(c);
  if (c >= 'A' && c <= 'Z') return capital(c);
  return space;
}

// Horizontal layout of one line of text: scale is the size of one glyph
// pixel, tracking the gap between glyphs in glyph pixels.
struct TextStyle {
  int scale = 1;
  int tracking = 1;
};

template <typename Face>
int textWidth(std::string_view text, Face face, TextStyle style) {
  int w = 0;
  for (char c : text) w += (face(c).width + style.tracking) * style.scale;
  return text.empty() ? 0 : w - style.tracking * style.scale;
}

// Draws text with the top of its ascender line at y; each glyph pixel
// becomes a scale x scale block painted by paintCell(x, y, size).
template <typename Face, typename Paint>
void layoutText(std::string_view text, int x, int y, Face face, TextStyle style, Paint paintCell) {
  for (char c : text) {
    const Glyph& g = face(c);
    for (int row = 0; row < 9; ++row)
      for (int col = 0; col < g.width; ++col)
        if (g.ink(col, row)) paintCell(x + col * style.scale, y + row * style.scale, style.scale);
    x += (g.width + style.tracking) * style.scale;
  }
}

template <typename Face>
void drawText(Canvas& canvas, std::string_view text, int x, int y, Face face, TextStyle style, Colour c) {
  layoutText(text, x, y, face, style,
             [&](int px, int py, int size) { canvas.fillRect(px, py, px + size, py + size, c); });
}

}  // namespace art
