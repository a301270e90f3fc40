// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The output queue and session over the offline device: start-up, ordering,
// pause and interruption, and the pitch of a held note.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <string>
#include <vector>

#include "AudioFixture.h"
#include "AudioOffline.h"
#include "AudioSession.h"
#include "PitchMeter.h"

namespace {

constexpr size_t kBufferBytes = 2048;
constexpr size_t kPrimedFrames = 3 * 512;

// Notes what the queue holds at the moment of its first start; and comes up,
// if asked, at a level of its own, as an output may that keeps its last one.
class StartWatcher : public OfflineAudioDevice {
 public:
  void start(AudioQueueRef queue) override {
    if (comesUpAt != 0) AudioQueueSetParameter(queue, kAudioQueueParam_Volume, std::exchange(comesUpAt, 0.0f));
    if (starts++ == 0) {
      queuedAtStart = AudioQueueQueuedCount(queue);
      categoryAtStart = AudioSessionCategory();
      activeAtStart = AudioSessionIsActive();
      for (AudioQueueBufferRef b : aqc.buffers) {
        const auto* bytes = static_cast<const unsigned char*>(b->mAudioData);
        sizesAtStart.push_back(b->mAudioDataByteSize);
        silentAtStart.push_back(
            std::all_of(bytes, bytes + b->mAudioDataBytesCapacity, [](unsigned char c) { return c == 0; }));
      }
    }
    OfflineAudioDevice::start(queue);
  }
  float comesUpAt = 0;  // the level the next start sets (0: none)
  int starts = 0;
  int queuedAtStart = -1;
  uint32_t categoryAtStart = 0;
  bool activeAtStart = false;
  std::vector<uint32_t> sizesAtStart;
  std::vector<bool> silentAtStart;
};

class AudioQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device.setSink([this](const int16_t* f, size_t n) { played.insert(played.end(), f, f + 2 * n); });
  }
  void TearDown() override { stopEngine(); }

  StartWatcher device;
  std::vector<int16_t> played;
};

TEST_F(AudioQueueTest, StartsWithThreePrimedSilentBuffersAtFullVolume) {
  device.comesUpAt = 0.25f;
  startEngine(&device);

  EXPECT_EQ(aqc.frameCount, 512u);
  for (AudioQueueBufferRef b : aqc.buffers) {
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->mAudioDataBytesCapacity, kBufferBytes);
  }
  EXPECT_NE(aqc.buffers[0], aqc.buffers[1]);
  EXPECT_NE(aqc.buffers[1], aqc.buffers[2]);

  EXPECT_EQ(device.starts, 1);
  EXPECT_EQ(device.queuedAtStart, 3);
  EXPECT_EQ(device.sizesAtStart, std::vector<uint32_t>(3, kBufferBytes));
  EXPECT_EQ(device.silentAtStart, std::vector<bool>(3, true));
  EXPECT_EQ(device.categoryAtStart, kAudioSessionCategory_MediaPlayback);
  EXPECT_TRUE(device.activeAtStart);

  EXPECT_EQ(AudioQueueVolume(aqc.queue), 1.0f) << "set again after the start, whatever level it came up at";
  EXPECT_TRUE(AudioQueueIsRunning(aqc.queue));
}

// A note struck right after the start is heard only once the three primed
// buffers have played: each refilled buffer goes behind those already queued.
TEST_F(AudioQueueTest, RefilledBuffersPlayAfterThoseAlreadyQueued) {
  startEngine(&device);
  ASSERT_NE(sampleData[2], nullptr) << "sine.wav did not load";
  holdNote(7.2f);
  device.advance(kPrimedFrames + 512);

  ASSERT_EQ(played.size(), 2 * (kPrimedFrames + 512));
  EXPECT_TRUE(std::all_of(played.begin(), played.begin() + 2 * kPrimedFrames, [](int16_t s) { return s == 0; }));
  EXPECT_TRUE(std::any_of(played.begin() + 2 * kPrimedFrames, played.end(), [](int16_t s) { return s != 0; }));
  EXPECT_EQ(AudioQueueQueuedCount(aqc.queue), 3);
}

// What the device plays is the callback's frames, call after call, untouched
// at full volume (which the engine's start sets once the output has started,
// whatever level that came up at) and scaled (truncated toward zero) at any
// other.
TEST_F(AudioQueueTest, PlaysExactlyWhatTheCallbackRendered) {
  constexpr int kCalls = 6;
  std::vector<int16_t> rendered(2 * kPrimedFrames, 0);  // the primed silence
  startEngine(nullptr);
  holdNote(7.2f);
  std::vector<int16_t> storage(1024);
  AudioQueueBuffer buffer{2048, storage.data(), 0};
  for (int i = 0; i < kCalls; ++i) {
    AQBufferCallback(&aqc, nullptr, &buffer);
    rendered.insert(rendered.end(), storage.begin(), storage.end());
  }
  stopEngine();
  ASSERT_TRUE(std::any_of(rendered.begin(), rendered.end(), [](int16_t s) { return s != 0; }));

  for (float volume : {1.0f, 0.5f}) {
    SCOPED_TRACE(volume);
    played.clear();
    device.comesUpAt = 0.25f;
    startEngine(&device);
    if (volume != 1.0f) AudioQueueSetParameter(aqc.queue, kAudioQueueParam_Volume, volume);
    holdNote(7.2f);
    device.advance(rendered.size() / 2);
    std::vector<int16_t> expected = rendered;
    for (int16_t& s : expected) s = int16_t(int(s) / (volume == 1.0f ? 1 : 2));
    EXPECT_EQ(played, expected);
    stopEngine();
  }
}

// Something happens to the output in the middle of a buffer; the queue must
// afterwards play exactly what it would have played without it, at the
// level set before (a start sets none: only the engine's first start does).
struct Disturbance {
  const char* name;
  std::function<void()> act;
  bool pauses;
  std::function<void()> resume;
};

TEST_F(AudioQueueTest, PauseAndInterruptionNeitherLoseNorReRenderABuffer) {
  constexpr size_t kNoteAt = 100, kEventAt = 700, kTotal = 6000;
  std::vector<int16_t> reference = renderOffline(kNoteAt, 7.2f, kTotal);
  ASSERT_TRUE(std::any_of(reference.begin(), reference.end(), [](int16_t s) { return s != 0; }));
  for (int16_t& s : reference) s = int16_t(int(s) / 2);  // at half volume, truncated toward zero

  const std::vector<Disturbance> cases = {
      {"pause, then start", [] { AudioPause(); }, true, [] { AudioStart(); }},
      {"pause twice, then start",
       [] {
         AudioPause();
         AudioPause();
       },
       true, [] { AudioStart(); }},
      {"start while running", [] { AudioStart(); }, false, [] {}},
      {"interruption begins, then ends, then start", [] { AudioSessionInterrupt(kAudioSessionBeginInterruption); },
       true,
       [] {
         AudioSessionInterrupt(kAudioSessionEndInterruption);
         EXPECT_FALSE(AudioQueueIsRunning(aqc.queue)) << "the end of an interruption leaves it paused";
         AudioStart();
       }},
      {"interruption ends while running", [] { AudioSessionInterrupt(kAudioSessionEndInterruption); }, false, [] {}},
  };
  for (const Disturbance& c : cases) {
    SCOPED_TRACE(c.name);
    played.clear();
    startEngine(&device);
    AudioQueueSetParameter(aqc.queue, kAudioQueueParam_Volume, 0.5f);
    device.advance(kNoteAt);
    holdNote(7.2f);
    device.advance(kEventAt - kNoteAt);
    int32_t echoAt = delayOutput;

    c.act();
    EXPECT_EQ(AudioQueueIsRunning(aqc.queue), !c.pauses);
    EXPECT_EQ(device.running(), !c.pauses);
    device.advance(1000);  // plays nothing while paused
    EXPECT_EQ(played.size(), 2 * (c.pauses ? kEventAt : kEventAt + 1000));
    if (c.pauses) {
      EXPECT_EQ(delayOutput, echoAt) << "nothing rendered while paused";
    }
    EXPECT_EQ(AudioQueueQueuedCount(aqc.queue), 3);
    c.resume();

    EXPECT_TRUE(AudioQueueIsRunning(aqc.queue));
    device.advance(kTotal - played.size() / 2);
    EXPECT_EQ(played, reference);
    stopEngine();
  }
}

TEST_F(AudioQueueTest, HeldNoteSoundsAtThePitchOfItsIncrement) {
  // The middle of the screen, near the top, and low down.
  for (float increment : {7.2f, 14.4f, 2.5f}) {
    SCOPED_TRACE(increment);
    played.clear();
    startEngine(&device);
    ASSERT_NE(sampleData[2], nullptr) << "sine.wav did not load";
    holdNote(increment);
    device.advance(44100);

    PitchReading r = measurePitch(played.data(), played.size() / 2, 2, 44100.0);
    EXPECT_GT(r.rms, 1000.0);
    EXPECT_GT(r.seconds, 0.7);
    EXPECT_NEAR(r.hz, expectedPitch(increment), expectedPitch(increment) * 0.005);
    stopEngine();
  }
}

// A silent run gives silence; an empty queue is not a fault.
TEST_F(AudioQueueTest, NoNoteGivesSilenceAndTheSameBytesEveryRun) {
  startEngine(&device);
  device.advance(3000);
  EXPECT_TRUE(std::all_of(played.begin(), played.end(), [](int16_t s) { return s == 0; }));
  stopEngine();
  EXPECT_EQ(renderOffline(321, 14.4f, 5000), renderOffline(321, 14.4f, 5000));
}

TEST(AudioQueueFormat, RefusesFormatsNoDeviceCanPlay) {
  AudioStreamBasicDescription good{44100.0, kAudioFormatLinearPCM, 12, 4, 1, 4, 2, 16, 0};
  auto callback = [](void*, AudioQueueRef, AudioQueueBufferRef) {};
  struct Case {
    const char* name;
    std::function<void(AudioStreamBasicDescription&)> spoil;
  };
  const Case cases[] = {
      {"48000 Hz", [](auto& f) { f.mSampleRate = 48000.0; }},
      {"float", [](auto& f) { f.mFormatFlags = 1 | 8; }},
      {"big-endian", [](auto& f) { f.mFormatFlags |= 2; }},
      {"mono",
       [](auto& f) {
         f.mChannelsPerFrame = 1;
         f.mBytesPerFrame = f.mBytesPerPacket = 2;
       }},
      {"8-bit", [](auto& f) { f.mBitsPerChannel = 8; }},
      {"not PCM", [](auto& f) { f.mFormatID = fourCharCode("aac "); }},
  };
  AudioQueueRef queue = nullptr;
  ASSERT_EQ(AudioQueueNewOutput(&good, callback, nullptr, nullptr, nullptr, 0, &queue), noErr);
  AudioQueueDispose(queue, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioStreamBasicDescription f = good;
    c.spoil(f);
    AudioQueueRef none = nullptr;
    EXPECT_EQ(AudioQueueNewOutput(&f, callback, nullptr, nullptr, nullptr, 0, &none),
              kAudioFormatUnsupportedDataFormatError);
    EXPECT_EQ(none, nullptr);
  }
}

// Every pull that finds no rendered sound is counted, a short one and an
// empty one alike; a queue whose callback keeps it full counts none, over
// many buffers and pulls of every size.
TEST_F(AudioQueueTest, CountsThePullsItCouldNotFill) {
  startEngine(&device);
  holdNote(7.2f);
  for (size_t frames : {1u, 100u, 512u, 1536u, 3000u}) device.advance(frames);
  EXPECT_EQ(AudioQueueUnfilledPulls(aqc.queue), 0u);
  stopEngine();

  auto keep = [](void*, AudioQueueRef, AudioQueueBufferRef) {};  // never enqueued again
  AudioStreamBasicDescription format{44100.0, kAudioFormatLinearPCM, 12, 4, 1, 4, 2, 16, 0};
  AudioQueueRef queue = nullptr;
  ASSERT_EQ(AudioQueueNewOutput(&format, keep, nullptr, nullptr, nullptr, 0, &queue), noErr);
  int16_t out[2 * 256];
  EXPECT_EQ(AudioQueuePull(queue, out, sizeof out), 0u);
  EXPECT_EQ(AudioQueueUnfilledPulls(queue), 1u) << "nothing queued";
  AudioQueueBufferRef b = nullptr;
  ASSERT_EQ(AudioQueueAllocateBuffer(queue, 128 * 4, &b), noErr);
  b->mAudioDataByteSize = 128 * 4;
  AudioQueueEnqueueBuffer(queue, b, 0, nullptr);
  EXPECT_EQ(AudioQueuePull(queue, out, 64 * 4), 64u * 4);
  EXPECT_EQ(AudioQueueUnfilledPulls(queue), 1u) << "filled from the buffer";
  EXPECT_EQ(AudioQueuePull(queue, out, sizeof out), 64u * 4);
  EXPECT_EQ(AudioQueueUnfilledPulls(queue), 2u) << "the buffer's end, then silence";
  AudioQueueDispose(queue, true);
}

// A take relies on this: an event applied between callbacks, as reported, is
// seen first by the next callback and by no earlier one. A real thread pulls
// while the main thread applies; each callback notes the last event it saw.
TEST(AudioQueueCallbacks, AnEventAppliedBetweenCallbacksIsSeenFirstByTheNextOne) {
  constexpr uint32_t kFrames = 64;
  constexpr int kEvents = 3000;
  static std::atomic<int> lastEvent{0};
  static std::vector<int> seenBy(size_t(kEvents) * 64, -1);  // by callback number, from 1
  static std::atomic<size_t> calls{0};
  lastEvent = 0;
  calls = 0;
  auto callback = [](void*, AudioQueueRef q, AudioQueueBufferRef b) {
    const size_t n = ++calls;
    if (n < seenBy.size()) seenBy[n] = lastEvent.load(std::memory_order_relaxed);
    // As long as a render takes, so that events often arrive while one runs.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
    while (std::chrono::steady_clock::now() < until) {
    }
    b->mAudioDataByteSize = b->mAudioDataBytesCapacity;
    AudioQueueEnqueueBuffer(q, b, 0, nullptr);
  };
  AudioStreamBasicDescription format{44100.0, kAudioFormatLinearPCM, 12, 4, 1, 4, 2, 16, 0};
  AudioQueueRef queue = nullptr;
  ASSERT_EQ(AudioQueueNewOutput(&format, callback, nullptr, nullptr, nullptr, 0, &queue), noErr);
  for (int i = 0; i < 2; ++i) {
    AudioQueueBufferRef b = nullptr;
    ASSERT_EQ(AudioQueueAllocateBuffer(queue, kFrames * 4, &b), noErr);
    b->mAudioDataByteSize = kFrames * 4;
    AudioQueueEnqueueBuffer(queue, b, 0, nullptr);
  }
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    int16_t out[2 * 48];
    // Paced like a device: a block, then a wait for the next.
    while (!stop && calls < seenBy.size() - 2) {
      AudioQueuePull(queue, out, sizeof out);
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });
  std::vector<CallbackGap> gaps;
  for (int k = 1; k <= kEvents && calls < seenBy.size() / 2; ++k) {
    gaps.push_back(AudioQueueApplyBetweenCallbacks(
        queue, [k] { lastEvent.store(k, std::memory_order_relaxed); }, 5000000));
    std::this_thread::sleep_for(std::chrono::microseconds(7));
  }
  // Let the callback after the last event run too.
  const size_t last = calls + 2;
  while (calls < last) std::this_thread::yield();
  stop = true;
  audio.join();
  int exact = 0;
  for (size_t i = 0; i < gaps.size(); ++i) {
    const int k = int(i) + 1;
    const size_t next = gaps[i].callbacks + 1;
    if (!gaps[i].exact) continue;
    ++exact;
    ASSERT_LT(next, seenBy.size());
    EXPECT_GE(seenBy[next], k) << "callback " << next << " missed event " << k;
    if (next > 1) {
      EXPECT_LT(seenBy[next - 1], k) << "callback " << next - 1 << " saw event " << k << " early";
    }
  }
  EXPECT_GT(exact, int(gaps.size()) / 2) << "nearly every event lands between callbacks";
  AudioQueueDispose(queue, true);
}

}  // namespace
