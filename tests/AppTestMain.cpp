// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The application tests run on the headless display, with fixture art (flat
// colours, so one pixel tells what lies on top) beside the shipped waves.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "AppFixture.h"
#include "Display.h"
#include "ScratchFolder.h"
#include "UIFixture.h"

namespace {
std::string resources;
}

const std::string& appResources() { return resources; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string reason;
  if (!openHeadlessDisplay(reason)) {
    std::fprintf(stderr, "app_tests: no headless display: %s\n", reason.c_str());
    return 1;
  }
  resources = makeScratchFolder("app");
  writeFixtureArt(resources);
  for (const char* wave : {"saw.wav", "square.wav", "sine.wav", "noise.wav"}) {
    std::filesystem::copy_file(std::string(ZINDLE_SOURCE_DIR) + "/Resources/Zindle.app/" + wave,
                               resources + "/Zindle.app/" + wave);
  }
  int status = RUN_ALL_TESTS();
  closeDisplay();
  std::error_code ignored;
  std::filesystem::remove_all(resources, ignored);
  return status;
}
