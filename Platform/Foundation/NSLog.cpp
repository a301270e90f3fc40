// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The log: implements one formatted line on stderr; leaves out the system
// log, time stamps and levels.
#include "NSLog.h"

#include <cstdarg>
#include <cstdio>

void NSLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

void say(const std::string& line) { NSLog("zindle: %s", line.c_str()); }
