// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Failures at run time: each one is said in one line and exits 1, and none
// leaves an earlier file damaged.
#include <gtest/gtest.h>

#include <filesystem>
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
