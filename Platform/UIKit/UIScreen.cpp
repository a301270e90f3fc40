// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "UIScreen.h"

UIScreen* UIScreen::mainScreen() {
  static UIScreen screen;
  return &screen;
}
