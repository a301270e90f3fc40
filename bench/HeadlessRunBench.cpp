// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Headless rendering speed: the zindle binary plays a 60-second performance
// (phrases of touches and glides, two trips into the settings, a resign and
// a return) with --record and no screenshots. Reported per run: the
// real-time factor (60 s of sound over the wall time of the whole process,
// start-up included) and the process's peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ScratchFolder.h"

namespace {

constexpr double kPerformanceSeconds = 60;

// Deterministic: a new phrase every 1.5 s at a height and a side of its own.
std::string performance() {
  std::string s = "# sixty seconds of playing\n";
  auto at = [&s](double ms, const std::string& what) {
    char t[32];
    std::snprintf(t, sizeof t, "at %.1f ", ms);
    s += t + what + "\n";
  };
  auto point = [](double x, double y) { return std::to_string(int(x)) + " " + std::to_string(int(y)); };
  for (int phrase = 0; phrase < 39; ++phrase) {
    const double start = 500 + 1500.0 * phrase;
    const double x = 40 + (phrase * 37) % 220, y = 60 + (phrase * 53) % 380;
    at(start, "down " + point(x, y));
    for (int step = 1; step <= 40; ++step) at(start + 25.0 * step, "move " + point(x + step, y - step * 1.2));
    at(start + 1100, "up " + point(x + 40, y - 48));
    if (phrase == 12 || phrase == 26) {  // open the settings, drag the stable slider, close them
      at(start + 1200, "down 300 10");
      at(start + 1210, "up 300 10");
      at(start + 1250, "down 160 184");
      at(start + 1300, "move " + std::to_string(120 + phrase * 3) + " 184");
      at(start + 1350, "up 200 184");
      at(start + 1400, "down 300 10");
      at(start + 1410, "up 300 10");
    }
    if (phrase == 20) at(start + 1200, "resign");
    if (phrase == 20) at(start + 1350, "active");
  }
  s += "end 60000\n";
  return s;
}

void headlessPerformance(benchmark::State& state) {
  const std::string dir = makeScratchFolder("bench");
  const std::string script = dir + "/performance.txt", take = dir + "/take.wav", docs = dir + "/docs";
  std::ofstream(script) << performance();
  double totalSeconds = 0, peakMB = 0;
  int runs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
      execl(ZINDLE_BINARY, ZINDLE_BINARY, "--headless", script.c_str(), "--record", take.c_str(), "--documents",
            docs.c_str(), "--resources", ZINDLE_BENCH_RESOURCES, static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("zindle failed");
      break;
    }
    totalSeconds += seconds;
    ++runs;
    peakMB = std::max(peakMB, double(usage.ru_maxrss) / 1024.0);  // ru_maxrss is in kilobytes
  }
  if (runs > 0) {
    state.counters["realtime_factor"] = kPerformanceSeconds * runs / totalSeconds;
    state.counters["peak_rss_MB"] = peakMB;
    state.counters["wav_MB"] = double(std::filesystem::file_size(take)) / 1e6;
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

BENCHMARK(headlessPerformance)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
