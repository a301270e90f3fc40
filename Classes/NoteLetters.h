// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The note guides' lettering: a 3 x 5 pixel face for note names, the
// letters A to G, the digits, the sharp and flat signs, the minus sign and
// the dot (note names as MusicalScale.h writes them, in UTF-8, and a
// tuning's degrees as Tuning.h does).
#pragma once

#include <functional>
#include <string_view>

constexpr int kLetterWidth = 3;
constexpr int kLetterHeight = 5;
constexpr int kLetterAdvance = kLetterWidth + 1;

// Calls `pixel(column, row)` for every inked pixel of `text`, row 0 at the
// top, letter after letter kLetterAdvance apart. A character the face lacks
// leaves a blank.
void forEachLetterPixel(std::string_view text, const std::function<void(int column, int row)>& pixel);
