// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A window run on an X server of the test's own (Xvfb, where it is
// installed): a server that cannot give the window its GL is said in the
// instrument's own line and exit status, never Xlib's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "AppFixture.h"

namespace {

// Xvfb on a display number it picks itself (-displayfd), until destroyed.
class OwnXServer {
 public:
  OwnXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 3);
      int quiet = open("/dev/null", O_WRONLY);  // its complaints, where it cannot start, are not the test's
      dup2(quiet, 1);
      dup2(quiet, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "800x1000x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    pollfd ready{fds[0], POLLIN, 0};
    char number[16] = "";
    if (pid_ > 0 && poll(&ready, 1, 10000) == 1) {
      ssize_t n = read(fds[0], number, sizeof number - 1);
      if (n > 1) display_ = ":" + std::string(number, size_t(n - 1));
    }
    close(fds[0]);
  }
  ~OwnXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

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
