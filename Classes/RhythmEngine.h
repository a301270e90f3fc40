// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The synthesis engine: four looping voices, their parameters, the render
// callback that turns them into 16-bit stereo, the wave loader, the output
// queue's start-up and the settings file (RhythmEngine.cpp, with the wave
// loader in RhythmEngineWave.cpp and the settings file in
// RhythmEngineSettings.cpp).
//
// All state is static and global, shared by the main thread (touches, the
// overlay, the settings file, the lifecycle) and the audio thread (the render
// callback) without a lock; every shared word is a Shared<> (see Shared.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "AudioQueue.h"
#include "Folders.h"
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
// The low-latency queue's buffers (AudioLatency::Low): one envelope step
// long. Each callback counts its frames from 0 and steps the envelope on
// every 128th, so only a whole number of steps a buffer keeps the steps
// 128 frames apart from one buffer to the next; 128 is the shortest.
constexpr uint32_t kLowLatencyFramesPerBuffer = 128;
// Two of them in flight: 5.8 ms of sound queued ahead of the device, which
// a device thread at real-time priority keeps filled on a busy machine.
constexpr int kLowLatencyBuffers = 2;
constexpr int kScopeSize = 1024;  // one per output value of kFramesPerBuffer frames, left and right
constexpr int kEchoRingSize = 4 * int(kAudioDeviceSampleRate);      // four seconds
constexpr int32_t kMaxDelayRate = int32_t(kAudioDeviceSampleRate);  // the longest echo the overlay sets: one second

struct QueueControl {
  AudioQueueRef queue;
  uint32_t frameCount;
  AudioQueueBufferRef buffers[kBuffers];
  AudioStreamBasicDescription format;
};

// Per-voice parameters and state, indexed by voice number (0 saw, 1 square, 2 sine, 3 noise).
// An envelope step comes every 128 frames; sample units are those of the 16-bit waves.
extern Shared<int32_t> soundPlaying[kVoices];          // 1 while the voice is rendered, 0 while it is skipped
extern Shared<EnvelopeStage> sampleEnvelope[kVoices];  // the envelope's stage, Off to Release
extern Shared<float> sampleVolume[kVoices];            // level, a factor on the wave: 0-1 (the noise 0-0.5)
extern Shared<float> sampleAttack[kVoices];            // attack rate: a tenth of it added per envelope step, 0.1-1.1
extern Shared<float> sampleDecay[kVoices];             // decay rate: a tenth of it taken off per step, 0-0.125
extern Shared<float> sampleSustain[kVoices];           // amplitude at which the decay stops, 0-1; only a file sets it
extern Shared<float> sampleRelease[kVoices];           // release rate: a tenth of it taken off per step, 0.01-1.01
extern Shared<float> sampleCutoff[kVoices];        // filter coefficient, 0 (frozen) to 0.8 (x / 400 over the screen)
extern Shared<float> sampleResonance[kVoices];     // filter damping, 0.5 down to 0 (rings on forever)
extern Shared<int32_t> sampleDistortion[kVoices];  // clip ceiling in sample units, 0-65536; negatives pass

extern Shared<float> masterVolume;   // output gain + 0.2: 0.1-1.1, silent at 0.2, inverted below
extern Shared<float> base;           // pitch increment at the bottom edge, 0-1 (1.0: one wave value per frame)
extern Shared<float> range;          // pitch spread: every 20 points up add range + 0.1 to the increment, 0-1
extern Shared<int32_t> delayRate;    // echo time in frames, 0-44100 (up to 1 s); the ring is delayRate + 17 long
extern Shared<float> delayFeedback;  // echo feedback coefficient, 0-2/3
extern Shared<int32_t> delayInput;   // echo write index, 0 to delayRate + 16 (+ delayRate / 2 when the echo is set)
extern Shared<int32_t> delayOutput;  // echo read index, 0 to delayRate + 16
extern Shared<int32_t> alien;        // the overlay's label art: 0 English, 1 alien

extern WavInfo* sampleData[kVoices];         // the loaded waves; null where a file did not load
extern WavInfo wavout_snd_wavinfo[kVoices];  // the voice slots: where each voice stands in its loop, and its pitch
// The trace of the latest kFramesPerBuffer frames rendered, oldest first:
// frame k's output / 256 at 2k (with shorter buffers, the last few of them).
extern Shared<int32_t> scope[kScopeSize];
extern QueueControl aqc;  // the output queue, its buffers and its format

// The render callback's own state.
extern float sampleAmp[kVoices];            // envelope amplitude, a factor: 0 to about 1.1 (an attack overshoots 1.0)
extern float sampleFilterLow[kVoices];      // the filter's low-pass state, in sample units
extern float sampleFilterMid[kVoices];      // the filter's band-pass state, in sample units
extern int32_t delayBuffer[kEchoRingSize];  // the echo ring, in sample units; delayRate + 17 entries in use

void engineDefaults();  // the first step of AudioInit
void wavPlay(int32_t v);
void stopSequencer();
WavInfo* wavLoad(const char* name);
// Frees what wavLoad made. The instrument keeps its waves for the whole run;
// a plugin instance's copy of the engine gives them back as it ends.
void wavUnload(WavInfo* info);
void AQBufferCallback(void* userData, AudioQueueRef queue, AudioQueueBufferRef buffer);
// Told of each buffer rendered, with its frames, at the end of the render
// (on the audio thread, or the main thread for the buffers AudioInit
// primes): MIDI out reads the voices there. Set while no buffer renders;
// none by default. Published after what it reads is set.
using RenderListener = void (*)(uint32_t frames);
extern Shared<RenderListener> renderListener;

void AudioInit();
// The buffers the chosen latency keeps in flight: kBuffers, or
// kLowLatencyBuffers with the low-latency queue.
int chosenQueueBuffers();
// The step of AudioInit after the waves: the output queue made with
// `buffers` of the chosen latency's length, each primed by the callback
// (not yet started).
void openOutputQueue(int buffers);
void AudioStart();
void AudioPause();
void interruptionListenerCallback(void* clientData, uint32_t interruptionState);

void saveMemory();
// Whether the latest save that wrote the settings file failed: what it meant
// to keep is lost when the instrument quits.
bool lastSaveFailed();
void loadMemory();

// The settings file's size, which is also a voice's: every byte beyond is
// never read.
constexpr size_t kSettingsBytes = 116;
// The settings file's kSettingsBytes, which are also a voice: the eleven
// stored parameters, in the file's order, little-endian.
void storedSettings(unsigned char (&bytes)[kSettingsBytes]);
// Loads a voice: its values go in as loadMemory puts a whole file's, and the
// echo's write index is then set from the read index as the planet slider
// sets it, so that the echo has the length the voice was made with.
void loadVoice(const unsigned char (&bytes)[kSettingsBytes]);
// The echo's write index set from its read index and rate, as the planet
// slider and a voice's loading set it: half the ring ahead of the reading.
void placeEchoWriteIndex();

// Value `index` of a sample's 16-bit values, read whatever the pointer's alignment.
int16_t loadSample(const int16_t* samples, int32_t index);

// Voice step 2 of the render callback: moves the read position while the phase
// is above 1.0, in closed form (a damaged settings file can make the phase huge).
void advancePhase(float& phase, int32_t& position, int32_t loopLength);
