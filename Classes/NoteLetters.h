// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The instrument's lettering: a 5 x 7 pixel face for the note guides' names
// and scale degrees (the letters A to G, the digits, the sharp and flat
// signs, the minus sign and the dot, as MusicalScale.h and Tuning.h write
// them, in UTF-8) and
// for the words the screen shows (every capital letter and a little
// punctuation; a small letter is drawn as its capital). Seven pixels is the
// least a name reads at on a phone's screen at one pixel a point; the sharp
// is a hash with the bars and strokes apart from the edges, and the flat a
// lower-case b, so that neither reads as a letter.
#pragma once

#include <functional>
#include <string_view>

constexpr int kLetterWidth = 5;
constexpr int kLetterHeight = 7;
constexpr int kLetterAdvance = kLetterWidth + 1;

// Calls `pixel(column, row)` for every inked pixel of `text`, row 0 at the
// top, letter after letter kLetterAdvance apart. A character the face lacks
// leaves a blank.
void forEachLetterPixel(std::string_view text, const std::function<void(int column, int row)>& pixel);

// Pixels across `text`, from the first letter's left column to the last one's right.
int letteringWidth(std::string_view text);
