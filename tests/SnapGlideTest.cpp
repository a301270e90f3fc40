// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Snapping heard: a glide across the whole screen, rendered headless by the
// zindle binary, sounds only the notes of the scale with snapping on (each
// within a cent of equal temperament from C2 up, every one of them on the
// way) and every pitch between with it off; its take replays to the same
// bytes.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "AppFixture.h"
#include "PitchMeter.h"

namespace {

constexpr double kFramesPerMs = 44.1;
constexpr int kStepMs = 200;  // each point of the glide held this long
// Measured in each step after the change has played out of the queued buffers.
constexpr int kSettleMs = 60, kMeasureMs = 130;
constexpr double kC2Hz = 65.406;
constexpr double kTopHz = 44100.0 * 14.4 * 33 / 32768;  // the top edge with the default base and range

// Up the screen a point a step, from just above the bottom edge to the top row.
std::string glide() {
  std::string s;
  int t = 100;
  s += "at " + std::to_string(t) + " down 160 479.5\n";
  for (int y = 478; y >= 0; --y) s += "at " + std::to_string(t += kStepMs) + " move 160 " + std::to_string(y) + ".5\n";
  t += kStepMs;
  s += "at " + std::to_string(t) + " up 160 0.5\nend " + std::to_string(t + 100) + "\n";
  return s;
}

// Equal temperament from A4 = 440 Hz: the C-major note nearest `hz`, in cents away.
double centsFromCMajor(double hz) {
  const double semitones = 12.0 * std::log2(hz / 440.0) + 69.0;
  double best = 1e9;
  for (int note = 0; note < 128; ++note) {
    const int step = note % 12;
    if (step == 1 || step == 3 || step == 6 || step == 8 || step == 10) continue;
    best = std::min(best, std::fabs(semitones - note) * 100.0);
  }
  return best;
}

// The pitch held in every step of the glide.
std::vector<double> stepPitches(const TempDir& dir, const std::vector<std::string>& options) {
  std::ofstream(dir.file("glide.txt")) << glide();
  std::vector<std::string> args = {"--headless",  dir.file("glide.txt"), "--record",    dir.file("glide.wav"),
                                   "--documents", dir.file("docs"),      "--resources", appResources()};
  args.insert(args.end(), options.begin(), options.end());
  ZindleRun r = runZindle(args);
  EXPECT_EQ(r.status, 0) << r.errors;
  const std::vector<int16_t> stereo = readRecording(dir.file("glide.wav"));
  std::vector<double> pitches;
  for (int step = 0; step < 480; ++step) {
    const size_t from = size_t((100 + step * kStepMs + kSettleMs) * kFramesPerMs);
    const size_t frames = size_t(kMeasureMs * kFramesPerMs);
    if (stereo.size() < (from + frames) * 2) break;
    pitches.push_back(measurePitch(stereo.data() + from * 2, frames, 2, 44100.0).hz);
  }
  EXPECT_EQ(pitches.size(), 480u);
  return pitches;
}

TEST(SnapGlide, WithCMajorOnlyItsNotesSoundEachWithinACentAndEveryOneOnTheWay) {
  TempDir dir;
  const std::vector<double> pitches = stepPitches(dir, {"--snap", "major:C", "--record-script", dir.file("take.txt")});
  std::set<long> heard;  // in cents above C2, rounded
  for (double hz : pitches) {
    if (hz < kC2Hz * 0.99) continue;
    EXPECT_LT(centsFromCMajor(hz), 1.0) << hz << " Hz";
    heard.insert(std::lround(1200.0 * std::log2(hz / kC2Hz) / 100.0));
  }
  // C2 up to D5, the highest C-major note below the top edge: 23 notes.
  size_t wanted = 0;
  for (int note = 36; 440.0 * std::exp2((note - 69) / 12.0) < kTopHz; ++note)
    wanted += centsFromCMajor(440.0 * std::exp2((note - 69) / 12.0)) < 0.5;
  EXPECT_EQ(heard.size(), wanted);

  // The take starts snapping at 0 and replays, with no option, to the same bytes.
  std::ifstream in(dir.file("take.txt"));
  const std::string take((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(take.find("\nat 0 snap major:C\n"), std::string::npos) << take.substr(0, 300);
  expectTheTakeReplays(dir);
}

TEST(SnapGlide, WithSnappingOffTheGlidePassesEveryPitchBetween) {
  TempDir dir;
  const std::vector<double> pitches = stepPitches(dir, {});
  size_t between = 0, measured = 0;
  for (double hz : pitches) {
    if (hz < kC2Hz) continue;
    ++measured;
    between += centsFromCMajor(hz) > 10.0;
  }
  // A point of height is 1.33 Hz: far finer than a semitone above C2.
  EXPECT_GT(measured, 400u);
  EXPECT_GT(between, measured / 2);
}

// What a window kept (snapping to D major, the guides on) is never read by a
// headless run: it renders as with both off.
TEST(SnapGlide, AHeadlessRunNeverReadsTheWindowsKeptAids) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("state/zindle"));
  std::ofstream(dir.file("state/zindle/playing")) << "guides on\nsnap on\nscale major:D\n";
  std::ofstream(dir.file("touch.txt"))
      << "at 100 down 160 250\nat 400 screenshot shot.png\nat 500 up 160 250\nend 800\n";
  auto render = [&](const std::string& name, const std::vector<std::string>& env) {
    ZindleRun r = runZindle({"--headless", dir.file("touch.txt"), "--record", dir.file(name + ".wav"), "--shots",
                             dir.file("."), "--resources", appResources()},
                            env);
    EXPECT_EQ(r.status, 0) << r.errors;
    std::filesystem::rename(dir.file("shot.png"), dir.file(name + ".png"));
  };
  render("kept", {"XDG_STATE_HOME=" + dir.file("state")});
  render("none", {"XDG_STATE_HOME=" + dir.file("no-state")});
  EXPECT_EQ(readFile(dir.file("kept.wav")), readFile(dir.file("none.wav")));
  EXPECT_EQ(readFile(dir.file("kept.png")), readFile(dir.file("none.png")));
}

}  // namespace
