// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "LV2Host.h"

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/presets/presets.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Drives one LV2 plugin through lilv so tests can play it and read back its output and state. The
// world loads the bundle, finds the plugin and its presets, and numbers the URIs both sides share.
// An instance connects its ports to its own buffers, then run cuts a render into blocks, and block
// hands each one's MIDI to the plugin. The frame count played_ carries on from one run to the
// next, so event times count from the instance's first frame. The world must outlive its
// instances, which keep a reference to it.
LV2World::LV2World() {
  world_ = lilv_world_new();
  lilv_world_load_specifications(world_);
  lilv_world_load_plugin_classes(world_);
  const char* bundle = std::getenv("ZINDLE_LV2_BUNDLE");
  // An empty variable counts as unset. The slash is needed because lilv takes a bundle URI as a
  // folder only when it ends in one.
  std::string folder = std::string(bundle && *bundle ? bundle : ZINDLE_BUILT_BUNDLE) + "/";
  LilvNode* uri = lilv_new_file_uri(world_, nullptr, folder.c_str());
  lilv_world_load_bundle(world_, uri);
  lilv_node_free(uri);
  LilvNode* pluginURI = lilv_new_uri(world_, kZindleURI);
  plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), pluginURI);
  lilv_node_free(pluginURI);
  if (plugin_) {
    // Its presets, as a host loads them.
    LilvNode* preset = lilv_new_uri(world_, LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related(plugin_, preset);
    LILV_FOREACH(nodes, i, presets) lilv_world_load_resource(world_, lilv_nodes_get(presets, i));
    lilv_nodes_free(presets);
    lilv_node_free(preset);
  }
}

LV2World::~LV2World() { lilv_world_free(world_); }

std::string LV2World::bundlePath() const {
  char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin_)), nullptr);
  std::string out(path);
  lilv_free(path);
  return out;
}

LV2_URID LV2World::map(const char* uri) {
  // Ids are positions in names_ plus one, since LV2 reserves 0: the first URI gets 1, the second
  // 2. A URI already known keeps its id, and names_ does not grow.
  auto [at, added] = ids_.emplace(uri, LV2_URID(names_.size() + 1));
  if (added) names_.push_back(uri);
  return at->second;
}

const char* LV2World::unmap(LV2_URID urid) const {
  return urid >= 1 && urid <= names_.size() ? names_[urid - 1].c_str() : nullptr;
}

LV2_URID LV2World::mapURI(LV2_URID_Map_Handle handle, const char* uri) {
  return static_cast<LV2World*>(handle)->map(uri);
}

const char* LV2World::unmapURI(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
  return static_cast<LV2World*>(handle)->unmap(urid);
}

LV2Instance::LV2Instance(LV2World& world, double rate) : world_(world) {
  midiEvent_ = world.map(LV2_MIDI__MidiEvent);
  sequenceType_ = world.map(LV2_ATOM__Sequence);
  chunkType_ = world.map(LV2_ATOM__Chunk);
  floatType_ = world.map(LV2_ATOM__Float);
  // Both early returns leave instance_ null, which made() reports and the destructor checks.
  if (!world.plugin()) return;
  instance_ = lilv_plugin_instantiate(world.plugin(), rate, world.features());
  if (!instance_) return;
  // Each slider at its port's default, as a host starts it.
  for (size_t i = 0; i < kSliderPorts; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(world.plugin(), uint32_t(kFirstSliderPort + i));
    LilvNode* def = nullptr;
    lilv_port_get_range(world.plugin(), port, &def, nullptr, nullptr);
    // A port without a default leaves def null and starts at 0.
    sliders_[i] = def ? lilv_node_as_float(def) : 0.0f;
    lilv_node_free(def);
    // The plugin keeps this address, so a later write to sliders_ reaches it at the next run
    // without connecting again.
    lilv_instance_connect_port(instance_, uint32_t(kFirstSliderPort + i), &sliders_[i]);
  }
  lilv_instance_connect_port(instance_, kMIDIPort, sequence_.data());
  lilv_instance_connect_port(instance_, kLatencyPort, &latency_);
  lilv_instance_activate(instance_);
}

LV2Instance::~LV2Instance() {
  if (!instance_) return;
  lilv_instance_deactivate(instance_);
  lilv_instance_free(instance_);
}

void LV2Instance::block(uint32_t frames, const std::vector<HostMIDI>& midi, size_t& next) {
  left_.assign(frames, 0.0f);
  right_.assign(frames, 0.0f);
  // Connected anew for each block, because assign may move the buffers when the block size grows.
  lilv_instance_connect_port(instance_, kLeftPort, left_.data());
  lilv_instance_connect_port(instance_, kRightPort, right_.data());
  auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(sequence_.data());
  sequence->atom.type = sequenceType_;
  // An empty sequence counts just its body header; each appended event adds its padded size.
  // Without this reset the last block's events would play again.
  sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
  sequence->body.unit = 0;
  sequence->body.pad = 0;
  // The capacity is for the body alone, so the 8-byte atom header comes off: 65536 - 8 = 65528.
  const uint32_t capacity = uint32_t(sequence_.size() - sizeof(LV2_Atom));
  // Takes events before this block's end and leaves next at the first later one, so midi must be
  // sorted by frame. With played_ at 256 and 128 frames, an event at 300 goes in at offset 44 and
  // one at 384 waits.
  for (; next < midi.size() && midi[next].frame < played_ + frames; ++next) {
    // The bytes must directly follow the event header, because the append copies header and body
    // as one piece.
    struct {
      LV2_Atom_Event event;
      uint8_t bytes[3];
    } message{};
    message.event.time.frames = int64_t(midi[next].frame - played_);
    message.event.body.type = midiEvent_;
    message.event.body.size = 3;
    std::memcpy(message.bytes, midi[next].bytes.data(), 3);
    lv2_atom_sequence_append_event(sequence, capacity, &message.event);
  }
  lilv_instance_run(instance_, frames);
  played_ += frames;
}

std::vector<int16_t> LV2Instance::run(uint64_t frames, uint32_t blockFrames, const std::vector<HostMIDI>& midi,
                                      const std::vector<TimedSlider>& sliders) {
  std::vector<int16_t> out;
  out.reserve(frames);
  size_t nextMIDI = 0, nextSlider = 0;
  while (nextMIDI < midi.size() && midi[nextMIDI].frame < played_) ++nextMIDI;
  for (uint64_t done = 0; done < frames;) {
    // The last block may be shorter: 1000 frames in blocks of 256 give three full ones and one of
    // 232. blockFrames must be above zero for the loop to advance.
    const auto n = uint32_t(std::min<uint64_t>(blockFrames, frames - done));
    // A slider change applies from the start of the block holding its frame, not at an offset
    // inside it. If one slider changes twice within a block, the later value wins.
    for (; nextSlider < sliders.size() && sliders[nextSlider].frame < played_ + n; ++nextSlider)
      sliders_[sliders[nextSlider].slider] = sliders[nextSlider].x;
    block(n, midi, nextMIDI);
    for (uint32_t k = 0; k < n; ++k) {
      out.push_back(toSample(left_[k]));
      // Exact comparison, and once false it stays false for the instance's life.
      channelsAgreed_ = channelsAgreed_ && left_[k] == right_[k];
    }
    done += n;
  }
  return out;
}

// lilv calls this while saving, with the instance as user. A symbol that is no slider's gets null
// with size and type 0.
const void* LV2Instance::getPortValue(const char* symbol, void* user, uint32_t* size, uint32_t* type) {
  auto* self = static_cast<LV2Instance*>(user);
  for (size_t i = 0; i < kSliderPorts; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(self->world_.plugin(), uint32_t(kFirstSliderPort + i));
    if (std::strcmp(lilv_node_as_string(lilv_port_get_symbol(self->world_.plugin(), port)), symbol) != 0) continue;
    *size = sizeof(float);
    *type = self->floatType_;
    return &self->sliders_[i];
  }
  *size = 0;
  *type = 0;
  return nullptr;
}

void LV2Instance::setPortValue(const char* symbol, void* user, const void* value, uint32_t size, uint32_t type) {
  auto* self = static_cast<LV2Instance*>(user);
  // Only a float can go into a slider; a value of another size or type leaves the ports as they
  // were.
  if (size != sizeof(float) || type != self->floatType_) return;
  for (size_t i = 0; i < kSliderPorts; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(self->world_.plugin(), uint32_t(kFirstSliderPort + i));
    if (std::strcmp(lilv_node_as_string(lilv_port_get_symbol(self->world_.plugin(), port)), symbol) == 0)
      std::memcpy(&self->sliders_[i], value, sizeof(float));
  }
}

LilvState* LV2Instance::saveState() {
  // Relies on the map feature being first in features(). The caller frees the returned state.
  LV2_URID_Map* map = static_cast<LV2_URID_Map*>(world_.features()[0]->data);
  return lilv_state_new_from_instance(world_.plugin(), instance_, map, nullptr, nullptr, nullptr, nullptr, getPortValue,
                                      this, 0, world_.features());
}

void LV2Instance::restore(const LilvState* state) {
  lilv_state_restore(state, instance_, setPortValue, this, 0, world_.features());
}

namespace {

struct Stored {
  LV2_URID key;
  std::vector<unsigned char> bytes;
};

// Gets each property the plugin saves and copies the one wanted. The others also return success,
// so that the plugin carries on saving.
LV2_State_Status storeOne(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) {
  auto* stored = static_cast<Stored*>(handle);
  if (key == stored->key)
    stored->bytes.assign(static_cast<const unsigned char*>(value), static_cast<const unsigned char*>(value) + size);
  return LV2_STATE_SUCCESS;
}

}  // namespace

std::vector<unsigned char> LV2Instance::voiceBytes() {
  const auto* state =
      static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
  // Mapped through the same world the plugin was given, so the ids compare equal. The result stays
  // empty if the plugin has no state interface or never stores this key.
  Stored stored{world_.map("https://github.com/zindle/zindle/plugins/zindle#voice"), {}};
  if (state) state->save(lilv_instance_get_handle(instance_), storeOne, &stored, 0, world_.features());
  return stored.bytes;
}
