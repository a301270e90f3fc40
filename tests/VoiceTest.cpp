// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// wavPlay and stopSequencer.
#include <algorithm>
#include <cstdlib>

#include "EngineFixture.h"

// A trigger while the voice is still swelling (the attack takes ten
// envelope steps, a buffer four) leaves the sound as it was: the loop goes on
// where it stood, the swell from where it had reached.
TEST_F(EngineTest, ATriggerWhileTheVoiceSwellsGoesOnWhereTheLoopAndTheSwellStood) {
  HandSample s({9000, -4000, 12000, 3000, -11000, 7000, 0, 9000});
  auto secondBuffer = [&](bool triggerAgain) {
    resetEngine();
    play(2, s, 0.75f);  // the sine's voice: the only one heard by default
    render();
    if (triggerAgain) wavPlay(2);
    return render();
  };
  const std::vector<int16_t> heldOn = secondBuffer(false);
  EXPECT_NE(heldOn, std::vector<int16_t>(heldOn.size(), 0)) << "the voice sounds";
  EXPECT_EQ(secondBuffer(true), heldOn);
}

// A trigger after a release swells again from where the release left it.
TEST_F(EngineTest, ATriggerAfterAReleaseSwellsAgain) {
  HandSample s({9000, -4000, 12000, 3000, -11000, 7000, 0, 9000});
  auto peak = [](const std::vector<int16_t>& values) {
    int most = 0;
    for (int16_t v : values) most = std::max(most, std::abs(int(v)));
    return most;
  };
  play(2, s, 0.75f);
  render();
  render();
  sampleEnvelope[2] = Release;
  const int released = peak(render());
  const int fading = peak(render());
  wavPlay(2);
  const int swelling = peak(render());
  EXPECT_LT(fading, released);
  EXPECT_GT(swelling, fading);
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
