// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Failures at run time: each one is said in one line and exits 1, and none
// leaves an earlier file damaged.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "TinyDisk.h"

namespace {

void expectOneLine(const ZindleRun& run, int status, const std::string& says) {
  EXPECT_EQ(run.status, status) << run.errors;
  // Also catches a run that printed nothing: for an empty string the newline check below would
  // pass, as npos equals size() - 1.
  EXPECT_NE(run.errors.find(says), std::string::npos) << says << "\nin: " << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
}

// The screenshot comes after the touch has ended and before the script does.
const char* const kShortPlay = "at 10 down 160 240\nat 500 up 160 240\nat 600 screenshot shot.png\nend 1000\n";

TEST(RunFailure, ASaveOnAFullDiskFails) {
  if (!canMount()) GTEST_SKIP() << "cannot mount a tiny tmpfs here (needs root)";
  TempDir at;
  // Declared after `at`, so it is destroyed before the directory it is mounted on.
  TinyDisk disk(at.path, "64k");
  ASSERT_TRUE(disk.mounted);
  TempDir dir;
  writeText(dir.file("play.txt"), "at 10 down 160 240\nat 500 up 160 240\nend 1000\n");
  // Created while there is still room, so that the save is what fails and not the making of the
  // folder.
  std::filesystem::create_directory(at.file("docs"));
  ASSERT_TRUE(disk.fill());
  ZindleRun run =
      runZindle({"--headless", dir.file("play.txt"), "--documents", at.file("docs"), "--resources", appResources()});
  expectOneLine(run, 1, "the settings cannot be saved in " + at.file("docs") + ": No space left on device");
}

// The screenshot taken before stays whole.
TEST(RunFailure, AScreenshotOnAFullDiskFailsAndKeepsTheOldOne) {
  if (!canMount()) GTEST_SKIP() << "cannot mount a tiny tmpfs here (needs root)";
  TempDir at;
  TinyDisk disk(at.path, "256k");
  ASSERT_TRUE(disk.mounted);
  TempDir dir;
  writeText(dir.file("play.txt"), kShortPlay);
  // The first run has room and leaves the screenshot that the second must not damage. Settings go
  // to `dir`, off the small disk, so the screenshot is the one write that can run out of space.
  ZindleRun first = runZindle({"--headless", dir.file("play.txt"), "--documents", dir.file("docs"), "--resources",
                               appResources(), "--shots", at.path});
  ASSERT_EQ(first.status, 0) << first.errors;
  const std::vector<unsigned char> shot = readFile(at.file("shot.png"));
  ASSERT_GT(shot.size(), 100u);
  ASSERT_TRUE(disk.fill());
  ZindleRun again = runZindle({"--headless", dir.file("play.txt"), "--documents", dir.file("docs"), "--resources",
                               appResources(), "--shots", at.path});
  expectOneLine(again, 1, "shot.png: ");
  EXPECT_EQ(readFile(at.file("shot.png")), shot);
  // Two entries remain: the old screenshot and the file that fills the disk. A leftover partial
  // file would make a third.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(at.path), {}), 2) << "the half-written file is gone";
}

// A recording that runs out of room mid-way keeps its header, true to what
// reached the disk; one with no room even for its header fails at once.
TEST(RunFailure, ARecordingOnAFullDiskKeepsItsHeader) {
  if (!canMount()) GTEST_SKIP() << "cannot mount a tiny tmpfs here (needs root)";
  TempDir at;
  TinyDisk disk(at.path, "128k");
  ASSERT_TRUE(disk.mounted);
  TempDir dir;
  writeText(dir.file("long.txt"), "at 10 down 160 240\nend 20000\n");
  // The disk is not filled beforehand; the recording itself uses it up, since 128k holds fewer
  // than 65536 16-bit samples.
  ZindleRun cut = runZindle({"--headless", dir.file("long.txt"), "--documents", dir.file("docs"), "--resources",
                             appResources(), "--record", at.file("take.wav")});
  expectOneLine(cut, 1, "No space left on device");
  const std::vector<int16_t> kept = readRecording(at.file("take.wav"));  // checks the header against the size
  EXPECT_GT(kept.size(), 0u);

  // Removing the first recording frees its space, and fill() then takes that as well, so not even
  // a header fits.
  std::filesystem::remove(at.file("take.wav"));
  ASSERT_TRUE(disk.fill());
  ZindleRun none = runZindle({"--headless", dir.file("long.txt"), "--documents", dir.file("docs"), "--resources",
                              appResources(), "--record", at.file("take.wav")});
  expectOneLine(none, 1, "writing the header of " + at.file("take.wav") + ": No space left on device");
}

// A script that loads a voice, so that its run has settings to save.
std::string voiceScript() {
  Settings voice;
  voice.base = 0.25f;
  std::string hex;
  for (unsigned char byte : voice.bytes()) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", byte);
    hex += two;
  }
  return "at 10 voice " + hex + "\nend 100\n";
}

// Every way the settings' save can fail ends the run with 1, as any write
// that fails does; a run whose saves go in ends with 0. A window run makes
// the settings folder only when it saves (a headless one makes --documents
// at the start): it runs on an X server of the test's own, and is ended by
// SIGTERM, as at any quit, once its recording shows it playing.
TEST(RunFailure, EachWayASaveFailsEndsTheRunWith1) {
  struct Given {
    std::vector<std::string> args, env;
  };
  struct Case {
    const char* name;
    bool window, unprivileged;
    std::function<Given(const std::string& at)> make;  // in a folder of the case's own
    int status;
  };
  auto documents = [](const std::string& docs) { return Given{{"--documents", docs}, {}}; };
  auto configHome = [](const std::string& config) { return Given{{}, {"XDG_CONFIG_HOME=" + config}}; };
  const Case cases[] = {
      {"saved", false, true, [&](const std::string& at) { return documents(at + "/docs"); }, 0},
      {"saved in a window", true, true, [&](const std::string& at) { return configHome(at + "/config"); }, 0},
      {"a read-only folder", false, true,
       [&](const std::string& at) {
         mkdir((at + "/docs").c_str(), 0555);
         return documents(at + "/docs");
       },
       1},
      {"a read-only folder where the settings folder goes", true, true,
       [&](const std::string& at) {
         mkdir((at + "/config").c_str(), 0555);
         return configHome(at + "/config");
       },
       1},
      {"a file where the settings folder goes", true, false,
       [&](const std::string& at) {
         writeText(at + "/config", "");
         return configHome(at + "/config");
       },
       1},
      {"the settings folder a link into a folder that is not there", true, false,
       [&](const std::string& at) {
         mkdir((at + "/config").c_str(), 0777);
         symlink("missing/zindle", (at + "/config/zindle").c_str());
         return configHome(at + "/config");
       },
       1},
      {"a settings folder too long for the file's path", true, false,
       [&](const std::string& at) {
         return Given{{}, {"ZINDLE_DOCUMENTS=" + at + "/" + std::string(250, 'd')}};
       },
       1},
      {"a file whose mode allows no writing", false, false,
       [&](const std::string& at) {
         mkdir((at + "/docs").c_str(), 0777);
         writeFile(at + "/docs/data", Settings{}.bytes());
         chmod((at + "/docs/data").c_str(), 0444);
         return documents(at + "/docs");
       },
       1},
      {"a file of another size, and every name for its backup taken", false, false,
       [&](const std::string& at) {
         mkdir((at + "/docs").c_str(), 0777);
         writeText(at + "/docs/data", "not settings\n");
         writeFile(at + "/docs/data.bak", {});
         for (int n = 2; n <= 1000; ++n) writeFile(at + "/docs/data.bak." + std::to_string(n), {});
         return documents(at + "/docs");
       },
       1},
  };
  TempDir dir;
  chmod(dir.path.c_str(), 0755);  // for nobody, where a case drops root
  writeText(dir.file("voice.txt"), voiceScript());
  std::filesystem::copy(appResources(), dir.file("res"), std::filesystem::copy_options::recursive);
  chmod(dir.file("res").c_str(), 0755);
  OwnXServer x;
  std::string skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.window && x.display().empty()) {
      skipped += std::string(" '") + c.name + "' (no Xvfb here)";
      continue;
    }
    const std::string at = dir.file(std::to_string(&c - cases));
    mkdir(at.c_str(), 0777);
    chmod(at.c_str(), 0777);
    Given given = c.make(at);
    std::vector<std::string> args = {"--resources", dir.file("res")};
    std::vector<std::string> env = {"HOME=" + at,        "XDG_DATA_HOME=",        "XDG_STATE_HOME=" + at + "/state",
                                    "ZINDLE_DOCUMENTS=", "SDL_AUDIODRIVER=dummy", "WAYLAND_DISPLAY=",
                                    "SDL_VIDEODRIVER=",  "DISPLAY=" + x.display()};
    args.insert(args.end(), given.args.begin(), given.args.end());
    env.insert(env.end(), given.env.begin(), given.env.end());
    ZindleInterrupt quit;
    if (c.window) {
      const std::string recording = at + "/played.wav";
      args.insert(args.end(), {"--no-midi", "--record", recording});
      // A sanitized build looks for leaks at the exit, after the GL driver is
      // unloaded: what the driver keeps is named by no module, and is not ours.
      env.push_back("ASAN_OPTIONS=detect_leaks=0");
      quit = {SIGTERM, [recording] {
                struct stat st;
                return stat(recording.c_str(), &st) == 0 && st.st_size > 44;
              }};
    } else {
      args.insert(args.end(), {"--headless", dir.file("voice.txt")});
    }
    ZindleRun run = runZindle(args, env, "", quit, "", c.unprivileged);
    if (run.status == kCannotDropRoot || run.status == 127 ||
        run.errors.find("cannot show the instrument") != std::string::npos) {
      skipped += std::string(" '") + c.name + "' (" + (c.window ? "no window" : "not as nobody") + " here)";
      continue;
    }
    EXPECT_EQ(run.status, c.status) << run.errors;
    if (c.status != 0) {
      EXPECT_NE(run.errors.find("settings"), std::string::npos) << "no line says why: " << run.errors;
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << "not run:" << skipped;
}

// A script's screenshots never go among the instrument's own files.
TEST(RunFailure, ScreenshotsIntoTheResourcesAreRefused) {
  TempDir dir;
  writeText(dir.file("play.txt"), kShortPlay);
  writeText(dir.file("deep.txt"), "at 1 screenshot Zindle.app/Title.png\nend 2\n");
  // A link reaches the same folder under another path, so comparing the path text alone would let
  // this case through.
  std::filesystem::create_directory_symlink(appResources() + "/Zindle.app", dir.file("art"));
  const std::vector<unsigned char> before = readFile(appResources() + "/Zindle.app/Title.png");
  const std::pair<std::string, std::string> cases[] = {
      {"play.txt", appResources() + "/Zindle.app"},
      {"play.txt", dir.file("art")},
      {"deep.txt", appResources()},
  };
  for (const auto& [script, shots] : cases) {
    ZindleRun run = runZindle({"--headless", dir.file(script), "--documents", dir.file("docs"), "--resources",
                               appResources(), "--shots", shots});
    // The status is 2, unlike the 1 of the disk failures above: the request is refused, not
    // attempted.
    expectOneLine(run, 2, "would go among the instrument's own files");
  }
  EXPECT_FALSE(std::filesystem::exists(appResources() + "/Zindle.app/shot.png"));
  // The deep script names an existing picture, so its bytes are compared to show that it was not
  // overwritten.
  EXPECT_EQ(readFile(appResources() + "/Zindle.app/Title.png"), before);
}

}  // namespace
