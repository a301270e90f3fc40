// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "CLAPHost.h"

#include <clap/ext/latency.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Stands in for a CLAP host by handing the plugin C structs of callbacks whose ctx points back at
// objects here: an EventList for input, a byte vector or a Reading for state streams. A
// CLAPLibrary has to outlive its instances, since its destructor unloads the code they run. run
// cuts the frames into blocks, builds a new event list for each and advances played_, from which
// event times are counted. kMaxBlock is both the limit given to activate and the size of run's
// channel buffers, so a block has to be from 1 to 4096 frames.
constexpr uint32_t kMaxBlock = 4096;

// The events of one block in frame order, as clap_input_events_t hands them.
struct EventList {
  std::vector<clap_event_note_t> notes;
  std::vector<clap_event_midi_t> midi;
  std::vector<clap_event_param_value_t> params;
  // Points into the three vectors above, so none of them may reallocate once an event is added;
  // reserve has to come first.
  std::vector<const clap_event_header_t*> order;
  // The context is this object's own address, so a copied or moved EventList would still hand out
  // the first one's events.
  clap_input_events_t list{this, size, get};

  void reserve(size_t n) {
    notes.reserve(n);
    midi.reserve(n);
    params.reserve(n);
  }
  static uint32_t size(const clap_input_events_t* list) {
    return uint32_t(static_cast<const EventList*>(list->ctx)->order.size());
  }
  static const clap_event_header_t* get(const clap_input_events_t* list, uint32_t index) {
    return static_cast<const EventList*>(list->ctx)->order[index];
  }
  void sortByTime() {
    // Stable, so events at the same frame keep the order they were added in: run adds MIDI before
    // sliders, and a note off followed by a note on at one frame stays that way round.
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->time < b->time; });
  }
};

clap_event_header_t header(uint32_t size, uint32_t time, uint16_t type) {
  return {size, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
}

// Note on and off as CLAP notes, all-notes-off (controller 123) as a note
// off for every key, everything else as raw MIDI.
void addMIDI(EventList& events, uint32_t time, const std::array<uint8_t, 3>& bytes) {
  // The high four bits are the message and the low four the channel: 0x93 is a note on, channel 3.
  const uint8_t kind = bytes[0] & 0xF0;
  if (kind == 0xB0 && bytes[1] == 123) {
    // The first -1 leaves the note id open and the second, as the key, matches every key of the
    // channel.
    events.notes.push_back(
        {header(sizeof(clap_event_note_t), time, CLAP_EVENT_NOTE_OFF), -1, 0, int16_t(bytes[0] & 0x0F), -1, 0.0});
    events.order.push_back(&events.notes.back().header);
  } else if (kind == 0x90 || kind == 0x80) {
    const uint16_t type = kind == 0x90 ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF;
    // Velocity goes from 0..127 to CLAP's 0..1, so 100 becomes about 0.79.
    events.notes.push_back({header(sizeof(clap_event_note_t), time, type), -1, 0, int16_t(bytes[0] & 0x0F),
                            int16_t(bytes[1]), bytes[2] / 127.0});
    events.order.push_back(&events.notes.back().header);
  } else {
    events.midi.push_back(
        {header(sizeof(clap_event_midi_t), time, CLAP_EVENT_MIDI), 0, {bytes[0], bytes[1], bytes[2]}});
    events.order.push_back(&events.midi.back().header);
  }
}

void addParam(EventList& events, uint32_t time, const TimedSlider& slider) {
  // The slider's index is the parameter id, and the four -1s (note id, port, channel, key) apply
  // the value to the whole plugin rather than one note.
  events.params.push_back({header(sizeof(clap_event_param_value_t), time, CLAP_EVENT_PARAM_VALUE),
                           uint32_t(slider.slider), nullptr, -1, -1, -1, -1, double(slider.x)});
  events.order.push_back(&events.params.back().header);
}

// Answers true so that the plugin takes its event as delivered, though it is dropped.
bool pushNothing(const clap_output_events_t*, const clap_event_header_t*) { return true; }
const clap_output_events_t kNoOutput{nullptr, pushNothing};

int64_t writeTo(const clap_ostream_t* stream, const void* bytes, uint64_t size) {
  auto* out = static_cast<std::vector<unsigned char>*>(stream->ctx);
  // A few bytes at a time, as a host's stream may take them.
  const uint64_t n = std::min<uint64_t>(size, 50);
  out->insert(out->end(), static_cast<const unsigned char*>(bytes), static_cast<const unsigned char*>(bytes) + n);
  // The count taken may be less than offered, so the plugin has to call again with the rest: a
  // state of 164 bytes takes four writes, 50, 50, 50 and 14.
  return int64_t(n);
}

struct Reading {
  const std::vector<unsigned char>& bytes;
  size_t at = 0;
};

int64_t readFrom(const clap_istream_t* stream, void* into, uint64_t size) {
  auto* reading = static_cast<Reading*>(stream->ctx);
  // The subtraction can't wrap, as `at` never passes the end. With everything read n is 0, which
  // CLAP takes as the end of the stream.
  const uint64_t n = std::min<uint64_t>({size, reading->bytes.size() - reading->at, 50});
  if (n > 0) std::memcpy(into, reading->bytes.data() + reading->at, n);  // an empty vector has no data()
  reading->at += n;
  return int64_t(n);
}

const void* noHostExtension(const clap_host_t*, const char*) { return nullptr; }
void noRequest(const clap_host_t*) {}

}  // namespace

CLAPLibrary::CLAPLibrary() {
  const char* given = std::getenv("ZINDLE_CLAP_PLUGIN");
  // A variable set but empty counts as not set.
  path_ = given && *given ? given : ZINDLE_BUILT_CLAP;
  // RTLD_NOW makes an unresolved symbol fail here, with a message from dlerror, rather than at
  // some later call.
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    error_ = dlerror();
    return;
  }
  entry_ = static_cast<const clap_plugin_entry_t*>(dlsym(handle_, "clap_entry"));
  if (!entry_ || !entry_->init(path_.c_str())) {
    error_ = "no clap_entry, or its init failed";
    // Cleared so that the destructor doesn't call deinit after a failed init; the handle stays, to
    // be closed.
    entry_ = nullptr;
    return;
  }
  factory_ = static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
  if (!factory_) error_ = "no plugin factory";
}

CLAPLibrary::~CLAPLibrary() {
  // deinit is code inside the library, so it has to run before dlclose.
  if (entry_) entry_->deinit();
  if (handle_) dlclose(handle_);
}

// The plugin is given the address of host_ and may use it until destroyed, so an instance has to
// stay where it was made. Any early return leaves plugin_ null, which made() reports.
CLAPInstance::CLAPInstance(const CLAPLibrary& library, double rate)
    : host_{CLAP_VERSION_INIT, this, "zindle tests", "", "", "1", noHostExtension, noRequest, noRequest, noRequest},
      rate_(rate) {
  if (!library.factory()) return;
  plugin_ = library.factory()->create_plugin(library.factory(), &host_, kZindleCLAPID);
  if (!plugin_) return;
  if (!plugin_->init(plugin_)) {
    // CLAP asks for destroy even when init fails.
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
    return;
  }
  // CLAP allows get_extension only once init has succeeded.
  params_ = static_cast<const clap_plugin_params_t*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
  state_ = static_cast<const clap_plugin_state_t*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
  activate();
}

CLAPInstance::~CLAPInstance() {
  if (!plugin_) return;
  deactivate();
  plugin_->destroy(plugin_);
}

bool CLAPInstance::activate() {
  active_ = plugin_->activate(plugin_, rate_, 1, kMaxBlock) && plugin_->start_processing(plugin_);
  // Event frames count from zero again after each activation.
  played_ = 0;
  return active_;
}

void CLAPInstance::deactivate() {
  // Lets the destructor call this even if a test has already deactivated the instance.
  if (!active_) return;
  plugin_->stop_processing(plugin_);
  plugin_->deactivate(plugin_);
  active_ = false;
}

std::vector<int16_t> CLAPInstance::run(uint64_t frames, uint32_t block, const std::vector<HostMIDI>& midi,
                                       const std::vector<TimedSlider>& sliders) {
  std::vector<int16_t> out;
  out.reserve(frames);
  std::vector<float> left(kMaxBlock), right(kMaxBlock);
  float* channels[2] = {left.data(), right.data()};
  clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
  // Both lists have to be in frame order, as each index only moves forward. Events before played_
  // belong to frames already rendered and are skipped.
  size_t nextMIDI = 0, nextSlider = 0;
  while (nextMIDI < midi.size() && midi[nextMIDI].frame < played_) ++nextMIDI;
  while (nextSlider < sliders.size() && sliders[nextSlider].frame < played_) ++nextSlider;
  for (uint64_t done = 0; done < frames;) {
    // The last block may be shorter: 1000 frames in blocks of 512 give 512 and 488.
    const auto n = uint32_t(std::min<uint64_t>(block, frames - done));
    EventList events;
    events.reserve(midi.size() + sliders.size());
    // With played_ at 512 and n 512, an event at frame 600 gets time 88, while one at 1024 waits
    // for the next block.
    for (; nextMIDI < midi.size() && midi[nextMIDI].frame < played_ + n; ++nextMIDI)
      addMIDI(events, uint32_t(midi[nextMIDI].frame - played_), midi[nextMIDI].bytes);
    for (; nextSlider < sliders.size() && sliders[nextSlider].frame < played_ + n; ++nextSlider)
      addParam(events, uint32_t(sliders[nextSlider].frame - played_), sliders[nextSlider]);
    events.sortByTime();
    const clap_process_t process{int64_t(played_), n, nullptr, nullptr, &output, 0, 1, &events.list, &kNoOutput};
    plugin_->process(plugin_, &process);
    for (uint32_t k = 0; k < n; ++k) {
      out.push_back(toSample(left[k]));
      // Once false it stays false, over later runs too.
      channelsAgreed_ = channelsAgreed_ && left[k] == right[k];
    }
    played_ += n;
    done += n;
  }
  return out;
}

uint32_t CLAPInstance::latency() const {
  const auto* latency = static_cast<const clap_plugin_latency_t*>(plugin_->get_extension(plugin_, CLAP_EXT_LATENCY));
  return latency ? latency->get(plugin_) : 0;
}

void CLAPInstance::flush(const std::vector<TimedSlider>& sliders) {
  EventList events;
  events.reserve(sliders.size());
  // There is no block to place them in, so all have time 0 and keep the vector's order; of two
  // values for one slider the later comes last.
  for (const TimedSlider& slider : sliders) addParam(events, 0, slider);
  params_->flush(plugin_, &events.list, &kNoOutput);
}

double CLAPInstance::param(uint32_t id) const {
  // Outside the sliders' 60 to 260, so it shows when the plugin leaves the value unwritten.
  double value = -1;
  params_->get_value(plugin_, id, &value);
  return value;
}

std::vector<unsigned char> CLAPInstance::saveState() const {
  std::vector<unsigned char> bytes;
  const clap_ostream_t stream{&bytes, writeTo};
  // A failed save may have written some bytes already; they are dropped, and empty means failure.
  if (!state_->save(plugin_, &stream)) bytes.clear();
  return bytes;
}

bool CLAPInstance::loadState(const std::vector<unsigned char>& bytes) {
  Reading reading{bytes};
  const clap_istream_t stream{&reading, readFrom};
  return state_->load(plugin_, &stream);
}
