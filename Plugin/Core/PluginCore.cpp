// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "PluginCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "StereoFrames.h"

namespace {

// Band-limited sinc conversion, as the JACK device converts: the voice's
// harmonics up to 20 kHz pass at 48 000 Hz.
constexpr int kConverter = SRC_SINC_MEDIUM_QUALITY;

void putFloat(unsigned char* at, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(bits >> (8 * i));
}

float getFloat(const unsigned char* at) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= uint32_t(at[i]) << (8 * i);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

// An impulse, then silence, for measuring the converter's delay.
struct Impulse {
  float frames[2 * kEngineFrames] = {};
  bool sent = false;
};

long feedImpulse(void* impulse, float** data) {
  auto* self = static_cast<Impulse*>(impulse);
  std::fill(std::begin(self->frames), std::end(self->frames), 0.0f);
  if (!self->sent) self->frames[0] = self->frames[1] = 1.0f;
  self->sent = true;
  *data = self->frames;
  return long(kEngineFrames);
}

}  // namespace

std::unique_ptr<PluginCore> PluginCore::make(const std::string& bundle, std::string& reason) {
  auto module = EngineModule::load(bundle + "/zindle_engine.so", reason);
  if (!module) return nullptr;
  if (!module->entry().start(bundle.c_str())) {
    reason = "the waves or the default voice in " + bundle + "/Zindle.app did not load";
    return nullptr;
  }
  return std::unique_ptr<PluginCore>(new PluginCore(std::move(module)));
}

PluginCore::PluginCore(std::unique_ptr<EngineModule> module) : module_(std::move(module)), engine_(module_->entry()) {
  thumbsFromVoice();
  written_ = applied_;
}

PluginCore::~PluginCore() { deactivate(); }

void PluginCore::thumbsFromVoice() {
  for (size_t i = 0; i < kPluginSliders; ++i) applied_[i] = engine_.thumb(uint32_t(i));
}

// Where the converter's output answers an impulse at its input's first
// frame, in output frames.
uint32_t PluginCore::converterDelay() const {
  Impulse impulse;
  int error = 0;
  SRC_STATE* probe = src_callback_new(feedImpulse, kConverter, 2, &error, &impulse);
  if (!probe) return 0;
  float out[2 * kEngineFrames];
  uint32_t peakAt = 0, done = 0;
  float peak = 0;
  for (int pass = 0; pass < 8; ++pass) {
    const long got = src_callback_read(probe, rate_ / kEngineRate, long(kEngineFrames), out);
    for (long k = 0; k < got; ++k, ++done)
      if (std::fabs(out[2 * k]) > peak) peak = std::fabs(out[2 * k]), peakAt = done;
  }
  src_delete(probe);
  return peakAt;
}

bool PluginCore::activate(double rate) {
  deactivate();
  rate_ = rate;
  hostFrames_ = 0;
  streamBuffers_ = 0;
  streamAt_ = kEngineFrames;
  eventHead_ = eventCount_ = 0;
  if (rate_ == kEngineRate) {
    latency_ = kEngineFrames;
    return true;
  }
  int error = 0;
  converter_ = src_callback_new(feed, kConverter, 2, &error, this);
  latency_ = uint32_t(std::lround(double(kEngineFrames) * rate_ / kEngineRate)) + converterDelay();
  return converter_ != nullptr;
}

void PluginCore::deactivate() {
  if (converter_) src_delete(converter_);
  converter_ = nullptr;
}

// ---- The audio thread: no allocation, no lock, no wait. ----

void PluginCore::push(uint32_t frame, const Event& event) {
  if (eventCount_ == kMaxEvents) return;
  Event& slot = events_[(eventHead_ + eventCount_++) % kMaxEvents];
  slot = event;
  // The engine's frame that the host's frame falls in.
  slot.at = (hostFrames_ + frame) * uint64_t(kEngineRate) / uint64_t(rate_);
}

void PluginCore::midi(uint32_t frame, const uint8_t* bytes, uint32_t size) {
  Event event{0, kMIDIEvent, 0, {}, uint8_t(std::min<uint32_t>(size, 3))};
  std::copy(bytes, bytes + event.size, event.bytes);
  push(frame, event);
}

// Whether a slider's new value is to move the engine: one the host has
// not written before, and not where the thumb already stands.
bool PluginCore::acceptSlider(size_t index, float x) {
  if (index >= kPluginSliders || x == written_[index]) return false;
  written_[index] = x;
  if (x == applied_[index]) return false;
  applied_[index] = x;
  return true;
}

void PluginCore::setSlider(size_t index, float x, uint32_t frame) {
  if (acceptSlider(index, x)) push(frame, Event{0, int32_t(index), x, {}, 0});
}

void PluginCore::applyEventsBefore(uint64_t engineFrame) {
  for (; eventCount_ > 0 && events_[eventHead_].at < engineFrame; --eventCount_) {
    const Event& event = events_[eventHead_];
    if (event.slider == kMIDIEvent) {
      engine_.midi(event.bytes, event.size);
    } else if (event.slider != kDroppedEvent) {
      engine_.moveSlider(uint32_t(event.slider), event.x);
    }
    eventHead_ = (eventHead_ + 1) % kMaxEvents;
  }
}

// Buffer k of the engine is heard from the stream's frame 128 (k + 1) on,
// and is rendered only then, with every event up to that frame applied.
void PluginCore::nextStreamBuffer() {
  if (streamBuffers_ == 0) {
    std::fill(std::begin(streamFloats_), std::end(streamFloats_), 0.0f);
  } else {
    applyEventsBefore(streamBuffers_ * kEngineFrames);
    engine_.render(rendered_);
    src_short_to_float_array(rendered_, streamFloats_, int(2 * kEngineFrames));
  }
  ++streamBuffers_;
  streamAt_ = 0;
}

void PluginCore::pullStream(float* frames, uint32_t count) {
  for (uint32_t done = 0; done < count;) {
    if (streamAt_ == kEngineFrames) nextStreamBuffer();
    const uint32_t n = std::min(count - done, kEngineFrames - streamAt_);
    std::copy_n(streamFloats_ + 2 * streamAt_, 2 * n, frames + 2 * done);
    streamAt_ += n;
    done += n;
  }
}

long PluginCore::feed(void* core, float** data) {
  auto* self = static_cast<PluginCore*>(core);
  self->nextStreamBuffer();
  self->streamAt_ = kEngineFrames;
  *data = self->streamFloats_;
  return long(kEngineFrames);
}

void PluginCore::render(float* left, float* right, uint32_t frames) {
  for (uint32_t done = 0; done < frames;) {
    const uint32_t n = std::min(frames - done, kEngineFrames);
    uint32_t got = n;
    if (converter_) {
      got = uint32_t(std::max(0L, src_callback_read(converter_, rate_ / kEngineRate, long(n), converted_)));
    } else {
      pullStream(converted_, n);
    }
    splitStereo(converted_, got, n, left + done, right + done);
    done += n;
  }
  hostFrames_ += frames;
}

// ---- The host's main thread, between renders. ----

void PluginCore::setSliderNow(size_t index, float x) {
  if (acceptSlider(index, x)) engine_.moveSlider(uint32_t(index), x);
}

void PluginCore::readVoice(VoiceState& bytes, float& sineResonance) const {
  engine_.voice(reinterpret_cast<unsigned char(*)[kEngineVoiceBytes]>(bytes.data()), &sineResonance);
}

VoiceState PluginCore::voice() const {
  VoiceState bytes{};
  float resonance = 0;
  readVoice(bytes, resonance);
  return bytes;
}

OverlayState PluginCore::overlay() const {
  VoiceState bytes{};
  float resonance = 0;
  readVoice(bytes, resonance);
  OverlayState out{};
  putFloat(out.data(), resonance);
  for (size_t i = 0; i < kPluginSliders; ++i) putFloat(out.data() + 4 * (i + 1), applied_[i]);
  return out;
}

// The host's ports keep what they were last written: written_ stays, so
// that a port the load left alone still does nothing, and one the host
// writes back with the thumb's new place does nothing either.
void PluginCore::restore(const VoiceState& voice, const OverlayState* overlay) {
  // A slider still to come was moved before the load, which overtakes it.
  for (size_t i = 0; i < eventCount_; ++i) {
    Event& event = events_[(eventHead_ + i) % kMaxEvents];
    if (event.slider != kMIDIEvent) event.slider = kDroppedEvent;
  }
  VoiceState current{};
  float resonance = 0;
  readVoice(current, resonance);
  if (overlay) resonance = getFloat(overlay->data());
  engine_.loadVoice(reinterpret_cast<const unsigned char(*)[kEngineVoiceBytes]>(voice.data()), resonance);
  if (!overlay) return thumbsFromVoice();
  for (size_t i = 0; i < kPluginSliders; ++i) applied_[i] = getFloat(overlay->data() + 4 * (i + 1));
}
