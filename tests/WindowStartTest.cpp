// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A window run on an X server of the test's own (Xvfb, where it is
// installed): a server that cannot give the window its GL is said in the
// instrument's own line and exit status, never Xlib's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// A window run that ends at its start (as nobody, the old settings cannot
// be set aside in a read-only folder) keeps no window size and leaves its
// recording as it was.
TEST(WindowStart, ARunThatEndsAtItsStartKeepsNoWindowSize) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb here";
  OwnXServer x;
  if (x.display().empty()) GTEST_SKIP() << "Xvfb could not start here";
  TempDir scratch;
  const std::string& dir = scratch.path;
  chmod(dir.c_str(), 0777);  // for nobody
  std::filesystem::copy(appResources(), dir + "/res", std::filesystem::copy_options::recursive);
  for (const char* folder : {"/res", "/res/Zindle.app"}) chmod((dir + folder).c_str(), 0755);
  std::filesystem::create_directories(dir + "/docs");
  writeFile(dir + "/docs/data", Settings{}.bytes());
  chmod((dir + "/docs").c_str(), 0555);
  std::filesystem::create_directory(dir + "/state");
  chmod((dir + "/state").c_str(), 0777);
  writeText(dir + "/keep.wav", "an older recording");
  chmod((dir + "/keep.wav").c_str(), 0666);
  ZindleRun run =
      runZindle({"--resources", dir + "/res", "--documents", dir + "/docs", "--no-midi", "--default-settings",
                 "--record", dir + "/keep.wav"},
                {"DISPLAY=" + x.display(), "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "XDG_STATE_HOME=" + dir + "/state",
                 "SDL_AUDIODRIVER=dummy"},
                "", {}, "", true);
  chmod((dir + "/docs").c_str(), 0755);
  if (run.status == kCannotDropRoot || run.status == 127) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_NE(run.errors.find("cannot keep the old settings as " + dir + "/docs/data.bak"), std::string::npos)
      << run.errors;
  EXPECT_TRUE(std::filesystem::is_empty(dir + "/state")) << "a window size was kept";
  const std::vector<unsigned char> old = readFile(dir + "/keep.wav");
  EXPECT_EQ(std::string(old.begin(), old.end()), "an older recording");
}

}  // namespace
