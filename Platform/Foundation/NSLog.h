// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The log: one formatted line on stderr.
#pragma once

void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
