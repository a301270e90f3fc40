// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// JACK audio device (see AudioJack.h). JACK's thread calls process() every
// period; it copies queued sound out of the queue (the queue's callback
// renders the next buffer right there), converts it to the server's rate and
// writes the two output ports. The main thread changes what process() reads
// only while it holds the callback out (hold/release), so those members need
// no atomics of their own.
//
// The rate conversion is libsamplerate's: Debian's SDL2 already depends on
// it, so it adds no package to a system that runs the instrument; its
// callback interface pulls input as the converter needs it, as a device
// pulls the queue; and its processing allocates nothing and takes no lock
// (only src_callback_new and src_delete do, on the main thread).
#include "AudioJack.h"

#include <SDL.h>
#include <jack/jack.h>
#include <samplerate.h>

#include <algorithm>
#include <thread>

#include "QuietStderr.h"

namespace {

constexpr const char* kClientName = "Zindle";
constexpr uint32_t kOwnRate = uint32_t(kAudioDeviceSampleRate);
// Band-limited sinc conversion, flat to 90 % of the band: the voice's
// harmonics up to 20 kHz pass at 48 000 Hz, for a small share of a core.
constexpr int kConverter = SRC_SINC_MEDIUM_QUALITY;

// libjack prints to stderr when there is no server, through its handlers and
// (its metadata store) straight to the descriptor: we say the one reason.
void quietJack(const char*) {}

jack_client_t* openClient(const char* name) {
  jack_set_error_function(quietJack);
  jack_set_info_function(quietJack);
  jack_status_t status{};
  QuietStderr quiet;
  return jack_client_open(name, JackNoStartServer, &status);
}

// The physical playback ports, in the server's order (system:playback_1, _2, ...).
std::vector<std::string> playbackPorts(jack_client_t* client) {
  std::vector<std::string> names;
  const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
  for (const char** p = ports; p && *p; ++p) names.emplace_back(*p);
  jack_free(ports);
  return names;
}

}  // namespace

bool listJackPlaybackPorts(std::vector<std::string>& names, std::string& reason) {
  jack_client_t* client = openClient(kClientName);
  if (!client) {
    reason = "no JACK server is running";
    return false;
  }
  names = playbackPorts(client);
  jack_client_close(client);
  return true;
}

JackAudioDevice::JackAudioDevice(bool connect)
    : connect_(connect), lostEvent_(SDL_RegisterEvents(1)), silent_(kDefaultDeviceFrames) {}

JackAudioDevice::~JackAudioDevice() { close(); }

bool JackAudioDevice::open() {
  if (client_) return true;
  client_ = openClient(kClientName);
  if (!client_) {
    reason_ = "no JACK server is running";
    lossReported_ = true;  // the caller says why
    retry_ = false;        // and not again at once, at the launch's start
    return false;
  }
  rate_ = jack_get_sample_rate(client_);
  ratio_ = double(rate_) / double(kOwnRate);
  int error = 0;
  if (rate_ != kOwnRate) converter_ = src_callback_new(feed, kConverter, 2, &error, this);
  left_ = jack_port_register(client_, "out_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  right_ = jack_port_register(client_, "out_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  lost_.store(false);
  jack_set_process_callback(client_, process, this);
  jack_on_shutdown(client_, shutdown, this);
  if (!left_ || !right_ || (rate_ != kOwnRate && !converter_) || jack_activate(client_) != 0) {
    reason_ = !left_ || !right_                 ? "JACK refused the output ports"
              : converter_ || rate_ == kOwnRate ? "the JACK client could not be activated"
                                                : std::string("no rate converter: ") + src_strerror(error);
    closeClient();
    lossReported_ = true;
    retry_ = false;
    return false;
  }
  if (connect_) connectOutputs();
  lossReported_ = false;
  reason_.clear();
  return true;
}

// out_left to the first playback port, out_right to the second (or the
// first again, on a server with one).
void JackAudioDevice::connectOutputs() {
  const std::vector<std::string> ports = playbackPorts(client_);
  if (ports.empty()) return;
  jack_connect(client_, jack_port_name(left_), ports[0].c_str());
  jack_connect(client_, jack_port_name(right_), ports[std::min<size_t>(1, ports.size() - 1)].c_str());
}

void JackAudioDevice::closeClient() {
  if (client_) jack_client_close(client_);  // returns once process() has ended
  client_ = nullptr;
  left_ = right_ = nullptr;
  if (converter_) src_delete(converter_);
  converter_ = nullptr;
  hook_ = nullptr;
  hookUser_ = nullptr;
  rate_ = 0;
}

void JackAudioDevice::close() {
  silent_.pause(queue_);
  closeClient();
}

uint32_t JackAudioDevice::period() const { return client_ ? jack_get_buffer_size(client_) : 0; }

void JackAudioDevice::hold() {
  held_.store(true, std::memory_order_seq_cst);
  while (busy_.load(std::memory_order_seq_cst)) std::this_thread::yield();
}

void JackAudioDevice::release() { held_.store(false, std::memory_order_release); }

void JackAudioDevice::start(AudioQueueRef queue) {
  const bool reported = lossReported_;
  bool opened = client_ != nullptr;
  if (!opened && retry_) opened = open();
  retry_ = true;
  if (silent_.standIn(queue, opened, reported, reason_)) {
    lossReported_ = true;
    return;
  }
  hold();
  queue_ = queue;
  playing_ = true;
  release();
}

void JackAudioDevice::pause(AudioQueueRef) {
  silent_.pause(queue_);
  hold();
  playing_ = false;
  release();
}

bool JackAudioDevice::handleEvent(const SDL_Event& event) {
  if (event.type != lostEvent_) return false;
  if (!lost_.exchange(false)) return true;  // a client already closed
  hold();
  const bool playing = playing_;
  playing_ = false;
  release();
  closeClient();
  reason_ = "the JACK server has gone away";
  lossReported_ = true;
  silent_.takeOver(queue_, playing, reason_);
  return true;
}

void JackAudioDevice::setTap(AudioTap tap, void* user) {
  hold();
  tap_ = tap;
  tapUser_ = user;
  release();
  silent_.setTap(tap, user);
}

void JackAudioDevice::setProcessHook(JackProcessHook hook, void* user) {
  hold();
  hook_ = hook;
  hookUser_ = user;
  release();
}

// On whichever JACK thread noticed: only a flag and an event (SDL's queue
// takes any thread's events), no JACK call.
void JackAudioDevice::shutdown(void* device) {
  auto* self = static_cast<JackAudioDevice*>(device);
  self->lost_.store(true);
  SDL_Event event{};
  event.type = self->lostEvent_;
  SDL_PushEvent(&event);
}

// ---- JACK's thread: no allocation, no lock, no wait, no I/O. ----

int JackAudioDevice::process(uint32_t frames, void* device) {
  auto* self = static_cast<JackAudioDevice*>(device);
  self->busy_.store(true, std::memory_order_seq_cst);
  auto* left = static_cast<float*>(jack_port_get_buffer(self->left_, frames));
  auto* right = static_cast<float*>(jack_port_get_buffer(self->right_, frames));
  const bool held = self->held_.load(std::memory_order_seq_cst);
  if (!held && self->playing_) {
    self->render(left, right, frames);
  } else {
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
  }
  if (!held && self->hook_) self->hook_(self->hookUser_, frames);
  self->busy_.store(false, std::memory_order_release);
  return 0;
}

// The period in chunks: each one straight from the queue at the server's
// own rate, else through the converter, which pulls the queue by feed().
void JackAudioDevice::render(float* left, float* right, uint32_t frames) {
  for (uint32_t done = 0; done < frames;) {
    const uint32_t n = std::min(frames - done, kChunkFrames);
    const float* out = floats_;
    uint32_t got = n;
    if (converter_) {
      got = uint32_t(std::max(0L, src_callback_read(converter_, ratio_, long(n), converted_)));
      out = converted_;
    } else {
      pullFrames(n);
    }
    for (uint32_t k = 0; k < got; ++k) {
      left[done + k] = out[2 * k];
      right[done + k] = out[2 * k + 1];
    }
    std::fill(left + done + got, left + done + n, 0.0f);  // only if the converter failed
    std::fill(right + done + got, right + done + n, 0.0f);
    done += n;
  }
}

// `frames` of the queue (silence where it runs dry), shown to the tap, and as floats.
void JackAudioDevice::pullFrames(uint32_t frames) {
  AudioQueuePull(queue_, pulled_, size_t(frames) * 4);
  if (tap_) tap_(tapUser_, pulled_, frames);
  src_short_to_float_array(pulled_, floats_, int(frames) * 2);
}

long JackAudioDevice::feed(void* device, float** data) {
  auto* self = static_cast<JackAudioDevice*>(device);
  self->pullFrames(kChunkFrames);
  *data = self->floats_;
  return long(kChunkFrames);
}
