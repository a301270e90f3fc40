// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "MIDIOutput.h"

#include <RtMidi.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <chrono>
#include <cstring>

#include "MIDIInput.h"

namespace {

// Carries the instrument's messages out over two transports, each fed by its own lock-free queue:
// a sender thread drains one for ALSA, JACK's process callback the other. open adds the queues to
// the stream, so it has to run before the audio starts; close ends the notes still on, then gives
// up the ports. Each side's table of sounding notes is touched by its sending thread alone and
// needs no lock. close reaches those threads through atomic flags and the semaphore.
constexpr const char* kPortName = "midi_out";
// How long close waits for a period to end the JACK port's notes: a server
// that stopped calling has nothing to end them on anyway.
constexpr auto kEndingWait = std::chrono::milliseconds(500);

// With a callback set, RtMidi calls it instead of throwing, so a failed send cannot end the
// program from the sender's thread.
void quietRtMidi(RtMidiError::Type, const std::string&, void*) {}

}  // namespace

// ---- Echoes: JACK's thread. ----

void Echoes::newPeriod() {
  // Flipping now_ makes the current list the previous one and empties the older for reuse.
  now_ ^= 1;
  count_[now_] = 0;
}

void Echoes::sent(const uint8_t* bytes, size_t size) {
  // A full list drops the record, not the message, which writeJack has already put in the port's
  // buffer.
  if (size > 3 || count_[now_] == kRoom) return;
  Sent& s = periods_[now_][count_[now_]++];
  std::memcpy(s.bytes, bytes, size);
  s.echoed = false;
}

bool Echoes::takeEcho(const uint8_t* bytes, size_t size) {
  if (size != 3) return false;
  // The older period goes first, so the oldest match is used up. A message sent twice excuses two
  // echoes; a third counts as someone else's.
  for (int period : {now_ ^ 1, now_})
    for (size_t i = 0; i < count_[period]; ++i) {
      Sent& s = periods_[period][i];
      if (!s.echoed && std::memcmp(s.bytes, bytes, 3) == 0) return s.echoed = true;
    }
  return false;
}

// ---- The output. ----

MIDIOutput::MIDIOutput(JackClient& jack) : jack_(jack) { sem_init(&wakeUp_, 0, 0); }

MIDIOutput::~MIDIOutput() {
  // The sender waits on the semaphore, so it must be joined before the semaphore is destroyed.
  close();
  sem_destroy(&wakeUp_);
}

std::string MIDIOutput::systemNames() const {
  if (alsa_ && onJack_) return "ALSA sequencer and JACK";
  return alsa_ ? "ALSA sequencer" : onJack_ ? "JACK" : "";
}

bool MIDIOutput::open(MIDIOutStream& stream, std::string& message) {
  // Built before the port exists, since process reads it after a connection: 6 messages in plain
  // form, 5 + 6 + 15 * 6 = 101 in MPE, within the array's 102.
  configurationSize_ = configurationMessages(stream.mode, 0, configuration_);
  std::string alsaWhy, jackWhy;
  // alsaWhy stays empty when no sequencer answers, which the message below relies on.
  if (alsaSequencerAnswers() && openAlsa(alsaWhy)) stream.add(alsaQueue_, &MIDIOutput::wakeSender, this);
  if (jack_.join(*this, jackWhy)) {
    onJack_ = true;
    // No wake here: process looks in its queue every period.
    stream.add(jackQueue_);
  }
  if (alsa_ || onJack_) return true;
  message = "no MIDI output: " + (alsaWhy.empty() ? std::string("no ALSA sequencer") : alsaWhy) + ", and " + jackWhy;
  return false;
}

bool MIDIOutput::openAlsa(std::string& message) {
  try {
    alsa_ = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kMIDIClientName);
    alsa_->setErrorCallback(&quietRtMidi, nullptr);
    alsa_->openVirtualPort(kPortName);
  } catch (const RtMidiError& e) {
    // A non-null alsa_ means a working port to open and systemNames.
    alsa_.reset();
    message = "the ALSA sequencer's port cannot be made (" + e.getMessage() + ")";
    return false;
  }
  // An earlier close leaves this true, which would stop the new sender at its first wake-up.
  quitSender_ = false;
  sender_ = std::thread([this] { sendAlsa(); });
  return true;
}

// The sender's thread: what each render gave, as it comes; at the end, the
// notes left on ended.
void MIDIOutput::sendAlsa() {
  std::vector<unsigned char> bytes;
  auto send = [&](const uint8_t* b, size_t size) {
    bytes.assign(b, b + size);
    alsa_->sendMessage(&bytes);
  };
  for (;;) {
    while (sem_wait(&wakeUp_) != 0) {
    }  // a signal's EINTR
    while (std::optional<TimedMIDI> m = alsaQueue_.pop()) {
      const uint8_t kind = m->bytes[0] & 0xF0, channel = m->bytes[0] & 0x0F;
      if (kind == kMIDINoteOn || kind == kMIDINoteOff) alsaNotes_[channel][m->bytes[1]] = kind == kMIDINoteOn;
      send(m->bytes, m->size);
    }
    // Tested after the queue is drained, so that messages pushed before close still go out and the
    // note table is up to date.
    if (quitSender_) break;
  }
  for (int channel = 0; channel < kMIDIChannels; ++channel)
    for (int note = 0; note < 128; ++note)
      if (alsaNotes_[size_t(channel)][size_t(note)]) {
        const TimedMIDI off = channelMessage(0, kMIDINoteOff, channel, uint8_t(note), 0);
        send(off.bytes, off.size);
      }
}

void MIDIOutput::wakeSender(void* self) { sem_post(&static_cast<MIDIOutput*>(self)->wakeUp_); }

void MIDIOutput::close() {
  if (sender_.joinable()) {
    // Raised before the post, so that the wake-up finds it set. The join precedes the reset
    // because the sender uses alsa_ up to its last note-off.
    quitSender_ = true;
    sem_post(&wakeUp_);
    sender_.join();
  }
  alsa_.reset();
  if (port_) {
    // The note-offs need a registered port, so leave waits until process sets ended_ or the time
    // runs out.
    ending_ = true;
    const auto until = std::chrono::steady_clock::now() + kEndingWait;
    while (!ended_ && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  jack_.leave(*this);
  onJack_ = false;
}

bool MIDIOutput::attach(jack_client_t* client, std::string& reason) {
  port_ = jack_port_register(client, kPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  if (!port_) reason = "JACK refused the port " + std::string(kPortName);
  return port_ != nullptr;
}

void MIDIOutput::detach(jack_client_t* client) {
  if (client && port_) jack_port_unregister(client, port_);
  port_ = nullptr;
}

// ---- JACK's threads: no allocation, no lock, no wait, no I/O. ----

void MIDIOutput::portConnected(jack_client_t* client, uint32_t a, uint32_t) {
  // Just a flag, because writing needs a period's buffer. Several connections before one period
  // share one configuration.
  if (port_ && jack_port_by_id(client, a) == port_) announce_ = true;
}

bool MIDIOutput::writeJack(void* buffer, const TimedMIDI& m) {
  // A refused message returns before the bookkeeping, so echoes_ and jackNotes_ hold only what was
  // written.
  if (jack_midi_event_write(buffer, 0, m.bytes, m.size) != 0) return false;
  echoes_.sent(m.bytes, m.size);
  const uint8_t kind = m.bytes[0] & 0xF0, channel = m.bytes[0] & 0x0F;
  if (kind == kMIDINoteOn || kind == kMIDINoteOff) jackNotes_[channel][m.bytes[1]] = kind == kMIDINoteOn;
  return true;
}

// Everything at the period's start, in order; what does not fit waits for the next.
void MIDIOutput::process(uint32_t frames) {
  void* buffer = jack_port_get_buffer(port_, frames);
  // JACK wants a MIDI output buffer cleared each period before anything is written to it.
  jack_midi_clear_buffer(buffer);
  echoes_.newPeriod();
  if (announce_.exchange(false))
    for (size_t i = 0; i < configurationSize_; ++i) writeJack(buffer, configuration_[i]);
  // A message held over goes ahead of the queue, which keeps the order.
  if (!held_) held_ = jackQueue_.pop();
  while (held_ && writeJack(buffer, *held_)) held_ = jackQueue_.pop();
  if (!ending_ || ended_) return;
  for (int channel = 0; channel < kMIDIChannels; ++channel)
    for (int note = 0; note < 128; ++note)
      if (jackNotes_[size_t(channel)][size_t(note)])
        writeJack(buffer, channelMessage(0, kMIDINoteOff, channel, uint8_t(note), 0));
  // Set last, since close may go on to leave as soon as it sees this.
  ended_ = true;
}
