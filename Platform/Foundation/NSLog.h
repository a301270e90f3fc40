// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The log: one line on stderr. NSLog writes its format as the caller gives
// it; say writes every line the program itself has to tell, "zindle: " first.
#pragma once

#include <string>

void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const std::string& line);
