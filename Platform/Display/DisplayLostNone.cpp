// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A build without the X headers: a lost connection ends the run as the
// window system's library does by itself.
#include "DisplayWindow.h"

void setDisplayLostAction(void (*)()) {}

void watchDisplayConnection() {}
