// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A window run on an X server of the test's own (Xvfb, where it is
// installed): a server that cannot give the window its GL is said in the
// instrument's own line and exit status, never Xlib's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "AppFixture.h"

namespace {

TEST(WindowStart, AServerThatRefusesTheGLContextIsOneOfOurLines) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb here";
  OwnXServer x;
  if (x.display().empty()) GTEST_SKIP() << "Xvfb could not start here";
  TempDir dir;
  // No GL driver can be loaded: the server refuses the GLX context.
  ZindleRun run = runZindle(
      {"--resources", appResources(), "--documents", dir.file("docs"), "--no-midi"},
      {"DISPLAY=" + x.display(), "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "LIBGL_DRIVERS_PATH=" + dir.file("no-drivers"),
       "XDG_STATE_HOME=" + dir.file("state"), "SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_NE(run.errors.find("zindle: cannot show the instrument: "), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("X Error of failed request"), std::string::npos) << run.errors;
}

}  // namespace
