// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// QuotedWord: a word from outside (an option's value, a script's token, a
// device's name) as a one-line message shows it.
#pragma once

#include <string>
#include <string_view>

// Quoted, cut to a few dozen characters (a runaway value stays one readable
// line), and with every byte that is not printable ASCII written as \xNN,
// so junk never reaches the terminal raw: 'abc', 'a\x1b[2J...'...
std::string quotedWord(std::string_view word);
