// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The real output device, whichever SDL picks (SDL_AUDIODRIVER chooses): a
// held note for about a second. Needs sound hardware or a sound server.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "AudioFixture.h"
#include "AudioSDL.h"
#include "TapBuffer.h"
#include "PitchMeter.h"

namespace {

TEST(AudioSDL, HoldsANoteOnTheRealDevice) {
  SDLAudioDevice device;
  ASSERT_TRUE(device.open()) << "no sound output: " << device.reason();
  std::printf("driver %s, device buffer %d frames\n", SDL_GetCurrentAudioDriver(), device.grantedFrames());
  RecordProperty("granted_frames", device.grantedFrames());
  EXPECT_LE(device.grantedFrames(), 256);

  TapBuffer tap(5 * 44100);
  device.setTap(TapBuffer::take, &tap);
  startEngine(&device);
  ASSERT_NE(sampleData[2], nullptr) << "sine.wav did not load";
  // Not SDL's sound-less drivers, nor our silent device: this stage must
  // fail where there is no output.
  const std::string driver = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";
  ASSERT_TRUE(driver != "dummy" && driver != "disk") << "SDL plays through its " << driver << " driver";
  ASSERT_FALSE(device.isSilent());
  AudioPause();
  size_t noteAt = tap.frames();
  holdNote(7.2f);
  AudioStart();
  // A sound server may take a moment to settle on a new stream; from then on
  // a device that plays takes about a second of sound in a second.
  ASSERT_TRUE(tap.waitFor(noteAt + 4096)) << "the device took no sound";
  size_t settledAt = tap.frames();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  AudioPause();
  size_t played = tap.frames() - settledAt;
  EXPECT_GT(played, 44100u / 2);
  EXPECT_LT(played, 2 * 44100u);
  PitchReading r = measurePitch(tap.data(), tap.frames(), 2, 44100.0);
  EXPECT_GT(r.rms, 1000.0);
  EXPECT_NEAR(r.hz, expectedPitch(7.2f), expectedPitch(7.2f) * 0.005);
  std::vector<int16_t> reference = renderOffline(noteAt, 7.2f, tap.frames());
  EXPECT_TRUE(tap.equals(reference)) << "first difference at frame " << tap.firstDifference(reference);

  stopEngine();
  device.close();
}

}  // namespace
