// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A small CLAP host of the tests' own, calling the plugin as a host does:
// the file dlopen'ed, clap_entry's init and its plugin factory, instances
// made, initialised and activated, blocks processed with note, raw MIDI and
// parameter events at their frames, the output taken as 16-bit values the
// way a recording writes them, parameters flushed, the state saved and
// loaded through streams, and each instance deactivated and destroyed.
#pragma once

#include <clap/entry.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PluginPhrase.h"

constexpr const char* kZindleCLAPID = "io.github.zindle.zindle";

class CLAPLibrary {
 public:
  // The plugin in $ZINDLE_CLAP_PLUGIN, else the build folder's.
  CLAPLibrary();
  ~CLAPLibrary();
  const std::string& path() const { return path_; }
  // Empty when the file, its entry and its factory were found and started.
  const std::string& error() const { return error_; }
  const clap_plugin_entry_t* entry() const { return entry_; }
  const clap_plugin_factory_t* factory() const { return factory_; }

 private:
  std::string path_, error_;
  void* handle_ = nullptr;
  const clap_plugin_entry_t* entry_ = nullptr;
  const clap_plugin_factory_t* factory_ = nullptr;
};

class CLAPInstance {
 public:
  // Made, initialised and activated at `rate`.
  CLAPInstance(const CLAPLibrary& library, double rate);
  ~CLAPInstance();
  bool made() const { return plugin_ != nullptr && active_; }
  const clap_plugin_t* plugin() const { return plugin_; }

  // Renders `frames` in blocks of `block`, with the events at their frames
  // (counted from the first frame this instance rendered): note on and off
  // as CLAP notes, all-notes-off as a note off for every key, the other
  // messages as raw MIDI, the sliders as parameter values. The left channel, the right checked to be the same.
  std::vector<int16_t> run(uint64_t frames, uint32_t block, const std::vector<HostMIDI>& midi,
                           const std::vector<TimedSlider>& sliders);
  uint32_t latency() const;
  bool channelsAgreed() const { return channelsAgreed_; }

  // Parameter values handed to flush, outside process.
  void flush(const std::vector<TimedSlider>& sliders);
  double param(uint32_t id) const;
  const clap_plugin_params_t* params() const { return params_; }

  std::vector<unsigned char> saveState() const;
  bool loadState(const std::vector<unsigned char>& bytes);
  void deactivate();
  bool activate();

 private:
  const clap_plugin_params_t* params_ = nullptr;
  const clap_plugin_state_t* state_ = nullptr;
  clap_host_t host_;
  const clap_plugin_t* plugin_ = nullptr;
  double rate_;
  bool active_ = false;
  uint64_t played_ = 0;
  bool channelsAgreed_ = true;
};
