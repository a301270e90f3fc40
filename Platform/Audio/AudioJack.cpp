// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// JACK audio device (see AudioJack.h). The client calls process() on JACK's
// thread every period; it copies queued sound out of the queue (the queue's callback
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

#include <jack/jack.h>
#include <samplerate.h>

#include <algorithm>
#include <thread>

#include "StereoFrames.h"

namespace {

constexpr uint32_t kOwnRate = uint32_t(kAudioDeviceSampleRate);
// Band-limited sinc conversion, flat to 90 % of the band: the voice's
// harmonics up to 20 kHz pass at 48 000 Hz, for a small share of a core.
constexpr int kConverter = SRC_SINC_MEDIUM_QUALITY;
constexpr unsigned long kPlayback = JackPortIsInput;  // a playback port takes our output

}  // namespace

bool listJackPlaybackPorts(std::vector<std::string>& names, std::string& reason) {
  return listJackPorts(JACK_DEFAULT_AUDIO_TYPE, kPlayback, names, reason);
}

JackAudioDevice::JackAudioDevice(JackClient& client, bool connect)
    : client_(client), connect_(connect), silent_(kDefaultDeviceFrames) {}

JackAudioDevice::~JackAudioDevice() { close(); }

bool JackAudioDevice::open() {
  if (left_ || client_.join(*this, reason_)) return true;
  lossReported_ = true;  // the caller says why
  retry_ = false;        // and not again at once, at the launch's start
  return false;
}

bool JackAudioDevice::attach(jack_client_t* client, std::string& reason) {
  rate_ = jack_get_sample_rate(client);
  ratio_ = double(rate_) / double(kOwnRate);
  int error = 0;
  if (rate_ != kOwnRate) converter_ = src_callback_new(feed, kConverter, 2, &error, this);
  left_ = jack_port_register(client, "out_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  right_ = jack_port_register(client, "out_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  if (left_ && right_ && (rate_ == kOwnRate || converter_)) {
    lossReported_ = false;
    reason_.clear();
    return true;
  }
  reason =
      !left_ || !right_ ? "JACK refused the output ports" : std::string("no rate converter: ") + src_strerror(error);
  detach(client);
  return false;
}

// out_left to the first playback port, out_right to the second (or the
// first again, on a server with one).
void JackAudioDevice::connect(jack_client_t* client) {
  if (!connect_) return;
  const std::vector<std::string> ports = jackPorts(client, JACK_DEFAULT_AUDIO_TYPE, kPlayback);
  if (ports.empty()) return;
  jack_connect(client, jack_port_name(left_), ports[0].c_str());
  jack_connect(client, jack_port_name(right_), ports[std::min<size_t>(1, ports.size() - 1)].c_str());
}

void JackAudioDevice::detach(jack_client_t* client) {
  if (client && left_) jack_port_unregister(client, left_);
  if (client && right_) jack_port_unregister(client, right_);
  left_ = right_ = nullptr;
  if (converter_) src_delete(converter_);
  converter_ = nullptr;
  rate_ = 0;
}

void JackAudioDevice::close() {
  silent_.pause(queue_);
  client_.leave(*this);
}

uint32_t JackAudioDevice::period() const { return left_ ? jack_get_buffer_size(client_.handle()) : 0; }

void JackAudioDevice::hold() {
  held_.store(true, std::memory_order_seq_cst);
  while (busy_.load(std::memory_order_seq_cst)) std::this_thread::yield();
}

void JackAudioDevice::release() { held_.store(false, std::memory_order_release); }

void JackAudioDevice::start(AudioQueueRef queue) {
  const bool reported = lossReported_;
  bool opened = left_ != nullptr;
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

// The client has closed (JACK's thread is out of process()).
void JackAudioDevice::lost() {
  const bool playing = playing_;
  playing_ = false;
  reason_ = "the JACK server has gone away";
  lossReported_ = true;
  silent_.takeOver(queue_, playing, reason_);
}

void JackAudioDevice::setTap(AudioTap tap, void* user) {
  hold();
  tap_ = tap;
  tapUser_ = user;
  release();
  silent_.setTap(tap, user);
}

// ---- JACK's thread: no allocation, no lock, no wait, no I/O. ----

void JackAudioDevice::process(uint32_t frames) {
  busy_.store(true, std::memory_order_seq_cst);
  auto* left = static_cast<float*>(jack_port_get_buffer(left_, frames));
  auto* right = static_cast<float*>(jack_port_get_buffer(right_, frames));
  if (!held_.load(std::memory_order_seq_cst) && playing_) {
    render(left, right, frames);
  } else {
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
  }
  busy_.store(false, std::memory_order_release);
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
    splitStereo(out, got, n, left + done, right + done);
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
