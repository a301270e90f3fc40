// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// MIDI in from keyboards and other programs: one input port named "Zindle",
// on the ALSA sequencer where there is one, else on JACK. Other programs
// connect to it (aconnect, a patchbay, PipeWire's graph), or, asked for, the
// first source whose name holds a given text is connected at start.
//
// On the ALSA sequencer through RtMidi (Debian packages it). On JACK (and
// PipeWire's JACK side) the port is our own, on the client "Zindle": the
// sound device's when it plays through JACK, so that one client holds both
// (RtMidi would open a second, which JACK renames "Zindle-01"), else one of
// its own.
//
// Messages arrive on RtMidi's own thread, or on JACK's process thread.
// They are decoded there and queued without locks; when the first one is
// waiting, a semaphore (posted without a lock) has a thread of the input's
// own call `wake`, so that JACK's thread never waits on the main loop's
// event queue, and the main thread takes them (drain).
// Leaves out: MIDI out, several ports, system exclusive, MIDI clock.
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

#include "MIDIMessage.h"
#include "MIDIQueue.h"

class RtMidiIn;
typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

enum class MIDIApi { Any, ALSA, JACK };

class MIDIInput {
 public:
  MIDIInput();
  MIDIInput(const MIDIInput&) = delete;
  MIDIInput& operator=(const MIDIInput&) = delete;
  ~MIDIInput();

  // Opens the port; connects the first source whose name contains `source`
  // (none if empty). false when there is no MIDI system to open it on;
  // `message` then says why in one line. true with a non-empty `message`
  // when the port is open but the source was not found.
  // `wake` runs on the input's own thread and must be safe there. On JACK the port
  // goes on `client` when one is given: its process callback must then call
  // jackProcess every period (until close, or until the client goes).
  bool open(MIDIApi api, const std::string& source, std::function<void()> wake, std::string& message,
            jack_client_t* client = nullptr);
  void close();
  bool isOpen() const { return in_ != nullptr || port_ != nullptr; }
  // Whether the port is on the client open was given.
  bool onGivenClient() const { return port_ != nullptr && !ownClient_; }
  // JACK's thread: takes the period's messages from the port.
  static void jackProcess(void* self, uint32_t frames);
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
  static int ownProcess(uint32_t frames, void* self);
  bool openAlsa(const std::string& source, std::string& message);
  bool openJack(jack_client_t* client, const std::string& source, std::string& message);
  void take(const uint8_t* bytes, size_t size);
  void startWaker();
  void stopWaker();

  std::unique_ptr<RtMidiIn> in_;  // the ALSA sequencer's port
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;  // JACK's port
  bool ownClient_ = false;
  MIDIApi api_ = MIDIApi::Any;
  std::function<void()> wake_;
  sem_t wakeUp_;  // posted for each wake, by the thread that queued
  std::thread waker_;
  std::atomic<bool> quitWaker_{false};
  MIDIQueue queue_;
  std::atomic<bool> wakePending_{false};
  std::atomic<size_t> lost_{0};
};
