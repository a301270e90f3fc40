// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "MIDIInput.h"

#include <RtMidi.h>
#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include "MIDIOutput.h"

namespace {

constexpr const char* kName = kMIDIClientName;  // the client's name and its port's

// RtMidi reports through this instead of printing and throwing: into the
// string it is given while a port is being opened, nowhere afterwards.
void keepError(RtMidiError::Type, const std::string& text, void* into) {
  // The type is dropped: whatever is reported while a port is being opened counts for openAlsa as
  // a failure.
  if (into) *static_cast<std::string*>(into) = text;
}

// What open says when no source's name holds `source`.
std::string notFound(const std::string& source, const std::string& sources, const char* system) {
  return "no MIDI source's name contains '" + source + "' (" + (sources.empty() ? "there are none" : sources) +
         "); the " + system + " port Zindle waits for a connection";
}

// alsa-lib prints to stderr when there is no sequencer: a machine without
// MIDI gets one line from us instead.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

// Opens the default sequencer and closes it again at once. The error handler is alsa-lib's own
// global one, so it is put back to the default (null) afterwards.
bool alsaSequencerAnswers() {
  snd_lib_error_set_handler(quietAlsa);
  snd_seq_t* seq = nullptr;
  const bool answers = snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, 0) == 0;
  if (answers) snd_seq_close(seq);
  snd_lib_error_set_handler(nullptr);
  return answers;
}

// The count starts at 0: the waker sleeps until take or stopWaker posts.
MIDIInput::MIDIInput(JackClient& jack) : jack_(jack) { sem_init(&wakeUp_, 0, 0); }

MIDIInput::~MIDIInput() {
  // First the port goes and the waker is joined, so that no thread still posts to the semaphore or
  // waits on it when it is destroyed.
  close();
  sem_destroy(&wakeUp_);
}

const char* MIDIInput::systemName() const {
  if (!isOpen()) return "";
  return api_ == MIDIApi::ALSA ? "ALSA sequencer" : "JACK";
}

// One system is tried, not both in turn: with Any, a sequencer that answers rules JACK out even if
// openAlsa then fails. The waker starts before the port opens, so the first message already has a
// thread to call `wake`; the close on failure ends it again.
bool MIDIInput::open(MIDIApi api, const std::string& source, std::function<void()> wake, std::string& message) {
  close();
  message.clear();
  wake_ = std::move(wake);
  startWaker();
  const bool alsa = api != MIDIApi::JACK && alsaSequencerAnswers();
  if (alsa && openAlsa(source, message)) return true;
  if (!alsa && api != MIDIApi::ALSA && openJack(source, message)) return true;
  close();
  if (!alsa && api == MIDIApi::ALSA)
    message = "no MIDI input: the ALSA sequencer cannot be opened (is the snd-seq module loaded?)";
  else if (message.empty())
    message = api == MIDIApi::JACK ? "no MIDI input: no JACK server is running"
                                   : "no MIDI input: no ALSA sequencer and no JACK server";
  return false;
}

bool MIDIInput::openAlsa(const std::string& source, std::string& message) {
  std::string error;
  try {
    // No error callback is set yet, so a failure in the constructor arrives as an exception; later
    // ones go into `error`.
    in_ = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kName);
  } catch (const RtMidiError& e) {
    message = "no MIDI input on the ALSA sequencer: " + e.getMessage();
    return false;
  }
  in_->setErrorCallback(&keepError, &error);
  in_->ignoreTypes(true, true, true);  // system exclusive, clock, active sensing
  in_->setCallback(&MIDIInput::onMessage, this);

  std::string sources;
  // The port count serves as "not found", being one past the last index. An empty `source` skips
  // the search and so gets the virtual port, without a message.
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
    if (!source.empty()) message = notFound(source, sources, "ALSA sequencer");
  }
  // `error` is a local of this function, and the callback outlives it: a later report must not be
  // written there.
  in_->setErrorCallback(&keepError, nullptr);
  if (!error.empty()) {
    in_.reset();
    message = "no MIDI input on the ALSA sequencer: " + error;
    return false;
  }
  api_ = MIDIApi::ALSA;
  return true;
}

// On the instrument's client; then the first MIDI source whose name holds
// `source` connected to it.
bool MIDIInput::openJack(const std::string& source, std::string& message) {
  // Set before join, which calls attach and connect on this object before it returns.
  source_ = source;
  std::string reason;
  refused_ = false;
  if (!jack_.join(*this, reason)) {
    // Only a refused port is explained here; for another failure `message` stays empty and open
    // fills in its own text.
    if (refused_) message = "no MIDI input on JACK: " + reason;
    return false;
  }
  api_ = MIDIApi::JACK;
  message = notFound_;
  return true;
}

// Runs again each time the client opens anew, so port_ is replaced then and isOpen turns true
// again.
bool MIDIInput::attach(jack_client_t* client, std::string& reason) {
  port_ = jack_port_register(client, kName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  refused_ = port_ == nullptr;
  if (refused_) reason = "the port cannot be made";
  return !refused_;
}

// After a loss and a reopening this looks for the same source_ again, among the ports there are by
// then.
void MIDIInput::connect(jack_client_t* client) {
  notFound_.clear();
  if (source_.empty()) return;
  std::string sources;
  bool connected = false;
  const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
  for (const char** p = ports; p && *p && !connected; ++p) {
    const std::string name = *p;
    // A matching port that refuses the connection does not end the search; the next match is
    // tried.
    connected = name.find(source_) != std::string::npos && jack_connect(client, *p, jack_port_name(port_)) == 0;
    sources += (sources.empty() ? "" : ", ") + name;
  }
  jack_free(ports);
  if (!connected) notFound_ = notFound(source_, sources, "JACK");
}

void MIDIInput::detach(jack_client_t* client) {
  // A null client means the ports went with it, and only the pointer is left to clear.
  if (client && port_) jack_port_unregister(client, port_);
  port_ = nullptr;
}

// The client has taken the port's last period by the time it has left.
void MIDIInput::close() {
  if (in_) {
    in_->closePort();
    in_.reset();  // its thread has ended: nothing more is queued
  }
  // Does nothing if the port never joined. Both sources of messages are gone before the waker is
  // stopped, so `wake` may still run until stopWaker returns. Not to be called from `wake` itself:
  // the waker cannot join its own thread.
  jack_.leave(*this);
  api_ = MIDIApi::Any;
  stopWaker();
}

void MIDIInput::startWaker() {
  quitWaker_ = false;
  waker_ = std::thread([this] {
    for (;;) {
      while (sem_wait(&wakeUp_) != 0) {
      }  // a signal's EINTR
      // Tested before `wake` is called, so a post still waiting at the end is dropped.
      if (quitWaker_) return;
      if (wake_) wake_();
    }
  });
}

void MIDIInput::stopWaker() {
  if (!waker_.joinable()) return;
  // The flag goes up before the post, so that the thread finds it set whichever post wakes it.
  quitWaker_ = true;
  sem_post(&wakeUp_);
  waker_.join();
}

// Runs on RtMidi's thread or in JACK's period. What decodeMIDI does not accept is ignored; what
// finds the queue full is counted, for drain to return.
void MIDIInput::take(const uint8_t* bytes, size_t size) {
  const std::optional<MIDIMessage> m = decodeMIDI(bytes, size);
  if (!m) return;
  if (!queue_.push(*m)) {
    lost_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // The message is queued before the flag is raised, and drain clears the flag before it pops: a
  // message drain misses finds the flag down and posts again. Three messages ahead of one drain
  // make a single post.
  if (!wakePending_.exchange(true, std::memory_order_acq_rel)) sem_post(&wakeUp_);
}

void MIDIInput::onMessage(double, std::vector<unsigned char>* bytes, void* self) {
  static_cast<MIDIInput*>(self)->take(bytes->data(), bytes->size());
}

void MIDIInput::process(uint32_t frames) {
  void* buffer = jack_port_get_buffer(port_, frames);
  const uint32_t count = jack_midi_get_event_count(buffer);
  for (uint32_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) != 0) continue;
    // Echoes are taken out before decoding, so they neither fill the queue nor wake the main
    // thread.
    if (!echoes_ || !echoes_->takeEcho(event.buffer, event.size)) take(event.buffer, event.size);
  }
}
