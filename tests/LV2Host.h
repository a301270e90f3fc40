// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A small LV2 host on lilv, the library real hosts load plugins with: the
// bundle found as a host finds it, instances made, their ports connected,
// MIDI events and slider values handed in per block, the output taken as
// 16-bit values the way a recording writes them, and the state and presets
// saved and loaded through lilv's own calls.
#pragma once

#include <lilv/lilv.h>
#include <lv2/state/state.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PluginPhrase.h"

// The plugin's URI and its ports' indices, as zindle.ttl gives them.
constexpr const char* kZindleURI = "https://github.com/zindle/zindle/plugins/zindle";
constexpr uint32_t kMIDIPort = 0, kLeftPort = 1, kRightPort = 2, kLatencyPort = 3, kFirstSliderPort = 4;
constexpr size_t kSliderPorts = kSliders;

class LV2World {
 public:
  // The bundle in $ZINDLE_LV2_BUNDLE, else the build folder's.
  LV2World();
  ~LV2World();
  const LilvPlugin* plugin() const { return plugin_; }
  LilvWorld* world() const { return world_; }
  LV2_URID map(const char* uri);
  const char* unmap(LV2_URID urid) const;
  const LV2_Feature* const* features() const { return features_; }
  std::string bundlePath() const;

 private:
  static LV2_URID mapURI(LV2_URID_Map_Handle handle, const char* uri);
  static const char* unmapURI(LV2_URID_Unmap_Handle handle, LV2_URID urid);

  LilvWorld* world_ = nullptr;
  const LilvPlugin* plugin_ = nullptr;
  std::map<std::string, LV2_URID> ids_;
  std::vector<std::string> names_;
  LV2_URID_Map mapFeature_{this, mapURI};
  LV2_URID_Unmap unmapFeature_{this, unmapURI};
  LV2_Feature mapEntry_{LV2_URID__map, &mapFeature_};
  LV2_Feature unmapEntry_{LV2_URID__unmap, &unmapFeature_};
  const LV2_Feature* features_[3] = {&mapEntry_, &unmapEntry_, nullptr};
};

class LV2Instance {
 public:
  LV2Instance(LV2World& world, double rate);
  ~LV2Instance();
  bool made() const { return instance_ != nullptr; }

  void setSlider(size_t slider, float x) { sliders_[slider] = x; }
  float slider(size_t slider) const { return sliders_[slider]; }
  // Renders `frames` in blocks of `block`, with the events at their frames
  // (times counted from the first frame this instance rendered); the left
  // channel's values, and the right channel checked to be the same.
  std::vector<int16_t> run(uint64_t frames, uint32_t block, const std::vector<HostMIDI>& midi = {},
                           const std::vector<TimedSlider>& sliders = {});
  // The latency port after the latest block.
  uint32_t latency() const { return uint32_t(latency_); }
  bool channelsAgreed() const { return channelsAgreed_; }

  LilvState* saveState();
  // The voice's bytes as the plugin's state keeps them, asked of the plugin itself.
  std::vector<unsigned char> voiceBytes();
  // Restores a state or a preset, writing back the ports it holds (as a host does).
  void restore(const LilvState* state);
  LilvInstance* instance() const { return instance_; }

 private:
  void block(uint32_t frames, const std::vector<HostMIDI>& midi, size_t& next);
  static void setPortValue(const char* symbol, void* user, const void* value, uint32_t size, uint32_t type);
  static const void* getPortValue(const char* symbol, void* user, uint32_t* size, uint32_t* type);

  LV2World& world_;
  LilvInstance* instance_ = nullptr;
  std::array<float, kSliderPorts> sliders_{};
  float latency_ = 0;
  uint64_t played_ = 0;
  bool channelsAgreed_ = true;
  std::vector<float> left_, right_;
  alignas(16) std::array<uint8_t, 65536> sequence_{};
  LV2_URID midiEvent_, sequenceType_, chunkType_, floatType_;
};
