// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The engine's shared object, one copy an instance: the entry table over
// the engine's globals, played as the views play them (FingerVoices.h,
// Sliders.h, MIDIPlayer.h) but with no view, no window and no file of the
// player's. Built with its symbols bound inside itself and only the table's
// function exported, so that two copies in one process never meet.
#include "EngineEntry.h"

#include <string>

#include "FingerVoices.h"
#include "Folders.h"
#include "MIDIMessage.h"
#include "MIDIPlayer.h"
#include "RegularFile.h"
#include "RhythmEngine.h"
#include "Sliders.h"

static_assert(kEngineVoiceBytes == kSettingsBytes);
static_assert(kEngineFrames == kLowLatencyFramesPerBuffer);
static_assert(kEngineRate == kAudioDeviceSampleRate);

namespace {

// The keys play the voices directly: nothing else holds the finger.
class EngineFinger : public KeyFinger {
 public:
  bool down(CGPoint location, uint8_t) override {
    startVoices(location);
    return true;
  }
  void moved(CGPoint location, uint8_t) override { setPitchAndCutoff(location); }
  void up() override { stopSequencer(); }
};

EngineFinger finger;
MIDIPlayer keys{finger};

bool readVoice(const std::string& path, unsigned char (&bytes)[kSettingsBytes]) {
  return readFileStart(path, bytes, sizeof bytes).holdsExactly(sizeof bytes);
}

bool start(const char* resources) {
  setHomeDirectory(resources);
  engineDefaults();
  const char* waves[kVoices] = {"saw.wav", "square.wav", "sine.wav", "noise.wav"};
  bool loaded = true;
  for (int v = 0; v < kVoices; ++v) loaded = (sampleData[v] = wavLoad(waves[v])) != nullptr && loaded;
  unsigned char voice[kSettingsBytes];
  if (!readVoice(std::string(resources) + "/Zindle.app/voices/default", voice)) return false;
  loadVoice(voice);
  aqc.frameCount = kLowLatencyFramesPerBuffer;
  return loaded;
}

void stop() {
  for (int v = 0; v < kVoices; ++v) {
    soundPlaying[v] = 0;
    wavout_snd_wavinfo[v].samples = nullptr;
    wavUnload(sampleData[v]);
    sampleData[v] = nullptr;
  }
}

void midi(const uint8_t* bytes, uint32_t size) {
  if (auto message = decodeMIDI(bytes, size)) keys.receive(*message);
}

void slide(uint32_t index, float x) {
  if (index < kSliders) moveSlider(kSliderInfo[index].slider, x);
}

float thumb(uint32_t index) { return index < kSliders ? sliderThumbX(kSliderInfo[index].slider) : kTrackLeft; }

void voice(unsigned char (*bytes)[kSettingsBytes], float* sineResonance) {
  storedSettings(*bytes);
  *sineResonance = sampleResonance[2];
}

void load(const unsigned char (*bytes)[kSettingsBytes], float sineResonance) {
  loadVoice(*bytes);
  sampleResonance[2] = sineResonance;
}

void render(int16_t* frames) {
  AudioQueueBuffer buffer{kLowLatencyFramesPerBuffer * 4, frames, 0};
  AQBufferCallback(&aqc, nullptr, &buffer);
}

const EngineEntry kEntry = {start, stop, midi, slide, thumb, voice, load, render};

}  // namespace

extern "C" const EngineEntry* zindle_engine_entry() { return &kEntry; }
