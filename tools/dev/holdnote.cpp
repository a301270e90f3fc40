// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// zindle_holdnote: holds one note on the real audio device, as a finger held
// still on the screen would, then lets it go.
//
//   zindle_holdnote [--increment X] [--seconds S] [--record FILE.wav]
//
// It plays the shipped waves at the start-up settings, so the sine voice alone
// sounds, at 44100 * X * 33 / 32768 Hz. If the output goes away while it plays
// (the device is unplugged, the sound server drops it), the note plays on
// silently in real time, and carries on from where it was on the output once
// a start finds it again. SDL_AUDIODRIVER chooses the driver.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "RhythmEngine.h"
#include "AudioRecorder.h"
#include "AudioSDL.h"
#include "AudioSession.h"

namespace {

struct Options {
  float increment = 7.2f;  // a finger in the middle of the screen
  double seconds = 1.0;
  std::string record;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    char* end = nullptr;
    const char* value = argv[++i];
    if (arg == "--increment") {
      o.increment = std::strtof(value, &end);
    } else if (arg == "--seconds") {
      o.seconds = std::strtod(value, &end);
    } else if (arg == "--record") {
      o.record = value;
      continue;
    } else {
      return false;
    }
    if (end == value || *end != '\0') return false;
  }
  return o.seconds > 0 && o.seconds < 3600;
}

struct Counter {
  std::atomic<uint64_t> frames{0};
  AudioRecorder* recorder = nullptr;
  static void take(void* self, const int16_t* frames, size_t count) {
    auto* c = static_cast<Counter*>(self);
    c->frames.fetch_add(count, std::memory_order_relaxed);
    if (c->recorder) c->recorder->write(frames, count);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: zindle_holdnote [--increment X] [--seconds S] [--record FILE.wav]\n");
    return 2;
  }
  SDL_Init(SDL_INIT_EVENTS);  // for the device-removed event

  AudioRecorder recorder;
  Counter counter;
  if (!options.record.empty()) {
    if (!recorder.open(options.record)) {
      std::fprintf(stderr, "zindle_holdnote: %s\n", recorder.error().c_str());
      return 1;
    }
    recorder.startWriter();
    counter.recorder = &recorder;
  }

  SDLAudioDevice device;
  if (!device.open()) {
    std::fprintf(stderr, "zindle: no sound output: %s\n", device.reason().c_str());
    return 1;
  }
  device.setTap(Counter::take, &counter);
  AudioSetDevice(&device);
  AudioInit();
  AudioSessionInitialize(nullptr, nullptr, interruptionListenerCallback, nullptr);
  if (!sampleData[2]) std::fprintf(stderr, "zindle_holdnote: sine.wav did not load: the note is silent\n");
  std::printf("driver %s, device buffer %d frames; increment %g: expect %.2f Hz\n", SDL_GetCurrentAudioDriver(),
              device.grantedFrames(), double(options.increment), 44100.0 * options.increment * 33 / 32768);

  for (int v = 0; v < kVoices; ++v) wavout_snd_wavinfo[v].increment = options.increment;
  for (int v = 0; v < kVoices; ++v) wavPlay(v);

  using Clock = std::chrono::steady_clock;
  constexpr auto kRetry = std::chrono::milliseconds(250);
  auto end = Clock::now() + std::chrono::duration<double>(options.seconds);
  bool lost = false;
  Clock::time_point lastTry{};
  while (Clock::now() < end) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (device.handleEvent(event)) {
        std::printf("output lost after %llu frames\n", (unsigned long long)counter.frames.load());
        lost = true;
      }
    }
    // What the app does when it becomes active again: start, which reopens.
    if (lost && Clock::now() - lastTry > kRetry) {
      lastTry = Clock::now();
      AudioStart();
      if (device.sdlDevice() != 0) {
        std::printf("output back after %llu frames\n", (unsigned long long)counter.frames.load());
        lost = false;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  stopSequencer();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the release
  AudioPause();
  std::printf("played %llu frames\n", (unsigned long long)counter.frames.load());
  if (!options.record.empty() && !recorder.close()) {
    std::fprintf(stderr, "zindle_holdnote: %s\n", recorder.error().c_str());
    return 1;
  }
  device.close();
  SDL_Quit();
  return 0;
}
