// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// One redraw with everything on: a full trace (a dot in each of the 438
// rows), the overlay shown, the frame read back and the window composed; and
// a playing frame, whose trace moves on from the last one.
// CPU time is the whole process's, llvmpipe's drawing threads included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "RhythmEngine.h"
#include "Compositor.h"
#include "Display.h"
#include "Folders.h"
#include "UIImage.h"
#include "UIScreen.h"
#include "ScratchFolder.h"
#include "UIFixture.h"

static void drawViewAndCompose(benchmark::State& state) {
  engineDefaults();
  Instrument instrument;
  if (!instrument.made()) {
    state.SkipWithError("no view");
    return;
  }
  instrument.tap(300, 10);  // the overlay, English labels
  const bool trace = state.range(0) != 0;
  for (int i = 22; i < 460; ++i) scope[i] = trace ? ((i * 37) % 301 - 150) | 1 : 0;  // odd, so never 0
  std::vector<uint8_t> screen(size_t(UIScreen::kWidth) * UIScreen::kHeight * 4);
  for (auto _ : state) {
    instrument.view->drawView();
    composeWindow(*instrument.window, screen.data(), UIScreen::kWidth, UIScreen::kHeight);
    benchmark::DoNotOptimize(screen.data());
  }
}
// Argument 1: a dot in every row (the figure that counts); 0: no trace, for comparison.
BENCHMARK(drawViewAndCompose)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// A held note's frames: a sine trace (period 100 rows, 80 points high) that
// moves on by the 735 samples of a sixtieth of a second each frame, with the
// title gone and the overlay closed, as the window shows it while playing.
static void playingFrame(benchmark::State& state) {
  engineDefaults();
  Instrument instrument;
  if (!instrument.made()) {
    state.SkipWithError("no view");
    return;
  }
  instrument.view->title = 0;
  std::vector<uint8_t> screen(size_t(UIScreen::kWidth) * UIScreen::kHeight * 4);
  int phase = 0;
  for (auto _ : state) {
    for (int i = 22; i < 460; ++i) scope[i] = int32_t(std::lround(80 * std::sin(2 * M_PI * (i + phase) / 100.0)));
    phase += 735;
    instrument.view->drawView();
    composeWindow(*instrument.window, screen.data(), UIScreen::kWidth, UIScreen::kHeight);
    benchmark::DoNotOptimize(screen.data());
  }
}
BENCHMARK(playingFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string reason;
  if (!openHeadlessDisplay(reason)) {
    std::fprintf(stderr, "ui_bench: no headless display: %s\n", reason.c_str());
    return 1;
  }
  // The real artwork if it is there, else the test art (same sizes).
  std::string fixture;
  if (!UIImage::imageNamed("ZindleGrid.png") || !UIImage::imageNamed("EnglishSettings.png")) {
    fixture = makeScratchFolder("bench");
    writeFixtureArt(fixture);
    setHomeDirectory(fixture);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  closeDisplay();
  if (!fixture.empty()) std::filesystem::remove_all(fixture);
  return 0;
}
