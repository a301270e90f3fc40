// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Shared test fixture: a clean engine with hand-made samples in its voice slots.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "RhythmEngine.h"
#include "EngineReset.h"

// A loaded sample made by hand: values[0..frames] readable (one past the loop).
struct HandSample {
  std::vector<int16_t> values;
  WavInfo info{};
  explicit HandSample(std::vector<int16_t> loop);
};

class EngineTest : public ::testing::Test {
 public:
  void SetUp() override;
  // Renders one 512-frame buffer through the callback; returns its 1024 values.
  std::vector<int16_t> render(uint32_t frames = kFramesPerBuffer);
  // Puts `sample` into voice v's loaded sample and triggers it.
  void play(int v, HandSample& sample, float increment);

  std::vector<int16_t> storage = std::vector<int16_t>(2 * kFramesPerBuffer, 0x5555);
  AudioQueueBuffer buffer{};
  AudioQueueRef queue = nullptr;
};

// A fresh temporary folder, removed with its files at the end of the test.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  std::string file(const std::string& name) const { return path + "/" + name; }
};

std::vector<unsigned char> readFile(const std::string& path);
// Bytes this process has read so far, from anything (the look at
// /proc/self/io that tells it included): what a load read shows as the
// difference of two calls.
uint64_t bytesRead();
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
void writeText(const std::string& path, const std::string& text);
// Sets the last change of `path` (of a link itself, not its target) `seconds` ago.
void age(const std::string& path, int seconds);
// What `run` writes to the standard error, kept in a scratch file (GoogleTest's
// own capture ignores TMPDIR).
std::string stderrOf(const std::function<void()>& run);
