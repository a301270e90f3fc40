// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The whole application inside the test process, on the headless display
// (opened by the test main) with the offline audio device: fixture art with
// the shipped waves as its resources and a fresh settings folder per test.
// Also: running the zindle binary itself, and reading what it leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "AudioOffline.h"
#include "MainWindow.h"

class EAGLView;
class UIWindow;
class ZindleAppDelegate;

// The resources folder the test main made: fixture art and the real waves.
const std::string& appResources();

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  ZindleAppDelegate& delegate() const;
  EAGLView& view() const;
  UIWindow& window() const;
  std::string settingsFile() const { return documents.file("data"); }

  TempDir documents;
  OfflineAudioDevice device;
  UIApplication app{kMainWindow};
};

// The settings file as it is laid out on disk, built by hand from the defaults.
struct Settings {
  float volume[4] = {0, 0, 1, 0};
  float attack[4] = {1.1f, 1.1f, 1.1f, 1.1f};
  float decay[4] = {};
  float sustain[4] = {};
  float release[4] = {1.01f, 1.01f, 1.01f, 1.01f};
  int32_t delayRate = 0;
  float delayFeedback = 0;
  float masterVolume = 0.6f;
  float base = 0;
  float range = 0.5f;
  int32_t distortion[4] = {65535, 65535, 65535, 65535};

  std::vector<unsigned char> bytes() const;
};
float floatAt(const std::vector<unsigned char>& file, size_t offset);  // little-endian

struct ZindleRun {
  int status = -1;
  std::string errors;  // what it wrote on stderr
  std::string output;  // and on stdout
};
// The path of the zindle binary under test.
const char* zindleBinary();

// A signal sent to the running binary once `ready` (asked every few
// milliseconds) says so.
struct ZindleInterrupt {
  int signal = 0;
  std::function<bool()> ready;
};
// Runs the zindle binary with `args`; `env` entries ("NAME=value", or "NAME="
// to remove NAME) change its environment, which starts with a scratch
// XDG_CACHE_HOME of its own.
// `folder`: where it runs (its screenshots land there); empty: here.
// `input`, if given, is the file its standard input reads.
// `unprivileged`: run as nobody's id when this process is root (where root
// would pass a permission check); status kCannotDropRoot when that fails.
ZindleRun runZindle(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                    const std::string& folder = "", const ZindleInterrupt& interrupt = {},
                    const std::string& input = "", bool unprivileged = false);
constexpr int kCannotDropRoot = 125;

// The take a run wrote into `dir` as "take.txt", with its settings beside
// it, replayed headless with no other option: it must render the same bytes
// as the run's recording, "glide.wav" there.
void expectTheTakeReplays(const TempDir& dir);

// Xvfb on a display number it picks itself (-displayfd), until destroyed;
// display() is empty where it is not installed or could not start.
class OwnXServer {
 public:
  OwnXServer();
  ~OwnXServer();
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A recording's frames, interleaved left/right (the 44-byte header checked).
std::vector<int16_t> readRecording(const std::string& path);
