// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The engine's words sent to a second copy: a phrase played on one copy that
// never renders, its writes taken after each step and applied to another
// copy between its render callbacks, sounds as the phrase played directly.
#include <map>

#include "EngineFixture.h"
#include "EngineMirror.h"

namespace {

constexpr uint32_t kQuantum = kLowLatencyFramesPerBuffer;
constexpr int kCallbacks = 48;

struct Waves {
  HandSample voice[kVoices] = {HandSample({0, 9000, 18000, 9000, 0, -9000, -18000, -9000, 0}),
                               HandSample({12000, 12000, -12000, -12000, 12000}),
                               HandSample({0, 7000, 14000, 20000, 14000, 7000, 0, -7000, -14000, -20000, -14000, 0}),
                               HandSample({3000, -11000, 6000, 15000, -4000, 3000})};
  void load() {
    for (int v = 0; v < kVoices; ++v) sampleData[v] = &voice[v].info;
  }
};

// What the main thread does before a callback: a voice loaded, a press, a
// slider moved (the echo's write index placed from its read index), a glide,
// a lift, and a press again while the voices still sound.
void setPitch(float increment, float cutoff) {
  for (int v = 0; v < kVoices; ++v) {
    wavout_snd_wavinfo[v].increment = increment;
    sampleCutoff[v] = cutoff;
  }
}
void press(float increment) {
  setPitch(increment, 0.4f);
  for (int v = 0; v < kVoices; ++v) wavPlay(v);
}
void lift() {
  for (int v = 0; v < kVoices; ++v) sampleEnvelope[v] = Release;
}

const std::map<int, std::function<void()>> kPhrase = {
    {0,
     [] {
       for (int v = 0; v < kVoices; ++v) sampleVolume[v] = 0.5f;
       delayRate = 300;
       delayFeedback = 0.6f;
     }},
    {2, [] { press(0.7f); }},
    {9,
     [] {
       delayRate = 420;
       placeEchoWriteIndex();
       sampleRelease[1] = 0.2f;
     }},
    {14, [] { setPitch(1.3f, 0.7f); }},
    {20, lift},
    {24, [] { press(0.5f); }},
    {36, lift},
};

class EngineMirrorTest : public EngineTest {
 public:
  std::vector<int16_t> renderAll(const std::function<void(int)>& before) {
    std::vector<int16_t> out;
    for (int k = 0; k < kCallbacks; ++k) {
      before(k);
      const std::vector<int16_t> block = render(kQuantum);
      out.insert(out.end(), block.begin(), block.end());
    }
    return out;
  }
};

TEST_F(EngineMirrorTest, WritesAppliedBetweenCallbacksSoundAsThePhrasePlayedDirectly) {
  Waves played;
  played.load();
  const std::vector<int16_t> direct = renderAll([](int k) {
    if (kPhrase.count(k)) kPhrase.at(k)();
  });

  // The main thread's copy: it plays the phrase without rendering.
  resetEngine();
  Waves mainWaves;
  mainWaves.load();
  watchEngineWrites();
  const std::vector<uint32_t> start = allEngineWords();
  std::map<int, std::vector<uint32_t>> batches;
  for (const auto& [k, step] : kPhrase) {
    step();
    batches[k] = takeEngineWrites();
  }

  // The rendering copy, with waves of its own; the main copy's are gone.
  resetEngine();
  Waves ownWaves;
  ownWaves.load();
  for (HandSample& wave : mainWaves.voice) std::fill(wave.values.begin(), wave.values.end(), int16_t(0));
  applyEngineWrites(start.data(), start.size());
  const std::vector<int16_t> mirrored = renderAll([&](int k) {
    if (batches.count(k)) applyEngineWrites(batches[k].data(), batches[k].size());
  });

  ASSERT_EQ(mirrored.size(), direct.size());
  EXPECT_TRUE(mirrored == direct);
  EXPECT_NE(std::count(direct.begin(), direct.end(), int16_t(0)), ptrdiff_t(direct.size()));
}

// The instrument's low-latency queue of two buffers, primed at its launch,
// beside the rendering copy's one: each phrase step is applied when the next render is
// the one of its number (its frame over the buffer's length), and from
// there the two play the same sound, render for render.
std::vector<int16_t> playThroughQueue(const std::function<void()>& open, const std::function<uint64_t()>& nextRender,
                                      int pulls) {
  AudioSetLatency(AudioLatency::Low);
  open();
  std::vector<int16_t> out, block(2 * kQuantum);
  for (int k = 0; k < pulls; ++k) {
    const int render = int(nextRender()) - kLowLatencyBuffers;  // the phrase counts from the launch's primes
    if (kPhrase.count(render)) kPhrase.at(render)();
    AudioQueuePull(aqc.queue, block.data(), block.size() * sizeof(int16_t));
    out.insert(out.end(), block.begin(), block.end());
  }
  AudioQueueDispose(aqc.queue, true);
  aqc = {};
  AudioSetLatency(AudioLatency::Normal);
  return out;
}

TEST_F(EngineMirrorTest, TheRenderingCopysQueueNumbersItsRendersAsTheInstrumentsOwn) {
  Waves waves;
  waves.load();
  // The instrument's next render: one for each callback a pull made, after its primed ones.
  const std::vector<int16_t> launched =
      playThroughQueue([] { openOutputQueue(chosenQueueBuffers()); },
                       [] { return AudioQueueCallbackMarks(aqc.queue) / 2 + kLowLatencyBuffers; }, kCallbacks);
  resetEngine();
  waves.load();
  const std::vector<int16_t> mirrored = playThroughQueue(
      openMirrorQueue, [] { return nextRenderFrame() / kQuantum; }, kCallbacks - (kLowLatencyBuffers - 1));

  // The instrument's first pulls play its primed buffers; the copy played those unheard.
  const std::vector<int16_t> heard(launched.begin() + ptrdiff_t(2 * kQuantum * (kLowLatencyBuffers - 1)),
                                   launched.end());
  ASSERT_EQ(mirrored.size(), heard.size());
  EXPECT_TRUE(mirrored == heard);
  EXPECT_NE(std::count(heard.begin(), heard.end(), int16_t(0)), ptrdiff_t(heard.size()));
}

// A batch carries each word once, as it stands when taken, and nothing the
// main thread did not write.
TEST_F(EngineMirrorTest, ABatchHoldsEachWrittenWordOnceWithItsLatestValue) {
  watchEngineWrites();
  allEngineWords();
  masterVolume = 0.3f;
  masterVolume = 0.9f;
  EXPECT_TRUE(takeEngineWrites().size() == 2);
  EXPECT_TRUE(takeEngineWrites().empty());

  masterVolume = 0.3f;
  const std::vector<uint32_t> batch = takeEngineWrites();
  resetEngine();
  applyEngineWrites(batch.data(), batch.size());
  EXPECT_EQ(float(masterVolume), 0.3f);
}

}  // namespace
