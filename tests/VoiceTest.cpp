// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// wavPlay and stopSequencer.
#include "EngineFixture.h"

TEST_F(EngineTest, WavPlayPointsTheSlotAtItsSampleAndKeepsWhereTheLoopStood) {
  HandSample s({1, 2, 3, 4, 5, 6});
  wavout_snd_wavinfo[1].position = 3;
  wavout_snd_wavinfo[1].phase = 0.25f;
  sampleAmp[1] = 0.4f;
  sampleEnvelope[1] = Release;
  play(1, s, 0.75f);
  const WavInfo& slot = wavout_snd_wavinfo[1];
  EXPECT_EQ(sampleEnvelope[1], Attack);
  EXPECT_EQ(soundPlaying[1], 1);
  EXPECT_EQ(slot.samples, s.values.data());
  EXPECT_EQ(slot.voice, 1);
  EXPECT_EQ(slot.loopLength, 5);
  EXPECT_EQ(slot.position, 3);
  EXPECT_EQ(slot.phase, 0.25f);
  EXPECT_EQ(slot.increment, 0.75f);
  EXPECT_EQ(sampleAmp[1], 0.4f) << "the attack swells from where the release left it";
}

TEST_F(EngineTest, WavPlayOnAVoiceWithoutASampleDoesNothing) {
  sampleEnvelope[0] = Release;
  wavPlay(0);
  EXPECT_EQ(soundPlaying[0], 0);
  EXPECT_EQ(sampleEnvelope[0], Release);
  EXPECT_EQ(wavout_snd_wavinfo[0].samples, nullptr);
  render();  // and nothing reads through the empty slot
}

TEST_F(EngineTest, StopSequencerReleasesEveryStageAndStartsNothing) {
  HandSample s({0, 0, 0});
  play(2, s, 1.0f);
  stopSequencer();
  for (int v = 0; v < kVoices; ++v) EXPECT_EQ(sampleEnvelope[v], Release);
  EXPECT_EQ(soundPlaying[0], 0);
  EXPECT_EQ(soundPlaying[2], 1);
}
