// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// MIDI out (--midi-out): what the instrument plays, sent to other programs
// from a port named "midi_out" on the ALSA sequencer (through RtMidi, a
// client "Zindle") where there is one, and on the instrument's one JACK
// client, "Zindle:midi_out" (JackClient.h), where a server runs: both when
// both are there.
//
// The messages come from the audio thread through a lock-free queue a port
// (MIDIOut.h): the JACK port takes its own in each period, at the period's
// start; a thread of the output's own, woken by a semaphore posted without
// a lock, sends the ALSA sequencer's. The configuration (MIDIOut.h) goes
// first, with the instrument's first buffer, and again whenever a port
// connects to Zindle:midi_out. A connection from Zindle:midi_out back into
// the instrument's own JACK input does not loop: that input leaves out each
// message the output sent in that period or the one before (Echoes).
// Leaves out: MIDI clock, a time within the period, the configuration again
// on an ALSA sequencer connection (RtMidi does not tell of one), telling
// the ALSA input's own messages from another's (RtMidi does not say who sent
// a message: there a loop is for the user not to make).
#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <semaphore.h>

#include "JackClient.h"
#include "MIDIOut.h"

class RtMidiOut;
typedef struct _jack_port jack_port_t;

// What the JACK port sent in this period and the one before, for the JACK
// input on the same client to leave out. JACK's thread only.
class Echoes {
 public:
  void newPeriod();
  void sent(const uint8_t* bytes, size_t size);
  // Whether these bytes were sent (each sent message excuses one echo).
  bool takeEcho(const uint8_t* bytes, size_t size);

 private:
  static constexpr size_t kRoom = 256;  // a period's messages: a configuration and a few renders'
  struct Sent {
    uint8_t bytes[3]{};
    bool echoed = true;
  };
  Sent periods_[2][kRoom]{};
  size_t count_[2]{};
  int now_ = 0;
};

class MIDIOutput : private JackPart {
 public:
  explicit MIDIOutput(JackClient& jack);
  MIDIOutput(const MIDIOutput&) = delete;
  MIDIOutput& operator=(const MIDIOutput&) = delete;
  ~MIDIOutput();

  // The ports, each where its system is there, added to `stream` as its
  // readers (before the launch). false, with `message`, when neither is.
  bool open(MIDIOutStream& stream, std::string& message);
  // Notes still on are ended first.
  void close();
  bool onJack() const { return onJack_; }
  bool jackOpen() const { return port_ != nullptr; }
  // "ALSA sequencer", "JACK", or both, once open.
  std::string systemNames() const;
  // What the JACK input is to leave out.
  Echoes* echoes() { return &echoes_; }

 private:
  bool openAlsa(std::string& message);
  bool attach(jack_client_t* client, std::string& reason) override;
  void connect(jack_client_t*) override {}
  void detach(jack_client_t* client) override;
  void lost() override {}
  void process(uint32_t frames) override;
  void portConnected(jack_client_t* client, uint32_t a, uint32_t b) override;
  static void wakeSender(void* self);
  void sendAlsa();
  bool writeJack(void* buffer, const TimedMIDI& message);

  JackClient& jack_;
  std::unique_ptr<RtMidiOut> alsa_;
  MIDIOutQueue alsaQueue_;
  sem_t wakeUp_;
  std::thread sender_;
  std::atomic<bool> quitSender_{false};

  bool onJack_ = false;
  jack_port_t* port_ = nullptr;
  MIDIOutQueue jackQueue_;
  std::optional<TimedMIDI> held_;  // popped, but the period's buffer was full
  std::atomic<bool> announce_{false};
  std::atomic<bool> ending_{false};  // close asks for every note off
  std::atomic<bool> ended_{false};
  TimedMIDI configuration_[kMaxConfigurationMessages];
  size_t configurationSize_ = 0;
  Echoes echoes_;
  std::array<std::bitset<128>, kMIDIChannels> jackNotes_{};  // the notes the JACK port has on
  std::array<std::bitset<128>, kMIDIChannels> alsaNotes_{};  // the sender thread's
};
