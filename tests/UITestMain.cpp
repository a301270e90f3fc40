// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Every UI test runs on the headless display, with the fixture art as the
// application's images.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Display.h"
#include "Folders.h"
#include "ScratchFolder.h"
#include "UIFixture.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string reason;
  if (!openHeadlessDisplay(reason)) {
    std::fprintf(stderr, "ui_tests: no headless display: %s\n", reason.c_str());
    return 1;
  }
  const std::string resources = makeScratchFolder("ui");
  writeFixtureArt(resources);
  setHomeDirectory(resources);
  int status = RUN_ALL_TESTS();
  closeDisplay();
  std::error_code ignored;
  std::filesystem::remove_all(resources, ignored);
  return status;
}
