// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The synthesis engine: its state, the defaults, triggering, the render
// callback and the output queue. See RhythmEngine.h for the shape of its
// state; the wave loader and the settings file have files of their own.
#include "RhythmEngine.h"

#include <algorithm>
#include <cstring>

#include "AudioSession.h"
#include "EngineMirror.h"
#include "ExactMath.h"
#include "RhythmEngineStored.h"

// ---- Engine globals, in static storage, zero until AudioInit --------------

Shared<int32_t> soundPlaying[kVoices];
Shared<EnvelopeStage> sampleEnvelope[kVoices];
Shared<float> sampleVolume[kVoices];
Shared<float> sampleAttack[kVoices];
Shared<float> sampleDecay[kVoices];
Shared<float> sampleSustain[kVoices];
Shared<float> sampleRelease[kVoices];
Shared<float> sampleCutoff[kVoices];
Shared<float> sampleResonance[kVoices];
Shared<int32_t> sampleDistortion[kVoices];

Shared<float> masterVolume;
Shared<float> base;
Shared<float> range;
Shared<int32_t> delayRate;
Shared<float> delayFeedback;
Shared<int32_t> delayInput;
Shared<int32_t> delayOutput;
Shared<int32_t> alien;

WavInfo* sampleData[kVoices];
WavInfo wavout_snd_wavinfo[kVoices];
Shared<int32_t> scope[kScopeSize];
Shared<RenderListener> renderListener;
QueueControl aqc;

float sampleAmp[kVoices];
float sampleFilterLow[kVoices];
float sampleFilterMid[kVoices];
int32_t delayBuffer[kEchoRingSize];

// ---- Defaults and triggering ----------------------------------------------

void engineDefaults() {
  for (int v = 0; v < kVoices; ++v) {
    soundPlaying[v] = 0;
    sampleEnvelope[v] = Off;
    sampleCutoff[v] = 0.5f;
    sampleResonance[v] = 0.5f;
  }
  eachStored([](auto& word, auto value) { word = value; });
  delayInput = 0;
  delayOutput = 0;
}

void wavPlay(int32_t v) {
  const WavInfo* sample = sampleData[v];
  if (!sample) return;  // its wave did not load: nothing to play
  sampleEnvelope[v] = Attack;
  WavInfo& slot = wavout_snd_wavinfo[v];
  slot.samples = static_cast<const int16_t*>(sample->samples);
  slot.voice = v;
  slot.loopLength = sample->frames;
  // Last, and a release: the audio thread must see the samples before the voice plays.
  soundPlaying[v].publish(1);
}

void stopSequencer() {
  for (int v = 0; v < kVoices; ++v) sampleEnvelope[v] = Release;
}

// ---- Render callback -------------------------------------------------------

int16_t loadSample(const int16_t* samples, int32_t index) {
  int16_t value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(samples) + 2 * ptrdiff_t(index), sizeof value);
  return value;
}

// One wrap per step of 1.0, done at once. Exact: for 1 < phase < 2^24 the
// subtraction of a whole number below it loses no bits. From 2^24 up (and at
// infinity) subtracting 1.0 no longer changes the phase, so stepping would
// never end: the phase drops to 0 and the position stays.
namespace {

inline void advance(float& phase, int32_t& position, int32_t loopLength) {
  constexpr float kNoLongerSteps = 16777216.0f;  // 2^24
  if (!(phase > 1.0f)) return;                   // also NaN
  if (phase >= kNoLongerSteps) {
    phase = 0.0f;
    return;
  }
  // ceil(phase) - 1: the whole part, one less when the phase is whole.
  int32_t whole = int32_t(phase);
  int32_t steps = float(whole) == phase ? whole - 1 : whole;
  phase -= float(steps);
  int64_t p = int64_t(position) + steps;
  if (p < loopLength) {
    position = int32_t(p);
  } else {
    int64_t afterWrap = steps - (int64_t(loopLength) - position);
    position = loopLength > 0 ? int32_t(afterWrap % loopLength) : 0;
  }
}

}  // namespace

void advancePhase(float& phase, int32_t& position, int32_t loopLength) { advance(phase, position, loopLength); }

namespace {

// The output counter counts the buffer's 16-bit values, left and right, so it
// grows by 2 a frame, and the envelope steps at each multiple of 256 values:
// every 128 frames (2.9 ms), on frames 0, 128, 256 and 384 of a 512-frame
// buffer, so the steps keep their spacing from one buffer to the next.
constexpr int32_t kValuesPerFrame = 2;
constexpr int32_t kValuesPerEnvelopeStep = 256;
static_assert(kLowLatencyFramesPerBuffer * kValuesPerFrame == kValuesPerEnvelopeStep &&
              kFramesPerBuffer % kLowLatencyFramesPerBuffer == 0);

// masterVolume holds the quiet slider's e + 0.1, and the gain is 0.2 less:
// silent a tenth of the way along the track, quiet and inverted (down to
// -0.1) left of that, 0.9 at the right end, 0.4 at the default 0.6. The float
// is widened before the double is taken off, so 0.2f leaves a gain of about
// 3e-9: silence for any sum below 300 million.
constexpr double kGainBelowMasterVolume = 0.2;

// The output is clamped symmetrically about 0, to +-32767: -32768, the one
// 16-bit value without a positive twin, becomes -32767.
constexpr int32_t kLoudest = 32767;

// The trace is drawn in pixels either side of the screen's centre line: an
// output / 256 is -127..127, inside the 160 points on each side.
constexpr int32_t kScopeDivisor = 256;

// The ring is 17 entries longer than delayRate: at delayRate 0 an echo comes
// back after 17 frames (0.4 ms).
constexpr int32_t kEchoRingBeyondRate = 16;

// Steps the envelope of slot j and returns its amplitude.
float stepEnvelope(int j) {
  float a = sampleAmp[j];
  switch (sampleEnvelope[j]) {
    case Off: soundPlaying[j] = 0; break;
    case Attack:
      a = float(double(a) + double(float(sampleAttack[j])) * 0.1);
      sampleAmp[j] = a;
      if (a > 1.0f) sampleEnvelope[j] = Decay;
      break;
    case Decay:
      a = float(double(a) - double(float(sampleDecay[j])) * 0.1);
      sampleAmp[j] = a;
      if (a < float(sampleSustain[j])) sampleEnvelope[j] = Sustain;
      break;
    case Sustain:
      if (double(a) < 0.01) sampleEnvelope[j] = Release;
      break;
    case Release:
      a = float(double(a) - double(float(sampleRelease[j])) * 0.1);
      sampleAmp[j] = a;
      if (a < 0.0f) {
        a = 0.0f;
        sampleAmp[j] = a;
        sampleEnvelope[j] = Off;
      }
      break;
  }
  return a;
}

// State-variable low-pass; returns the truncated low-pass output.
int32_t filter(int j, int32_t z, float f, float q) {
  float h = (float(z) - q * sampleFilterMid[j]) - sampleFilterLow[j];
  sampleFilterMid[j] = sampleFilterMid[j] + f * h;
  sampleFilterLow[j] = sampleFilterLow[j] + f * sampleFilterMid[j];
  return truncSat(sampleFilterLow[j]);
}

// One playing voice of one frame: its processed value.
int32_t renderVoice(int j, int32_t counter) {
  WavInfo& slot = wavout_snd_wavinfo[j];
  int32_t v = slot.voice;
  float f = sampleCutoff[v];
  float q = sampleResonance[v];

  float phi = slot.phase;
  int32_t p = slot.position;
  advance(phi, p, slot.loopLength);
  const int16_t* samples = slot.samples;
  int32_t a = loadSample(samples, p);
  int32_t b = loadSample(samples, p + 1);
  slot.position = p;

  int32_t x = truncSat(float(a) + phi * float(b - a));
  slot.phase = phi + float(slot.increment);

  int32_t y = truncSat(float(x) * float(sampleVolume[v]));
  float amp = (counter % kValuesPerEnvelopeStep == 0) ? stepEnvelope(j) : sampleAmp[j];
  int32_t z = truncSat(float(y) * amp);
  z = filter(j, z, f, q);
  int32_t ceiling = sampleDistortion[v];
  if (ceiling < z) z = ceiling;
  return z;
}

// The ring's last index, kept inside delayBuffer whatever delayRate holds.
int32_t echoLastIndex(int32_t rate) {
  int64_t last = int64_t(rate) + kEchoRingBeyondRate;
  if (last < 0) return 0;
  if (last > kEchoRingSize - 1) return kEchoRingSize - 1;
  return int32_t(last);
}

// An index that is not inside the ring's storage (only a foreign write can
// make one) starts again at 0 rather than reach past the buffer.
int32_t echoIndex(int32_t i) { return (i >= 0 && i < kEchoRingSize) ? i : 0; }

// A buffer shorter than kFramesPerBuffer keeps the trace to the latest
// kFramesPerBuffer frames: the newer entries of the ones before move down by
// its frames, and it writes its own after them. Returns its first entry.
int keepOlderTrace(uint32_t frames) {
  const int first = kScopeSize - int(kValuesPerFrame * frames);
  for (int i = 0; i < first; i += kValuesPerFrame) scope[i] = int32_t(scope[i + kScopeSize - first]);
  return first;
}

}  // namespace

// Runs on the audio thread: allocates nothing, takes no lock, does no I/O.
void AQBufferCallback(void* userData, AudioQueueRef queue, AudioQueueBufferRef buffer) {
  const auto* control = static_cast<const QueueControl*>(userData);
  uint32_t n = control->frameCount;
  if (n == 0) return;
  // More frames than the buffer or the scope can hold are never rendered.
  n = std::min({n, kFramesPerBuffer, buffer->mAudioDataBytesCapacity / 4});
  buffer->mAudioDataByteSize = n * 4;
  auto* out = static_cast<int16_t*>(buffer->mAudioData);
  const int traceFrom = keepOlderTrace(n);

  for (uint32_t k = 0; k < n; ++k) {
    int32_t counter = int32_t(kValuesPerFrame * k);
    int32_t dry = 0, send = 0;
#pragma GCC unroll 4
    for (int j = 0; j < kVoices; ++j) {
      if (soundPlaying[j].acquire() == 0) continue;
      int32_t z = renderVoice(j, counter);
      send = wrapSub(send, z);
      if (soundPlaying[j] != 0) dry = wrapAdd(dry, z);
    }

    int32_t readAt = echoIndex(delayOutput);
    int32_t r = delayBuffer[readAt];
    int32_t o = truncSat(double(wrapAdd(dry, r)) * (double(float(masterVolume)) - kGainBelowMasterVolume));
    o = std::clamp(o, -kLoudest, kLoudest);
    out[2 * k] = int16_t(o);
    out[2 * k + 1] = int16_t(o);
    scope[traceFrom + counter] = o / kScopeDivisor;  // at the left value's place: the odd entries stay 0

    int32_t writeAt = echoIndex(delayInput);
    delayBuffer[writeAt] = truncSat(float(wrapSub(send, r)) * float(delayFeedback));

    // The overlay may have moved delayInput since the write: advance what it holds now.
    int32_t last = echoLastIndex(delayRate);
    int32_t nextOut = echoIndex(delayOutput) + 1;
    delayOutput = nextOut > last ? 0 : nextOut;
    int32_t nextIn = echoIndex(delayInput) + 1;
    delayInput = nextIn > last ? 0 : nextIn;
  }

  if (RenderListener listener = renderListener.acquire()) listener(n);
  AudioQueueEnqueueBuffer(queue, buffer, 0, nullptr);
}

// ---- Output queue and session ---------------------------------------------

void AudioInit() {
  engineDefaults();

  sampleData[0] = wavLoad("saw.wav");
  sampleData[1] = wavLoad("square.wav");
  sampleData[2] = wavLoad("sine.wav");
  sampleData[3] = wavLoad("noise.wav");
  openOutputQueue(chosenQueueBuffers());
  AudioQueueSetMirror(aqc.queue, engineMirror());

  AudioQueueSetParameter(aqc.queue, kAudioQueueParam_Volume, 1.0f);
  uint32_t category = kAudioSessionCategory_MediaPlayback;
  AudioSessionSetProperty(kAudioSessionProperty_AudioCategory, sizeof category, &category);
  AudioSessionSetActive(true);
  AudioQueueStart(aqc.queue, nullptr);
  AudioQueueSetParameter(aqc.queue, kAudioQueueParam_Volume, 1.0f);
}

int chosenQueueBuffers() { return AudioChosenLatency() == AudioLatency::Low ? kLowLatencyBuffers : kBuffers; }

void openOutputQueue(int buffers) {
  aqc.format = {};
  aqc.format.mSampleRate = kAudioDeviceSampleRate;
  aqc.format.mFormatID = kAudioFormatLinearPCM;
  aqc.format.mFormatFlags = kLinearPCMFormatFlagIsSignedInteger | kLinearPCMFormatFlagIsPacked;
  aqc.format.mBytesPerPacket = 4;
  aqc.format.mFramesPerPacket = 1;
  aqc.format.mBytesPerFrame = 4;
  aqc.format.mChannelsPerFrame = 2;
  aqc.format.mBitsPerChannel = 16;

  AudioQueueNewOutput(&aqc.format, AQBufferCallback, &aqc, nullptr, nullptr, 0, &aqc.queue);
  aqc.frameCount = AudioChosenLatency() == AudioLatency::Low ? kLowLatencyFramesPerBuffer : kFramesPerBuffer;
  uint32_t capacity = aqc.format.mBytesPerFrame * aqc.frameCount;
  for (int i = 0; i < std::min(buffers, kBuffers); ++i) {
    // A buffer that could not be made is never handed to the callback.
    if (AudioQueueAllocateBuffer(aqc.queue, capacity, &aqc.buffers[i]) != noErr) continue;
    AQBufferCallback(&aqc, aqc.queue, aqc.buffers[i]);
  }
}

void AudioStart() {
  uint32_t category = kAudioSessionCategory_MediaPlayback;
  AudioSessionSetProperty(kAudioSessionProperty_AudioCategory, sizeof category, &category);
  AudioSessionSetActive(true);
  AudioQueueStart(aqc.queue, nullptr);
}

void AudioPause() { AudioQueuePause(aqc.queue); }

void interruptionListenerCallback(void*, uint32_t interruptionState) {
  if (interruptionState == kAudioSessionBeginInterruption) AudioQueuePause(aqc.queue);
}
