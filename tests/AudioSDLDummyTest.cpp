// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The SDL device without sound hardware: SDL's dummy driver runs a real audio
// thread at the real rate and throws the sound away, and a driver name that
// does not exist stands for a machine with no output at all.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "AudioFixture.h"
#include "EngineFixture.h"
#include "AudioRecorder.h"
#include "AudioSDL.h"
#include "AudioSession.h"
#include "TapBuffer.h"

namespace {

class AudioSDLDummyTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  void TearDown() override {
    stopEngine();
    device.close();
    unsetenv("SDL_AUDIODRIVER");
  }

  SDLAudioDevice device;
  TapBuffer tap{10 * 44100};
};

// Played through SDL's own audio thread, with a pause in the middle of a
// buffer and the device lost (the silent device playing on) and reopened at
// the next start, the sound is byte for byte what the offline device plays:
// nothing lost, nothing rendered twice.
TEST_F(AudioSDLDummyTest, PlaysTheOfflineBytesThroughPausesAndADeviceLoss) {
  ASSERT_TRUE(device.open()) << device.reason();
  EXPECT_GT(device.grantedFrames(), 0);
  EXPECT_LE(device.grantedFrames(), 256);
  device.setTap(TapBuffer::take, &tap);
  startEngine(&device);
  ASSERT_NE(sampleData[2], nullptr) << "sine.wav did not load";
  AudioPause();
  size_t noteAt = tap.frames();
  holdNote(7.2f);
  AudioStart();

  ASSERT_TRUE(tap.waitFor(noteAt + 4000));
  AudioPause();
  size_t atPause = tap.frames();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(tap.frames(), atPause) << "a paused device pulls nothing";
  AudioStart();
  ASSERT_TRUE(tap.waitFor(atPause + 4000));

  SDL_Event removed{};
  removed.type = SDL_AUDIODEVICEREMOVED;
  removed.adevice.which = device.sdlDevice() + 1;
  EXPECT_FALSE(device.handleEvent(removed)) << "not our device";
  removed.adevice.which = device.sdlDevice();
  removed.adevice.iscapture = 1;
  EXPECT_FALSE(device.handleEvent(removed)) << "a microphone";
  removed.adevice.iscapture = 0;
  EXPECT_TRUE(device.handleEvent(removed));
  EXPECT_TRUE(AudioQueueIsRunning(aqc.queue)) << "a lost output is no interruption: the queue plays on";
  EXPECT_TRUE(device.isSilent());
  EXPECT_FALSE(device.hasOutput()) << "what the title tells";
  EXPECT_FALSE(device.handleEvent(removed)) << "the loss is taken once";
  size_t atLoss = tap.frames();
  ASSERT_TRUE(tap.waitFor(atLoss + 4000)) << "the silent device plays on, and the tap sees it";
  AudioStart();  // reopens
  EXPECT_NE(device.sdlDevice(), 0u);
  EXPECT_FALSE(device.isSilent());
  EXPECT_TRUE(device.hasOutput());
  const size_t atReopening = tap.frames();
  ASSERT_TRUE(tap.waitFor(atReopening + 4000));
  AudioPause();

  size_t total = tap.frames();
  std::vector<int16_t> reference = renderOffline(noteAt, 7.2f, total);
  ASSERT_TRUE(std::any_of(reference.begin(), reference.end(), [](int16_t s) { return s != 0; }));
  EXPECT_TRUE(tap.equals(reference)) << "first difference at frame " << tap.firstDifference(reference);
}

TEST_F(AudioSDLDummyTest, RecordsExactlyWhatTheDeviceWasHanded) {
  TempDir dir;
  AudioRecorder recorder;
  ASSERT_TRUE(recorder.open(dir.file("take.wav"))) << recorder.error();
  recorder.startWriter();
  tap.forwardTo(&recorder);
  ASSERT_TRUE(device.open()) << device.reason();
  device.setTap(TapBuffer::take, &tap);
  startEngine(&device);
  holdNote(7.2f);
  ASSERT_TRUE(tap.waitFor(22050));
  AudioPause();
  EXPECT_TRUE(recorder.close()) << recorder.error();

  std::vector<unsigned char> file = readFile(dir.file("take.wav"));
  ASSERT_EQ(file.size(), 44 + tap.frames() * 4);
  EXPECT_TRUE(tap.equalsBytes(file.data() + 44));
}

// No output at all: the queue plays on the silent device, in real time and
// byte for byte as the offline device would, through pauses and interruptions;
// a later start finds an output that has appeared and goes on from there.
TEST_F(AudioSDLDummyTest, WithNoOutputItPlaysSilentlyInRealTimeUntilAStartFindsOne) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(device.open());
  EXPECT_NE(device.reason().find("no-such-driver"), std::string::npos) << device.reason();
  EXPECT_EQ(device.grantedFrames(), 0);

  device.setTap(TapBuffer::take, &tap);
  startEngine(&device);
  ASSERT_NE(sampleData[2], nullptr) << "sine.wav did not load";
  EXPECT_TRUE(device.isSilent());
  AudioPause();
  EXPECT_FALSE(device.isSilent());
  const size_t noteAt = tap.frames();
  holdNote(7.2f);
  const auto startedAt = std::chrono::steady_clock::now();
  AudioStart();  // tries the output again, and plays silently once more
  EXPECT_TRUE(device.isSilent());
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startedAt).count();
  const double played = double(tap.frames() - noteAt);
  // Never ahead of the clock (a block falls due at its end), and not far
  // behind it even on a loaded machine.
  EXPECT_LE(played, 44.1 * ms + 256) << "44.1 frames a millisecond at most";
  EXPECT_GT(played, 44.1 * ms / 2);

  AudioSessionInterrupt(kAudioSessionBeginInterruption);
  const size_t atInterruption = tap.frames();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(tap.frames(), atInterruption) << "a paused silent device plays nothing";

  setenv("SDL_AUDIODRIVER", "dummy", 1);  // an output appears
  AudioStart();
  EXPECT_FALSE(device.isSilent());
  EXPECT_NE(device.sdlDevice(), 0u);
  ASSERT_TRUE(tap.waitFor(atInterruption + 4000));
  AudioPause();

  std::vector<int16_t> reference = renderOffline(noteAt, 7.2f, tap.frames());
  EXPECT_TRUE(tap.equals(reference)) << "first difference at frame " << tap.firstDifference(reference);
}

// A --device name that no output has is quoted in the one line as any bad
// value is: cut short, with its unprintable bytes escaped.
TEST_F(AudioSDLDummyTest, AnUnknownDeviceIsNamedCutShort) {
  SDLAudioDevice named(std::string(300, 'x') + "\x1b[2J");
  EXPECT_FALSE(named.open());
  EXPECT_NE(named.reason().find("cannot open '" + std::string(40, 'x') + "'...: "), std::string::npos)
      << named.reason();
  EXPECT_EQ(named.reason().find('\x1b'), std::string::npos);
  EXPECT_LT(named.reason().size(), 200u) << named.reason();
}

}  // namespace

// A device that bridges its wake on the silent clock, its own pulls made by
// the test as a slow sound server would make them: none for a while, then a
// burst that fills its buffer.
class WakingDevice : public AudioDevice {
 public:
  void start(AudioQueueRef queue) override {
    queue_ = queue;
    silent.bridge(queue);
  }
  void pause(AudioQueueRef queue) override { silent.pause(queue); }
  bool pullBlock(int16_t* out) { return silent.pullForDevice(queue_, out, kBlock); }

  static constexpr size_t kBlock = 256;
  SilentAudioDevice silent;

 private:
  AudioQueueRef queue_ = nullptr;
};

// While the device pulls nothing the queue plays on the clock (a touch then
// keeps its length), and once the device pulls ahead of it the device alone
// goes on where the clock left the queue: the tap sees the offline bytes,
// nothing lost, nothing twice.
TEST(AudioSilentBridgeTest, KeepsTheQueueOnTheClockUntilTheDevicePullsInTime) {
  WakingDevice device;
  TapBuffer tap{10 * 44100};
  device.silent.setTap(TapBuffer::take, &tap);
  startEngine(&device);
  ASSERT_NE(sampleData[2], nullptr) << "sine.wav did not load";
  AudioPause();
  const size_t noteAt = tap.frames();
  holdNote(7.2f);
  const auto startedAt = std::chrono::steady_clock::now();
  AudioStart();
  EXPECT_TRUE(device.silent.isBridging());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startedAt).count();
  const double played = double(tap.frames() - noteAt);
  EXPECT_LE(played, 44.1 * ms + 256) << "44.1 frames a millisecond at most";
  EXPECT_GT(played, 44.1 * ms / 2) << "the queue stood still while the device pulled nothing";

  // The burst: twice the frames that end the bridge, at once.
  std::vector<int16_t> block(2 * WakingDevice::kBlock);
  const size_t blocks = 2 * SilentAudioDevice::kInTimeFrames / WakingDevice::kBlock;
  size_t pulled = 0;
  for (size_t i = 0; i < blocks; ++i) pulled += device.pullBlock(block.data()) ? 1 : 0;
  EXPECT_FALSE(device.silent.isBridging()) << "the device pulls ahead of the clock";
  EXPECT_FALSE(device.silent.isRunning());
  EXPECT_GE(pulled, blocks - 1) << "the clock had the queue for one block at most";
  const size_t atHandover = tap.frames();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(tap.frames(), atHandover) << "the clock stops once the device has the queue";
  AudioPause();

  std::vector<int16_t> reference = renderOffline(noteAt, 7.2f, tap.frames());
  EXPECT_TRUE(tap.equals(reference)) << "first difference at frame " << tap.firstDifference(reference);
  stopEngine();
}
