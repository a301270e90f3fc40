// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The audio thread under load: a real thread renders without a pause into an
// offline sink while the main thread plays, drags every slider, taps the
// corners, draws frames, saves and loads as fast as it can, through the real
// views on a headless display. Both threads check what must always hold of
// the shared words; the audio thread also times every buffer it renders.
//
// ZINDLE_STRESS_SECONDS sets the length of the run (default 5), ZINDLE_STRESS_SEED
// the main thread's random sequence (default: a fresh one, printed).
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

#include "EngineFixture.h"
#include "AudioOffline.h"
#include "Display.h"
#include "Folders.h"
#include "UIFixture.h"

namespace {

constexpr double kBufferMs = 1000.0 * kFramesPerBuffer / kAudioDeviceSampleRate;  // 11.61 ms of sound
// No index ever goes past the longest ring the overlay sets, nor the write
// index past that ring's end plus the overlay's offset of half the echo.
constexpr int32_t kLastReadIndex = kMaxDelayRate + 16;
constexpr int32_t kLastWriteIndex = kMaxDelayRate + 16 + kMaxDelayRate / 2;

// The first broken rule, said once, and how often rules were broken.
struct Faults {
  std::atomic<int> count{0};
  char first[256] = {};  // read once the audio thread has stopped

  void note(const char* what, long a, long b) {
    if (count.fetch_add(1) == 0) std::snprintf(first, sizeof first, "%s (%ld, %ld)", what, a, b);
  }
};

Faults audioFaults;
Faults mainFaults;

// Render times in whole microseconds, one bucket each, up to well past the budget.
struct RenderTimes {
  static constexpr int kBuckets = 100000;
  std::array<uint64_t, kBuckets> buckets{};
  uint64_t renders = 0;
  int64_t longestNs = 0;

  void add(int64_t ns) {
    ++renders;
    longestNs = std::max(longestNs, ns);
    buckets[size_t(std::min<int64_t>(ns / 1000, kBuckets - 1))]++;
  }
  // The smallest whole microsecond that the share p of renders does not exceed.
  double percentileMs(double p) const {
    uint64_t want = uint64_t(p * double(renders));
    uint64_t seen = 0;
    for (int us = 0; us < kBuckets; ++us) {
      seen += buckets[size_t(us)];
      if (seen > want) return (us + 1) / 1000.0;
    }
    return kBuckets / 1000.0;
  }
};

void checkScope(Faults& faults) {
  for (int i = 1; i < kScopeSize; i += 2)
    if (scope[i] != 0) faults.note("odd scope entry written", i, scope[i]);
}

// What the audio thread checks between two buffers.
void checkVoicesHaveSamples() {
  for (int j = 0; j < kVoices; ++j) {
    if (soundPlaying[j].acquire() == 0) continue;
    const WavInfo& slot = wavout_snd_wavinfo[j];
    if (sampleData[j] == nullptr || slot.samples != sampleData[j]->samples)
      audioFaults.note("a playing voice without its samples", j, 0);
    else if (slot.loopLength != sampleData[j]->frames)
      audioFaults.note("a playing voice without its loop length", j, slot.loopLength);
  }
}

void checkEchoIndices() {
  int32_t out = delayOutput, in = delayInput;
  if (out < 0 || out > kLastReadIndex) audioFaults.note("echo read index outside the ring", out, delayRate);
  if (in < 0 || in > kLastWriteIndex) audioFaults.note("echo write index outside the ring", in, delayRate);
}

// Time on a CPU: tells the render's own cost from the thread being preempted.
int64_t threadCpuNs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The audio side: plays the queue through the offline device, one buffer at a
// time and flat out, until told to stop. On request it holds still between
// two buffers, so that the main thread can put the voices back to their
// state at launch and race the first note again.
class AudioThread {
 public:
  explicit AudioThread(OfflineAudioDevice& device) : device_(device) {
    thread_ = std::thread([this] { run(); });
  }
  ~AudioThread() { stop(); }
  void stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }

  // Runs `f` on the main thread while the audio thread waits between buffers.
  template <typename F>
  void whileHeld(F&& f) {
    uint32_t turn = requested_.load(std::memory_order_relaxed) + 1;
    requested_.store(turn, std::memory_order_release);
    while (acknowledged_.load(std::memory_order_acquire) != turn) std::this_thread::yield();
    f();
    released_.store(turn, std::memory_order_release);
  }

  struct Times {
    RenderTimes all;
    RenderTimes fourVoices;     // of buffers begun with all four voices playing
    RenderTimes fourVoicesCpu;  // the same, counting only the time the thread was on a CPU
  };
  const Times& times() const { return *times_; }  // read once the thread has stopped

 private:
  void run() {
    using Clock = std::chrono::steady_clock;
    while (!stop_.load(std::memory_order_relaxed)) {
      uint32_t turn = requested_.load(std::memory_order_acquire);
      if (turn != acknowledged_.load(std::memory_order_relaxed)) {
        acknowledged_.store(turn, std::memory_order_release);
        while (released_.load(std::memory_order_acquire) != turn) std::this_thread::yield();
        continue;
      }
      checkVoicesHaveSamples();
      bool allFour = true;
      for (int j = 0; j < kVoices; ++j) allFour = allFour && soundPlaying[j] != 0;
      int64_t startCpu = threadCpuNs();
      auto start = Clock::now();
      device_.advance(kFramesPerBuffer);  // exactly one buffer played and refilled
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
      int64_t cpuNs = threadCpuNs() - startCpu;
      times_->all.add(ns);
      if (allFour) {
        times_->fourVoices.add(ns);
        times_->fourVoicesCpu.add(cpuNs);
      }
      checkScope(audioFaults);
      checkEchoIndices();
    }
  }

  OfflineAudioDevice& device_;
  std::unique_ptr<Times> times_ = std::make_unique<Times>();
  std::atomic<bool> stop_{false};
  std::atomic<uint32_t> requested_{0};  // holds asked for, granted, and ended
  std::atomic<uint32_t> acknowledged_{0};
  std::atomic<uint32_t> released_{0};
  std::thread thread_;
};

// ---- The main thread's hand -------------------------------------------------

// Every gesture goes through the window to the real instrument view and
// settings overlay, as a finger's would; one finger, as the window follows.
class Hand {
 public:
  explicit Hand(Instrument& instrument) : instrument_(instrument) {}

  void down(float x, float y) {
    lift();
    instrument_.down(x, y);
    fingerDown_ = true;
  }
  void move(float x, float y) {
    if (fingerDown_) instrument_.move(x, y);
  }
  void lift() {
    if (fingerDown_) instrument_.up(0, 0);
    fingerDown_ = false;
  }
  void cornerTap(float x, float y) {
    down(x, y);
    lift();
  }
  // Opens the overlay if it is closed, drags slider s (0 quiet ... 10 surface)
  // from where its thumb stands to the value e in a few moves, and lifts.
  void drag(int s, float e, int moves) {
    if (!overlayShown()) cornerTap(300, 10);
    static constexpr std::shared_ptr<UIImageView> PropertiesView::*kThumbs[] = {
        &PropertiesView::quietImageView,   &PropertiesView::genderImageView, &PropertiesView::weightImageView,
        &PropertiesView::ageImageView,     &PropertiesView::stableImageView, &PropertiesView::brokenImageView,
        &PropertiesView::whisperImageView, &PropertiesView::speedImageView,  &PropertiesView::singImageView,
        &PropertiesView::planetImageView,  &PropertiesView::surfaceImageView};
    const UIImageView& thumb = *(*instrument_.view->propertiesView.*kThumbs[s]);
    CGPoint from = thumb.center();
    float to = 60 + 200 * e;
    down(from.x, from.y);
    for (int i = 1; i <= moves; ++i) move(from.x + (to - from.x) * float(i) / float(moves), from.y + float(i % 3));
    lift();
  }
  bool overlayShown() const { return instrument_.view->currentView != 0; }
  bool fingerDown() const { return fingerDown_; }

 private:
  Instrument& instrument_;
  bool fingerDown_ = false;
};

// Back to the voices' state at launch: no samples in the slots, nothing playing.
void emptyTheVoiceSlots() {
  for (int v = 0; v < kVoices; ++v) {
    soundPlaying[v] = 0;
    sampleEnvelope[v] = Off;
    WavInfo& slot = wavout_snd_wavinfo[v];
    slot.position = 0;
    slot.phase = 0.0f;
    slot.samples = nullptr;
    slot.loopLength = 0;
  }
}

double fromEnvironment(const char* name, double fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atof(v) : fallback;
}

TEST(AudioThreadStressTest, MainThreadHammersWhileTheAudioThreadRenders) {
  const double seconds = fromEnvironment("ZINDLE_STRESS_SECONDS", 5.0);
  const unsigned seed = unsigned(fromEnvironment("ZINDLE_STRESS_SEED", double(std::random_device{}())));
  std::printf("stress: %.1f s, seed %u\n", seconds, seed);
  std::mt19937 rng(seed);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };

  resetEngine();
  TempDir documents;
  setDocumentsDirectory(documents.path);
  setHomeDirectory(ZINDLE_SOURCE_DIR "/Resources");
  OfflineAudioDevice device;
  AudioSetDevice(&device);
  AudioInit();
  for (int v = 0; v < kVoices; ++v) ASSERT_NE(sampleData[v], nullptr) << "wave " << v << " did not load";
  loadMemory();
  for (int v = 0; v < kVoices; ++v) sampleVolume[v] = 0.5f;  // every voice heard

  std::string reason;
  ASSERT_TRUE(openHeadlessDisplay(reason)) << "no headless display: " << reason;
  auto instrument = std::make_unique<Instrument>();
  ASSERT_TRUE(instrument->made()) << "the instrument view could not be made";
  Hand hand(*instrument);

  uint64_t actions = 0, races = 0, frames = 0;
  AudioThread audio(device);
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  auto nextFrame = Clock::now();
  for (auto now = Clock::now(); now < end; now = Clock::now()) {
    ++actions;
    if (now >= nextFrame) {  // the redraw timer: the frame drawing reads the scope
      instrument->view->drawView();
      checkScope(mainFaults);
      ++frames;
      nextFrame = now + std::chrono::microseconds(16667);
      continue;
    }
    int what = std::uniform_int_distribution<int>(0, 95)(rng);
    float x = uniform(0, 320), y = uniform(0, 480);
    if (what < 70) {  // the finger goes down, moves, or is lifted
      if (!hand.fingerDown()) {
        if (hand.overlayShown()) hand.cornerTap(300, 470);  // back to playing
        hand.down(uniform(0, 256), uniform(32, 448));
      } else if (what < 55) {
        hand.move(x, y);
      } else {
        hand.lift();
      }
    } else if (what < 80) {  // a visit to the settings: a few sliders, then (mostly) back
      for (int n = 1 + what % 3; n > 0; --n)
        hand.drag(std::uniform_int_distribution<int>(0, 10)(rng), uniform(-0.1f, 1.1f), 1 + what % 4);
      if (what % 4 != 0) hand.cornerTap(300, what % 2 ? 10 : 470);
    } else if (what < 83) {
      hand.cornerTap(uniform(256.5f, 320), what % 2 ? uniform(0, 31.9f) : uniform(448.5f, 480));
    } else if (what < 88) {
      hand.down(x, y);  // anywhere at all, overlay or not
    } else if (what < 91) {
      stopSequencer();
    } else if (what < 93) {
      saveMemory();
    } else if (what < 95) {
      loadMemory();
    } else {
      hand.lift();
      audio.whileHeld(emptyTheVoiceSlots);
      ++races;
      if (hand.overlayShown()) hand.cornerTap(300, 10);
      hand.down(uniform(0, 256), uniform(32, 448));  // the first note, racing the render
    }
  }
  audio.stop();

  const RenderTimes& t = audio.times().all;
  std::printf("stress: %llu main-thread actions (%llu first notes raced, %llu frames drawn), %llu buffers rendered\n",
              (unsigned long long)actions, (unsigned long long)races, (unsigned long long)frames,
              (unsigned long long)t.renders);
  auto report = [](const char* which, const RenderTimes& r) {
    auto share = [](double ms) { return 100.0 * ms / kBufferMs; };
    std::printf(
        "render of one %u-frame buffer, %s (%llu): median %.3f ms, 99.9th percentile %.3f ms "
        "(%.2f %% of %.2f ms), longest %.3f ms (%.2f %%)\n",
        kFramesPerBuffer, which, (unsigned long long)r.renders, r.percentileMs(0.5), r.percentileMs(0.999),
        share(r.percentileMs(0.999)), kBufferMs, r.longestNs / 1e6, share(r.longestNs / 1e6));
  };
  report("all buffers", t);
  report("four voices playing", audio.times().fourVoices);
  report("four voices playing, time on a CPU", audio.times().fourVoicesCpu);
  EXPECT_GT(t.renders, uint64_t(seconds * 100)) << "the audio thread hardly ran";
  EXPECT_EQ(audioFaults.count.load(), 0) << "audio thread: " << audioFaults.first;
  EXPECT_EQ(mainFaults.count.load(), 0) << "main thread: " << mainFaults.first;
  instrument.reset();
  closeDisplay();
}

}  // namespace
