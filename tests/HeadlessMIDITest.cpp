// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A keyboard's performance rendered headless by the zindle binary: the notes
// sound at their equal-tempered pitches (held legato, bent, let go), the same
// bytes come out every time, and a note renders exactly what a touch at its
// height on the pitch line does.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "AppFixture.h"
#include "PitchLine.h"
#include "RhythmEngine.h"
#include "PitchMeter.h"

namespace {

constexpr double kFramesPerMs = 44.1;

double hzOfNote(double semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

double pitchBetween(const std::vector<int16_t>& stereo, double fromMs, double toMs) {
  size_t from = size_t(fromMs * kFramesPerMs), to = size_t(toMs * kFramesPerMs);
  if (stereo.size() < to * 2) return 0;
  return measurePitch(stereo.data() + from * 2, to - from, 2, 44100.0).hz;
}

std::vector<unsigned char> render(const TempDir& dir, const std::string& script) {
  writeText(dir.file("play.txt"), script);
  ZindleRun r = runZindle({"--headless", dir.file("play.txt"), "--record", dir.file("play.wav"), "--documents",
                           dir.file("docs"), "--resources", appResources()});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  return readFile(dir.file("play.wav"));
}

// With the default settings (base 0, range 0.5: only the sine is heard).
const char* kPhrase =
    "at 100 midi on 57 100   # A3\n"
    "at 600 midi on 64 90    # E4, legato\n"
    "at 1100 midi off 64     # back to A3, still held\n"
    "at 1500 midi off 57\n"
    "at 1700 midi bend 12288 # a semitone up, kept for the next note\n"
    "at 1800 midi cc 74 127\n"
    "at 1900 midi on 69 80   # A4 + 1: A#4\n"
    "at 2400 midi bend 8192  # A4\n"
    "at 2900 midi off 69\n"
    "end 3300\n";

struct Heard {
  double fromMs, toMs;
  double semitonesFromA4;
};
const Heard kHeard[] = {{250, 550, -12}, {700, 1050, -5}, {1200, 1450, -12}, {2000, 2350, 1}, {2500, 2850, 0}};

TEST(HeadlessMIDI, APhraseSoundsItsNotesAndRendersTheSameBytesEveryTime) {
  TempDir one, two;
  const std::vector<unsigned char> first = render(one, kPhrase), second = render(two, kPhrase);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  const std::vector<int16_t> heard = readRecording(one.file("play.wav"));
  for (const Heard& h : kHeard) {
    SCOPED_TRACE(testing::Message() << h.fromMs << "-" << h.toMs << " ms");
    const double wanted = hzOfNote(h.semitonesFromA4);
    const double got = pitchBetween(heard, h.fromMs, h.toMs);
    ASSERT_GT(got, 0);
    EXPECT_LT(std::fabs(1200.0 * std::log2(got / wanted)), 1.0) << got << " Hz for " << wanted << " Hz";
  }
  // Released at 2900 ms: silent well before the end.
  EXPECT_EQ(pitchBetween(heard, 3100, 3250), 0);
}

TEST(HeadlessMIDI, ANoteRendersWhatATouchAtItsHeightDoes) {
  resetEngine();  // base 0 and range 0.5, as the runs start from
  const double increment = hzOfNote(-12) * 32768.0 / (44100.0 * 33.0);
  char touch[200];
  std::snprintf(touch, sizeof touch, "at 100 down 160 %.9g\nat 900 up 160 %.9g\nend 1200\n",
                double(heightOfIncrement(increment)), double(heightOfIncrement(increment)));
  TempDir keys, finger;
  const std::vector<unsigned char> played = render(keys, "at 100 midi on 57 1\nat 900 midi off 57\nend 1200\n");
  ASSERT_FALSE(played.empty());
  EXPECT_EQ(played, render(finger, touch)) << touch;
}

}  // namespace
