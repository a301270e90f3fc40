// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Process entry: everything else happens inside UIApplicationMain, which
// loads the instrument's main interface.
#include "MainWindow.h"

int main(int argc, char* argv[]) {
  // The phone's autorelease pool has no counterpart here: every object is
  // owned by its holder and freed with it.
  int retVal = UIApplicationMain(argc, argv, nullptr, nullptr, kMainWindow);
  return retVal;
}
