// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The LV2 plugin: the plugin core (PluginCore.h) behind LV2's entry points.
// Ports in zindle.ttl's order: the MIDI input, the two outputs, the latency
// report, the eleven sliders. The state is the voice's 116 bytes and the
// overlay's (PluginCore.h), two chunks; a factory preset holds the voice alone.
//
// Implements: instantiate (the bundle path the host gives, its rate),
// activate, run, deactivate, the state interface, the host's log for the
// one line a failed instantiation says.
// Leaves out: an editor, the worker, the host's options (any block size plays).
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "PluginCore.h"

namespace {

constexpr const char* kPluginURI = "https://github.com/zindle/zindle/plugins/zindle";
// Saved states are looked up under this URI and the next, so changing either one leaves existing
// sessions and presets unreadable.
constexpr const char* kVoiceURI = "https://github.com/zindle/zindle/plugins/zindle#voice";
constexpr const char* kOverlayURI = "https://github.com/zindle/zindle/plugins/zindle#overlay";

// The sliders take ports 4 to 14 and kPorts is 15; the numbers must match the order in zindle.ttl.
enum Port : uint32_t { kMIDIIn, kOutLeft, kOutRight, kLatency, kFirstSlider, kPorts = kFirstSlider + kPluginSliders };

// What the host's handle points to. The core is owned; the port pointers are the host's buffers,
// set by connectPort and read or written only in run.
struct Plugin {
  std::unique_ptr<PluginCore> core;
  double rate = 0;
  const LV2_Atom_Sequence* midiIn = nullptr;
  float* left = nullptr;
  float* right = nullptr;
  float* latency = nullptr;
  const float* sliders[kPluginSliders] = {};
  // Mapped once in instantiate, so that run, save and restore compare plain integers and the audio
  // thread never calls the host's map.
  LV2_URID midiEvent = 0, voiceKey = 0, overlayKey = 0, chunk = 0;
};

// One line, in the host's log when it keeps one, else on standard error.
void say(const LV2_Log_Log* log, LV2_URID error, const std::string& line) {
  if (log) {
    log->printf(log->handle, error, "zindle: %s\n", line.c_str());
  } else {
    std::fprintf(stderr, "zindle: %s\n", line.c_str());
  }
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features) {
  const LV2_URID_Map* map = nullptr;
  const LV2_Log_Log* log = nullptr;
  // The feature array ends with a null pointer; features not named here are passed over.
  for (int i = 0; features && features[i]; ++i) {
    if (!std::strcmp(features[i]->URI, LV2_URID__map)) map = static_cast<const LV2_URID_Map*>(features[i]->data);
    if (!std::strcmp(features[i]->URI, LV2_LOG__log)) log = static_cast<const LV2_Log_Log*>(features[i]->data);
  }
  // The log's message type is itself a URID, so without a map it stays 0 and the line is still
  // printed.
  const LV2_URID error = map && log ? map->map(map->handle, LV2_LOG__Error) : 0;
  // Checked before the core is made, so a host without the map costs no engine load.
  if (!map) {
    say(log, error, "the host maps no URIDs, which the MIDI input needs");
    return nullptr;
  }
  std::string reason;
  auto plugin = std::make_unique<Plugin>();
  // The core appends "/zindle_engine.so" and "/Zindle.app" to the folder, so the slash that ends
  // an LV2 bundle path is dropped; a lone "/" stays.
  std::string folder(bundle);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  plugin->core = PluginCore::make(folder, reason);
  plugin->rate = rate;
  if (!plugin->core) {
    say(log, error, "cannot start the instrument: " + reason);
    return nullptr;
  }
  plugin->midiEvent = map->map(map->handle, LV2_MIDI__MidiEvent);
  plugin->voiceKey = map->map(map->handle, kVoiceURI);
  plugin->overlayKey = map->map(map->handle, kOverlayURI);
  plugin->chunk = map->map(map->handle, LV2_ATOM__Chunk);
  // Ownership passes to the host's handle until cleanup deletes it; on the earlier returns the
  // unique_ptr frees everything.
  return plugin.release();
}

void connectPort(LV2_Handle instance, uint32_t port, void* data) {
  auto* plugin = static_cast<Plugin*>(instance);
  switch (port) {
    case kMIDIIn: plugin->midiIn = static_cast<const LV2_Atom_Sequence*>(data); break;
    case kOutLeft: plugin->left = static_cast<float*>(data); break;
    case kOutRight: plugin->right = static_cast<float*>(data); break;
    case kLatency: plugin->latency = static_cast<float*>(data); break;
    // Port 4 becomes slider 0 and port 14 slider 10; a number from 15 up is ignored rather than
    // written past the array.
    default:
      if (port < kPorts) plugin->sliders[port - kFirstSlider] = static_cast<const float*>(data);
  }
}

void activate(LV2_Handle instance) {
  auto* plugin = static_cast<Plugin*>(instance);
  plugin->core->activate(plugin->rate);
}

// The audio thread: the core's calls alone, which allocate nothing and take no lock.
void run(LV2_Handle instance, uint32_t frames) {
  auto* plugin = static_cast<Plugin*>(instance);
  PluginCore& core = *plugin->core;
  // Sliders are queued first, at frame 0, ahead of the block's MIDI: the core's queue is applied
  // from its head and stops at the first event not yet due, so events must go in by time. Ports
  // are read every block, but the core queues only a value that changed.
  for (size_t i = 0; i < kPluginSliders; ++i)
    if (plugin->sliders[i]) core.setSlider(i, *plugin->sliders[i], 0);
  if (plugin->midiIn) {
    LV2_ATOM_SEQUENCE_FOREACH(plugin->midiIn, event) {
      // Other atom types may share the sequence, and a negative time would wrap to a huge frame
      // once made unsigned.
      if (event->body.type != plugin->midiEvent || event->time.frames < 0) continue;
      // A time past the block is held to its end: 300 in a block of 256 becomes 256, the first
      // frame of the next block.
      const auto frame = uint32_t(std::min<int64_t>(event->time.frames, frames));
      core.midi(frame, static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&event->body)), event->body.size);
    }
  }
  // Render comes after the queueing because it moves the core's host frame count on by this block,
  // and event frames are counted from the block's start.
  core.render(plugin->left, plugin->right, frames);
  // Written every run, in frames of the host's rate: 128 at 44 100 Hz, and more at 48 000 Hz,
  // where the buffer alone is 139 frames and the converter adds its own delay.
  if (plugin->latency) *plugin->latency = float(core.latency());
}

// Frees only the rate converter; the engine and its voice stay, so activate may follow.
void deactivate(LV2_Handle instance) { static_cast<Plugin*>(instance)->core->deactivate(); }

// Destroying the core also stops its engine and unloads that engine's copy.
void cleanup(LV2_Handle instance) { delete static_cast<Plugin*>(instance); }

LV2_State_Status save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                      const LV2_Feature* const*) {
  auto* plugin = static_cast<Plugin*>(instance);
  const VoiceState voice = plugin->core->voice();
  const OverlayState overlay = plugin->core->overlay();
  // Both chunks are plain bytes without pointers, their numbers little-endian, so the host may
  // copy them and carry them to another machine.
  const uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
  LV2_State_Status status = store(handle, plugin->voiceKey, voice.data(), voice.size(), plugin->chunk, flags);
  // A failed store ends the save here, so the overlay is never stored without its voice.
  if (status != LV2_STATE_SUCCESS) return status;
  return store(handle, plugin->overlayKey, overlay.data(), overlay.size(), plugin->chunk, flags);
}

LV2_State_Status restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                         const LV2_Feature* const*) {
  auto* plugin = static_cast<Plugin*>(instance);
  size_t size = 0;
  uint32_t type = 0, flags = 0;
  const void* voiceData = retrieve(handle, plugin->voiceKey, &size, &type, &flags);
  // Size and type are checked before the core is touched, so a state that is refused leaves the
  // current voice playing as it was.
  if (!voiceData || size != kEngineVoiceBytes || type != plugin->chunk) return LV2_STATE_ERR_NO_PROPERTY;
  VoiceState voice;
  std::memcpy(voice.data(), voiceData, voice.size());
  const void* overlayData = retrieve(handle, plugin->overlayKey, &size, &type, &flags);
  OverlayState overlay;
  // The overlay is optional: a factory preset has none, and a chunk that is not 48 bytes (4 for
  // the damping, 44 for eleven thumbs) counts as absent. The core then gets null, keeps its
  // damping and takes the thumbs from the voice.
  const bool hasOverlay = overlayData && size == kOverlayBytes && type == plugin->chunk;
  if (hasOverlay) std::memcpy(overlay.data(), overlayData, overlay.size());
  plugin->core->restore(voice, hasOverlay ? &overlay : nullptr);
  return LV2_STATE_SUCCESS;
}

// The table is static because the host keeps the pointer after the call; null tells it that an
// extension is not supported.
const void* extensionData(const char* uri) {
  static const LV2_State_Interface state = {save, restore};
  return std::strcmp(uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

const LV2_Descriptor kDescriptor = {kPluginURI, instantiate, connectPort, activate,
                                    run,        deactivate,  cleanup,     extensionData};

}  // namespace

// Hosts count up from 0 until they get null, so index 1 ends the list after the one plugin.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) { return index == 0 ? &kDescriptor : nullptr; }
