// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The even axis and the tunings heard and seen, rendered headless by the
// zindle binary: a glide up the even axis rises by equal cents a point, its
// guides lie in evenly spaced rows, a snapped glide in 19 equal sounds only
// that tuning's pitches, takes of both replay to the same bytes without the
// options (and without the tuning's file), twelve equal steps render what
// no tuning does, and a damaged tuning file stops the start with one line.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "PNGFile.h"
#include "PitchMeter.h"

namespace {

constexpr double kFramesPerMs = 44.1;
constexpr int kStepMs = 200;    // each height of the glide held this long
constexpr int kStepPoints = 2;  // points between them
constexpr int kSettleMs = 60, kMeasureMs = 130;
constexpr double kTopHz = 44100.0 * 14.4 * 33 / 32768;  // the top edge with the default base and range
constexpr double kLowestMeasured = 65.0;                // Hz: below, too few cycles in a step to measure
const std::string kFixtures = std::string(ZINDLE_SOURCE_DIR) + "/tests/tunings/";

int stepHeight(int step) { return 478 - step * kStepPoints; }  // touched at .5 of a point
constexpr int kSteps = 240;

std::string glide() {
  std::string s;
  int t = 100;
  s += "at " + std::to_string(t) + " down 160 479.5\n";
  for (int step = 0; step < kSteps; ++step)
    s += "at " + std::to_string(t += kStepMs) + " move 160 " + std::to_string(stepHeight(step)) + ".5\n";
  s += "at " + std::to_string(t + kStepMs) + " up 160 0.5\nend " + std::to_string(t + kStepMs + 100) + "\n";
  return s;
}

// The glide rendered with `options`, its take kept; the pitch of each step (0 where too low to measure).
std::vector<double> glidePitches(const TempDir& dir, const std::vector<std::string>& options) {
  std::ofstream(dir.file("glide.txt")) << glide();
  std::vector<std::string> args = {"--headless",      dir.file("glide.txt"), "--record",    dir.file("glide.wav"),
                                   "--documents",     dir.file("docs"),      "--resources", appResources(),
                                   "--record-script", dir.file("take.txt")};
  args.insert(args.end(), options.begin(), options.end());
  ZindleRun r = runZindle(args);
  EXPECT_EQ(r.status, 0) << r.errors;
  const std::vector<int16_t> stereo = readRecording(dir.file("glide.wav"));
  std::vector<double> pitches;
  for (int step = 0; step < kSteps; ++step) {
    const size_t from = size_t((100 + (step + 1) * kStepMs + kSettleMs) * kFramesPerMs);
    const size_t frames = size_t(kMeasureMs * kFramesPerMs);
    if (stereo.size() < (from + frames) * 2) break;
    pitches.push_back(measurePitch(stereo.data() + from * 2, frames, 2, 44100.0).hz);
  }
  EXPECT_EQ(pitches.size(), size_t(kSteps));
  return pitches;
}

std::string textOf(const std::string& path) {
  const std::vector<unsigned char> bytes = readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(PitchAxisRun, AGlideUpTheEvenAxisRisesByEqualCentsAPointAndItsTakeReplays) {
  TempDir dir;
  const std::vector<double> pitches = glidePitches(dir, {"--pitch-axis", "even"});
  size_t measured = 0;
  for (size_t step = 0; step < pitches.size(); ++step) {
    // Four octaves over 480 points: 10 cents a point below the top pitch.
    const double y = stepHeight(int(step)) + 0.5;
    const double wantedHz = kTopHz * std::exp2(-4.0 * y / 480);
    if (wantedHz < kLowestMeasured) continue;
    ++measured;
    EXPECT_LT(std::fabs(1200 * std::log2(pitches[step] / wantedHz)), 2.0) << "at " << y << ": " << pitches[step];
  }
  EXPECT_GT(measured, 180u);
  EXPECT_NE(textOf(dir.file("take.txt")).find("\nat 0 axis even:4\n"), std::string::npos);
  expectTheTakeReplays(dir);
}

TEST(PitchAxisRun, ASnappedGlideIn19EqualSoundsOnlyItsPitchesAndReplaysWithoutTheFile) {
  TempDir dir;
  std::filesystem::copy_file(kFixtures + "equal-19.scl", dir.file("19.scl"));
  const std::vector<double> pitches = glidePitches(dir, {"--tuning", dir.file("19.scl"), "--snap"});
  std::set<long> heard;  // in steps of 19 equal from C4
  constexpr double kC4Hz = 261.6255653005986;
  for (double hz : pitches) {
    if (hz < kLowestMeasured) continue;
    const double steps = 19 * std::log2(hz / kC4Hz);
    EXPECT_LT(std::fabs(steps - std::round(steps)) * 1200 / 19, 1.0) << hz << " Hz";
    heard.insert(std::lround(steps));
  }
  // Every step of 19 from the lowest measured up to the top edge.
  const long lowest = long(std::ceil(19 * std::log2(kLowestMeasured / kC4Hz)));
  const long highest = long(std::floor(19 * std::log2(kTopHz / kC4Hz)));
  EXPECT_EQ(heard.size(), size_t(highest - lowest + 1));
  std::filesystem::remove(dir.file("19.scl"));
  EXPECT_NE(textOf(dir.file("take.txt")).find("\nat 0 tuning 21"), std::string::npos) << "the file's text, in hex";
  expectTheTakeReplays(dir);
}

// The guides' rows against the same frame without them: a line is a row
// that differs across the whole width.
std::vector<int> guideRows(const TempDir& dir, const std::string& options) {
  std::ofstream(dir.file("shots.txt")) << options << "at 0 screenshot off.png\nat 10 guides on\n"
                                       << "at 100 screenshot on.png\nend 200\n";
  ZindleRun r =
      runZindle({"--headless", dir.file("shots.txt"), "--shots", dir.file("."), "--resources", appResources()});
  EXPECT_EQ(r.status, 0) << r.errors;
  PNGPixels off, on;
  std::string reason;
  EXPECT_TRUE(readPNG(dir.file("off.png"), off, reason)) << reason;
  EXPECT_TRUE(readPNG(dir.file("on.png"), on, reason)) << reason;
  std::vector<int> rows;
  if (off.rgba.size() != 320u * 480 * 4 || on.rgba.size() != off.rgba.size()) return rows;
  for (int y = 0; y < 480; ++y) {
    int differs = 0;
    for (int x = 40; x < 320; ++x)  // clear of the names at the left
      differs += std::memcmp(&off.rgba[(size_t(y) * 320 + size_t(x)) * 4], &on.rgba[(size_t(y) * 320 + size_t(x)) * 4],
                             4) != 0;
    if (differs > 200) rows.push_back(y);
  }
  return rows;
}

TEST(PitchAxisRun, TheEvenAxissGuidesLieInEvenlySpacedRows) {
  TempDir dir;
  const std::vector<int> rows = guideRows(dir, "at 0 axis even:4\n");
  ASSERT_GE(rows.size(), 47u);  // four octaves of twelve, from the top row down
  for (size_t k = 1; k < rows.size(); ++k) EXPECT_NEAR(rows[k] - rows[k - 1], 10, 1) << "row " << rows[k];
  // The linear axis, for contrast, crowds them towards the bottom.
  const std::vector<int> linear = guideRows(dir, "");
  ASSERT_GE(linear.size(), 3u);
  EXPECT_LT(linear[linear.size() - 1] - linear[linear.size() - 2], linear[1] - linear[0]);
}

// Equal temperament read from a file is equal temperament: the guides'
// golden script renders the same sound and pictures with it as without.
TEST(PitchAxisRun, TwelveEqualStepsRenderWhatNoTuningDoes) {
  TempDir dir;
  auto render = [&](const std::string& name, const std::vector<std::string>& options) {
    std::filesystem::create_directories(dir.file(name));
    std::vector<std::string> args = {"--headless",  std::string(ZINDLE_SOURCE_DIR) + "/tests/golden/e-guides.txt",
                                     "--record",    dir.file(name + "/e.wav"),
                                     "--shots",     dir.file(name),
                                     "--resources", appResources()};
    args.insert(args.end(), options.begin(), options.end());
    ZindleRun r = runZindle(args);
    EXPECT_EQ(r.status, 0) << r.errors;
  };
  render("none", {});
  render("twelve", {"--tuning", kFixtures + "equal-12.scl"});
  for (const auto& entry : std::filesystem::directory_iterator(dir.file("none"))) {
    const std::string name = entry.path().filename();
    EXPECT_EQ(readFile(dir.file("twelve/" + name)), readFile(entry.path())) << name;
  }
}

TEST(PitchAxisRun, ADamagedOrMissingTuningStopsTheStartWithOneLine) {
  TempDir dir;
  std::ofstream(dir.file("cut.scl")) << "cut short\n3\n100.0\n";
  std::ofstream(dir.file("bad.kbm")) << "12\n0\n127\n60\n69\n-1\n7\n";
  std::filesystem::create_directories(dir.file("folder.scl"));
  std::ofstream(dir.file("script.txt")) << "end 10\n";
  const std::vector<std::vector<std::string>> cases = {
      {"--tuning", dir.file("cut.scl")},
      {"--tuning", dir.file("missing.scl")},
      {"--tuning", dir.file("folder.scl")},
      {"--tuning", kFixtures + "just-major.scl," + dir.file("bad.kbm")},
      {"--tuning", kFixtures + "just-major.scl," + dir.file("missing.kbm")},
      {"--tuning", kFixtures + "white-keys.kbm"},  // no scale
      {"--pitch-axis", "even:0"},
      {"--pitch-axis", "log"},
  };
  for (const std::vector<std::string>& options : cases) {
    std::vector<std::string> args = {"--headless", dir.file("script.txt"), "--resources", appResources()};
    args.insert(args.end(), options.begin(), options.end());
    ZindleRun r = runZindle(args);
    EXPECT_EQ(r.status, 2) << options[1];
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
    EXPECT_EQ(r.errors.rfind("zindle: ", 0), 0u) << r.errors;
  }
}

// A tuning file is an input: no output of the run may replace it.
TEST(PitchAxisRun, ATuningFileIsNeverWrittenOver) {
  TempDir dir;
  std::filesystem::copy_file(kFixtures + "just-major.scl", dir.file("just.scl"));
  std::filesystem::copy_file(kFixtures + "white-keys.kbm", dir.file("keys.kbm"));
  std::ofstream(dir.file("script.txt")) << "end 10\n";
  for (const char* target : {"just.scl", "keys.kbm"}) {
    ZindleRun r = runZindle({"--headless", dir.file("script.txt"), "--resources", appResources(), "--tuning",
                             dir.file("just.scl") + "," + dir.file("keys.kbm"), "--record-script", dir.file(target)});
    EXPECT_EQ(r.status, 2) << target;
    EXPECT_NE(r.errors.find("the tuning file"), std::string::npos) << r.errors;
  }
  EXPECT_EQ(readFile(dir.file("just.scl")), readFile(kFixtures + "just-major.scl"));
  EXPECT_EQ(readFile(dir.file("keys.kbm")), readFile(kFixtures + "white-keys.kbm"));
}

}  // namespace
