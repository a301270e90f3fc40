// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "MIDIInput.h"

#include <RtMidi.h>
#include <alsa/asoundlib.h>
#include <jack/jack.h>

namespace {

constexpr const char* kName = "Zindle";  // the client's name and its port's

// alsa-lib and libjack print to stderr when there is no sequencer or no
// server: a machine without MIDI gets one line from us instead.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
void quietJack(const char*) {}

bool alsaSequencerAnswers() {
  snd_lib_error_set_handler(quietAlsa);
  snd_seq_t* seq = nullptr;
  const bool answers = snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, 0) == 0;
  if (answers) snd_seq_close(seq);
  snd_lib_error_set_handler(nullptr);
  return answers;
}

bool jackServerAnswers() {
  jack_set_error_function(quietJack);
  jack_set_info_function(quietJack);
  jack_status_t status{};
  jack_client_t* probe = jack_client_open("Zindle-probe", JackNoStartServer, &status);
  if (probe) jack_client_close(probe);
  return probe != nullptr;
}

// RtMidi reports through this instead of printing and throwing: into the
// string it is given while a port is being opened, nowhere afterwards.
void keepError(RtMidiError::Type, const std::string& text, void* into) {
  if (into) *static_cast<std::string*>(into) = text;
}

}  // namespace

MIDIInput::MIDIInput() = default;
MIDIInput::~MIDIInput() { close(); }

const char* MIDIInput::systemName() const {
  if (!in_) return "";
  return api_ == MIDIApi::ALSA ? "ALSA sequencer" : "JACK";
}

bool MIDIInput::open(MIDIApi api, const std::string& source, std::function<void()> wake, std::string& message) {
  close();
  message.clear();
  wake_ = std::move(wake);
  const bool alsa = api != MIDIApi::JACK && alsaSequencerAnswers();
  if (alsa) return openOn(MIDIApi::ALSA, source, message);
  if (api == MIDIApi::ALSA) {
    message = "no MIDI input: the ALSA sequencer cannot be opened (is the snd-seq module loaded?)";
    return false;
  }
  if (jackServerAnswers()) return openOn(MIDIApi::JACK, source, message);
  message = api == MIDIApi::JACK ? "no MIDI input: no JACK server is running"
                                 : "no MIDI input: no ALSA sequencer and no JACK server";
  return false;
}

bool MIDIInput::openOn(MIDIApi api, const std::string& source, std::string& message) {
  const char* system = api == MIDIApi::ALSA ? "ALSA sequencer" : "JACK";
  std::string error;
  try {
    in_ = std::make_unique<RtMidiIn>(api == MIDIApi::ALSA ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK, kName);
  } catch (const RtMidiError& e) {
    message = std::string("no MIDI input on the ") + system + ": " + e.getMessage();
    return false;
  }
  in_->setErrorCallback(&keepError, &error);
  in_->ignoreTypes(true, true, true);  // system exclusive, clock, active sensing
  in_->setCallback(&MIDIInput::onMessage, this);

  std::string sources;
  unsigned found = in_->getPortCount();
  for (unsigned i = 0; !source.empty() && i < in_->getPortCount(); ++i) {
    const std::string name = in_->getPortName(i);
    if (name.find(source) != std::string::npos) {
      found = i;
      break;
    }
    sources += (sources.empty() ? "" : ", ") + name;
  }
  if (found < in_->getPortCount()) {
    in_->openPort(found, kName);
  } else {
    in_->openVirtualPort(kName);
    if (!source.empty())
      message = "no MIDI source's name contains '" + source + "' (" + (sources.empty() ? "there are none" : sources) +
                "); the " + system + " port Zindle waits for a connection";
  }
  in_->setErrorCallback(&keepError, nullptr);
  if (!error.empty()) {
    in_.reset();
    message = std::string("no MIDI input on the ") + system + ": " + error;
    return false;
  }
  api_ = api;
  return true;
}

void MIDIInput::close() {
  if (!in_) return;
  in_->closePort();
  in_.reset();  // its thread has ended: nothing more is queued
}

void MIDIInput::onMessage(double, std::vector<unsigned char>* bytes, void* context) {
  auto* self = static_cast<MIDIInput*>(context);
  const std::optional<MIDIMessage> m = decodeMIDI(bytes->data(), bytes->size());
  if (!m) return;
  if (!self->queue_.push(*m)) {
    self->lost_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (!self->wakePending_.exchange(true, std::memory_order_acq_rel) && self->wake_) self->wake_();
}
