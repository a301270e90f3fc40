// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The folder a run keeps its settings in when it writes none back: gone at
// the end, gone after a kill once the next run starts, cheap to fill.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "TinyDisk.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A killed run's folder (its lock free), a live run's (its lock held) and
// one just being made (no lock yet): only the first goes.
TEST(RunFolder, TheFoldersOfRunsThatAreGoneAreRemoved) {
  TempDir dir, tmp;
  writeText(dir.file("end.txt"), "end 10\n");
  for (const char* name : {"zindle-settings-dead01", "zindle-settings-alive1", "zindle-settings-young1"})
    fs::create_directory(tmp.file(name));
  writeText(tmp.file("zindle-settings-dead01/lock"), "");
  writeText(tmp.file("zindle-settings-dead01/data"), "old");
  writeText(tmp.file("zindle-settings-alive1/lock"), "");
  const int held = open(tmp.file("zindle-settings-alive1/lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  ZindleRun run = runZindle({"--headless", dir.file("end.txt"), "--resources", appResources()},
                            {"TMPDIR=" + tmp.path, "HOME=" + dir.file("home")});
  close(held);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(namesIn(tmp.path), (std::set<std::string>{"zindle-settings-alive1", "zindle-settings-young1"}))
      << "the dead run's folder and this run's own are gone";

  // A run killed mid-way leaves its folder, which the next run removes.
  writeText(dir.file("long.txt"), "end 100000000\n");
  fs::remove_all(tmp.file("zindle-settings-alive1"));
  // Killed once its folder holds its lock: a folder with none yet may be
  // one being made, and is left for an hour.
  auto made = [&] {
    for (const std::string& name : namesIn(tmp.path))
      if (name != "zindle-settings-young1" && fs::exists(tmp.file(name + "/lock"))) return true;
    return false;
  };
  ZindleRun killed = runZindle({"--headless", dir.file("long.txt"), "--resources", appResources()},
                               {"TMPDIR=" + tmp.path, "HOME=" + dir.file("home")}, "", {SIGKILL, made});
  EXPECT_EQ(killed.status, 128 + SIGKILL);
  EXPECT_EQ(namesIn(tmp.path).size(), 2u);
  run = runZindle({"--headless", dir.file("end.txt"), "--resources", appResources()},
                  {"TMPDIR=" + tmp.path, "HOME=" + dir.file("home")});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(namesIn(tmp.path), (std::set<std::string>{"zindle-settings-young1"}));
}

// --settings reads a settings file's 116 bytes and no more (a sparse file
// of a gigabyte costs nothing); a temporary folder too full for them is
// named as the fault, not the file.
TEST(RunFolder, OnlyTheSettingsBytesAreCopiedAndAFullFolderIsNamed) {
  if (!canMount()) GTEST_SKIP() << "cannot mount a tiny tmpfs here (needs root)";
  TempDir tmp;
  TinyDisk disk(tmp.path, "64k");
  ASSERT_TRUE(disk.mounted);
  TempDir dir;
  writeText(dir.file("end.txt"), "end 10\n");
  const std::vector<unsigned char> voice = Settings{}.bytes();
  writeFile(dir.file("huge"), voice);
  fs::resize_file(dir.file("huge"), uintmax_t(1) << 30);
  const std::vector<std::string> env{"TMPDIR=" + tmp.path, "HOME=" + dir.file("home")};
  ZindleRun run = runZindle(
      {"--headless", dir.file("end.txt"), "--settings", dir.file("huge"), "--resources", appResources()}, env);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors.find("cannot"), std::string::npos) << run.errors;

  ASSERT_TRUE(disk.fill());
  run = runZindle({"--headless", dir.file("end.txt"), "--settings", dir.file("huge"), "--resources", appResources()},
                  env);
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_NE(run.errors.find("cannot keep the run's settings in the temporary folder " + tmp.path + ": No space left"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
}

// Saves into the run's own folder, which goes at the end, are not flushed
// to the disk; those into the user's folder are.
TEST(RunFolder, SavesIntoTheRunsFolderAreNotSynced) {
  if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strace that can trace here";
  TempDir dir;
  writeText(dir.file("life.txt"), "at 10 resign\nat 20 active\nat 30 memory\nat 40 resign\nend 50\n");
  auto syncs = [&](std::vector<std::string> more) {
    std::vector<std::string> args{"-f",
                                  "-qq",
                                  "-e",
                                  "trace=fsync,fdatasync,syncfs,sync",
                                  "-o",
                                  dir.file("calls"),
                                  zindleBinary(),
                                  "--headless",
                                  dir.file("life.txt"),
                                  "--resources",
                                  appResources()};
    args.insert(args.end(), more.begin(), more.end());
    // LeakSanitizer (in the sanitizer stage's build) cannot run under a tracer.
    std::string command = "ASAN_OPTIONS=detect_leaks=0 strace";
    for (const std::string& a : args) command += " '" + a + "'";
    EXPECT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
    std::ifstream in(dir.file("calls"));
    int lines = 0;
    for (std::string line; std::getline(in, line);) lines += line.find("sync") != std::string::npos;
    return lines;
  };
  EXPECT_EQ(syncs({}), 0);
  EXPECT_GT(syncs({"--documents", dir.file("docs")}), 0);
}

}  // namespace
