// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The render callback: exact values of the voice path, the envelope, the echo,
// the output clamp and the scope capture.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "EngineFixture.h"
#include "Folders.h"
#include "ExactMath.h"

namespace {

// Truncation toward zero with saturation, written independently of the engine.
int32_t trunc32(double x) {
  // NaN compares false with both limits below, so it has to be handled first or it would reach the
  // cast, which has no defined result for it.
  if (std::isnan(x)) return 0;
  // The limits are tested on the truncated value, so 2147483647.9 becomes 2147483647 and is cast
  // normally instead of being treated as overflow.
  double t = std::trunc(x);
  if (t > 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (t < -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(t);
}

// The envelope step written as a table, a row a stage (in the stages' order,
// Off first): the rate the amplitude moves by, a tenth of it in double and
// rounded once (none: it holds), which way, and the strict test on the
// stored amplitude that hands it on to the next stage.
struct EnvelopeRow {
  const Shared<float>* rate;  // by slot; nullptr: the amplitude holds
  double direction;           // +1 up, -1 down
  bool (*handsOn)(float amplitude, int j);
  int32_t next;
  bool silences;  // the amplitude is set to 0 as it hands on
};
const EnvelopeRow kEnvelopeTable[] = {
    {nullptr, 0, [](float, int) { return false; }, Off, false},  // the voice is switched off instead
    {sampleAttack, +1, [](float a, int) { return a > 1.0f; }, Decay, false},
    {sampleDecay, -1, [](float a, int j) { return a < float(sampleSustain[j]); }, Sustain, false},
    {nullptr, 0, [](float a, int) { return double(a) < 0.01; }, Release, false},
    {sampleRelease, -1, [](float a, int) { return a < 0.0f; }, Off, true},
};

// A straight transcription of the signal path: its own copy of the running
// state, the parameters read from the engine's globals.
struct Model {
  // `position` is the loop index and `phase` the fraction towards the next sample. Between frames
  // the phase may exceed 1, because it is wrapped at the start of the next frame.
  struct Slot {
    int32_t position;
    float phase;
  };
  Slot slot[kVoices];
  int32_t playing[kVoices];
  int32_t stage[kVoices];
  float amp[kVoices], low[kVoices], mid[kVoices];
  std::vector<int32_t> ring;
  int32_t in, out;
  int32_t scopeCopy[kScopeSize];

  // Call this after the voices are set up and before the engine renders, so that both sides start
  // from the same state. Volume, cutoff, echo rate and the like are not copied: render() reads
  // them from the globals, so a change to them between buffers reaches both sides.
  void takeFromEngine() {
    for (int j = 0; j < kVoices; ++j) {
      slot[j] = {wavout_snd_wavinfo[j].position, wavout_snd_wavinfo[j].phase};
      playing[j] = soundPlaying[j];
      stage[j] = sampleEnvelope[j];
      amp[j] = sampleAmp[j];
      low[j] = sampleFilterLow[j];
      mid[j] = sampleFilterMid[j];
    }
    ring.assign(delayBuffer, delayBuffer + kEchoRingSize);
    in = delayInput;
    out = delayOutput;
    for (int i = 0; i < kScopeSize; ++i) scopeCopy[i] = scope[i];
  }

  float envelope(int j) {
    if (stage[j] == Off) playing[j] = 0;
    const EnvelopeRow& row = kEnvelopeTable[stage[j]];
    if (row.rate) amp[j] = float(double(amp[j]) + row.direction * (double(float(row.rate[j])) * 0.1));
    if (row.handsOn(amp[j], j)) {
      stage[j] = row.next;
      if (row.silences) amp[j] = 0.0f;
    }
    return amp[j];
  }

  std::vector<int16_t> render(uint32_t n) {
    std::vector<int16_t> result;
    for (uint32_t k = 0; k < n; ++k) {
      // Index of the frame's left sample in the interleaved output. The envelope test below uses
      // it: c % 256 == 0 holds at frames 0, 128, 256 and 384 of a call. The count restarts with
      // each call, so even a one-frame render makes an envelope step.
      int32_t c = int32_t(2 * k);
      int64_t dry = 0, send = 0;
      for (int j = 0; j < kVoices; ++j) {
        if (!playing[j]) continue;
        const WavInfo& w = wavout_snd_wavinfo[j];
        int v = w.voice;
        float f = sampleCutoff[v], q = sampleResonance[v];
        int32_t p = slot[j].position;
        float phi = slot[j].phase;
        // Strictly above 1, so a phase of exactly 1.0 stays and interpolates fully onto the next
        // sample. The position returns to 0 on reaching the loop length.
        while (phi > 1.0f) {
          phi = phi - 1.0f;
          p = p + 1;
          if (!(p < w.loopLength)) p = 0;
        }
        // At the last position, p + 1 is the loop length itself, so a loop needs one more sample
        // than its length.
        int32_t a = loadSample(w.samples, p), b = loadSample(w.samples, p + 1);
        slot[j].position = p;
        // Product and sum are rounded to float separately. A fused or double calculation could
        // land on the other side of an integer and truncate differently.
        float product = phi * float(b - a);
        int32_t x = trunc32(float(float(a) + product));
        // The increment is added after the sample is taken, so the first frame of a voice sounds
        // at its starting phase.
        slot[j].phase = phi + float(w.increment);
        int32_t y = trunc32(float(float(x) * float(sampleVolume[v])));
        float A = (c % 256 == 0) ? envelope(j) : amp[j];
        int32_t z = trunc32(float(float(y) * A));
        // The order matters: `mid` is updated from the old `low`, then `low` from the new `mid`.
        // With f = q = 1 and a filter at rest, inputs 100 and 200 leave `low` at 100 and then 200,
        // so the input passes unchanged.
        float qm = q * mid[j];
        float h = (float(z) - qm) - low[j];
        float fh = f * h;
        mid[j] = mid[j] + fh;
        float fm = f * mid[j];
        low[j] = low[j] + fm;
        z = trunc32(low[j]);
        // The limit works from above alone; negative values pass whatever it is.
        if (sampleDistortion[v] < z) z = sampleDistortion[v];
        // The echo send is subtracted, which inverts it, and it is not conditional on the playing
        // flag. In the frame where envelope() switches a voice off, the voice still reaches the
        // echo but no longer the dry sum.
        send -= z;
        if (playing[j]) dry += z;
      }
      int32_t r = ring[out];
      // The sum wraps at 32 bits through unsigned arithmetic, and the scaled result saturates in
      // trunc32. The gain is masterVolume - 0.2, so values below 0.2 invert the signal.
      int32_t o = trunc32(double(int32_t(uint32_t(dry) + uint32_t(r))) * (double(float(masterVolume)) - 0.2));
      if (o > 32767)
        o = 32767;
      else if (o <= -32768)
        o = -32767;
      result.push_back(int16_t(o));
      result.push_back(int16_t(o));
      // Division rounds toward zero: -255 gives 0, where a right shift would give -1. The odd
      // entries keep what takeFromEngine() copied.
      scopeCopy[2 * k] = o / 256;
      // The old echo was read into `r` before this write, which matters when both indices are
      // equal. An echo of 1001 with feedback 0.5 is stored as -500, comes back, and is stored
      // again as 250.
      ring[in] = trunc32(float(float(int32_t(uint32_t(send) - uint32_t(r))) * float(delayFeedback)));
      int32_t rate = delayRate;
      // The indices run from 0 to rate + 16, so the ring in use is rate + 17 long: 17 entries at
      // rate 0.
      out = out + 1 > rate + 16 ? 0 : out + 1;
      in = in + 1 > rate + 16 ? 0 : in + 1;
    }
    return result;
  }
};

// Deterministic sample values covering the whole 16-bit range.
std::vector<int16_t> noiseLoop(int length, uint32_t seed) {
  std::vector<int16_t> v;
  // `<=` adds the extra sample that interpolation reads at the last position of the loop.
  for (int i = 0; i <= length; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // Takes the upper half, because the low bits of such a generator repeat after short periods.
    v.push_back(int16_t(seed >> 16));
  }
  return v;
}

std::vector<int16_t> rampLoop(int length, int step) {
  std::vector<int16_t> v;
  // The remainder makes a sawtooth. With step 97, index 309 gives 14973 and index 310 falls back
  // to -14930.
  for (int i = 0; i <= length; ++i) v.push_back(int16_t((i * step) % 30000 - 15000));
  return v;
}

class RenderCallbackTest : public EngineTest {
 public:
  // Makes voice j pass its interpolated sample value straight to the output:
  // level 1, amplitude held at 1, a filter that settles in one step (f = q = 1)
  // and a gain of 1.2f - 0.2, which truncates back to the same integer.
  void transparent(int j, HandSample& s, float increment) {
    play(j, s, increment);
    sampleVolume[j] = 1.0f;
    sampleCutoff[j] = 1.0f;
    sampleResonance[j] = 1.0f;
    // Sustain holds the amplitude as long as it is at least 0.01, so envelope steps during a
    // render leave the level at 1.
    sampleEnvelope[j] = Sustain;
    sampleAmp[j] = 1.0f;
    masterVolume = 1.2f;
  }
};

// One comparison run. `between` gets the model because some engine moves change state that the
// model holds as its own copy and must then be repeated there.
struct Scenario {
  const char* name;
  std::function<void(RenderCallbackTest*)> setup;
  std::function<void(int buffer, Model& model)> between;  // main-thread moves before each buffer
  int buffers;
};

}  // namespace

// Whole buffers, output and scope, against the transcription above; and the
// same 512 frames rendered as the low-latency queue's four 128-frame buffers,
// the trace then holding the four of them in order.
TEST_F(RenderCallbackTest, WholeBuffersMatchAnIndependentTranscription) {
  static HandSample saw(rampLoop(700, 97)), square(noiseLoop(333, 1)), sine(noiseLoop(1000, 2)),
      noise(noiseLoop(4096, 3));
  const Scenario scenarios[] = {
      {"defaults, held sine note",
       [](RenderCallbackTest* t) {
         t->play(0, saw, 3.7f);
         t->play(1, square, 3.7f);
         t->play(2, sine, 3.7f);
         t->play(3, noise, 3.7f);
       },
       [](int, Model&) {}, 12},
      {"all voices, moving filter, echo with feedback, clipping",
       [](RenderCallbackTest* t) {
         for (int v = 0; v < 4; ++v) sampleVolume[v] = 0.3f + 0.2f * float(v);
         sampleDistortion[0] = 3000;
         sampleDistortion[2] = 0;
         sampleResonance[2] = 0.0f;
         delayRate = 300;
         delayFeedback = 0.6f;
         delayInput = 150;
         masterVolume = 1.1f;
         t->play(0, saw, 0.37f);
         t->play(1, square, 2.5f);
         t->play(2, sine, 14.4f);
         t->play(3, noise, 26.0f);
       },
       [](int b, Model&) {
         for (int v = 0; v < 4; ++v) sampleCutoff[v] = 0.05f * float(b % 16);
       },
       20},
      {"release to silence with slow decay and sustain",
       [](RenderCallbackTest* t) {
         for (int v = 0; v < 4; ++v) {
           sampleVolume[v] = 1.0f;
           sampleDecay[v] = 0.05f;
           sampleSustain[v] = 0.4f;
           sampleRelease[v] = 0.3f;
           sampleAttack[v] = 0.7f;
         }
         masterVolume = 0.1f;  // an inverted output
         t->play(0, saw, 1.0f);
         t->play(1, square, 1.5f);
         t->play(2, sine, 7.2f);
         t->play(3, noise, 0.0f);
       },
       [](int b, Model& model) {
         if (b != 6) return;
         stopSequencer();
         for (int32_t& stage : model.stage) stage = Release;
       },
       16},
      {"decay below a sustain of 0, then on by itself into the release",
       [](RenderCallbackTest* t) {
         for (int v = 0; v < 4; ++v) {
           sampleVolume[v] = 1.0f;
           sampleDecay[v] = 0.3f + 0.1f * float(v);
           sampleRelease[v] = 0.2f;
         }
         t->play(0, saw, 1.0f);
         t->play(1, square, 1.5f);
         t->play(2, sine, 7.2f);
         t->play(3, noise, 0.5f);
       },
       [](int, Model&) {}, 12},
  };
  for (uint32_t frames : {kFramesPerBuffer, kLowLatencyFramesPerBuffer})
    for (const Scenario& s : scenarios) {
      SCOPED_TRACE(std::string(s.name) + ", buffers of " + std::to_string(frames) + " frames");
      resetEngine();
      s.setup(this);
      Model model;
      model.takeFromEngine();
      for (int b = 0; b < s.buffers; ++b) {
        s.between(b, model);
        std::vector<int16_t> expected = model.render(kFramesPerBuffer);
        std::vector<int16_t> got;
        for (uint32_t done = 0; done < kFramesPerBuffer; done += frames) {
          std::vector<int16_t> part = render(frames);
          got.insert(got.end(), part.begin(), part.end());
        }
        ASSERT_EQ(got, expected) << "buffer " << b;
        for (int i = 0; i < kScopeSize; ++i) ASSERT_EQ(scope[i], model.scopeCopy[i]) << "scope " << i;
        for (int j = 0; j < kVoices; ++j) {
          ASSERT_EQ(soundPlaying[j], model.playing[j]);
          ASSERT_EQ(sampleEnvelope[j], model.stage[j]);
          ASSERT_EQ(sampleAmp[j], model.amp[j]);
          ASSERT_EQ(wavout_snd_wavinfo[j].position, model.slot[j].position);
        }
        ASSERT_EQ(delayInput, model.in);
        ASSERT_EQ(delayOutput, model.out);
      }
    }
}

TEST_F(RenderCallbackTest, EnvelopeStepsByTheTenthOfItsRate) {
  HandSample s({0, 0, 0});
  play(2, s, 0.0f);
  // One 128-frame call steps the envelope once, on its frame 0.
  float a = 0.0f;
  for (int step = 1; step <= 10; ++step) {
    render(128);
    // Repeats the engine's rounding step by step. Computing 0.11 times the step number could
    // differ in the last bit and fail the exact comparison.
    a = float(double(a) + double(1.1f) * 0.1);
    ASSERT_EQ(sampleAmp[2], a) << "attack step " << step;
    EXPECT_EQ(sampleEnvelope[2], step < 10 ? Attack : Decay);
  }
  EXPECT_NEAR(sampleAmp[2], 1.1f, 1e-6f);
  render(128);  // decay rate 0: held
  EXPECT_EQ(sampleAmp[2], a);

  sampleEnvelope[2] = Release;
  // Release takes 0.101 a step: from 1.1 about 0.09 is left after ten steps, and the eleventh goes
  // below 0 and is clamped.
  for (int step = 1; step <= 11; ++step) {
    render(128);
    a = float(double(a) - double(1.01f) * 0.1);
    if (a < 0.0f) a = 0.0f;
    ASSERT_EQ(sampleAmp[2], a) << "release step " << step;
    EXPECT_EQ(sampleEnvelope[2], step < 11 ? Release : Off);
    EXPECT_EQ(soundPlaying[2], 1);
  }
  render(128);
  EXPECT_EQ(soundPlaying[2], 0) << "the twelfth step switches the voice off";
  EXPECT_EQ(sampleAmp[2], 0.0f);
}

TEST_F(RenderCallbackTest, EnvelopeStepsFourTimesInA512FrameBuffer) {
  HandSample s({0, 0, 0});
  play(0, s, 0.0f);
  render();
  float a = 0.0f;
  // Steps fall on frames 0, 128, 256 and 384, which brings the amplitude to about 0.44, still
  // within the attack.
  for (int step = 0; step < 4; ++step) a = float(double(a) + double(1.1f) * 0.1);
  EXPECT_EQ(sampleAmp[0], a);
}

TEST_F(RenderCallbackTest, PhaseOneIsNotWrappedAndTheLoopEndReadsOnePastIt) {
  // Increment 1.0: frame n (n >= 1) interpolates at phase 1.0 and so gives
  // samples[n]; position L-1 gives samples[L], then the loop starts again at 0.
  HandSample s({100, 200, 300, 400, 9999});
  transparent(2, s, 1.0f);
  std::vector<int16_t> out = render(10);
  // The first sample, 100, sounds just once. After the loop end the position is 0 with phase 1.0,
  // which gives samples[1] = 200.
  const int16_t expected[] = {100, 200, 300, 400, 9999, 200, 300, 400, 9999, 200};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(out[2 * k], expected[k]) << "frame " << k;
  EXPECT_EQ(out[1], out[0]) << "both channels";
}

TEST_F(RenderCallbackTest, InterpolationTruncatesInSinglePrecision) {
  HandSample s({0, 100, -100, 7, 0});
  transparent(1, s, 0.3f);
  std::vector<int16_t> out = render(8);
  // Phases 0, .3, .6, .9 (+ rounding), then 1.2 wraps to .2 at position 1, ...
  float phi = 0.0f;
  int32_t p = 0;
  for (int k = 0; k < 8; ++k) {
    while (phi > 1.0f) {
      phi -= 1.0f;
      p = (p + 1) % 4;
    }
    int32_t a = s.values[size_t(p)], b = s.values[size_t(p) + 1];
    float product = phi * float(b - a);
    // Frame 4 shows why precision matters: the phase is slightly above 0.2 between 100 and -100,
    // so the float result is 59.99999 and truncates to 59, not 60.
    int32_t x = int32_t(std::trunc(float(float(a) + product)));
    EXPECT_EQ(out[2 * k], x) << "frame " << k;
    phi = phi + 0.3f;
  }
}

TEST_F(RenderCallbackTest, OutputClampGainAndScopeValues) {
  struct Case {
    int32_t echo;
    float master;
    int16_t out;
    int32_t scopeValue;
  };
  const Case cases[] = {
      {40000, 1.2f, 32767, 127},
      {32767, 1.2f, 32767, 127},
      {-32768, 1.2f, -32767, -127},
      {-40000, 1.2f, -32767, -127},
      {255, 1.2f, 255, 0},
      {256, 1.2f, 256, 1},
      {-255, 1.2f, -255, 0},
      {-256, 1.2f, -256, -1},
      {-32767, 1.2f, -32767, -127},
      {1000, 0.1f, -99, 0},  // gain 0.1f - 0.2 = -0.0999999985...
      {30000, 0.2f, 0, 0},   // 0.2f widened minus 0.2: practically no gain
      {2000000000, 1.6f, 32767, 127},
      {-2147483647, 1.2f, -32767, -127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.echo);
    resetEngine();
    masterVolume = c.master;
    delayBuffer[0] = c.echo;
    std::vector<int16_t> out = render(1);
    EXPECT_EQ(out[0], c.out);
    EXPECT_EQ(out[1], c.out);
    // The trace's newest entry: a buffer's frames go last, after the older ones.
    EXPECT_EQ(scope[kScopeSize - 2], c.scopeValue);
    EXPECT_EQ(scope[kScopeSize - 1], 0) << "odd entries are never written";
  }
}

TEST_F(RenderCallbackTest, SilenceStillAdvancesTheEchoIndices) {
  std::vector<int16_t> out = render();
  for (int16_t v : out) ASSERT_EQ(v, 0);
  for (int i = 0; i < kScopeSize; ++i) ASSERT_EQ(scope[i], 0);
  // At rate 0 the indices go round 17 entries: 512 is 30 rounds and 2 more.
  EXPECT_EQ(delayOutput, 512 % 17);
  EXPECT_EQ(delayInput, 512 % 17);
  // 512 frames of two 16-bit samples take 2048 bytes.
  EXPECT_EQ(buffer.mAudioDataByteSize, 2048u);
}

TEST_F(RenderCallbackTest, EchoReturnsInvertedAfterTheWholeRingAtRateZero) {
  masterVolume = 1.2f;
  delayFeedback = 0.5f;
  delayBuffer[0] = 1001;
  std::vector<int16_t> out = render(40);
  for (int k = 0; k < 40; ++k) {
    // Both indices move together here, so a value written at index 0 is read again 17 frames
    // later, halved and inverted. The next return, at frame 51, lies beyond the 40 rendered.
    int16_t expected = k == 0 ? 1001 : k == 17 ? -500 : k == 34 ? 250 : 0;
    EXPECT_EQ(out[2 * k], expected) << "frame " << k;
  }
}

TEST_F(RenderCallbackTest, EchoWriteIndexPlacedAheadComesBackAfterHalfTheRate) {
  masterVolume = 1.2f;
  delayFeedback = 0.5f;
  delayRate = 20;        // ring of 37
  delayInput = 10;       // as the planet slider places it: output + 20 / 2
  delayBuffer[0] = 800;  // read at frame 0, written back at index 10 as -400
  std::vector<int16_t> out = render(12);
  EXPECT_EQ(out[0], 800);
  EXPECT_EQ(out[20], -400) << "frame 10 reads index 10";
}

TEST_F(RenderCallbackTest, SwitchOffFrameFeedsTheEchoButNotTheOutput) {
  // A frozen filter (cutoff 0) holds 1000 whatever the amplitude.
  HandSample s({0, 0, 0});
  for (EnvelopeStage stage : {Off, Sustain}) {
    SCOPED_TRACE(stage);
    resetEngine();
    play(3, s, 0.0f);
    // With Off, the envelope step on frame 0 clears the playing flag in the middle of the very
    // frame being tested.
    sampleEnvelope[3] = stage;
    sampleAmp[3] = 1.0f;
    sampleCutoff[3] = 0.0f;
    sampleFilterLow[3] = 1000.0f;
    masterVolume = 1.2f;
    delayFeedback = 0.5f;
    std::vector<int16_t> out = render(1);
    EXPECT_EQ(delayBuffer[0], -500) << "send sum holds the voice";
    EXPECT_EQ(out[0], stage == Off ? 0 : 1000) << "dry sum only while playing";
    EXPECT_EQ(soundPlaying[3], stage == Off ? 0 : 1);
  }
}

TEST_F(RenderCallbackTest, CutoffZeroFreezesTheFilterAndDistortionClipsPositives) {
  HandSample s(noiseLoop(50, 9));
  transparent(0, s, 1.0f);
  sampleCutoff[0] = 0.0f;
  sampleFilterLow[0] = -1234.75f;
  sampleFilterMid[0] = 55.0f;
  // With a cutoff of 0 neither filter state takes in any input, so the noise is not heard.
  // -1234.75 truncates toward zero, to -1234.
  for (int16_t v : render(64)) ASSERT_EQ(v, -1234);
  EXPECT_EQ(sampleFilterLow[0], -1234.75f);
  EXPECT_EQ(sampleFilterMid[0], 55.0f);

  HandSample ramp({-300, -100, 100, 300, 500});
  // Without the reset, voice 0 would go on adding its frozen level to the sum.
  resetEngine();
  transparent(1, ramp, 1.0f);
  sampleDistortion[1] = 0;
  std::vector<int16_t> out = render(5);
  const int16_t expected[] = {-300, -100, 0, 0, 0};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(out[2 * k], expected[k]);
}

TEST_F(RenderCallbackTest, FrameCountZeroLeavesTheBufferAndTheQueueAlone) {
  AudioQueueRef q = nullptr;
  AudioStreamBasicDescription format{44100.0,
                                     kAudioFormatLinearPCM,
                                     kLinearPCMFormatFlagIsSignedInteger | kLinearPCMFormatFlagIsPacked,
                                     4,
                                     1,
                                     4,
                                     2,
                                     16,
                                     0};
  ASSERT_EQ(AudioQueueNewOutput(&format, AQBufferCallback, &aqc, nullptr, nullptr, 0, &q), noErr);
  queue = q;
  buffer.mAudioDataByteSize = 77;
  // Calls the callback directly with a count of 0. It must return before it sets the byte size,
  // writes samples, enqueues the buffer or moves the echo index.
  aqc.frameCount = 0;
  AQBufferCallback(&aqc, q, &buffer);
  EXPECT_EQ(buffer.mAudioDataByteSize, 77u);
  EXPECT_EQ(storage[0], 0x5555);
  EXPECT_EQ(AudioQueueQueuedCount(q), 0);
  EXPECT_EQ(delayOutput, 0);
  render(512);
  EXPECT_EQ(AudioQueueQueuedCount(q), 1);
  AudioQueueDispose(q, true);
}

TEST_F(RenderCallbackTest, MasterVolumeOfPointTwoSilencesButVoicesRunOn) {
  HandSample s(noiseLoop(100, 4));
  transparent(2, s, 2.0f);
  masterVolume = 0.2f;
  for (int16_t v : render()) ASSERT_EQ(v, 0);
  // With increment 2 over a loop of 100, the last of the 512 frames leaves the position at 21, so
  // a nonzero value does show movement.
  EXPECT_NE(wavout_snd_wavinfo[2].position, 0);
}

TEST_F(RenderCallbackTest, EchoIndicesStayInsideTheRingWhateverTheGlobalsHold) {
  // The rates include some that put rate + 16 below 0, one far larger, and one where adding 16 no
  // longer fits in 32 bits.
  const int32_t rates[] = {-100, -17, 44100, 200000, std::numeric_limits<int32_t>::max()};
  for (int32_t rate : rates) {
    SCOPED_TRACE(rate);
    resetEngine();
    delayRate = rate;
    delayInput = rate > 0 ? 1 << 30 : -5;
    delayOutput = kEchoRingSize - 1;
    for (int b = 0; b < 3; ++b) render();
    EXPECT_GE(delayInput, 0);
    EXPECT_LT(delayInput, kEchoRingSize);
    EXPECT_GE(delayOutput, 0);
    EXPECT_LT(delayOutput, kEchoRingSize);
  }
}

TEST_F(RenderCallbackTest, StageChangesNeedStrictlyPassingTheirLevel) {
  HandSample s({0, 0, 0});
  play(0, s, 0.0f);
  sampleAttack[0] = 5.0f;  // steps of exactly 0.5
  render(128);
  render(128);
  EXPECT_EQ(sampleAmp[0], 1.0f);
  EXPECT_EQ(sampleEnvelope[0], Attack) << "1.0 is not above 1.0";
  render(128);
  EXPECT_EQ(sampleEnvelope[0], Decay);

  sampleDecay[0] = 5.0f;
  sampleSustain[0] = 1.0f;
  render(128);
  EXPECT_EQ(sampleAmp[0], 1.0f);
  EXPECT_EQ(sampleEnvelope[0], Decay) << "1.0 is not below a sustain of 1.0";
  render(128);
  EXPECT_EQ(sampleEnvelope[0], Sustain);
  EXPECT_EQ(sampleAmp[0], 0.5f);
  render(128);
  EXPECT_EQ(sampleEnvelope[0], Sustain) << "held while at or above 0.01";
  sampleRelease[0] = 5.0f;
  sampleEnvelope[0] = Release;
  render(128);
  EXPECT_EQ(sampleAmp[0], 0.0f);
  EXPECT_EQ(sampleEnvelope[0], Release) << "0.0 is not below 0.0";
  render(128);
  EXPECT_EQ(sampleEnvelope[0], Off);

  sampleEnvelope[0] = Sustain;
  sampleAmp[0] = 0.01f;
  render(128);
  EXPECT_EQ(sampleEnvelope[0], Release) << "widened, the float nearest 0.01 lies below the double 0.01";
}

namespace {

// A settings file of defaults, all four voices at full level, with `pitchBase`
// and `pitchRange` as its stored base and range.
std::vector<unsigned char> damagedSettings(float pitchBase, float pitchRange = 0.5f) {
  std::vector<unsigned char> b;
  auto word = [&](uint32_t v) {
    // Writes the lowest byte first, whatever the byte order of the host.
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  auto real = [&](float f) { word(bitCast<uint32_t>(f)); };
  for (int i = 0; i < 4; ++i) real(1.0f);
  for (int i = 0; i < 4; ++i) real(1.1f);
  for (int i = 0; i < 8; ++i) real(0.0f);
  for (int i = 0; i < 4; ++i) real(1.01f);
  word(0);
  real(0.0f);
  real(0.6f);
  // Values are placed by order alone: 23 four-byte words come before this one. Adding or moving a
  // word above would put the base and range somewhere else.
  real(pitchBase);
  real(pitchRange);
  for (int i = 0; i < 4; ++i) word(65535);
  return b;
}

constexpr int kBuffersInASecond = 87;  // of 512 frames at 44 100 Hz, just over

// What a touch-down at (x, y) stores before it starts the voices.
float touchIncrement(float y) {
  // For y = 240 and a range of 0.5 the second term is 12 * 0.6 = 7.2. Added to a base of 1e7 it
  // rounds to 10000007, since floats of that size are 1 apart.
  return float(double(float(base)) + ((480.0 - double(y)) / 20.0) * (double(float(range)) + 0.1));
}

}  // namespace

TEST_F(RenderCallbackTest, AHugePitchFromADamagedSettingsFileRendersAsSteppingWould) {
  static HandSample loops[] = {HandSample(noiseLoop(997, 11)), HandSample(noiseLoop(1000, 12)),
                               HandSample(noiseLoop(64, 13)), HandSample(noiseLoop(4096, 14))};
  TempDir dir;
  setDocumentsDirectory(dir.path);
  writeFile(dir.file("data"), damagedSettings(1e7f));
  loadMemory();
  ASSERT_EQ(base, 1e7f);
  for (int v = 0; v < kVoices; ++v) {
    sampleCutoff[v] = 0.4f;
    play(v, loops[v], touchIncrement(240.0f));
  }
  // Stepping one by one takes ten million steps a frame: compare a few frames.
  Model model;
  model.takeFromEngine();
  std::vector<int16_t> expected = model.render(4);
  EXPECT_EQ(render(4), expected);
  for (int j = 0; j < kVoices; ++j) EXPECT_EQ(wavout_snd_wavinfo[j].position, model.slot[j].position);

  // A second of sound more: made by stepping, it would take hours, and so a
  // render that steps hangs here until the test's time limit ends it.
  std::vector<int16_t> second;
  for (int b = 0; b < kBuffersInASecond; ++b) {
    std::vector<int16_t> part = render();
    second.insert(second.end(), part.begin(), part.end());
  }
  EXPECT_TRUE(std::any_of(second.begin(), second.end(), [](int16_t v) { return v != 0; })) << "the voices sound on";
}

TEST_F(RenderCallbackTest, AnEndlessPitchKeepsTheAudioRunningUntilThePitchIsSetAgain) {
  static HandSample loop(noiseLoop(1000, 21));
  // The largest floats as base and range make the increment infinite.
  constexpr float kMax = std::numeric_limits<float>::max();
  for (auto [damagedBase, damagedRange] : {std::pair{kMax, kMax}, std::pair{1e30f, 0.5f}}) {
    SCOPED_TRACE(damagedBase);
    resetEngine();
    TempDir dir;
    setDocumentsDirectory(dir.path);
    writeFile(dir.file("data"), damagedSettings(damagedBase, damagedRange));
    loadMemory();
    play(2, loop, touchIncrement(100.0f));
    ASSERT_GE(wavout_snd_wavinfo[2].increment, 16777216.0f) << "a pitch past stepping (2^24)";
    int32_t stuckAt = wavout_snd_wavinfo[2].position;
    // Subtracting 1.0 leaves a phase from 2^24 up as it was: a render that
    // steps never returns from here, and the test's time limit ends it.
    for (int b = 0; b < kBuffersInASecond; ++b) render();
    EXPECT_EQ(wavout_snd_wavinfo[2].position, stuckAt) << "a phase past stepping holds the voice still";

    base = 0.5f;  // the gender and stable sliders' stores, at their middles
    range = 0.5f;
    play(2, loop, touchIncrement(100.0f));
    render(1);  // the phase left endless drops to 0 in the next frame
    int32_t before = wavout_snd_wavinfo[2].position;
    Model model;
    model.takeFromEngine();
    EXPECT_EQ(render(), model.render(kFramesPerBuffer));
    EXPECT_NE(wavout_snd_wavinfo[2].position, before) << "the voice moves again";
  }
}
