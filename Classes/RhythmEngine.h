// The synthesis engine: four looping voices, their parameters, the render
// callback that turns them into 16-bit stereo, the wave loader, the output
// queue's start-up and the settings file.
//
// All state is static and global, shared by the main thread (touches, the
// overlay, the settings file, the lifecycle) and the audio thread (the render
// callback) without a lock; every shared word is a Shared<> (see Shared.h).
#pragma once

#include <cstdint>

#include "AudioQueue.h"
#include "Shared.h"

enum EnvelopeStage : int32_t { Off = 0, Attack = 1, Decay = 2, Sustain = 3, Release = 4 };

// A loaded sample (frames, samples) and a voice slot (the rest) share one record.
struct WavInfo {
  int32_t frames;
  int32_t position;
  float phase;
  Shared<float> increment;
  Shared<int32_t> loopLength;
  Shared<int32_t> voice;
  Shared<const int16_t*> samples;  // may be unaligned: read through loadSample()
};

constexpr int kVoices = 4;
constexpr int kBuffers = 3;
constexpr uint32_t kFramesPerBuffer = 512;
constexpr int kScopeSize = 1024;
constexpr int kEchoRingSize = 176400;  // four seconds at 44 100 Hz
constexpr int32_t kMaxDelayRate = 44100;

struct QueueControl {
  AudioQueueRef queue;
  uint32_t frameCount;
  AudioQueueBufferRef buffers[kBuffers];
  AudioStreamBasicDescription format;
};

// Per-voice parameters and state, indexed by voice number (0 saw, 1 square, 2 sine, 3 noise).
extern Shared<int32_t> soundPlaying[kVoices];
extern Shared<EnvelopeStage> sampleEnvelope[kVoices];
extern Shared<float> sampleVolume[kVoices];
extern Shared<float> sampleAttack[kVoices];
extern Shared<float> sampleDecay[kVoices];
extern Shared<float> sampleSustain[kVoices];
extern Shared<float> sampleRelease[kVoices];
extern Shared<float> sampleCutoff[kVoices];
extern Shared<float> sampleResonance[kVoices];
extern Shared<int32_t> sampleDistortion[kVoices];

extern Shared<float> masterVolume;
extern Shared<float> base;
extern Shared<float> range;
extern Shared<int32_t> delayRate;
extern Shared<float> delayFeedback;
extern Shared<int32_t> delayInput;
extern Shared<int32_t> delayOutput;
extern Shared<int32_t> alien;

extern WavInfo* sampleData[kVoices];
extern WavInfo wavout_snd_wavinfo[kVoices];
extern Shared<int32_t> scope[kScopeSize];
extern QueueControl aqc;

// The render callback's own state.
extern float sampleAmp[kVoices];
extern float sampleFilterLow[kVoices];
extern float sampleFilterMid[kVoices];
extern int32_t delayBuffer[kEchoRingSize];

void engineDefaults();  // the first step of AudioInit
void wavPlay(int32_t v);
void stopSequencer();
WavInfo* wavLoad(const char* name);
void AQBufferCallback(void* userData, AudioQueueRef queue, AudioQueueBufferRef buffer);

void AudioInit();
void AudioStart();
void AudioPause();
void interruptionListenerCallback(void* clientData, uint32_t interruptionState);

void saveMemory();
void loadMemory();

// Value `index` of a sample's 16-bit values, read whatever the pointer's alignment.
int16_t loadSample(const int16_t* samples, int32_t index);

// Voice step 2 of the render callback: moves the read position while the phase
// is above 1.0, in closed form (a damaged settings file can make the phase huge).
void advancePhase(float& phase, int32_t& position, int32_t loopLength);
