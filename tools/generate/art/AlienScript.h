// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The alien script of the second label art: an invented alphabet, one glyph
// per Latin letter, so an alien label spells the same word as its English twin.
//
// Every glyph hangs from a headline (row 0) that runs on through the gap to
// the next glyph, so a word reads as one bar with strokes beneath it. The
// strokes are grown by a seeded random walk over a lattice of nodes two
// pixels apart (columns 0, 2, 4; rows 0, 2, 4, 6), straight or diagonal, with
// now and then a branch, a loose dot, a small ring or a tail below the
// baseline. The seed
// is fixed, so the alphabet is the same on every run; a glyph too like an
// earlier letter's, comes out too sparse or has a blot of ink, is grown
// again.
#pragma once

#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

#include "PixelFont.h"

namespace art {

namespace alien {

// Picked from a handful of seeds: its glyphs are varied and narrow enough for
// every slider name to fit left of its track.
constexpr uint32_t kSeed = 0x1fe68e73;
constexpr int kNodeCols = 3, kNodeRows = 4, kNodeStep = 2;

struct Node {
  int col, row;  // lattice coordinates
};

inline uint32_t next(uint32_t& s) {  // xorshift32
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

inline void inkPixel(Glyph& g, int x, int y) { g.rows[y] |= static_cast<uint8_t>(1u << x); }

// Lattice segments are two pixels long (straight or 45 degrees), so one
// pixel per step draws them exactly.
inline void inkSegment(Glyph& g, Node a, Node b) {
  int x = a.col * kNodeStep, y = a.row * kNodeStep;
  int dx = (b.col - a.col), dy = (b.row - a.row);
  for (int k = 0; k <= kNodeStep; ++k) inkPixel(g, x + dx * k, y + dy * k);
}

inline bool onLattice(Node n) { return n.col >= 0 && n.col < kNodeCols && n.row >= 0 && n.row < kNodeRows; }

// One stroke of up to `steps` segments from `from`, within the glyph's
// columns and never back up to the headline; every node it reaches is added
// to `visited`.
inline Node walk(Glyph& g, Node from, int steps, int cols, std::vector<Node>& visited, uint32_t& s) {
  static constexpr int kMoves[8][2] = {{0, 1}, {1, 1}, {-1, 1}, {1, 0}, {-1, 0}, {0, -1}, {1, -1}, {-1, -1}};
  for (int i = 0; i < steps; ++i) {
    // Half the moves go down (the first three), which keeps the strokes hanging.
    for (int tries = 0; tries < 8; ++tries) {
      uint32_t r = next(s);
      int m = (r & 1) ? static_cast<int>(r >> 8) % 3 : static_cast<int>(r >> 8) % 8;
      Node to{from.col + kMoves[m][0], from.row + kMoves[m][1]};
      if (!onLattice(to) || to.col >= cols || to.row == 0) continue;
      inkSegment(g, from, to);
      from = to;
      visited.push_back(to);
      break;
    }
  }
  return from;
}

inline int inkCount(const Glyph& g) {
  int n = 0;
  for (uint8_t r : g.rows)
    for (int c = 0; c < 8; ++c) n += (r >> c) & 1;
  return n;
}

// A 2 x 2 block of ink reads as a blot, not a stroke.
inline bool hasBlot(const Glyph& g) {
  for (int row = 0; row + 1 < 9; ++row)
    for (int c = 0; c + 1 < 8; ++c)
      if (g.ink(c, row) && g.ink(c + 1, row) && g.ink(c, row + 1) && g.ink(c + 1, row + 1)) return true;
  return false;
}

// Moves the strokes to column 0, measures them, and lays the headline over
// the glyph and the gap after it.
inline Glyph finish(Glyph g) {
  int lo = 8, hi = -1;
  for (int row = 1; row < 9; ++row)
    for (int c = 0; c < 8; ++c)
      if (g.ink(c, row)) lo = std::min(lo, c), hi = std::max(hi, c);
  for (int row = 0; row < 9; ++row) g.rows[row] = static_cast<uint8_t>(g.rows[row] >> lo);
  g.width = hi - lo + 2;
  g.rows[0] = static_cast<uint8_t>((1u << g.width) - 1);
  return g;
}

// Three glyphs in four are narrow (two lattice columns, three pixels wide),
// the rest wide (three columns, five pixels), so words stay short. Branches
// and rings grow from the main stroke; only a dot stands free.
inline Glyph grow(uint32_t& s) {
  Glyph g;
  const int cols = (next(s) % 4) ? 2 : 3;
  std::vector<Node> visited;
  Node end = walk(g, Node{static_cast<int>(next(s) % cols), 0}, 2 + static_cast<int>(next(s) % 2), cols, visited, s);
  if (visited.empty()) return g;
  const Node onStroke = visited[next(s) % visited.size()];
  switch (next(s) % 5) {
    case 0:  // a branch
      walk(g, onStroke, 1 + static_cast<int>(next(s) % 2), cols, visited, s);
      break;
    case 1: {  // a loose dot on a node with nothing round it
      Node dot{static_cast<int>(next(s) % cols), 1 + static_cast<int>(next(s) % (kNodeRows - 1))};
      int x = dot.col * kNodeStep, y = dot.row * kNodeStep;
      bool clear = true;
      for (int yy = y - 1; yy <= y + 1; ++yy)
        for (int xx = x - 1; xx <= x + 1; ++xx)
          if (xx >= 0 && xx < 8 && yy >= 0 && yy < 9 && g.ink(xx, yy)) clear = false;
      if (clear) inkPixel(g, x, y);
      break;
    }
    case 2: {  // a small closed ring hanging from the stroke
      Node corner{std::min(onStroke.col, cols - 2), std::min(onStroke.row, kNodeRows - 2)};
      Node right{corner.col + 1, corner.row}, down{corner.col, corner.row + 1}, across{corner.col + 1, corner.row + 1};
      inkSegment(g, corner, right);
      inkSegment(g, corner, down);
      inkSegment(g, right, across);
      inkSegment(g, down, across);
      break;
    }
    case 3:  // a tail below the baseline
      if (end.row == kNodeRows - 1) {
        inkPixel(g, end.col * kNodeStep, 7);
        inkPixel(g, end.col * kNodeStep, 8);
      }
      break;
    default:  // the stroke alone
      break;
  }
  return finish(g);
}

// Pixels in which two glyphs differ, both set at column 0.
inline int difference(const Glyph& a, const Glyph& b) {
  int n = 0;
  for (int row = 0; row < 9; ++row)
    for (int c = 0; c < 8; ++c) n += ((a.rows[row] ^ b.rows[row]) >> c) & 1;
  return n;
}

// Letters closer than this look like one letter at a glance.
constexpr int kMinDifference = 6;

inline std::array<Glyph, 26> alphabet(uint32_t seed = kSeed) {
  std::array<Glyph, 26> face{};
  uint32_t s = seed;
  for (int letter = 0; letter < 26; ++letter) {
    for (;;) {
      Glyph g = grow(s);
      bool repeat = false;
      for (int k = 0; k < letter; ++k) repeat = repeat || difference(face[k], g) < kMinDifference;
      // Under seven pixels below the headline a glyph reads as a fleck, and a
      // blot or a near twin of an earlier letter is no use either.
      if (!repeat && !hasBlot(g) && inkCount(g) - g.width >= 7 && g.width >= 4) {
        face[letter] = g;
        break;
      }
    }
  }
  return face;
}

}  // namespace alien

// The alien face: one invented glyph per letter, either case; anything else
// (a space) is a gap that breaks the headline between words.
inline const Glyph& alienScript(char c) {
  static const std::array<Glyph, 26> face = alien::alphabet();
  static const Glyph gap = [] {
    Glyph g;
    g.width = 3;
    return g;
  }();
  if (std::isalpha(static_cast<unsigned char>(c))) return face[std::tolower(static_cast<unsigned char>(c)) - 'a'];
  return gap;
}

}  // namespace art
