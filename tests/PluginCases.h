// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The cases every plugin format's host plays, over that host's instances:
// `make(rate)` gives a fresh instance at the voice `default` (made(),
// run(frames, block, midi, sliders) giving the left channel, latency(),
// channelsAgreed()), and `loadVoice(instance, name)` loads a factory voice
// as the format's host does.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "PitchMeter.h"
#include "PluginPhrase.h"

// The phrase in blocks of 128, 512, 1000 and 1 frame(s), shifted by the
// latency reported, is the headless run's bytes.
template <typename Make>
void expectThePhraseInAnyBlockSize(Make make) {
  const uint64_t frames = frameOf(kPhraseBuffers);
  const std::vector<int16_t> want = headless(phraseScript(), frames + kHeadlessDelay);
  ASSERT_EQ(want.size(), frames + kHeadlessDelay);
  ASSERT_GT(measurePitch(want.data(), want.size(), 1, kRate).peak, 1000) << "the phrase is not heard";
  for (uint32_t block : {128u, 512u, 1000u, 1u}) {
    const auto plugin = make(kRate);
    ASSERT_TRUE(plugin->made());
    const std::vector<int16_t> got = plugin->run(frames, block, phraseMIDI(), {});
    const uint32_t latency = plugin->latency();
    EXPECT_EQ(latency, kBuffer) << "in blocks of " << block;
    const uint64_t compared = frames - latency;
    EXPECT_EQ(firstDifference(got, latency, want, kHeadlessDelay, compared), compared) << "in blocks of " << block;
    EXPECT_TRUE(plugin->channelsAgreed());
  }
}

// At 48 000 Hz each note held between two events, its middle half, within
// 0.1 Hz of the headless run's.
template <typename Make>
void expectEachNotesPitchAtAnotherRate(Make make) {
  constexpr double kOtherRate = 48000;
  const uint64_t frames = frameOf(kPhraseBuffers);
  const std::vector<int16_t> want = headless(phraseScript(), frames + kHeadlessDelay);
  const auto plugin = make(kOtherRate);
  ASSERT_TRUE(plugin->made());
  std::vector<HostMIDI> midi = phraseMIDI();
  for (HostMIDI& m : midi) m.frame = m.frame * 48000 / 44100;
  const std::vector<int16_t> got = plugin->run(uint64_t(double(frames) * kOtherRate / kRate) + 4096, 256, midi, {});
  const double latency = plugin->latency();
  // The latency: one buffer at 44 100 Hz, and the converter's filter.
  EXPECT_GE(latency, std::floor(kBuffer * kOtherRate / kRate));
  EXPECT_LE(latency, kBuffer * kOtherRate / kRate + 64);
  for (size_t i = 0; i + 1 < std::size(kPhrase); ++i) {
    const uint64_t from = frameOf(kPhrase[i].buffer), to = frameOf(kPhrase[i + 1].buffer);
    const uint64_t start = from + (to - from) / 4, length = (to - from) / 2;
    const PitchReading wanted = measurePitch(want.data() + start + kHeadlessDelay, length, 1, kRate);
    const auto otherStart = uint64_t(double(start) * kOtherRate / kRate + latency);
    const PitchReading heard =
        measurePitch(got.data() + otherStart, uint64_t(double(length) * kOtherRate / kRate), 1, kOtherRate);
    ASSERT_GT(wanted.hz, 100) << "after " << kPhrase[i].line;
    EXPECT_NEAR(heard.hz, wanted.hz, 0.1) << "after " << kPhrase[i].line;
  }
}

// A slider ramped by the host is the overlay's drag at the same buffers,
// the host rendering in blocks of `block`.
template <typename Make>
void expectARampToBeTheOverlaysDrag(Make make, uint32_t block) {
  const QuietRamp ramp = quietRamp();
  const uint64_t frames = frameOf(ramp.end);
  const std::vector<int16_t> want = headless(ramp.drag.script, frames + kHeadlessDelay);
  ASSERT_EQ(want.size(), frames + kHeadlessDelay);
  const auto plugin = make(kRate);
  ASSERT_TRUE(plugin->made());
  const std::vector<int16_t> got = plugin->run(frames, block, ramp.midi, ramp.drag.sliders);
  const uint64_t compared = frames - kBuffer;
  EXPECT_EQ(firstDifference(got, kBuffer, want, kHeadlessDelay, compared), compared) << "in blocks of " << block;
  // The ramp is heard: the ring grows louder buffer by buffer.
  const uint64_t rampAt = frameOf(ramp.rampBuffer) + kHeadlessDelay;
  const auto loudness = [&](uint64_t from) { return measurePitch(want.data() + from, kBuffer, 1, kRate).peak; };
  EXPECT_LT(loudness(rampAt), loudness(rampAt + frameOf(8)));
}

// Each engine is its instance's own: two voices rendered at once, on two
// threads (under ThreadSanitizer in the plugin stage), each as it sounds alone.
template <typename Make, typename LoadVoice>
void expectTwoInstancesOnTwoThreadsToKeepTheirVoices(Make make, LoadVoice loadVoice) {
  const uint64_t frames = frameOf(kPhraseBuffers);
  const char* voices[2] = {"buzz", "drone"};
  std::vector<int16_t> alone[2];
  for (int i = 0; i < 2; ++i) {
    const auto plugin = make(kRate);
    ASSERT_TRUE(plugin->made());
    loadVoice(*plugin, voices[i]);
    alone[i] = plugin->run(frames, 100, phraseMIDI(), {});
  }
  ASSERT_NE(alone[0], alone[1]);
  const auto first = make(kRate), second = make(kRate);
  ASSERT_TRUE(first->made() && second->made());
  loadVoice(*first, voices[0]);
  loadVoice(*second, voices[1]);
  std::vector<int16_t> together[2];
  std::thread other([&] { together[1] = second->run(frames, 100, phraseMIDI(), {}); });
  together[0] = first->run(frames, 100, phraseMIDI(), {});
  other.join();
  EXPECT_EQ(firstDifference(together[0], 0, alone[0], 0, frames), frames) << voices[0];
  EXPECT_EQ(firstDifference(together[1], 0, alone[1], 0, frames), frames) << voices[1];
}
