// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The CLAP plugin: the plugin core (PluginCore.h) behind CLAP's entry, its
// factory of one plugin, and the extensions a host plays an instrument by.
// The engine's object and its waves lie in the folder `zindle` beside the
// .clap file. The state is the LV2 plugin's two chunks in one stream: the
// voice's 116 bytes, then the overlay's; the voice alone (a voice file as it
// is) loads as a factory preset does.
//
// Implements: audio ports (one stereo output), note ports (one input, CLAP
// notes and raw MIDI), params (the eleven sliders, set in process or in
// flush), state (saved from what the last block published while active,
// loaded by the next block while active), latency; a failed start said in one line on
// standard error.
// Leaves out: an editor, presets (the headers carry no preset discovery),
// note expressions, sysex, the host's log (not among the headers), output events.
#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "PluginCore.h"
#include "StateSnapshot.h"

namespace {

constexpr const char* kPluginID = "io.github.zindle.zindle";
// The sliders' stems, in the overlay's order: the LV2 ports' symbols too.
constexpr const char* kSliderNames[kPluginSliders] = {"quiet",   "gender", "weight", "age",    "stable", "broken",
                                                      "whisper", "speed",  "sing",   "planet", "surface"};
constexpr double kThumbLeft = 60, kThumbRight = 260;  // a thumb's x along its track
constexpr size_t kStateBytes = StateSnapshot::kBytes;

std::string resourceFolder;  // where clap_entry's init found the plugin

struct Plugin {
  clap_plugin_t clap;
  std::unique_ptr<PluginCore> core;
  bool active = false;
  std::array<double, kPluginSliders> defaults{};  // the factory voice's thumbs
  // Where each thumb stands, for the main thread while the audio thread plays.
  std::array<std::atomic<float>, kPluginSliders> thumbs{};
  // A state loaded while active, taken up by the next process.
  VoiceState pendingVoice{};
  OverlayState pendingOverlay{};
  bool pendingHasOverlay = false;
  std::atomic<bool> pending{false};
  // The state after the latest block, for a save while active.
  StateSnapshot snapshot;
};

Plugin& self(const clap_plugin_t* plugin) { return *static_cast<Plugin*>(plugin->plugin_data); }

void mirrorThumbs(Plugin& p) {
  for (size_t i = 0; i < kPluginSliders; ++i) p.thumbs[i].store(p.core->slider(i), std::memory_order_relaxed);
}

void publishState(Plugin& p) { p.snapshot.publish(p.core->voice(), p.core->overlay()); }

void takePendingState(Plugin& p) {
  if (!p.pending.load(std::memory_order_acquire)) return;
  p.core->restore(p.pendingVoice, p.pendingHasOverlay ? &p.pendingOverlay : nullptr);
  mirrorThumbs(p);
  p.pending.store(false, std::memory_order_release);
}

// ---- Events: the audio thread's, and flush's. ----

uint8_t midiVelocity(double velocity) { return uint8_t(std::clamp(std::lround(velocity * 127.0), 1L, 127L)); }

// A note off or choke for every key (key -1) is the all-notes-off controller.
void playNote(PluginCore& core, const clap_event_note_t& note, bool on) {
  const auto channel = uint8_t(note.channel < 0 ? 0 : note.channel & 0x0F);
  if (note.key < 0 && !on) {
    const uint8_t allNotesOff[3] = {uint8_t(0xB0 | channel), 123, 0};
    return core.midi(note.header.time, allNotesOff, 3);
  }
  if (note.key < 0 || note.key > 127) return;
  const uint8_t bytes[3] = {uint8_t((on ? 0x90 : 0x80) | channel), uint8_t(note.key),
                            on ? midiVelocity(note.velocity) : uint8_t(0)};
  core.midi(note.header.time, bytes, 3);
}

void applyParam(Plugin& p, const clap_event_param_value_t& param, bool now) {
  if (param.param_id >= kPluginSliders) return;
  const auto x = float(param.value);
  if (now) {
    p.core->setSliderNow(param.param_id, x);
  } else {
    p.core->setSlider(param.param_id, x, param.header.time);
  }
  p.thumbs[param.param_id].store(p.core->slider(param.param_id), std::memory_order_relaxed);
}

// Hands each event to the core at its frame; notes only from process, and
// the sliders `now` (at once) outside it while inactive.
void handleEvents(Plugin& p, const clap_input_events_t* in, bool notes, bool now) {
  const uint32_t count = in ? in->size(in) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const clap_event_header_t* event = in->get(in, i);
    if (event->space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
    switch (event->type) {
      case CLAP_EVENT_PARAM_VALUE: applyParam(p, *reinterpret_cast<const clap_event_param_value_t*>(event), now); break;
      case CLAP_EVENT_NOTE_ON:
      case CLAP_EVENT_NOTE_OFF:
      case CLAP_EVENT_NOTE_CHOKE:
        if (notes)
          playNote(*p.core, *reinterpret_cast<const clap_event_note_t*>(event), event->type == CLAP_EVENT_NOTE_ON);
        break;
      case CLAP_EVENT_MIDI:
        if (notes) p.core->midi(event->time, reinterpret_cast<const clap_event_midi_t*>(event)->data, 3);
        break;
      default: break;
    }
  }
}

// ---- The plugin. ----

bool init(const clap_plugin_t*) { return true; }

void destroy(const clap_plugin_t* plugin) { delete &self(plugin); }

bool activate(const clap_plugin_t* plugin, double rate, uint32_t, uint32_t) {
  Plugin& p = self(plugin);
  takePendingState(p);
  p.active = p.core->activate(rate);
  publishState(p);
  return p.active;
}

void deactivate(const clap_plugin_t* plugin) {
  Plugin& p = self(plugin);
  p.core->deactivate();
  p.active = false;
  takePendingState(p);
}

bool startProcessing(const clap_plugin_t*) { return true; }
void stopProcessing(const clap_plugin_t*) {}
void reset(const clap_plugin_t*) {}

// The audio thread: the core's calls alone, which allocate nothing and take no lock.
clap_process_status process(const clap_plugin_t* plugin, const clap_process_t* process) {
  Plugin& p = self(plugin);
  if (process->audio_outputs_count < 1 || process->audio_outputs[0].channel_count < 2 ||
      !process->audio_outputs[0].data32)
    return CLAP_PROCESS_ERROR;
  takePendingState(p);
  handleEvents(p, process->in_events, true, false);
  float* const* out = process->audio_outputs[0].data32;
  p.core->render(out[0], out[1], process->frames_count);
  publishState(p);
  return CLAP_PROCESS_CONTINUE;
}

void onMainThread(const clap_plugin_t*) {}

// ---- The extensions. ----

uint32_t audioPortCount(const clap_plugin_t*, bool input) { return input ? 0 : 1; }

bool audioPort(const clap_plugin_t*, uint32_t index, bool input, clap_audio_port_info_t* info) {
  if (input || index != 0) return false;
  *info = {};
  info->id = 0;
  std::snprintf(info->name, sizeof info->name, "%s", "Output");
  info->flags = CLAP_AUDIO_PORT_IS_MAIN;
  info->channel_count = 2;
  info->port_type = CLAP_PORT_STEREO;
  info->in_place_pair = CLAP_INVALID_ID;
  return true;
}

uint32_t notePortCount(const clap_plugin_t*, bool input) { return input ? 1 : 0; }

bool notePort(const clap_plugin_t*, uint32_t index, bool input, clap_note_port_info_t* info) {
  if (!input || index != 0) return false;
  *info = {};
  info->id = 0;
  info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
  info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
  std::snprintf(info->name, sizeof info->name, "%s", "Notes");
  return true;
}

uint32_t paramCount(const clap_plugin_t*) { return kPluginSliders; }

bool paramInfo(const clap_plugin_t* plugin, uint32_t index, clap_param_info_t* info) {
  if (index >= kPluginSliders) return false;
  *info = {};
  info->id = index;
  info->flags = CLAP_PARAM_IS_AUTOMATABLE;
  std::snprintf(info->name, sizeof info->name, "%s", kSliderNames[index]);
  info->min_value = kThumbLeft;
  info->max_value = kThumbRight;
  info->default_value = self(plugin).defaults[index];
  return true;
}

bool paramValue(const clap_plugin_t* plugin, clap_id id, double* value) {
  if (id >= kPluginSliders) return false;
  *value = self(plugin).thumbs[id].load(std::memory_order_relaxed);
  return true;
}

bool valueToText(const clap_plugin_t*, clap_id id, double value, char* text, uint32_t size) {
  if (id >= kPluginSliders || size == 0) return false;
  std::snprintf(text, size, "%.2f", value);
  return true;
}

bool textToValue(const clap_plugin_t*, clap_id id, const char* text, double* value) {
  char* end = nullptr;
  const double x = std::strtod(text, &end);
  if (id >= kPluginSliders || end == text) return false;
  *value = x;
  return true;
}

// On the audio thread while active, between two process calls; else the main thread's.
void flush(const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t*) {
  Plugin& p = self(plugin);
  handleEvents(p, in, false, !p.active);
}

uint32_t latency(const clap_plugin_t* plugin) { return self(plugin).core->latency(); }

bool writeAll(const clap_ostream_t* stream, const unsigned char* bytes, uint64_t size) {
  while (size > 0) {
    const int64_t wrote = stream->write(stream, bytes, size);
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= uint64_t(wrote);
  }
  return true;
}

// While active the audio thread may be playing: the state it last published.
bool save(const clap_plugin_t* plugin, const clap_ostream_t* stream) {
  const Plugin& p = self(plugin);
  // A load not yet taken up is the state, as it was loaded.
  if (p.pending.load(std::memory_order_acquire))
    return writeAll(stream, p.pendingVoice.data(), p.pendingVoice.size()) &&
           (!p.pendingHasOverlay || writeAll(stream, p.pendingOverlay.data(), p.pendingOverlay.size()));
  VoiceState voice;
  OverlayState overlay;
  if (p.active) {
    p.snapshot.read(voice, overlay);
  } else {
    voice = p.core->voice();
    overlay = p.core->overlay();
  }
  return writeAll(stream, voice.data(), voice.size()) && writeAll(stream, overlay.data(), overlay.size());
}

bool load(const clap_plugin_t* plugin, const clap_istream_t* stream) {
  Plugin& p = self(plugin);
  // One byte past the longest state, to tell a longer stream from it.
  unsigned char bytes[kStateBytes + 1];
  size_t size = 0;
  for (int64_t got = 1; got > 0 && size < sizeof bytes; size += size_t(got)) {
    got = stream->read(stream, bytes + size, sizeof bytes - size);
    if (got < 0) return false;
  }
  if (size != kEngineVoiceBytes && size != kStateBytes) return false;
  if (p.pending.load(std::memory_order_acquire)) return false;  // the last load not yet taken up
  std::memcpy(p.pendingVoice.data(), bytes, kEngineVoiceBytes);
  p.pendingHasOverlay = size == kStateBytes;
  if (p.pendingHasOverlay) std::memcpy(p.pendingOverlay.data(), bytes + kEngineVoiceBytes, kOverlayBytes);
  p.pending.store(true, std::memory_order_release);
  if (!p.active) takePendingState(p);
  return true;
}

const void* extension(const clap_plugin_t*, const char* id) {
  static const clap_plugin_audio_ports_t audioPorts = {audioPortCount, audioPort};
  static const clap_plugin_note_ports_t notePorts = {notePortCount, notePort};
  static const clap_plugin_params_t params = {paramCount, paramInfo, paramValue, valueToText, textToValue, flush};
  static const clap_plugin_state_t state = {save, load};
  static const clap_plugin_latency_t latencyReport = {latency};
  if (!std::strcmp(id, CLAP_EXT_AUDIO_PORTS)) return &audioPorts;
  if (!std::strcmp(id, CLAP_EXT_NOTE_PORTS)) return &notePorts;
  if (!std::strcmp(id, CLAP_EXT_PARAMS)) return &params;
  if (!std::strcmp(id, CLAP_EXT_STATE)) return &state;
  if (!std::strcmp(id, CLAP_EXT_LATENCY)) return &latencyReport;
  return nullptr;
}

// ---- The factory and the entry. ----

const char* kFeatures[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_SYNTHESIZER, CLAP_PLUGIN_FEATURE_STEREO,
                           nullptr};
const clap_plugin_descriptor_t kDescriptor = {CLAP_VERSION_INIT,
                                              kPluginID,
                                              "Zindle",
                                              "The Zindle developers",
                                              "https://github.com/zindle/zindle",
                                              "",
                                              "",
                                              ZINDLE_VERSION,
                                              "touch-played voice synthesizer",
                                              kFeatures};

uint32_t pluginCount(const clap_plugin_factory_t*) { return 1; }

const clap_plugin_descriptor_t* pluginDescriptor(const clap_plugin_factory_t*, uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}

const clap_plugin_t* createPlugin(const clap_plugin_factory_t*, const clap_host_t* host, const char* id) {
  if (!host || !clap_version_is_compatible(host->clap_version) || std::strcmp(id, kPluginID) != 0) return nullptr;
  std::string reason;
  std::unique_ptr<PluginCore> core = PluginCore::make(resourceFolder, reason);
  if (!core) {
    std::fprintf(stderr, "zindle: cannot start the instrument: %s\n", reason.c_str());
    return nullptr;
  }
  auto* p = new Plugin;
  p->core = std::move(core);
  for (size_t i = 0; i < kPluginSliders; ++i) p->defaults[i] = p->core->slider(i);
  mirrorThumbs(*p);
  p->clap = {&kDescriptor,   p,     init,    destroy,   activate,    deactivate, startProcessing,
             stopProcessing, reset, process, extension, onMainThread};
  return &p->clap;
}

const clap_plugin_factory_t kFactory = {pluginCount, pluginDescriptor, createPlugin};

bool entryInit(const char* path) {
  const std::string file(path ? path : "");
  const size_t slash = file.rfind('/');
  resourceFolder = (slash == std::string::npos ? std::string(".") : file.substr(0, slash)) + "/zindle";
  return true;
}

void entryDeinit() {}

const void* factory(const char* id) { return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) ? nullptr : &kFactory; }

}  // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {CLAP_VERSION_INIT, entryInit, entryDeinit, factory};
