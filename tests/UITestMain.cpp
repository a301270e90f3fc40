// Every UI test runs on the headless display, with the fixture art as the
// application's images.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Display.h"
#include "Folders.h"
#include "UIFixture.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string reason;
  if (!openHeadlessDisplay(reason)) {
    std::fprintf(stderr, "ui_tests: no headless display: %s\n", reason.c_str());
    return 1;
  }
  char pattern[] = "/tmp/zindle-ui-XXXXXX";
  const std::string resources = mkdtemp(pattern);
  writeFixtureArt(resources);
  setHomeDirectory(resources);
  int status = RUN_ALL_TESTS();
  closeDisplay();
  std::error_code ignored;
  std::filesystem::remove_all(resources, ignored);
  return status;
}
