// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// MIDI in from keyboards and other programs: one input port named "Zindle",
// on the ALSA sequencer where there is one, else on JACK. Other programs
// connect to it (aconnect, a patchbay, PipeWire's graph), or, asked for, the
// first source whose name holds a given text is connected at start.
//
// On the ALSA sequencer through RtMidi (Debian packages it). On JACK (and
// PipeWire's JACK side) the port is our own, on the instrument's one client
// "Zindle" (JackClient.h), beside the sound's outputs when it plays through
// JACK (RtMidi would open a second client, which JACK renames "Zindle-01");
// a lost server takes the port with it until the client opens again.
//
// Messages arrive on RtMidi's own thread, or in the client's period.
// They are decoded there and queued without locks; when the first one is
// waiting, a semaphore (posted without a lock) has a thread of the input's
// own call `wake`, so that JACK's thread never waits on the main loop's
// event queue, and the main thread takes them (drain).
// Leaves out: several ports, system exclusive, MIDI clock (MIDI out is MIDIOutput.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <semaphore.h>

#include "JackClient.h"
#include "MIDIMessage.h"
#include "MIDIQueue.h"

class RtMidiIn;
typedef struct _jack_port jack_port_t;

enum class MIDIApi { Any, ALSA, JACK };

// The ALSA sequencer's client and the JACK port are named so.
constexpr const char* kMIDIClientName = "Zindle";
// Whether the ALSA sequencer can be opened (alsa-lib's complaints held off).
bool alsaSequencerAnswers();

class Echoes;

class MIDIInput : private JackPart {
 public:
  // On JACK the port goes on `jack`.
  explicit MIDIInput(JackClient& jack);
  MIDIInput(const MIDIInput&) = delete;
  MIDIInput& operator=(const MIDIInput&) = delete;
  ~MIDIInput();

  // Opens the port; connects the first source whose name contains `source`
  // (none if empty). false when there is no MIDI system to open it on;
  // `message` then says why in one line. true with a non-empty `message`
  // when the port is open but the source was not found.
  // `wake` runs on the input's own thread and must be safe there.
  bool open(MIDIApi api, const std::string& source, std::function<void()> wake, std::string& message);
  void close();
  // Whether the port is there now (on JACK, not while its server is lost).
  bool isOpen() const { return in_ != nullptr || port_ != nullptr; }
  // On JACK: what the instrument's own output sent, left out when it comes
  // back through a connection (set before open).
  void leaveOut(Echoes* echoes) { echoes_ = echoes; }
  // Whether the port was opened on JACK: it comes back when the client opens again.
  bool onJack() const { return api_ == MIDIApi::JACK; }
  // "ALSA sequencer" or "JACK", once open.
  const char* systemName() const;

  // Main thread: every waiting message, oldest first. Returns how many were
  // lost since the last call because the main thread fell that far behind.
  template <class Deliver>
  size_t drain(Deliver&& deliver) {
    // An exchange, not a store: it takes in every message queued before the
    // wake that it clears.
    wakePending_.exchange(false, std::memory_order_acq_rel);
    while (std::optional<MIDIMessage> m = queue_.pop()) deliver(*m);
    return lost_.exchange(0, std::memory_order_relaxed);
  }

 private:
  static void onMessage(double seconds, std::vector<unsigned char>* bytes, void* self);
  bool openAlsa(const std::string& source, std::string& message);
  bool openJack(const std::string& source, std::string& message);
  // The port on the client; the source connected once it is active; the
  // port gone; the period's messages taken from it (JACK's thread).
  bool attach(jack_client_t* client, std::string& reason) override;
  void connect(jack_client_t* client) override;
  void detach(jack_client_t* client) override;
  void lost() override {}
  void process(uint32_t frames) override;
  void take(const uint8_t* bytes, size_t size);
  void startWaker();
  void stopWaker();

  std::unique_ptr<RtMidiIn> in_;  // the ALSA sequencer's port
  JackClient& jack_;
  jack_port_t* port_ = nullptr;  // JACK's port, while it is on the client
  Echoes* echoes_ = nullptr;
  std::string source_;    // what the JACK port connects to
  std::string notFound_;  // why it did not, for open to say
  bool refused_ = false;  // JACK refused the port (not: no server)
  MIDIApi api_ = MIDIApi::Any;
  std::function<void()> wake_;
  sem_t wakeUp_;  // posted for each wake, by the thread that queued
  std::thread waker_;
  std::atomic<bool> quitWaker_{false};
  MIDIQueue queue_;
  std::atomic<bool> wakePending_{false};
  std::atomic<size_t> lost_{0};
};
